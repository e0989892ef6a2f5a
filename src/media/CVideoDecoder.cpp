/*
 * Demuxes and decodes the video stream of a file with FFmpeg and hands out upright RGBA pictures
 * made by libyuv. Open must succeed before ReadFrame or Rewind can work; it fixes the picture
 * size, rotation and buffer sizes that later frames are checked against. ReadFrame pulls one
 * picture through ReceivePicture, converts it in ConvertPicture into mRgba, and TakeFrame can then
 * swap that buffer out. Two flags steer reading: mDraining once the input has run out, mEnded once
 * no more pictures will come. Rewind clears both, and Close returns to the unopened state.
 */
#include "media/CVideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}
#include <libyuv.h>

#include "platform/GLContext.h"
#include "platform/Log.h"
#include "platform/Processors.h"

namespace Orvix {
namespace {

// Ceiling for one RGBA picture, 2^30 - 1 bytes. A 16384x16384 picture needs 1073741824 bytes, one
// too many, and is refused; 16383x16384 still fits.
constexpr int64_t kMaxBufferBytes = 1073741823;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Both formats share one layout of 8-bit planes with chroma halved in both directions and differ
// only in sample range, so the rotation and the buffer sizes serve both.
bool IsPlanar420(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// Clockwise degrees (0..359) that turn the stored picture upright, from the display matrix.
int StreamRotation(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The display matrix is nine 32-bit integers, 36 bytes; shorter side data would be read past
    // its end by the copy below.
    if (!data || size < 9 * sizeof(int32_t)) return 0;
    int32_t matrix[9];
    memcpy(matrix, data, sizeof(matrix));
    const double counterClockwise = av_display_rotation_get(matrix);
    // FFmpeg returns NaN for a matrix with no usable rotation, and rounding NaN to an integer has
    // no defined result.
    if (std::isnan(counterClockwise)) return 0;
    // The sign flips because FFmpeg reports counterclockwise degrees. A reported 90 becomes -90
    // and then 270; a reported -90 becomes 90.
    long degrees = std::lround(-counterClockwise) % 360;
    if (degrees < 0) degrees += 360;
    return static_cast<int>(degrees);
}

}  // namespace

CVideoDecoder::CVideoDecoder() = default;

CVideoDecoder::~CVideoDecoder() { Close(); }

// Returns 0 when ready, -1 when the file or its stream information cannot be read, -2 when no
// video stream can be decoded, and -3 for a pixel format, picture size or allocation that cannot
// be handled. A failure leaves the decoder closed, with only mPath kept.
int CVideoDecoder::Open(const char* path) {
    Close();
    mPath = path ? path : "";
    if (mPath.empty()) {
        OV_LOGE("Error: Could not open %s (%s)", "(no file name)", "empty path");
        return -1;
    }

    int result = avformat_open_input(&mFormat, path, nullptr, nullptr);
    if (result < 0) {
        OV_LOGE("Error: Could not open %s (%s)", path, ErrorText(result).c_str());
        // avformat_open_input frees its context itself on failure, and nothing else has been
        // allocated yet, so no Close is needed here.
        mFormat = nullptr;
        return -1;
    }
    result = avformat_find_stream_info(mFormat, nullptr);
    if (result < 0) {
        OV_LOGE("%s: Could not find stream information (%s)", path, ErrorText(result).c_str());
        Close();
        return -1;
    }

    // The video stream and its decoder.
    bool videoOpen = false;
    mVideoStreamIndex = -1;
    const char* typeName = av_get_media_type_string(AVMEDIA_TYPE_VIDEO);
    result = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (result < 0) {
        OV_LOGE("%s: Could not find %s stream !(%s)", path, typeName, ErrorText(result).c_str());
    } else {
        AVStream* stream = mFormat->streams[result];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) {
            OV_LOGE("%s: Failed to find %s codec(%s)", path, typeName,
                    avcodec_get_name(stream->codecpar->codec_id));
        } else if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0) {
            OV_LOGE("%s: Failed to open %s codec(%s)", path, typeName, "no picture size");
        } else if (stream->codecpar->width > GLPlatform::MaxTextureSize() ||
                   stream->codecpar->height > GLPlatform::MaxTextureSize()) {
            OV_LOGE("%s: the video is %dx%d, larger than the largest texture (%d a side); refused", path,
                    stream->codecpar->width, stream->codecpar->height, GLPlatform::MaxTextureSize());
        } else {
            mVideoCodec = avcodec_alloc_context3(codec);
            int opened = mVideoCodec ? avcodec_parameters_to_context(mVideoCodec, stream->codecpar)
                                     : AVERROR(ENOMEM);
            if (opened >= 0) {
                // Frame threads, at most kDecodeThreads: more only cost processor time that
                // the drawing shares (FFmpeg's own choice, one more than the processors).
                mVideoCodec->thread_count = std::min(UsableProcessors(), kDecodeThreads);
                // The thread count is read while the codec opens, so it has to be set before this
                // call.
                opened = avcodec_open2(mVideoCodec, codec, nullptr);
            }
            if (opened < 0) {
                OV_LOGE("%s: Failed to open %s codec(%s)", path, typeName, ErrorText(opened).c_str());
            } else if (mVideoCodec->pix_fmt == AV_PIX_FMT_NONE) {
                // The stream information never told the picture format: a damaged or cut file.
                OV_LOGE("%s: Failed to open %s codec(%s)", path, typeName, "unknown picture format");
            } else {
                // The index and stream are stored only after every check has passed. The refusals
                // above leave videoOpen false, and the Close below then frees a codec context that
                // may already exist.
                mVideoStreamIndex = result;
                mVideoStream = stream;
                videoOpen = true;
            }
        }
    }
    if (!videoOpen) {
        OV_LOGE("%s: No exit video.", path);
        Close();
        return -2;
    }

