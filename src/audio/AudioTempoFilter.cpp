/*
 * Passes decoded audio through an FFmpeg filter graph, or around it when none was built, and
 * queues the samples in a FIFO. Init comes first, because Feed refuses frames until it has
 * succeeded. Feed empties the graph's output into the FIFO, and TakeChunk and TakeRest read only
 * from there. A new Init drops the graph and all samples queued by the previous run.
 */
#include "audio/AudioTempoFilter.h"

#include <cmath>
#include <cstdio>

#include "audio/AudioLog.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace SOLVANE {

namespace {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace

AudioTempoFilter::~AudioTempoFilter() { Release(); }

// Copes with a half-built state, since Init calls it both before building and after a failure. The
// source and sink contexts belong to the graph and are freed with it, so they are only cleared
// here.
void AudioTempoFilter::Release() {
    avfilter_graph_free(&mGraph);
    mSource = nullptr;
    mSink = nullptr;
    if (mFifo) av_audio_fifo_free(mFifo);
    mFifo = nullptr;
    av_frame_free(&mSinkFrame);
    mInitialised = false;
}

bool AudioTempoFilter::Init(int channels, int sampleRate, int sampleFormat, double tempo,
                            int chunkSamples) {
    Release();
    mTempoArguments.clear();
    mChannels = channels;
    mSampleRate = sampleRate;
    mSampleFormat = sampleFormat;
    mChunkSamples = chunkSamples;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    // Only a native-order layout has a channel mask, for example 0x3 for stereo; for other layouts
    // the mask stays 0.
    mChannelLayout = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    if (channels <= 0 || sampleRate <= 0 || chunkSamples <= 0) return false;
    mSinkFrame = av_frame_alloc();
    if (!mSinkFrame) return false;
    // Normal speed needs no filter: the samples pass unchanged.
    if (tempo != 1.0 && tempo >= 0.25 && tempo <= 4.0 && !BuildGraph(tempo)) {
        // A partial graph must not remain, because Feed and HasGraph decide by the graph pointer
        // alone.
        Release();
        return false;
    }
    mInitialised = true;
    return true;
}

bool AudioTempoFilter::BuildGraph(double tempo) {
    const AVFilter* abuffer = avfilter_get_by_name("abuffer");
    if (!abuffer) {
        AUDIO_LOGE("Cannot find abuffer\n");
        return false;
    }
    const AVFilter* abuffersink = avfilter_get_by_name("abuffersink");
    if (!abuffersink) {
        AUDIO_LOGE("Cannot find abuffersink\n");
        return false;
    }
    mGraph = avfilter_graph_alloc();
    if (!mGraph) {
        AUDIO_LOGE("Alloc graph error!\n");
        return false;
    }
    // The decode thread is the only user; filter-internal threads would only add latency.
    mGraph->nb_threads = 1;
    const char* formatName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(mSampleFormat));
    char args[256];
    // The time base of one sample makes timestamps count samples. Stereo s16 at 44100 Hz gives
    // "time_base=1/44100:sample_rate=44100:sample_fmt=s16:channel_layout=0x3".
    std::snprintf(args, sizeof(args), "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=0x%llx",
                  mSampleRate, mSampleRate, formatName ? formatName : "s16",
                  static_cast<unsigned long long>(mChannelLayout));
    if (avfilter_graph_create_filter(&mSource, abuffer, "in", args, nullptr, mGraph) < 0) {
        AUDIO_LOGE("Create buffersrc filter error!\n");
        return false;
    }
    if (avfilter_graph_create_filter(&mSink, abuffersink, "out", nullptr, nullptr, mGraph) < 0) {
        AUDIO_LOGE("Create buffersink filter error!\n");
        return false;
    }
    const AVFilter* atempo = avfilter_get_by_name("atempo");
    if (!atempo) {
        AUDIO_LOGE("Cannot find atempo filter!\n");
        return false;
    }
    // The square root keeps both stages within 0.5 to 2.0 for the whole accepted range: 0.25 gives
    // 0.50 twice and 4.0 gives 2.00 twice. Tempo 3.0 gives "tempo=1.73" twice, which multiplies to
    // about 2.99.
    const bool single = tempo >= 0.5 && tempo <= 2.0;
    const int stages = single ? 1 : 2;
    char argument[64];
    if (single) {
        std::snprintf(argument, sizeof(argument), "tempo=%0.1f", tempo);
    } else {
        std::snprintf(argument, sizeof(argument), "tempo=%0.2f", std::sqrt(tempo));
    }
    AVFilterContext* previous = mSource;
    // Each stage is linked to the one before it, so two stages form in, atempo0, atempo1, out. The
    // index keeps the instance names distinct.
    for (int i = 0; i < stages; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "atempo%d", i);
        AVFilterContext* stage = avfilter_graph_alloc_filter(mGraph, atempo, name);
        if (!stage) {
            AUDIO_LOGE("Alloc filter atempo error!\n");
            return false;
        }
        int ret = avfilter_init_str(stage, argument);
        if (ret < 0) {
            AUDIO_LOGE("Init str error! reason[%s]\n", ErrorText(ret).c_str());
            return false;
        }
        mTempoArguments.push_back(argument);
        ret = avfilter_link(previous, 0, stage, 0);
        if (ret < 0) {
            if (i == 0) {
                AUDIO_LOGE("Link atempo filter error![%s]\n", ErrorText(ret).c_str());
            } else {
                AUDIO_LOGE("Link atempo ctx twice filter error![%s]\n", ErrorText(ret).c_str());
            }
            return false;
        }
        previous = stage;
    }
    if (avfilter_link(previous, 0, mSink, 0) < 0) {
        AUDIO_LOGE("Link filter buffer sink error!\n");
        return false;
    }
    // Configuring checks the links and settles the formats between filters, so it has to follow
    // the last link and precede the first frame.
    if (avfilter_graph_config(mGraph, nullptr) < 0) {
        AUDIO_LOGE("Config filter graph error!\n");
        return false;
    }
    return true;
}

