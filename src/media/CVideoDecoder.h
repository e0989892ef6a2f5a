#pragma once
// CVideoDecoder: turns a video file into a stream of RGBA frames for the file frame source.
//
// Input:  a video file whose video stream decodes to planar YUV 4:2:0 (YUV420P or YUVJ420P);
//         H.264 in MP4, MJPEG in AVI and VP8 in WebM are typical.
// Output: one RGBA picture per ReadFrame (rows of OutputWidth() x 4 bytes, bytes R, G, B, A),
//         turned upright by the stream's rotation (display-matrix side data, clockwise degrees
//         modulo 360; 90 and 270 swap width and height).
// Open codes: 0 ready, -1 file or stream information unreadable, -2 no usable video stream,
//         -3 picture format not supported (or a picture too large to buffer).
// Every failure is logged with the file name; nothing is thrown. Single-threaded.
#include <cstdint>
#include <string>
#include <vector>

#include "media/FrameIntervalClock.h"

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace Orvix {

class CVideoDecoder {
public:
    CVideoDecoder();
    ~CVideoDecoder();
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    int Open(const char* path);
    // The next frame, or null at the end of the stream, on a read or decode error, or when
    // nothing is open. Valid until the next ReadFrame, Open or Close.
    const uint8_t* ReadFrame();
    // Hands the pixels of the last ReadFrame over without a copy: *buffer receives them
    // (the pointer ReadFrame gave stays valid, now in *buffer) and the decoder keeps the
    // vector *buffer held to write the next frame into. False (nothing exchanged) when
    // there is no frame to hand over.
    bool TakeFrame(std::vector<uint8_t>* buffer);
    // Back to the first frame: the seek result (>= 0 on success), -1 when nothing is open.
    int Rewind();
    int Close();

    int OutputWidth() const { return mOutputWidth; }
    int OutputHeight() const { return mOutputHeight; }
    int SourceWidth() const { return mSourceWidth; }
    int SourceHeight() const { return mSourceHeight; }
    int Rotation() const { return mRotation; }
    double FrameTime() const { return mFrameTime; }          // seconds, last frame returned
    // Seconds the last frame returned stands for: the distance from the frame before it;
    // for the first frame, and the first after each Rewind, the stream's nominal interval
    // (FrameIntervalClock), 0 when the stream tells no frame rate.
    float FrameInterval() const { return mFrameInterval; }
    // 1 / the stream's frame rate (its average rate, else its base rate); 0 when unknown.
    double NominalInterval() const { return mClock.Nominal(); }
    const std::string& Path() const { return mPath; }

    // Decoding threads at most (fewer on a machine with fewer processors): two keep a
    // 1920x1080 clip far ahead of the view, and each one more costs processor time that
    // the drawing shares (600 frames of it on two cores: 3.7 ms a frame with two, 4.2
    // with FFmpeg's own three).
    static constexpr int kDecodeThreads = 2;

private:
    bool ReceivePicture();  // fills mDecodeFrame with the next decoded picture
    const uint8_t* ConvertPicture();

    AVFormatContext* mFormat = nullptr;
    AVStream* mVideoStream = nullptr;
    AVStream* mAudioStream = nullptr;  // never used
    AVCodecContext* mVideoCodec = nullptr;
    AVCodecContext* mAudioCodec = nullptr;  // never used
    AVFrame* mDecodeFrame = nullptr;
    AVPacket* mPacket = nullptr;
    std::vector<uint8_t> mI420;  // rotated picture, a whole I420 picture of the output size
    std::vector<uint8_t> mRgba;  // the pixels handed out
    bool mHasFrame = false;      // mRgba holds the last ReadFrame's picture
    int mVideoStreamIndex = -1;
    int mAudioStreamIndex = -1;
    int mSourceWidth = 0;
    int mSourceHeight = 0;
    int mOutputWidth = 0;
    int mOutputHeight = 0;
    int mRotation = 0;
    int mPixelFormat = -1;
    bool mDraining = false;  // the end of the file was reached and the decoder is being flushed
    bool mEnded = false;     // the decoder has given its last picture
    double mFrameTime = 0.0;
    float mFrameInterval = 0.0f;
    FrameIntervalClock mClock;
    std::string mPath;
};

}  // namespace Orvix