    mPixelFormat = mVideoCodec->pix_fmt;
    if (!IsPlanar420(mPixelFormat)) {
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(mPixelFormat));
        OV_LOGE("%s: Unsupported format(%d). (%s)", path, mPixelFormat, name ? name : "unknown");
        Close();
        return -3;
    }
    OV_LOGI("frame count = %d", static_cast<int>(mVideoStream->nb_frames));

    mRotation = StreamRotation(mVideoStream);
    if (mRotation % 90 != 0) {
        // Rounds to the nearest quarter turn, with the modulo wrapping a full turn to 0: 100 gives
        // 145 / 90 = 1, so 90, while 350 gives 395 / 90 = 4, so 0. The conversion handles only
        // quarter turns.
        const int quarter = ((mRotation + 45) / 90 % 4) * 90;
        OV_LOGW("%s: rotation %d is not a quarter turn; using %d", path, mRotation, quarter);
        mRotation = quarter;
    }
    mSourceWidth = mVideoCodec->width;
    mSourceHeight = mVideoCodec->height;
    const bool swap = mRotation == 90 || mRotation == 270;
    mOutputWidth = swap ? mSourceHeight : mSourceWidth;
    mOutputHeight = swap ? mSourceWidth : mSourceHeight;

    const int64_t pixels = int64_t(mOutputWidth) * mOutputHeight;
    const int64_t rgbaBytes = pixels * 4;
    // Chroma sides round up so that odd sizes keep their last column and row: 5x3 needs 15 + 2 * 3
    // * 2 = 27 bytes.
    const int64_t i420Bytes = pixels + 2 * int64_t((mOutputWidth + 1) / 2) * ((mOutputHeight + 1) / 2);
    if (rgbaBytes > kMaxBufferBytes) {
        OV_LOGE("%s: picture %dx%d is too large to buffer", path, mOutputWidth, mOutputHeight);
        Close();
        return -3;
    }
    mDecodeFrame = av_frame_alloc();
    mPacket = av_packet_alloc();
    if (!mDecodeFrame || !mPacket) {
        OV_LOGE("%s: out of memory", path);
        Close();
        return -3;
    }
    mRgba.assign(static_cast<size_t>(rgbaBytes), 0);
    mI420.assign(static_cast<size_t>(i420Bytes), 0);
    mFrameTime = 0.0;
    mFrameInterval = 0.0f;
    mClock.SetNominal(
        FrameIntervalClock::IntervalOfRate(mVideoStream->avg_frame_rate.num, mVideoStream->avg_frame_rate.den));
    // The average frame rate is preferred; the stream's r_frame_rate is asked only when the
    // average gives no interval.
    if (mClock.Nominal() == 0.0)
        mClock.SetNominal(
            FrameIntervalClock::IntervalOfRate(mVideoStream->r_frame_rate.num, mVideoStream->r_frame_rate.den));
    mClock.Restart();
    mDraining = false;
    mEnded = false;

    av_dump_format(mFormat, mVideoStreamIndex, path, 0);
    return 0;
}

