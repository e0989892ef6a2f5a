/*
 * Decodes the audio stream of a file on a background thread into interleaved 16-bit samples, which
 * callers pull with ReadSamples. Open prepares input, codec and ring buffer and starts DecodeLoop;
 * there packets pass through the codec, the tempo filter and OutputBlock, which resamples where
 * needed, into the ring. mMutex guards the ring and the pause, loop and finish flags, and mCond
 * wakes reader and writer when data, room or a flag changes. The output format must be set before
 * Open, which copies it for the run. The thread must be joined before codec or input are freed.
 */
#include "audio/AudioDecoder.h"

#include <chrono>
#include <cstring>

#include "audio/AudioLog.h"
#include "audio/AudioMixing.h"
#include "audio/AudioTempoFilter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace SOLVANE {

namespace {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Gives 0 when the channel count has no native default layout, which LayoutFromMask takes as "go
// by the count". Two channels give the stereo mask 0x3.
uint64_t DefaultLayoutMask(int channels) {
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

// The layout of a frame as the resampler sees it: its own when it is set and matches its
// channel count, else the default layout of that count.
uint64_t FrameLayoutMask(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    // The bit count guards against a mask that contradicts the channel count: a two-channel frame
    // labelled with a six-channel mask is treated as stereo.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && frame->ch_layout.u.mask != 0 &&
        av_popcount64(frame->ch_layout.u.mask) == channels) {
        return frame->ch_layout.u.mask;
    }
    return DefaultLayoutMask(channels);
}

void LayoutFromMask(AVChannelLayout* layout, uint64_t mask, int channels) {
    if (mask == 0 || av_channel_layout_from_mask(layout, mask) < 0) av_channel_layout_default(layout, channels);
}

}  // namespace

AudioDecoder::AudioDecoder(std::string path) : mPath(std::move(path)) {}

AudioDecoder::~AudioDecoder() {
    StopThread();
    Close();
}

// Takes effect at the next Open; a running decode thread keeps the format it was started with.
void AudioDecoder::SetOutputFormat(int sampleRate, int channels) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOutRate = sampleRate;
    mOutChannels = channels;
}

// The volume is applied when samples are read, not when they are decoded, so a change is also
// heard on what already waits in the ring.
void AudioDecoder::SetVolume(float volume) {
    std::lock_guard<std::mutex> lock(mMutex);
    mVolume = volume;
}

float AudioDecoder::Volume() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mVolume;
}

bool AudioDecoder::IsPaused() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPaused;
}

bool AudioDecoder::IsLooping() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLoop;
}

bool AudioDecoder::IsFinished() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFinished;
}

// A reader waiting in ReadSamples wakes and returns what it has so far. The decode thread is not
// paused itself; it goes on until the ring is full and then blocks in WriteToRing.
void AudioDecoder::Pause() {
    std::lock_guard<std::mutex> lock(mMutex);
    mPaused = true;
    mCond.notify_all();
}

void AudioDecoder::Resume() {
    std::lock_guard<std::mutex> lock(mMutex);
    mPaused = false;
    mCond.notify_all();
}

// The decode thread looks at the flag when it reaches the end of the input, so a change made
// during a pass decides what happens at the end of that pass.
void AudioDecoder::SetLoop(bool loop) {
    std::lock_guard<std::mutex> lock(mMutex);
    mLoop = loop;
    mCond.notify_all();
}

// FFmpeg polls this during blocking input; a nonzero result aborts the call, so that StopThread
// need not wait for a stalled read. It takes no lock, which is why mQuit is loaded atomically.
int AudioDecoder::InterruptCallback(void* opaque) {
    return static_cast<AudioDecoder*>(opaque)->mQuit.load() ? 1 : 0;
}

