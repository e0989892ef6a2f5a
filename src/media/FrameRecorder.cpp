/*
 * Encodes pictures to H.264 with FFmpeg and muxes them into a file, converting RGBA or BGRA to
 * I420 with libyuv on the way. RecordFrame and RecordI420 both turn the time into a tick, fill the
 * one shared mFrame and end in EncodeFrame, which sends it and collects ready packets through
 * WritePackets. Packets are written one behind: mHeld keeps the newest until the next one, or
 * Finish, gives its duration. Frames are taken only between header and trailer, and mLastTick
 * keeps their ticks strictly rising. Release frees the FFmpeg objects and clears the flags and
 * ticks, so OpenOutput can start anew.
 */
#include "media/FrameRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}
#include <libyuv.h>

namespace Orvix {
namespace {

// Counted in bytes without the ending null: a name of 299 passes, one of 300 is refused.
constexpr size_t kMaxFileNameLength = 299;

// Numbers are kept as text because FFmpeg's option setters take strings.
struct QualitySettings {
    const char* profile;
    const char* crf;
    const char* level;
    const char* preset;
    int realTimeRefs;  // reference frames in real time (the fast preset's own one)
};

// The row number is the quality level, so the order matters, and the upper bound in SettingsFor
// must follow the number of rows.
constexpr QualitySettings kQualityLevels[] = {
    {"high", "17", "5.1", "slow", 3},
    {"main", "20", "4.1", "medium", 3},
    {"baseline", "22", "4.1", "superfast", 1},
    {"baseline", "25", "4.1", "superfast", 1},
    {"baseline", "30", "4.1", "superfast", 1},
};

// A level outside the table falls back instead of reading past it: -1 or 7 gives row 2.
const QualitySettings& SettingsFor(int level) {
    if (level < 0 || level > 4) level = FrameRecorder::kDefaultQuality;
    return kQualityLevels[level];
}

// The recorder's messages are plain lines on standard output.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Flushed after each message, so the last lines before a crash are not lost in the buffer of a
    // redirected output.
    std::fflush(stdout);
}

// Returns a string of its own, so a caller may use c_str() on the result within the same call
// expression.
std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Time in seconds to a tick of 1/500 s; false when the time is not a usable number.
bool TimeToTick(double timeSeconds, int& tick) {
    // The added 0.5 makes the cast below round to the nearest tick: 0.0333 s gives 16.65 + 0.5 =
    // 17.15, so tick 17.
    const double scaled = FrameRecorder::kTimeBaseDen * timeSeconds + 0.5;
    // Keeps the cast to int in range. kNoEnd fails here as well, which is how Finish learns that
    // no end was given.
    if (!std::isfinite(scaled) || scaled < -1.0e9 || scaled > 1.0e9) return false;
    tick = static_cast<int>(scaled);
    return true;
}

}  // namespace

FrameRecorder::FrameRecorder() = default;

// An unfinished recording gets its trailer first, since an MP4 file cannot be played without its
// index. Finish needs the objects that Release frees, so the order is fixed.
FrameRecorder::~FrameRecorder() {
    if (mHeaderWritten && !mTrailerWritten) Finish();
    Release();
}

