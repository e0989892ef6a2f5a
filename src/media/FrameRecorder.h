#pragma once
// FrameRecorder: writes rendered RGBA (or BGRA) frames into an H.264 video in an MP4 file.
//
// Call order: OpenOutput(name, w, h) -> OpenVideoEncoder(w, h) -> WriteHeader() ->
//             RecordFrame(...) per frame -> Finish() -> Release() (then it can be opened again).
// Sizes must be even and above 0. Time stamps are kept in ticks of 1/500 s; a frame whose tick
// is not later than the previous frame's is dropped ("too close between last : %d, now :%d").
// Frames of another size than the encoder's are refused. Nothing is encoded or written unless
// the header was written. Finish writes the index at the front of the file ("faststart").
// Each frame lasts until the next one; the last one until the end time given to Finish, or
// without one as long as the frame before it (a lone frame one tick), so the file's
// duration is the recording's and its frame rate the frames' own.
//
// Quality levels (every level uses the tune "zerolatency"); any other level behaves as 2:
//   level  profile    crf  level  preset
//   0      high       17   5.1    slow
//   1      main       20   4.1    medium
//   2      baseline   22   4.1    superfast   (default)
//   3      baseline   25   4.1    superfast
//   4      baseline   30   4.1    superfast
// Real-time encoding (SetRealTime, for frames recorded while they are drawn): the same levels
// with one reference frame instead of three at levels 2-4 (the preset's own), and at
// most the given number of encoder threads; the picture and the file format are unchanged.
// RecordFrame in two steps: PrepareFrame converts the caller's picture into the encoder's
// (the caller's memory is not read after it returns), EncodePrepared encodes it.
// Messages are plain lines on standard output. Single-threaded.
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVOutputFormat;
struct AVStream;
struct AVCodecContext;
struct AVCodec;
struct AVFrame;
struct AVPacket;

namespace Orvix {

// The order of the four bytes of a pixel handed to the recorder.
enum class PixelOrder { kRgba, kBgra };

class FrameRecorder {
public:
    static constexpr int kDefaultQuality = 2;
    static constexpr int kTimeBaseDen = 500;

    FrameRecorder();
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    void SetQuality(int level) { mQuality = level; }
    int Quality() const { return mQuality; }
    // Before OpenVideoEncoder. threads: at most this many encoder threads (0: the encoder's
    // own choice).
    void SetRealTime(bool on, int threads = 0) {
        mRealTime = on;
        mThreads = threads > 0 ? threads : 0;
    }
    bool RealTime() const { return mRealTime; }

    // 0 or a negative code; prepares the container and the video stream.
    int OpenOutput(const char* fileName, int width, int height);
    // 0 or a negative code; configures and opens the H.264 encoder at the current quality.
    int OpenVideoEncoder(int width, int height);
    // 0 or a negative (FFmpeg) code; opens the file and writes the header.
    int WriteHeader();
    // 1 written, 0 dropped (same tick as the previous frame), -1 error.
    int RecordFrame(const uint8_t* rgba, int width, int height, double timeSeconds);
    // The first step of RecordFrame: 1 converted (EncodePrepared is due), 0 dropped, -1 error.
    int PrepareFrame(const uint8_t* pixels, int width, int height, double timeSeconds,
                     PixelOrder order = PixelOrder::kRgba);
    // The second step: 1 written, -1 error (also when no frame was prepared).
    int EncodePrepared();
    int RecordI420(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                   int vStride, int width, int height, double timeSeconds);
    // 1, -1 when nothing was opened, or the FFmpeg code of the trailer. endSeconds: when the
    // last frame ends (not a number, or not after the last frame: see above).
    int Finish(double endSeconds = kNoEnd);
    static constexpr double kNoEnd = -1.0e300;
    // Frees everything; returns 1.
    int Release();

    bool HeaderWritten() const { return mHeaderWritten; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    double LastWrittenTime() const { return mLastWrittenTime; }

private:
    // Writes every packet the encoder has ready; 0 or a negative code. The last one is held
    // back until the next (or Finish) tells its duration.
    int WritePackets();
    // Writes the held packet lasting the given ticks; 0 or a negative code.
    int WriteHeld(int64_t duration);
    // Sends the filled picture with its tick and writes the ready packets: 1 or -1.
    int EncodeFrame(int tick, double timeSeconds);
    void TakeTick(int tick);  // a frame at this tick is taken: the last tick and step follow

    AVFormatContext* mFormat = nullptr;
    const AVOutputFormat* mOutputFormat = nullptr;
    AVStream* mStream = nullptr;
    AVCodecContext* mCodecContext = nullptr;
    const AVCodec* mCodec = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    AVPacket* mHeld = nullptr;  // the last packet from the encoder, not written yet (when it has data)
    int64_t mLatestPts = 0;     // the latest presentation tick of the packets so far
    std::string mFileName;
    int mTimeBaseDen = 0;
    int mSourceWidth = 0;
    int mSourceHeight = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mLastTick = -1000000;
    int mLastStep = 0;  // ticks between the last two frames taken (0: one frame or none)
    double mLastTime = -1000.0;
    double mLastWrittenTime = 0.0;
    int mQuality = kDefaultQuality;
    bool mRealTime = false;
    int mThreads = 0;
    bool mPrepared = false;  // PrepareFrame filled the picture; EncodePrepared is due
    int mPreparedTick = 0;
    double mPreparedTime = 0.0;
    bool mEncoderOpen = false;
    bool mHeaderWritten = false;
    bool mTrailerWritten = false;
};

}  // namespace Orvix
