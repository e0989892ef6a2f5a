/*
 * Writes clips by running ffmpeg through the shell and reads the frame times of a file back with
 * libavformat. The two functions share no state; a path is all that links them. Timing is taken
 * from packets without decoding a picture, so it can serve as a reference independent of a
 * decoder.
 */
#include "ClipTiming.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace Orvix::Test {

bool MakeFfmpegClip(const std::string& path, int width, int height, int frames, int fps,
                    const std::string& outputOptions) {
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + std::to_string(width) +
                                "x" + std::to_string(height) + ":rate=" + std::to_string(fps) +
                                " -frames:v " + std::to_string(frames) + " -c:v libx264 -pix_fmt yuv420p " +
                                outputOptions + " '" + path + "'";
    std::error_code error;
    // A clip left from an earlier run would satisfy the exists check below even if ffmpeg wrote
    // nothing.
    std::filesystem::remove(path, error);
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(path)) {
        std::fprintf(stderr, "MakeFfmpegClip: %s: failed: %s\n", path.c_str(), command.c_str());
        return false;
    }
    return true;
}

FrameTiming ReadFrameTiming(const std::string& path) {
    FrameTiming timing;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return timing;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        const double base = av_q2d(stream->time_base);
        std::vector<std::pair<int64_t, int64_t>> packets;  // pts, duration
        AVPacket* packet = av_packet_alloc();
        while (packet != nullptr && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) packets.emplace_back(packet->pts, packet->duration);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // Packets arrive in decoding order, which differs from presentation order when there are
        // B-frames; unsorted, the differences below could be negative.
        std::sort(packets.begin(), packets.end());
        for (size_t i = 0; i < packets.size(); ++i) {
            timing.times.push_back(static_cast<double>(packets[i].first) * base);
            // With a time base of 1/12800, stamps 512 and 1024 give 512 / 12800 = 0.04 s.
            const int64_t next = i + 1 < packets.size() ? packets[i + 1].first : packets[i].first + packets[i].second;
            timing.durations.push_back(static_cast<double>(next - packets[i].first) * base);
        }
        timing.duration = stream->duration != AV_NOPTS_VALUE ? static_cast<double>(stream->duration) * base : 0.0;
        // Stays false for a file that opens but has no video stream.
        timing.opened = true;
    }
    avformat_close_input(&format);
    return timing;
}

}  // namespace Orvix::Test