int FrameRecorder::OpenOutput(const char* fileName, int width, int height) {
    // Even sizes are needed because 4:2:0 chroma planes have half the width and half the height.
    if (!fileName || !*fileName || width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
        Print("width or height is odd or dstFile is null %s.\n", fileName ? fileName : "(null)");
        return -1;
    }
    if (std::strlen(fileName) > kMaxFileNameLength) {
        Print("file name is longer than %zu characters: %s.\n", kMaxFileNameLength, fileName);
        return -1;
    }
    if (mFormat) Release();
    mFileName = fileName;

    // The container is chosen from the file name alone; the file itself is not opened before
    // WriteHeader.
    mOutputFormat = av_guess_format(nullptr, fileName, nullptr);
    if (!mOutputFormat) {
        Print("Could guess format from %s.\n", fileName);
        return -1;
    }
    mFormat = avformat_alloc_context();
    if (!mFormat) {
        Print("Alloc format context error.\n");
        return -1;
    }
    mFormat->oformat = mOutputFormat;
    // Must come from FFmpeg's allocator, as avformat_free_context frees it with the context.
    mFormat->url = av_strdup(fileName);

    // Only a message: the stream is H.264 whatever codec the container prefers.
    if (mOutputFormat->video_codec != AV_CODEC_ID_H264) {
        Print("warning: change format from %s to %s.\n", avcodec_get_name(mOutputFormat->video_codec),
              avcodec_get_name(AV_CODEC_ID_H264));
    }
    if (mOutputFormat->audio_codec != AV_CODEC_ID_AAC && mOutputFormat->audio_codec != AV_CODEC_ID_NONE) {
        Print("warning: change format from %s to %s.\n", avcodec_get_name(mOutputFormat->audio_codec),
              avcodec_get_name(AV_CODEC_ID_AAC));
    }

    // The options set later (crf, preset, tune) are named as libx264 knows them, so that encoder
    // is tried first and another H.264 encoder is the fallback.
    mCodec = avcodec_find_encoder_by_name("libx264");
    if (!mCodec) mCodec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!mCodec) {
        Print("Could not find encoder for '%s'\n", avcodec_get_name(AV_CODEC_ID_H264));
    } else {
        mStream = avformat_new_stream(mFormat, nullptr);
        if (!mStream) {
            Print("Could not allocate stream\n");
        } else {
            // nb_streams already counts the new stream, so the first one gets id 0.
            mStream->id = static_cast<int>(mFormat->nb_streams) - 1;
            mCodecContext = avcodec_alloc_context3(mCodec);
            // Such containers, MP4 among them, keep the codec's parameter sets in the file header
            // instead of in the stream. The encoder must know this before it is opened.
            if (mCodecContext && (mOutputFormat->flags & AVFMT_GLOBALHEADER)) {
                mCodecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            }
        }
    }
    // Common exit for a missing encoder, stream or codec context; Release drops whatever was
    // already made.
    if (!mStream || !mCodecContext) {
        Print("Could not get video codec.(%s)\n", fileName);
        Release();
        return -1;
    }
    // Kept so that OpenVideoEncoder can refuse a size other than the one given here.
    mSourceWidth = width;
    mSourceHeight = height;
    return 0;
}

int FrameRecorder::OpenVideoEncoder(int width, int height) {
    Print("Record I420  rotate:%d\n", 0);
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
        Print("Could not access odd parameter.\n");
        return -1;
    }
    // Needs a successful OpenOutput, and refuses a second opening until Release clears
    // mEncoderOpen.
    if (!mStream || !mCodecContext || mEncoderOpen) {
        Print("Not initialized.\n");
        return -1;
    }
    if (width != mSourceWidth || height != mSourceHeight) {
        Print("encoder size %dx%d differs from the output size %dx%d.\n", width, height, mSourceWidth,
              mSourceHeight);
        return -1;
    }
    mWidth = width;
    mHeight = height;
    const QualitySettings& quality = SettingsFor(mQuality);

    AVCodecContext* codec = mCodecContext;
    codec->codec_id = mCodec->id;
    codec->codec_type = AVMEDIA_TYPE_VIDEO;
    codec->width = width;
    codec->height = height;
    // One encoder tick is 1/500 s, so a frame's tick serves as its pts and frames may be unevenly
    // spaced.
    codec->time_base = AVRational{1, kTimeBaseDen};
    // Counted in frames, not ticks: at 30 frames a second a key frame comes after 5 s at the
    // latest.
    codec->gop_size = 150;
    codec->keyint_min = 20;
    // Real time: the fast preset's own single reference (three cost a fifth more time per
    // frame for about one per cent of size) and a bounded number of threads.
    codec->refs = mRealTime ? quality.realTimeRefs : 3;
    // With 0 threads, or outside real time, the count stays as the codec context had it.
    if (mRealTime && mThreads > 0) codec->thread_count = mThreads;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->max_b_frames = 2;
    av_opt_set(codec->priv_data, "crf", quality.crf, 0);
    if (codec->codec_id == AV_CODEC_ID_H264) {
        av_opt_set(codec->priv_data, "level", quality.level, 0);
        av_opt_set(codec->priv_data, "preset", quality.preset, 0);
        av_opt_set(codec->priv_data, "tune", "zerolatency", 0);
    }
    // Only a wish: avformat_write_header may choose another time base, which is why WriteHeld
    // rescales.
    mStream->time_base = AVRational{1, kTimeBaseDen};
    mStream->avg_frame_rate = AVRational{kTimeBaseDen, 1};

    // avcodec_open2 takes out the options it knows and leaves the rest in the dictionary, so it is
    // freed on success and failure alike.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "profile", quality.profile, 0);
    int result = avcodec_open2(codec, mCodec, &options);
    av_dict_free(&options);
    if (result < 0) {
        Print("frame recorder w:%d,h:%d,name:%s\n", width, height, mCodec->name);
        Print("Could not open video codec.(%s)\n", ErrorText(result).c_str());
        return result;
    }
    // Copied only after the encoder is open, because opening fills in the extra data that the file
    // header needs.
    result = avcodec_parameters_from_context(mStream->codecpar, codec);
    mFrame = av_frame_alloc();
    mPacket = av_packet_alloc();
    mHeld = av_packet_alloc();
    if (result >= 0 && mFrame && mPacket && mHeld) {
        mFrame->format = AV_PIX_FMT_YUV420P;
        mFrame->width = width;
        mFrame->height = height;
        // Rows are aligned to 64 bytes and may be longer than the width, so writers of this
        // picture must step by linesize.
        result = av_frame_get_buffer(mFrame, 64);
    } else if (result >= 0) {
        result = AVERROR(ENOMEM);
    }
    if (result < 0) {
        Print("Could not open video codec.(%s)\n", ErrorText(result).c_str());
        return result;
    }
    mFrame->pts = 0;
    mTimeBaseDen = kTimeBaseDen;
    // Set last, so WriteHeader refuses to run after a failure in any step above.
    mEncoderOpen = true;
    return 0;
}