// Returns -12 when no context can be allocated and -1 for an invalid output format or an input
// that cannot be opened or probed. Without a usable audio stream, decoder or ring it logs the
// reason and returns 0, but starts no thread; ReadSamples then finds no ring and delivers 0 bytes.
int AudioDecoder::Open(bool loop) {
    // A second Open starts from a clean state.
    StopThread();
    Close();
    InstallFFmpegLogCallback();
    int outRate;
    int outChannels;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLoop = loop;
        outRate = mOutRate;
        outChannels = mOutChannels;
    }
    if (outRate <= 0 || outChannels <= 0) {
        AUDIO_LOGE("%s: invalid output format %d Hz %d channels", mPath.c_str(), outRate, outChannels);
        return -1;
    }

    mFormat = avformat_alloc_context();
    if (!mFormat) {
        AUDIO_LOGE("Could not allocate context.\n");
        return -12;
    }
    // Must be set before avformat_open_input, because the input opened there takes over the
    // callback for its later reads.
    mFormat->interrupt_callback.callback = &AudioDecoder::InterruptCallback;
    mFormat->interrupt_callback.opaque = this;
    int ret = avformat_open_input(&mFormat, mPath.c_str(), nullptr, nullptr);
    if (ret < 0) {
        // avformat_open_input frees the context on failure.
        mFormat = nullptr;
        AUDIO_LOGE("%s: %s\n", mPath.c_str(), ErrorText(ret).c_str());
        return -1;
    }
    av_format_inject_global_side_data(mFormat);
    ret = avformat_find_stream_info(mFormat, nullptr);
    if (ret < 0) {
        AUDIO_LOGE("%s: could not find codec parameters\n", mPath.c_str());
        ReleaseInput();
        return -1;
    }
    // Every stream is discarded first and the chosen one enabled again once its decoder is open,
    // so demuxers can skip video and other data.
    for (unsigned i = 0; i < mFormat->nb_streams; ++i) mFormat->streams[i]->discard = AVDISCARD_ALL;
    const int index = av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        AUDIO_LOGE("%s: no audio stream", mPath.c_str());
        return 0;
    }
    AVStream* stream = mFormat->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        AUDIO_LOGE("%s: no decoder for the audio stream (%s)", mPath.c_str(),
                   avcodec_get_name(stream->codecpar->codec_id));
        return 0;
    }
    mCodec = avcodec_alloc_context3(codec);
    if (!mCodec || avcodec_parameters_to_context(mCodec, stream->codecpar) < 0) {
        AUDIO_LOGE("%s: cannot set up the audio decoder", mPath.c_str());
        avcodec_free_context(&mCodec);
        return 0;
    }
    mCodec->pkt_timebase = stream->time_base;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "threads", "auto", 0);
    ret = avcodec_open2(mCodec, codec, &options);
    // avcodec_open2 removes the options it recognises from the dictionary. One that is left over
    // counts as a failure, even if the codec opened.
    const AVDictionaryEntry* unused = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    av_dict_free(&options);
    if (ret < 0 || unused) {
        if (unused) {
            AUDIO_LOGE("Option %s not found.", unused->key);
        } else {
            AUDIO_LOGE("%s: cannot open the audio decoder: %s", mPath.c_str(), ErrorText(ret).c_str());
        }
        avcodec_free_context(&mCodec);
        return 0;
    }

    mStreamIndex = index;
    mStream = stream;
    stream->discard = AVDISCARD_DEFAULT;
    // The source format starts out equal to the output format with no resampler present. Frames
    // that match it go straight to the ring; the first one that differs makes OutputBlock build a
    // resampler.
    mSourceRate = outRate;
    mSourceChannels = outChannels;
    mSourceLayout = DefaultLayoutMask(outChannels);
    mSourceFormat = AV_SAMPLE_FMT_S16;
    // The stream's duration is in its own time base: 441000 ticks of 1/44100 s give 10000 ms. The
    // container's duration, used as a fallback, is in microseconds, hence the division by 1000.
    if (stream->duration != AV_NOPTS_VALUE) {
        mDurationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    } else if (mFormat->duration != AV_NOPTS_VALUE) {
        mDurationMs = mFormat->duration / 1000;
    } else {
        mDurationMs = 0;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFinished = false;
        // Room for one second of 16-bit sound: 44100 Hz with 2 channels needs 176400 bytes.
        mRing = ByteRingBuffer::Create(outRate * outChannels * 2);
        if (!mRing) {
            AUDIO_LOGE("%s: cannot allocate the sample ring", mPath.c_str());
            return 0;
        }
    }
    // Copies for the decode thread, which reads them without the mutex; they must be in place
    // before the thread starts, as must the cleared mQuit.
    mRunRate = outRate;
    mRunChannels = outChannels;
    mQuit = false;
    mThread = std::make_shared<std::thread>(&AudioDecoder::DecodeLoop, this);
    return 0;
}

void AudioDecoder::StopThread() {
    if (!mThread) return;
    {
        // Setting the flag under the mutex keeps WriteToRing from testing its condition just
        // before the change and then sleeping through the notification.
        std::lock_guard<std::mutex> lock(mMutex);
        mQuit = true;
        mCond.notify_all();
    }
    // Joined with the mutex released: the thread needs it to leave WriteToRing and to mark itself
    // finished.
    if (mThread->joinable()) mThread->join();
    mThread.reset();
    mQuit = false;
}