// Leaves the next picture in mDecodeFrame and returns true, or returns false once the stream has
// ended. The decoder is asked for output first and fed one packet only when it wants input, so a
// packet that yields several pictures, or none, is handled by the same loop.
bool CVideoDecoder::ReceivePicture() {
    while (!mEnded) {
        int result = avcodec_receive_frame(mVideoCodec, mDecodeFrame);
        if (result == 0) return true;
        if (result == AVERROR_EOF) {
            mEnded = true;
            break;
        }
        // While draining there is no more input to give, so a request for more counts as an error;
        // otherwise the loop would feed a flushed decoder.
        if (result != AVERROR(EAGAIN) || mDraining) {
            OV_LOGE("%s: decode error (%s)", mPath.c_str(), ErrorText(result).c_str());
            mEnded = true;
            break;
        }
        // The decoder wants input: the next packet of the video stream, or the flush at the end.
        for (;;) {
            result = av_read_frame(mFormat, mPacket);
            if (result < 0) {
                if (result != AVERROR_EOF) {
                    OV_LOGW("%s: read error (%s); ending the stream", mPath.c_str(),
                            ErrorText(result).c_str());
                }
                // A null packet starts the flush. Pictures still held for reordering or by the
                // frame threads come out on the following receives, until AVERROR_EOF sets mEnded.
                avcodec_send_packet(mVideoCodec, nullptr);
                mDraining = true;
                break;
            }
            if (mPacket->stream_index != mVideoStreamIndex) {
                av_packet_unref(mPacket);
                continue;
            }
            result = avcodec_send_packet(mVideoCodec, mPacket);
            // The decoder keeps its own reference to the data it accepted, so the packet is
            // released at once, whether or not the send succeeded.
            av_packet_unref(mPacket);
            if (result < 0) {
                OV_LOGE("%s: decode error (%s)", mPath.c_str(), ErrorText(result).c_str());
                mEnded = true;
            }
            break;
        }
    }
    return false;
}

// The returned pointer leads into mRgba, which the next successful conversion overwrites unless
// TakeFrame has swapped the buffer out. Null means no open video, the end of the stream or a
// failed conversion; after the last two, reads keep returning null until Rewind.
const uint8_t* CVideoDecoder::ReadFrame() {
    mHasFrame = false;
    if (!mFormat || !mVideoCodec) {
        OV_LOGE("No any video opened.");
        return nullptr;
    }
    if (!ReceivePicture()) return nullptr;
    const uint8_t* pixels = ConvertPicture();
    av_frame_unref(mDecodeFrame);
    if (!pixels) mEnded = true;
    return pixels;
}