int FrameRecorder::WriteHeader() {
    if (!mFormat) return -1;
    if (!mEncoderOpen) {
        Print("Not initialized.\n");
        return -1;
    }
    // A repeated call does nothing and succeeds; a second header would damage the file.
    if (mHeaderWritten) return 0;
    av_dump_format(mFormat, 0, mFileName.c_str(), 1);
    int result = 0;
    // AVFMT_NOFILE formats do their own input and output. A pb still open from an attempt whose
    // header failed is used again.
    if (!(mOutputFormat->flags & AVFMT_NOFILE) && !mFormat->pb) {
        result = avio_open(&mFormat->pb, mFileName.c_str(), AVIO_FLAG_READ_WRITE);
        if (result < 0) {
            Print("Could not open '%s': %s\n", mFileName.c_str(), ErrorText(result).c_str());
            return result;
        }
    }
    AVDictionary* options = nullptr;
    // The index is moved to the front when the trailer is written, so Finish has to rewrite data
    // and takes longer for large files.
    av_dict_set(&options, "movflags", "faststart", 0);
    result = avformat_write_header(mFormat, &options);
    av_dict_free(&options);
    if (result < 0) {
        Print("write header error.(%s)\n", ErrorText(result).c_str());
        return result;
    }
    mHeaderWritten = true;
    return 0;
}

int FrameRecorder::RecordFrame(const uint8_t* rgba, int width, int height, double timeSeconds) {
    const int prepared = PrepareFrame(rgba, width, height, timeSeconds);
    // A dropped frame (0) and an error (-1) are passed on without touching the encoder.
    return prepared == 1 ? EncodePrepared() : prepared;
}

int FrameRecorder::PrepareFrame(const uint8_t* pixels, int width, int height, double timeSeconds,
                                PixelOrder order) {
    // Cleared first, so an early return leaves EncodePrepared nothing to encode.
    mPrepared = false;
    if (!pixels || width <= 0 || height <= 0) return -1;
    if (!mHeaderWritten || mTrailerWritten) {
        Print("RecordFrame: %s: no recording open, frame not written.\n", mFileName.c_str());
        return -1;
    }
    if (width != mWidth || height != mHeight) {
        Print("RecordFrame: frame %dx%d differs from the recording size %dx%d.\n", width, height, mWidth,
              mHeight);
        return -1;
    }
    int tick = 0;
    if (!TimeToTick(timeSeconds, tick)) {
        Print("RecordFrame: unusable time %lf.\n", timeSeconds);
        return -1;
    }
    // Times 0.0400 and 0.0405 both round to tick 20, so the second frame is dropped; equal stamps
    // would be refused further on.
    if (tick <= mLastTick) {
        Print("too close between last : %d, now :%d\n", mLastTick, tick);
        return 0;
    }
    mLastTime = timeSeconds;
    // From here the tick is used up, even if a later step fails.
    TakeTick(tick);
    // The encoder may still hold a reference to the picture sent before. This gives mFrame a
    // buffer of its own then, so the conversion cannot change a frame still being encoded.
    const int writable = av_frame_make_writable(mFrame);
    if (writable < 0) {
        Print("error in avpicture_fill (%s). time:%lf\n", ErrorText(writable).c_str(), timeSeconds);
        return -1;
    }
    // Converted straight into the encoder's picture: no staging copy.
    // (libyuv names pixels by their order in a little-endian word: ABGR is R, G, B, A in memory.)
    const auto toI420 = order == PixelOrder::kBgra ? libyuv::ARGBToI420 : libyuv::ABGRToI420;
    // The caller's rows must be packed, width * 4 bytes each with no padding between them.
    toI420(pixels, width * 4, mFrame->data[0], mFrame->linesize[0], mFrame->data[1], mFrame->linesize[1],
           mFrame->data[2], mFrame->linesize[2], width, height);
    mPrepared = true;
    mPreparedTick = tick;
    mPreparedTime = timeSeconds;
    return 1;
}

