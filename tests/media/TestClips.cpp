/*
 * Builds media files with known pictures and reads media back, so that tests can compare what
 * comes out with what went in. The pictures are computed purely from size, position and frame
 * index: WriteClip sends them through swscale and an FFmpeg encoder, RecordClip sends them through
 * FrameRecorder, and ReadPatternClip computes them again to score decoded frames with Psnr. Writer
 * and reference share PatternFrame, so changing it moves both together, while files written
 * earlier no longer match. Pictures are RGBA with four bytes a pixel and no padding between rows.
 */
#include "TestClips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "media/CVideoDecoder.h"
#include "media/FrameRecorder.h"

namespace Orvix::Test {

Rgba PatternFrame(int width, int height, int index) {
    Rgba rgba(size_t(width) * height * 4);
    // At 64x48 the side is 12, so squareX wraps at 52 and squareY at 36: frame 18 puts the square
    // at (2, 0). The max(1, ...) guards avoid a modulo by zero when the picture is no larger than
    // the square.
    const int side = std::max(4, std::min(width, height) / 4);
    const int squareX = (index * 3) % std::max(1, width - side);
    const int squareY = (index * 2) % std::max(1, height - side);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // Red runs from 40 to 200 across and green likewise downwards; blue stays within 60 to
            // 159. Adding 50 for the square therefore peaks at 250, and the square never clips to
            // a flat colour.
            p[0] = static_cast<uint8_t>(40 + 160 * x / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(40 + 160 * y / std::max(1, height - 1));
            p[2] = static_cast<uint8_t>(60 + (index * 7) % 100);
            p[3] = 255;
            if (x >= squareX && x < squareX + side && y >= squareY && y < squareY + side) {
                // Brighter, same hue: a luma edge, which 4:2:0 keeps.
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255, p[c] + 50));
            }
        }
    }
    return rgba;
}

void QuadrantColour(int width, int height, int x, int y, uint8_t rgb[3]) {
    static const uint8_t kColours[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 220}, {235, 235, 235}};
    // The lower half adds 2 and the right half adds 1, giving an index in table order. With an odd
    // size the extra column or row goes to the right or bottom: width 5 splits into 2 and 3.
    const int q = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
    rgb[0] = kColours[q][0];
    rgb[1] = kColours[q][1];
    rgb[2] = kColours[q][2];
}

Rgba QuadrantFrame(int width, int height) {
    Rgba rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            QuadrantColour(width, height, x, y, p);
            p[3] = 255;
        }
    }
    return rgba;
}

namespace {

// Returns false in every case, so a caller can report and return in one statement. A zero code
// means there is no FFmpeg error to translate, and the text stays empty.
bool Fail(const ClipParams& params, const char* what, int code = 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (code) av_strerror(code, text, sizeof(text));
    std::fprintf(stderr, "WriteClip: %s: %s %s\n", params.path.c_str(), what, text);
    return false;
}

// Moves every packet the encoder has ready into the container. EAGAIN (more input needed) and EOF
// (fully flushed) both count as success, so the same loop serves after each frame and after the
// final flush. The packet can be reused because av_interleaved_write_frame takes over its
// reference and leaves it blank.
int Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
    for (;;) {
        int result = avcodec_receive_packet(codec, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return result;
        packet->stream_index = stream->index;
        // Set before the rescale, because the 1 is counted in the codec's time base, where one
        // tick is one frame.
        if (packet->duration <= 0) packet->duration = 1;  // one frame; a lone frame needs it
        // With 25 fps and a stream time base of 1/12800, for example, frame 3 becomes tick 1536.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        result = av_interleaved_write_frame(format, packet);
        if (result < 0) return result;
    }
}

}  // namespace