// The free calls accept null and reset their pointers, so this also serves a half-opened input and
// repeated calls. mStream points into mFormat and is cleared with it.
void AudioDecoder::ReleaseInput() {
    swr_free(&mResampler);
    avcodec_free_context(&mCodec);
    avformat_close_input(&mFormat);
    mStream = nullptr;
    mStreamIndex = -1;
}

void AudioDecoder::Close() {
    // The decode thread uses the codec and the input: it must be gone first.
    StopThread();
    ReleaseInput();
    std::lock_guard<std::mutex> lock(mMutex);
    mRing.reset();
    av_freep(&mResampleBuffer);
    mResampleBufferSize = 0;
}

// Besides closing, this leaves the decoder paused: after a new Open, ReadSamples gives 0 until
// Resume is called.
void AudioDecoder::Reset() {
    StopThread();
    Close();
    std::lock_guard<std::mutex> lock(mMutex);
    mPaused = true;
    mCond.notify_all();
}

// The caller must hold mMutex.
void AudioDecoder::MarkFinishedLocked() {
    mFinished = true;
    mCond.notify_all();
}

// Here count is in bytes. Waits for that many up to a time limit and returns how many were copied:
// fewer on a pause, a timeout or the end of the sound, 0 when paused or not open, and -1 when the
// decoder is being stopped, even if some bytes were copied.
int AudioDecoder::ReadSamples(int count, uint8_t* buffer) {
    if (count <= 0 || !buffer) return 0;
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mRing || mPaused) return 0;
    // No more data will come and the rest fits, so there is nothing to wait for: with 1000 bytes
    // left and a count of 4096 it returns 1000 at once.
    if (mFinished && mRing->UsedBytes() <= count) {
        const int n = mRing->Read(buffer, count);
        ScaleSamples(buffer, n, mVolume);
        mCond.notify_all();
        return n;
    }
    // One deadline for the whole call; a limit per wait would start anew with each small write and
    // could hold the caller far longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadWaitLimitMs);
    int filled = 0;
    while (!mQuit) {
        if (mPaused) break;
        filled += mRing->Read(buffer + filled, count - filled);
        // Reading has made room, which a decode thread blocked in WriteToRing may be waiting for.
        mCond.notify_all();
        if (filled == count) break;
        if (mFinished && mRing->UsedBytes() == 0) break;
        if (mCond.wait_until(lock, deadline) == std::cv_status::timeout) {
            // Takes what may have arrived between the last read and the timeout.
            if (!mPaused && !mQuit) filled += mRing->Read(buffer + filled, count - filled);
            break;
        }
    }
    ScaleSamples(buffer, filled, mVolume);
    if (mQuit) return -1;
    return filled;
}

// Blocks while the ring is full, which is what holds decoding to the pace of the reader. Data
// larger than the free space goes in piece by piece. Returns false only when the thread is to
// quit.
bool AudioDecoder::WriteToRing(const uint8_t* data, int size) {
    std::unique_lock<std::mutex> lock(mMutex);
    int done = 0;
    while (done < size && !mQuit) {
        mCond.wait(lock, [&] { return mQuit || (mRing && mRing->FreeBytes() > 0); });
        if (mQuit) break;
        done += mRing->Write(data + done, size - done);
        mCond.notify_all();
    }
    return !mQuit;
}

