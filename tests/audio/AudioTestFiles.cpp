/*
 * Makes sound files that hold a known sine and measures decoded samples, so a test can check a
 * decoder against a signal it can compute itself. Both generators start from SineValue: the WAV
 * path lays out header and 16-bit samples by hand, while the encoder path fills FFmpeg frames and
 * passes them through Drain into a container. For measuring, ToSamples turns raw bytes into the
 * 16-bit values that EstimateFrequency and Rms take. Calls share nothing but the files they write.
 */
#include "AudioTestFiles.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace Orvix::Test {

namespace {

// Appends the low bytes of value, lowest first, whatever the byte order of the host: 0x0102 with 2
// bytes becomes 02 01. Higher bytes are dropped, and bytes must not exceed 4 because the shift has
// to stay below 32.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The product is evaluated left to right in double, so index / sampleRate is never an integer
// division. At 440 Hz and 44100 samples per second one period takes about 100.2 samples.
double SineValue(const SineParams& params, int index) {
    return params.amplitude * std::sin(2.0 * M_PI * params.frequencyHz * index / params.sampleRate);
}

// The frame must already have its format, nb_samples and buffers. first is the position of its
// first sample in the whole sine, which keeps the phase continuous from one frame to the next.
void FillFrame(AVFrame* frame, const SineParams& params, int first) {
    const int channels = params.channels;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double v = SineValue(params, first + i);
        for (int c = 0; c < channels; ++c) {
            const int plane = planar ? c : 0;
            // Planar formats have one plane per channel, indexed by sample alone. Packed formats
            // keep all channels in plane 0, so in stereo sample 3 of channel 1 is at 3 * 2 + 1 =
            // 7.
            const int index = planar ? i : i * channels + c;
            switch (av_get_packed_sample_fmt(format)) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(frame->data[plane])[index] = SineSample(params, first + i);
                break;
            case AV_SAMPLE_FMT_S32:
                // The 16-bit value moves to the upper half of the 32 bits, so 16384 becomes
                // 1073741824. Even -32768 still fits, and a lossless encoder receives exactly the
                // SineSample value.
                reinterpret_cast<int32_t*>(frame->data[plane])[index] = static_cast<int32_t>(SineSample(params, first + i)) * 65536;
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(frame->data[plane])[index] = static_cast<float>(v);
                break;
            case AV_SAMPLE_FMT_DBL:
                reinterpret_cast<double*>(frame->data[plane])[index] = v;
                break;
            default:
                break;
            }
        }
    }
}

// Sends one frame and writes each packet the encoder has ready. A null frame starts the flush: the
// encoder then hands out what it still buffers until it reports the end of the stream.
bool Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int ret = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants another frame first, and EOF means the flush is complete.
        // Neither is a failure.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
        if (ret < 0) {
            ok = false;
            break;
        }
        // The encoder counts in its own time base, but avformat_write_header may have changed the
        // one of the stream, so timestamps are converted to the current value.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The call takes over the packet's data and leaves it blank for the next round. After a
        // failed write the loop still empties the encoder, and the failure is kept in ok.
        if (av_interleaved_write_frame(format, packet) < 0) ok = false;
    }
    av_packet_free(&packet);
    return ok;
}

}  // namespace