bool WriteClip(const ClipParams& params) {
    const AVCodec* codec = avcodec_find_encoder_by_name(params.encoder.c_str());
    if (!codec) return Fail(params, "no encoder");
    const AVPixelFormat pixelFormat = av_get_pix_fmt(params.pixelFormat.c_str());
    if (pixelFormat == AV_PIX_FMT_NONE) return Fail(params, "unknown pixel format");

    AVFormatContext* format = nullptr;
    int result = avformat_alloc_output_context2(&format, nullptr, nullptr, params.path.c_str());
    if (result < 0 || !format) return Fail(params, "no container", result);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    bool ok = false;
    // Runs once; a break jumps to the shared cleanup below with ok still false.
    do {
        context->width = params.width;
        context->height = params.height;
        context->pix_fmt = pixelFormat;
        context->time_base = AVRational{1, params.fps};
        context->framerate = AVRational{params.fps, 1};
        context->gop_size = 12;
        // Without B-frames, packets leave the encoder in display order.
        context->max_b_frames = 0;
        context->thread_count = 1;
        // Lets encoders accept input they refuse at normal strictness, such as limited-range YUV
        // in mjpeg.
        context->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        if (params.encoder == "libx264") {
            // Private encoder options take effect when the codec is opened, so they have to be set
            // before avcodec_open2.
            av_opt_set(context->priv_data, "preset", "ultrafast", 0);
            av_opt_set(context->priv_data, "crf", "12", 0);
        } else if (params.encoder == "libvpx") {
            av_opt_set(context->priv_data, "deadline", "realtime", 0);
            av_opt_set(context->priv_data, "cpu-used", "8", 0);
            context->bit_rate = 2000000;
        } else if (params.encoder == "mjpeg") {
            // The flag selects constant-quantiser coding; global_quality is in lambda units, hence
            // the factor for a quantiser of 3.
            context->flags |= AV_CODEC_FLAG_QSCALE;
            context->global_quality = FF_QP2LAMBDA * 3;
        }
        // Must precede avcodec_open2: the encoder then puts its headers in extradata, which
        // avcodec_parameters_from_context copies to the stream for the container header.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((result = avcodec_open2(context, codec, nullptr)) < 0) {
            Fail(params, "cannot open the encoder", result);
            break;
        }
        // Only a hint: avformat_write_header may choose another time base, which is why Drain
        // rescales each packet.
        stream->time_base = context->time_base;
        avcodec_parameters_from_context(stream->codecpar, context);
        // The matrix has to be attached before the header is written. It is a 3x3 array of 32-bit
        // integers owned by the stream.
        if (params.rotation != 0) {
            uint8_t* matrix = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
            if (!matrix) {
                Fail(params, "no side data");
                break;
            }
            // av_display_rotation_set takes the clockwise angle that turns the picture upright
            // (a phone's portrait clip reads back as -90, counter-clockwise, as the rotation).
            av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), params.rotation);
        }
        if ((result = avio_open(&format->pb, params.path.c_str(), AVIO_FLAG_WRITE)) < 0) {
            Fail(params, "cannot open the file", result);
            break;
        }
        if ((result = avformat_write_header(format, nullptr)) < 0) {
            Fail(params, "cannot write the header", result);
            break;
        }
        frame->format = pixelFormat;
        frame->width = params.width;
        frame->height = params.height;
        if (av_frame_get_buffer(frame, 0) < 0) break;
        // Source and destination have the same size, so this converts the pixel format without
        // resizing the picture.
        sws = sws_getContext(params.width, params.height, AV_PIX_FMT_RGBA, params.width, params.height, pixelFormat,
                             SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws) break;
        bool written = true;
        for (int i = 0; i < params.frames && written; ++i) {
            const Rgba rgba = params.quadrants ? QuadrantFrame(params.width, params.height)
                                             : PatternFrame(params.width, params.height, i);
            const uint8_t* src[1] = {rgba.data()};
            const int srcStride[1] = {params.width * 4};
            // The encoder may still hold a reference to the previous picture's buffers; this gives
            // the frame its own before sws_scale overwrites them.
            av_frame_make_writable(frame);
            sws_scale(sws, src, srcStride, 0, params.height, frame->data, frame->linesize);
            frame->pts = i;
            written = avcodec_send_frame(context, frame) >= 0 && Drain(context, format, stream, packet) >= 0;
        }
        // A null frame starts the flush, and the next Drain collects the packets the encoder still
        // held back. The trailer is written even after a failed frame, but ok needs both to
        // succeed.
        avcodec_send_frame(context, nullptr);
        written = written && Drain(context, format, stream, packet) >= 0;
        ok = av_write_trailer(format) >= 0 && written;
    } while (false);

    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // pb is still null if the file was never opened. It is closed before the context that holds it
    // is freed; the stream goes with that context.
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