// The first frame to arrive creates the FIFO and fixes its format, channel count and rate. Taking
// them from the frame and not from Init's arguments keeps the FIFO in step with what the graph
// really puts out.
bool AudioTempoFilter::AppendToFifo(AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    if (!mFifo) {
        mFifo = av_audio_fifo_alloc(static_cast<AVSampleFormat>(frame->format), channels,
                                    frame->nb_samples > 0 ? frame->nb_samples : 1);
        if (!mFifo) {
            AUDIO_LOGE("Alloc audio fifo err!\n");
            return false;
        }
        mFifoChannels = channels;
        mFifoFormat = frame->format;
        mFifoSampleRate = frame->sample_rate;
    }
    if (channels != mFifoChannels || frame->format != mFifoFormat) {
        // The graph's output format is fixed once configured; a change means a broken frame.
        AUDIO_LOGE("Add sample to fifo err!\n");
        return false;
    }
    if (frame->nb_samples <= 0) return true;
    // Asks for room for the queued and the new samples together: 300 queued and 1024 new need
    // 1324.
    if (av_audio_fifo_realloc(mFifo, av_audio_fifo_size(mFifo) + frame->nb_samples) < 0) {
        AUDIO_LOGE("Audio fifo realloc err!\n");
        return false;
    }
    const int written = av_audio_fifo_write(mFifo, reinterpret_cast<void**>(frame->extended_data),
                                            frame->nb_samples);
    // Catches a negative error code as well as a short write.
    if (written < frame->nb_samples) {
        AUDIO_LOGE("Audio fifo write data err![%d]\n", written);
        return false;
    }
    return true;
}

bool AudioTempoFilter::Feed(AVFrame* frame) {
    if (!mInitialised) return false;
    // Without a graph nothing is held back, so a flush has nothing to do and succeeds.
    if (!mGraph) return frame ? AppendToFifo(frame) : true;
    // The source takes its own reference, so the caller still owns the frame and must unref it. A
    // null frame marks the end of the input.
    int ret = av_buffersrc_write_frame(mSource, frame);
    if (ret < 0) {
        AUDIO_LOGE("Feed frame error![%s]\n", ErrorText(ret).c_str());
        return false;
    }
    // One input frame may yield no output frame or several, so the sink is read until it is empty.
    // EAGAIN means more input is needed and EOF that the flush is complete; neither is an error.
    for (;;) {
        ret = av_buffersink_get_frame(mSink, mSinkFrame);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
        if (ret < 0) {
            AUDIO_LOGE("Feed frame error![%s]\n", ErrorText(ret).c_str());
            return false;
        }
        const bool ok = AppendToFifo(mSinkFrame);
        // The FIFO has copied the samples, and the same frame object receives the next output, so
        // its buffers are released on each pass.
        av_frame_unref(mSinkFrame);
        if (!ok) return false;
    }
    return true;
}

// The caller must have checked that this many samples are queued. Old buffers are dropped first,
// and the format, layout and sample count are set before av_frame_get_buffer, which sizes the new
// buffers from them.
bool AudioTempoFilter::ReadFifo(AVFrame* out, int samples) {
    av_frame_unref(out);
    out->format = mFifoFormat;
    av_channel_layout_default(&out->ch_layout, mFifoChannels);
    out->sample_rate = mFifoSampleRate;
    out->nb_samples = samples;
    if (av_frame_get_buffer(out, 0) < 0) {
        AUDIO_LOGE("Read audio fifo err! read size[%d]", 0);
        return false;
    }
    const int read = av_audio_fifo_read(mFifo, reinterpret_cast<void**>(out->extended_data), samples);
    if (read < samples) {
        AUDIO_LOGE("Read audio fifo err! read size[%d]", read);
        av_frame_unref(out);
        return false;
    }
    return true;
}

bool AudioTempoFilter::TakeChunk(AVFrame* out) {
    // With chunks of 1024 and 1500 samples queued, one call succeeds and the next returns false,
    // leaving 476 for TakeRest.
    if (!mFifo || mChunkSamples <= 0 || av_audio_fifo_size(mFifo) < mChunkSamples) return false;
    return ReadFifo(out, mChunkSamples);
}

// Takes everything queued, whatever the chunk size, so it belongs after the flush and after
// TakeChunk has returned false.
bool AudioTempoFilter::TakeRest(AVFrame* out) {
    if (!mFifo) return false;
    const int left = av_audio_fifo_size(mFifo);
    if (left <= 0) return false;
    return ReadFifo(out, left);
}

}  // namespace SOLVANE