// A false result ends decoding: the thread is to quit, or conversion failed. A frame without
// channels, sample rate or data is passed over with true.
bool AudioDecoder::OutputBlock(AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    const uint64_t layout = FrameLayoutMask(frame);
    if (channels <= 0 || frame->sample_rate <= 0) return true;
    // Compared with the previous frame's format, so the resampler is rebuilt only on a change,
    // such as a stream that switches from stereo to mono.
    if (frame->format != mSourceFormat || layout != mSourceLayout || frame->sample_rate != mSourceRate ||
        channels != mSourceChannels) {
        swr_free(&mResampler);
        AVChannelLayout outLayout;
        AVChannelLayout inLayout;
        av_channel_layout_default(&outLayout, mRunChannels);
        LayoutFromMask(&inLayout, layout, channels);
        swr_alloc_set_opts2(&mResampler, &outLayout, AV_SAMPLE_FMT_S16, mRunRate, &inLayout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        char inName[64] = {0};
        char outName[64] = {0};
        av_channel_layout_describe(&inLayout, inName, sizeof(inName));
        av_channel_layout_describe(&outLayout, outName, sizeof(outName));
        av_channel_layout_uninit(&outLayout);
        av_channel_layout_uninit(&inLayout);
        if (!mResampler || swr_init(mResampler) < 0) {
            const char* inFormat = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
            AUDIO_LOGE("Cannot create sample rate converter for conversion of %d Hz %s %lld channels to %d Hz %s "
                       "%lld channels!",
                       frame->sample_rate, inFormat ? inFormat : "?", static_cast<long long>(channels), mRunRate,
                       av_get_sample_fmt_name(AV_SAMPLE_FMT_S16), static_cast<long long>(mRunChannels));
            AUDIO_LOGE("Init AudioResampler error! (%s; %s -> %s)", mPath.c_str(), inName, outName);
            swr_free(&mResampler);
            return false;
        }
        // Recorded only after the resampler was initialised, so these fields describe the input it
        // was built for.
        mSourceFormat = frame->format;
        mSourceLayout = layout;
        mSourceRate = frame->sample_rate;
        mSourceChannels = channels;
    }
    if (!mResampler) {
        // Interleaved samples all lie in data[0]. Alignment 1 gives the exact size without
        // padding: 1024 stereo samples are 4096 bytes.
        const int size = av_samples_get_buffer_size(nullptr, channels, frame->nb_samples,
                                                    static_cast<AVSampleFormat>(frame->format), 1);
        if (size <= 0) return true;
        return WriteToRing(frame->data[0], size);
    }
    // Output samples per channel, with 256 spare for rounding and for samples the resampler held
    // back. 1024 samples from 44100 to 48000 Hz give 1114 + 256 = 1370. The product is taken in 64
    // bits so that it cannot overflow an int.
    const int room = static_cast<int>(static_cast<int64_t>(frame->nb_samples) * mRunRate / frame->sample_rate) + 256;
    const int size = av_samples_get_buffer_size(nullptr, mRunChannels, room, AV_SAMPLE_FMT_S16, 0);
    if (size < 0) {
        AUDIO_LOGE("av_samples_get_buffer_size() failed");
        return false;
    }
    // Reuses the buffer while it is large enough, so most blocks need no allocation.
    av_fast_malloc(&mResampleBuffer, &mResampleBufferSize, static_cast<size_t>(size));
    if (!mResampleBuffer) return false;
    uint8_t* out = mResampleBuffer;
    const int converted = swr_convert(mResampler, &out, room, const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
    if (converted < 0) {
        AUDIO_LOGE("swr_convert() failed");
        AUDIO_LOGE("Audio convert error! (%s)", mPath.c_str());
        return false;
    }
    // Output that fills the buffer to the last sample means the resampler may be holding more.
    if (converted == room) {
        AUDIO_LOGW("audio buffer is probably too small");
        if (swr_init(mResampler) < 0) swr_free(&mResampler);
    }
    // The resampler counts samples per channel: 1114 stereo samples are 1114 * 2 * 2 = 4456 bytes.
    return WriteToRing(mResampleBuffer, converted * mRunChannels * 2);
}

// Body of the decode thread. Every way out of the main loop leads to MarkFinishedLocked at the
// end, so a waiting reader learns that no more data will come, after a failure too.
void AudioDecoder::DecodeLoop() {
    AVFrame* decoded = av_frame_alloc();
    AVFrame* chunk = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    AudioTempoFilter filter;
    bool failed = !decoded || !chunk || !packet;
    // Reset at each restart, this keeps a looping input that yields no frames from seeking back
    // forever. decodedAny covers the whole run and only decides on the log message at the end.
    bool decodedThisPass = false;
    bool decodedAny = false;
    // A damaged file can fail on every packet: the first failure is logged, the rest counted.
    int decodeErrors = 0;
    auto decodeError = [&](const char* call, int ret) {
        if (decodeErrors++ == 0) {
            AUDIO_LOGE("error; %s ret = %d (%s: %s)", call, ret, mPath.c_str(), ErrorText(ret).c_str());
        }
    };

    // Receives every frame the codec holds and pushes it through the tempo filter.
    auto receiveFrames = [&]() -> bool {
        for (;;) {
            int ret = avcodec_receive_frame(mCodec, decoded);
            // EAGAIN means the codec wants another packet, EOF that it is drained; neither is an
            // error. Real errors below also return true, so one damaged frame does not end the
            // sound.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
            if (ret < 0) {
                decodeError("avcodec_receive_frame", ret);
                return true;
            }
            decodedThisPass = true;
            decodedAny = true;
            const int channels = decoded->ch_layout.nb_channels;
            // The filter is set up from the first decoded frame, which shows the actual rate and
            // sample format. Codecs without a fixed frame size get chunks of 1024 samples.
            if (!filter.IsInitialised()) {
                const int chunkSamples = mCodec->frame_size > 0 ? mCodec->frame_size : 1024;
                if (!filter.Init(channels, decoded->sample_rate, decoded->format, mTempo, chunkSamples)) {
                    AUDIO_LOGE("Init audio filter error! (%s)", mPath.c_str());
                    av_frame_unref(decoded);
                    return false;
                }
            }
            // The filter source was declared with the default layout of the channel count.
            if (FrameLayoutMask(decoded) != DefaultLayoutMask(channels) ||
                decoded->ch_layout.order != AV_CHANNEL_ORDER_NATIVE) {
                av_channel_layout_uninit(&decoded->ch_layout);
                av_channel_layout_default(&decoded->ch_layout, channels);
            }
            const bool fed = filter.Feed(decoded);
            av_frame_unref(decoded);
            if (!fed) return false;
            while (!mQuit && filter.TakeChunk(chunk)) {
                const bool written = OutputBlock(chunk);
                av_frame_unref(chunk);
                if (!written) return false;
            }
        }
    };

    while (!failed && !mQuit) {
        // Chunks still waiting in the filter go out before another packet is read.
        if (filter.TakeChunk(chunk)) {
            const bool written = OutputBlock(chunk);
            av_frame_unref(chunk);
            if (!written) break;
            continue;
        }
        int ret = av_read_frame(mFormat, packet);
        if (ret < 0) {
            if (mQuit || ret == AVERROR_EXIT) break;
            // End of the input (or a read error): take what the codec still holds.
            avcodec_send_packet(mCodec, nullptr);
            // The null packet has put the codec into draining mode, so this collects the frames it
            // had held back.
            if (!receiveFrames()) break;
            bool loop;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                loop = mLoop;
            }
            if (loop && decodedThisPass) {
                decodedThisPass = false;
                // A drained codec accepts packets again only after a flush. The tempo filter is
                // not flushed, so samples it still holds run on into the next pass.
                avcodec_flush_buffers(mCodec);
                if (avformat_seek_file(mFormat, -1, INT64_MIN, 0, INT64_MAX, 0) >= 0) continue;
                AUDIO_LOGE("%s: cannot seek to the beginning", mPath.c_str());
            }
            if (!decodedAny) AUDIO_LOGE("%s: nothing could be decoded; the sound ends", mPath.c_str());
            // No restart: flush the tempo filter and hand out its tail.
            if (filter.IsInitialised() && filter.Feed(nullptr)) {
                bool ok = true;
                while (ok && !mQuit && filter.TakeChunk(chunk)) {
                    ok = OutputBlock(chunk);
                    av_frame_unref(chunk);
                }
                if (ok && !mQuit && filter.TakeRest(chunk)) {
                    ok = OutputBlock(chunk);
                    av_frame_unref(chunk);
                }
                if (ok && !mQuit && mResampler) {
                    // Samples the resampler still holds.
                    const int room = 4096;
                    const int size = av_samples_get_buffer_size(nullptr, mRunChannels, room, AV_SAMPLE_FMT_S16, 0);
                    av_fast_malloc(&mResampleBuffer, &mResampleBufferSize, static_cast<size_t>(size));
                    uint8_t* out = mResampleBuffer;
                    // Null input makes the resampler give out its delayed samples.
                    const int n = mResampleBuffer ? swr_convert(mResampler, &out, room, nullptr, 0) : 0;
                    if (n > 0) WriteToRing(mResampleBuffer, n * mRunChannels * 2);
                }
            }
            break;
        }
        if (packet->stream_index == mStreamIndex) {
            ret = avcodec_send_packet(mCodec, packet);
            av_packet_unref(packet);
            if (ret < 0 && ret != AVERROR(EAGAIN)) {
                decodeError("avcodec_send_packet", ret);
                continue;
            }
            if (!receiveFrames()) break;
        } else {
            av_packet_unref(packet);
        }
    }

    // A single error has already been logged in full, so the total is worth a line only from the
    // second on.
    if (decodeErrors > 1) AUDIO_LOGE("%s: %d packets could not be decoded", mPath.c_str(), decodeErrors);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        MarkFinishedLocked();
    }
    av_packet_free(&packet);
    av_frame_free(&chunk);
    av_frame_free(&decoded);
}

}  // namespace SOLVANE