bool RecordClip(const std::string& path, int width, int height, int frames, int fps, int quality) {
    FrameRecorder recorder;
    recorder.SetQuality(quality);
    if (recorder.OpenOutput(path.c_str(), width, height) < 0) return false;
    if (recorder.OpenVideoEncoder(width, height) < 0) return false;
    if (recorder.WriteHeader() < 0) return false;
    // The recorder is driven in a fixed order: output, encoder, header, frames, Finish, Release.
    // The opening steps signal failure with a negative value, whereas RecordFrame and Finish must
    // return exactly 1.
    for (int i = 0; i < frames; ++i) {
        const Rgba rgba = PatternFrame(width, height, i);
        // The cast keeps the division fractional: frame 5 at 25 fps is 0.2 s, where integer
        // division would give 0.
        if (recorder.RecordFrame(rgba.data(), width, height, double(i) / fps) != 1) return false;
    }
    const bool finished = recorder.Finish() == 1;
    recorder.Release();
    return finished;
}

bool WriteWav(const std::string& path, int sampleCount) {
    std::vector<uint8_t> bytes;
    // Writes the low byte first, as WAV requires, whatever the host's byte order.
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    const uint32_t dataBytes = uint32_t(sampleCount) * 2;
    // The RIFF size leaves out its own first 8 bytes of the 44-byte header: 8000 samples make
    // 16000 data bytes, a size field of 16036 and a file of 16044 bytes.
    tag("RIFF"); put32(36 + dataBytes); tag("WAVE");
    // PCM, one channel, 8000 samples and 16000 bytes a second, 2 bytes a sample frame, 16 bits a
    // sample. These values depend on each other and must change together.
    tag("fmt "); put32(16); put16(1); put16(1); put32(8000); put32(16000); put16(2); put16(16);
    tag("data"); put32(dataBytes);
    // Going through int16_t keeps negative samples in two's complement; converting a negative
    // double straight to an unsigned type is undefined.
    for (int i = 0; i < sampleCount; ++i) put16(uint16_t(int16_t(8000 * std::sin(i * 0.1))));
    return WriteBytes(path, bytes);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deletes whatever the folder held, so a second call with the same name removes the files of the
// first. The error_code overloads keep filesystem errors from throwing.
std::string OutputDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(OV_TEST_OUTPUT_DIR) / name;
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir, error);
    return dir.string();
}

// Both buffers must hold width * height packed RGBA pixels; alpha is skipped. If every channel is
// off by 5, the mean square error is 25 and the result about 34.2 dB.
double Psnr(const uint8_t* a, const uint8_t* b, int width, int height) {
    double sum = 0.0;
    const size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double d = double(a[i * 4 + c]) - double(b[i * 4 + c]);
            sum += d * d;
        }
    }
    const double mse = sum / (count * 3.0);
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Besides opening, the file must yield stream information and at least one stream; otherwise the
// defaults come back with opened false.
StreamInfo ReadStreamInfo(const std::string& path) {
    StreamInfo info;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return info;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) {
        info.opened = true;
        info.container = format->iformat->name;
        info.streams = format->nb_streams;
        const AVCodecParameters* p = format->streams[0]->codecpar;
        info.codec = p->codec_id;
        info.pixelFormat = p->format;
        info.width = p->width;
        info.height = p->height;
        info.profile = p->profile;
        info.level = p->level;
    }
    avformat_close_input(&format);
    return info;
}

// Starts from the score for identical pictures, so a clip with no frames also returns 99; check
// the number of entries in psnr as well.
double PatternReadBack::LowestPsnr() const {
    double lowest = 99.0;
    for (double v : psnr) lowest = std::min(lowest, v);
    return lowest;
}

PatternReadBack ReadPatternClip(const std::string& path, int width, int height) {
    PatternReadBack back;
    CVideoDecoder decoder;
    if (decoder.Open(path.c_str()) != 0) return back;
    back.opened = true;
    while (const uint8_t* rgba = decoder.ReadFrame()) {
        // The scores so far give the index of the expected frame, so one dropped or repeated frame
        // shifts every later comparison and lowers its score.
        const Rgba expected = PatternFrame(width, height, static_cast<int>(back.psnr.size()));
        // A size mismatch scores 0 instead of calling Psnr, which would read both buffers as width
        // x height. The entry is still added, keeping psnr and times the same length.
        back.psnr.push_back(decoder.OutputWidth() == width && decoder.OutputHeight() == height
                                ? Psnr(rgba, expected.data(), width, height)
                                : 0.0);
        back.times.push_back(decoder.FrameTime());
    }
    return back;
}

}  // namespace Orvix::Test