// Works once per prepared picture: the flag is cleared before encoding, so a second call gives -1
// instead of sending the same tick again.
int FrameRecorder::EncodePrepared() {
    if (!mPrepared || !mHeaderWritten || mTrailerWritten) return -1;
    mPrepared = false;
    return EncodeFrame(mPreparedTick, mPreparedTime);
}

// Applies the size and tick rules of PrepareFrame to a picture that is already I420, then copies
// and encodes it in one call. Strides are given per plane, so padded rows are fine.
int FrameRecorder::RecordI420(const uint8_t* y, int yStride, const uint8_t* u, int uStride,
                              const uint8_t* v, int vStride, int width, int height,
                              double timeSeconds) {
    if (!y || !u || !v) return -1;
    if (!mHeaderWritten || mTrailerWritten) {
        Print("RecordI420: %s: no recording open, frame not written.\n", mFileName.c_str());
        return -1;
    }
    if (width != mWidth || height != mHeight) {
        Print("RecordI420: frame %dx%d differs from the recording size %dx%d.\n", width, height, mWidth,
              mHeight);
        return -1;
    }
    int tick = 0;
    if (!TimeToTick(timeSeconds, tick)) {
        Print("RecordI420: unusable time %lf.\n", timeSeconds);
        return -1;
    }
    mLastTime = timeSeconds;
    if (tick <= mLastTick) {
        Print("too close between last : %d, now :%d\n", mLastTick, tick);
        return 0;
    }
    TakeTick(tick);

    int result = av_frame_make_writable(mFrame);
    if (result < 0) {
        Print("error in avpicture_fill (%s). time:%lf\n", ErrorText(result).c_str(), timeSeconds);
        return -1;
    }
    libyuv::I420Copy(y, yStride, u, uStride, v, vStride, mFrame->data[0], mFrame->linesize[0],
                     mFrame->data[1], mFrame->linesize[1], mFrame->data[2], mFrame->linesize[2], width,
                     height);
    return EncodeFrame(tick, timeSeconds);
}

void FrameRecorder::TakeTick(int tick) {
    // -1000000 stands for no frame yet, so the first step is 0. Ticks 20 and then 37 give a step
    // of 17, which Finish may use for the last frame.
    mLastStep = mLastTick > -1000000 ? tick - mLastTick : 0;
    mLastTick = tick;
}

int FrameRecorder::EncodeFrame(int tick, double timeSeconds) {
    mPrepared = false;
    // Leaves the choice of picture type to the encoder.
    mFrame->pict_type = AV_PICTURE_TYPE_NONE;
    mFrame->pts = av_rescale_q(tick, AVRational{1, kTimeBaseDen}, mCodecContext->time_base);

    int result = avcodec_send_frame(mCodecContext, mFrame);
    if (result < 0) {
        Print("RecordI420 error in encode video (%s). time:%lf\n", ErrorText(result).c_str(), timeSeconds);
        return -1;
    }
    // Emptying the encoder after every send keeps room in it for the next frame.
    result = WritePackets();
    if (result < 0) {
        Print("RecordI420 error in av_write_frame (%s). time:%lf\n", ErrorText(result).c_str(), timeSeconds);
        return -1;
    }
    // The encoder has accepted the frame by now, but its packet may still wait in the encoder or
    // in mHeld.
    mLastWrittenTime = timeSeconds;
    return 1;
}