const uint8_t* CVideoDecoder::ConvertPicture() {
    AVFrame* frame = mDecodeFrame;
    // The stream may change size or format midway, but mI420 and the rotation were set up for the
    // opened picture, so a different one ends the stream.
    if (frame->width != mSourceWidth || frame->height != mSourceHeight || !IsPlanar420(frame->format)) {
        OV_LOGE("%s: picture %dx%d (format %d) differs from the opened %dx%d; ending the stream",
                mPath.c_str(), frame->width, frame->height, frame->format, mSourceWidth, mSourceHeight);
        return nullptr;
    }

    // Intervals are measured from the first frame's stamp, which need not be 0.
    const bool stamped = frame->best_effort_timestamp != AV_NOPTS_VALUE;
    // Stamps count in time base units: 3600 at a base of 1/90000 is 0.04 seconds.
    const double stamp = stamped ? frame->best_effort_timestamp * av_q2d(mVideoStream->time_base) : 0.0;
    mFrameInterval = static_cast<float>(mClock.Advance(stamped, stamp));
    mFrameTime = stamped ? stamp : mClock.Time();

    const uint8_t* y = frame->data[0];
    const uint8_t* u = frame->data[1];
    const uint8_t* v = frame->data[2];
    int yStride = frame->linesize[0];
    int uStride = frame->linesize[1];
    int vStride = frame->linesize[2];
    if (mRotation != 0) {
        const int halfWidth = (mOutputWidth + 1) / 2;
        const int halfHeight = (mOutputHeight + 1) / 2;
        uint8_t* outY = mI420.data();
        // The three planes lie back to back. For 1920x1080 turned by 90 the output is 1080x1920: U
        // starts at byte 2073600 and V 540 * 960 = 518400 bytes later.
        uint8_t* outU = outY + size_t(mOutputWidth) * mOutputHeight;
        uint8_t* outV = outU + size_t(halfWidth) * halfHeight;
        const auto mode = mRotation == 90    ? libyuv::kRotate90
                          : mRotation == 180 ? libyuv::kRotate180
                                             : libyuv::kRotate270;
        if (libyuv::I420Rotate(y, yStride, u, uStride, v, vStride, outY, mOutputWidth, outU, halfWidth,
                               outV, halfWidth, mSourceWidth, mSourceHeight, mode) != 0) {
            OV_LOGE("%s: rotation by %d failed", mPath.c_str(), mRotation);
            return nullptr;
        }
        // From here the conversion reads the turned planes; without rotation it reads the
        // decoder's own, with their padded strides.
        y = outY;
        u = outU;
        v = outV;
        yStride = mOutputWidth;
        uStride = vStride = halfWidth;
    }

    // A vector handed in by TakeFrame may have any size.
    mRgba.resize(size_t(mOutputWidth) * mOutputHeight * 4);
    // Full range can be marked by the pixel format or by the colour range field alone. Reading it
    // as limited range would clip shadows and highlights. libyuv's ABGR names the word order; the
    // bytes in memory run R, G, B, A.
    const bool fullRange = frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG;
    const auto convert = fullRange ? libyuv::J420ToABGR : libyuv::I420ToABGR;
    if (convert(y, yStride, u, uStride, v, vStride, mRgba.data(), mOutputWidth * 4, mOutputWidth,
                mOutputHeight) != 0) {
        OV_LOGE("%s: conversion to RGBA failed", mPath.c_str());
        return nullptr;
    }
    mHasFrame = true;
    return mRgba.data();
}

// Hands over the pixels without copying, and the caller's old vector becomes the next conversion
// buffer. Each frame can be taken once; a second call returns false until ReadFrame succeeds
// again.
bool CVideoDecoder::TakeFrame(std::vector<uint8_t>* buffer) {
    if (buffer == nullptr || !mHasFrame) return false;
    buffer->swap(mRgba);
    mHasFrame = false;
    return true;
}

int CVideoDecoder::Rewind() {
    if (!mFormat || !mVideoCodec) {
        OV_LOGE("No any video.");
        return -1;
    }
    // The open bounds let the seek land on whatever start the file has, as its first stamp need
    // not be 0.
    const int result = avformat_seek_file(mFormat, -1, std::numeric_limits<int64_t>::min(), 0,
                                          std::numeric_limits<int64_t>::max(), 0);
    if (result < 0) {
        OV_LOGE("%s: rewind failed (%s)", mPath.c_str(), ErrorText(result).c_str());
    }
    // The flush drops pictures from the old position and also takes the decoder out of its drained
    // state, in which it would accept no further packets.
    avcodec_flush_buffers(mVideoCodec);
    mDraining = false;
    mEnded = false;
    mFrameTime = 0.0;
    mClock.Restart();
    return result;
}

// Also serves half-finished opens and repeated calls: the FFmpeg free functions accept null and
// reset the pointers they are given.
int CVideoDecoder::Close() {
    avcodec_free_context(&mVideoCodec);
    avcodec_free_context(&mAudioCodec);
    if (mFormat) avformat_close_input(&mFormat);
    av_frame_free(&mDecodeFrame);
    av_packet_free(&mPacket);
    // Swapping with an empty temporary gives the memory back, which clear() would keep as
    // capacity.
    std::vector<uint8_t>().swap(mRgba);
    mHasFrame = false;
    std::vector<uint8_t>().swap(mI420);
    // The streams belong to the format context closed above, so their pointers are only reset, not
    // freed.
    mVideoStream = nullptr;
    mAudioStream = nullptr;
    mVideoStreamIndex = -1;
    mAudioStreamIndex = -1;
    mSourceWidth = mSourceHeight = 0;
    mOutputWidth = mOutputHeight = 0;
    mRotation = 0;
    mPixelFormat = -1;
    mDraining = false;
    mEnded = false;
    mFrameInterval = 0.033f;
    mClock = FrameIntervalClock();
    return 0;
}

}  // namespace Orvix