int16_t SineSample(const SineParams& params, int index) {
    // Rounds to the nearest step, so a peak at amplitude 0.5 is 16383.5 rounded to 16384.
    // Amplitudes up to 1 fit into int16_t.
    return static_cast<int16_t>(std::lround(SineValue(params, index) * 32767.0));
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteSineWav(const std::string& path, const SineParams& params) {
    const uint32_t dataBytes = static_cast<uint32_t>(params.samples * params.channels * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36. One second of mono at 44100 gives 88200 data bytes and a
    // size of 88236.
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, static_cast<uint32_t>(params.channels), 2);
    PutLe(out, static_cast<uint32_t>(params.sampleRate), 4);
    PutLe(out, static_cast<uint32_t>(params.sampleRate * params.channels * 2), 4);
    PutLe(out, static_cast<uint32_t>(params.channels * 2), 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, dataBytes, 4);
    for (int i = 0; i < params.samples; ++i) {
        const auto v = static_cast<uint16_t>(SineSample(params, i));
        for (int c = 0; c < params.channels; ++c) PutLe(out, v, 2);
    }
    return WriteBytes(path, out);
}

bool EncodeSine(const std::string& path, const std::string& encoder, const SineParams& params) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    if (!codec) return false;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()) < 0 || !format) return false;
    bool ok = false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (context && frame && stream) {
        // Takes the first format the encoder lists. FillFrame has to have a case for its packed
        // form, since its default branch writes no samples.
        context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        context->sample_rate = params.sampleRate;
        av_channel_layout_default(&context->ch_layout, params.channels);
        context->bit_rate = 128000;
        context->time_base = AVRational{1, params.sampleRate};
        // Such containers keep the codec's setup data in the file header, so the flag must be set
        // before the encoder is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(context, codec, nullptr) >= 0 &&
            avcodec_parameters_from_context(stream->codecpar, context) >= 0) {
            stream->time_base = context->time_base;
            if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
                avformat_write_header(format, nullptr) >= 0) {
                ok = true;
                // A frame_size of 0 means that the encoder accepts any length; the value is known
                // only after avcodec_open2.
                const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
                for (int first = 0; ok && first < params.samples; first += frameSize) {
                    // Unreferencing also resets the frame's fields, so format, layout, rate, count
                    // and timestamp are set again before a new buffer is requested.
                    av_frame_unref(frame);
                    frame->format = context->sample_fmt;
                    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
                    frame->sample_rate = params.sampleRate;
                    // The last frame may be shorter: 44100 samples in frames of 1152 give 38 full
                    // frames and one of 324.
                    frame->nb_samples = std::min(frameSize, params.samples - first);
                    frame->pts = first;
                    ok = av_frame_get_buffer(frame, 0) >= 0;
                    if (!ok) break;
                    FillFrame(frame, params, first);
                    ok = Drain(context, format, stream, frame);
                }
                // The call stands before "&& ok" so that the flush, like the trailer after it,
                // runs even when an earlier frame failed, without hiding that failure.
                ok = Drain(context, format, stream, nullptr) && ok;
                ok = av_write_trailer(format) >= 0 && ok;
            }
        }
    }
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // avformat_free_context does not close the output file, so it is closed while the context
    // still exists.
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

std::string AudioTestDir() {
    const std::string dir = std::string(OV_TEST_OUTPUT_DIR) + "/audio";
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<int16_t> ToSamples(const std::vector<uint8_t>& bytes) {
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i]) | (static_cast<uint16_t>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

double EstimateFrequency(const std::vector<int16_t>& samples, int channels, int channel, int sampleRate, int skip) {
    const int frames = static_cast<int>(samples.size()) / channels;
    // Too few frames to measure give 0. With the default skip of 2048 at least 4099 frames are
    // needed.
    if (frames <= 2 * skip + 2) return 0.0;
    int firstCrossing = -1;
    int lastCrossing = -1;
    int crossings = 0;
    for (int i = skip + 1; i < frames - skip; ++i) {
        const int previous = samples[static_cast<size_t>((i - 1) * channels + channel)];
        const int current = samples[static_cast<size_t>(i * channels + channel)];
        if (previous < 0 && current >= 0) {
            if (firstCrossing < 0) {
                firstCrossing = i;
            } else {
                // The first crossing only marks the start, so crossings counts whole periods
                // between first and last. Crossings at frames 100, 200 and 300 give 2 periods in
                // 200 frames, which is 441 Hz at 44100.
                ++crossings;
            }
            lastCrossing = i;
        }
    }
    if (crossings == 0) return 0.0;
    return static_cast<double>(crossings) * sampleRate / (lastCrossing - firstCrossing);
}

// begin and end count single samples, not frames, and end is cut to the size. An empty range gives
// 0; whole periods of a sine of amplitude 0.5 give about 11585.
double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end) {
    if (end > samples.size()) end = samples.size();
    if (begin >= end) return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

}  // namespace Orvix::Test