int FrameRecorder::WritePackets() {
    for (;;) {
        int result = avcodec_receive_packet(mCodecContext, mPacket);
        // Both are normal ends: EAGAIN means the encoder wants another frame first, EOF that it is
        // fully flushed.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return result;
        if (mPacket->size <= 0) {
            av_packet_unref(mPacket);
            continue;
        }
        // The held packet lasts until this one is decoded.
        if (mHeld->size > 0) {
            // Packets arrive in decoding order, so the distance is taken between dts values: 20
            // and then 37 give 17 ticks. The minimum of 1 rules out an empty or negative duration.
            result = WriteHeld(std::max<int64_t>(mPacket->dts - mHeld->dts, 1));
            if (result < 0) {
                av_packet_unref(mPacket);
                return result;
            }
        }
        // With B-frames a packet can be shown before one that came out earlier, so the latest pts
        // need not be the last packet's.
        if (mPacket->pts != AV_NOPTS_VALUE) mLatestPts = std::max(mLatestPts, mPacket->pts);
        // Moves the data without copying and leaves mPacket blank for the next receive.
        av_packet_move_ref(mHeld, mPacket);
    }
}

int FrameRecorder::WriteHeld(int64_t duration) {
    // Set before the rescaling, which converts the duration together with pts and dts: in a stream
    // of 1/16000 s, 17 ticks become 544.
    mHeld->duration = duration;
    mHeld->stream_index = mStream->index;
    av_packet_rescale_ts(mHeld, mCodecContext->time_base, mStream->time_base);
    // The muxer takes the packet's data over and leaves mHeld empty.
    const int result = av_interleaved_write_frame(mFormat, mHeld);
    av_packet_unref(mHeld);
    return result;
}

// Flushes the encoder, gives the held packet its duration, then writes the trailer. If no header
// was written, or the trailer was already tried, it writes nothing and still returns 1.
int FrameRecorder::Finish(double endSeconds) {
    if (!mFormat) {
        Print("Not initialized!\n");
        return -1;
    }
    if (mHeaderWritten && !mTrailerWritten) {
        // A null frame starts the flush, after which the encoder takes no more frames.
        avcodec_send_frame(mCodecContext, nullptr);
        int drained = WritePackets();
        if (drained >= 0 && mHeld->size > 0) {
            // The last frame lasts until the end asked for, else as long as the one before.
            int endTick = 0;
            // Without a usable end, a last tick of 37 after a step of 17 ends at 54; a lone frame
            // has step 0 and gets one tick.
            if (!TimeToTick(endSeconds, endTick) || endTick <= mLastTick)
                endTick = mLastTick + std::max(mLastStep, 1);
            const int64_t end = av_rescale_q(endTick, AVRational{1, kTimeBaseDen}, mCodecContext->time_base);
            // Measured from the latest picture shown, as the held packet may be an earlier one
            // after reordering.
            drained = WriteHeld(std::max<int64_t>(end - mLatestPts, 1));
        }
        av_packet_unref(mHeld);
        // A failed flush is only logged, so the trailer is still tried for the packets already
        // written.
        if (drained < 0) Print("error in write frame.(%s)\n", ErrorText(drained).c_str());
        // Set before the call, so neither a second Finish nor the destructor repeats a trailer
        // that failed.
        mTrailerWritten = true;
        const int result = av_write_trailer(mFormat);
        if (result < 0) {
            Print("error in write trailer.(%s)\n", ErrorText(result).c_str());
            return result;
        }
    }
    Print("Frame Recorder Finished!\n");
    return 1;
}

// Writes no trailer, so call Finish first to keep the recording. FFmpeg's free functions accept
// null and reset the pointers, so repeated calls do no harm. Quality and real-time settings stay
// for the next recording.
int FrameRecorder::Release() {
    avcodec_free_context(&mCodecContext);
    if (mFormat) {
        // Closed here because avformat_free_context does not close the file; it must happen while
        // mFormat and mOutputFormat are still set.
        if (mFormat->pb && !(mOutputFormat->flags & AVFMT_NOFILE)) avio_closep(&mFormat->pb);
        avformat_free_context(mFormat);
        mFormat = nullptr;
    }
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
    av_packet_free(&mHeld);
    mLatestPts = 0;
    mLastStep = 0;
    mOutputFormat = nullptr;
    // Only forgotten, not freed: the stream belonged to mFormat and went with it.
    mStream = nullptr;
    mCodec = nullptr;
    mLastTime = -1000.0;
    // Back to the start value, so the next recording may begin at tick 0 again.
    mLastTick = -1000000;
    mHeaderWritten = false;
    mTrailerWritten = false;
    mEncoderOpen = false;
    mPrepared = false;
    mSourceWidth = mSourceHeight = 0;
    mWidth = mHeight = 0;
    mTimeBaseDen = 0;
    return 1;
}

}  // namespace Orvix
