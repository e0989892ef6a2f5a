/*
 * Opens the movie with FFmpeg, reads its stream information, and copies the stream count plus the
 * best video stream's frame count and rate into the caller's struct. The result is cleared first,
 * so a failed probe leaves no values from an earlier one.
 */
#include "movie/MovieStreamProbe.h"

#include <cstdio>

#include "platform/Log.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace Orvix {

int ProbeMovieStream(const std::string& path, MovieStreamInfo* info) {
    *info = MovieStreamInfo{};
    AVFormatContext* format = nullptr;
    const int opened = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    // On failure avformat_open_input leaves the context null, so this return has nothing to close;
    // every later path goes through the close at the end.
    if (opened < 0) {
        OV_LOGE("Open input file err[%d]! (%s)", opened, path.c_str());
        return -1;
    }
    int result = 0;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        OV_LOGE("Cannot find any stream! (%s)", path.c_str());
        result = -2;
    } else {
        info->streamCount = static_cast<int>(format->nb_streams);
        if (format->nb_streams > 2) {
            av_log(nullptr, AV_LOG_WARNING, "Warning : Too many streams[%d]in this input file!\n",
                   info->streamCount);
        }
        // The stream the decoder plays (CVideoDecoder takes FFmpeg's best video stream).
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0) {
            result = -3;
        } else {
            const AVStream* stream = format->streams[index];
            const AVRational rate = stream->avg_frame_rate;
            // A zero denominator means the rate is unknown, and the test avoids dividing by it;
            // 30000/1001 gives about 29.97.
            info->frameRate = rate.den != 0 ? static_cast<float>(rate.num) / rate.den : 0.0f;
            info->frameCount = stream->nb_frames > 0 ? stream->nb_frames : 0;
        }
        if (result != 0) OV_LOGE("No video stream in this input file! (%s)", path.c_str());
    }
    avformat_close_input(&format);
    return result;
}

}  // namespace Orvix
