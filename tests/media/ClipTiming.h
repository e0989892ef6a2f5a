#pragma once
// Clips made by the ffmpeg command line, and how a video file times its frames: for the
// tests of frame intervals and recorded time (the decoder's and the live view's).
#include <string>
#include <vector>

namespace Orvix::Test {

// An H.264 clip of `frames` frames of FFmpeg's test picture at `fps`, written by the ffmpeg
// command line with its output options added (e.g. "-output_ts_offset 1.48" for stamps that
// start at 1.48 s; the extension picks the container). False, with the command on stderr,
// when ffmpeg is missing or fails.
bool MakeFfmpegClip(const std::string& path, int width, int height, int frames, int fps,
                    const std::string& outputOptions = "");

// The video stream's frames of a media file as the container times them, read with
// libavformat: presentation times in order (seconds), each frame's duration (the distance
// to the next frame; for the last frame its packet's own duration), and the stream's
// duration (0 when the container states none).
struct FrameTiming {
    bool opened = false;
    std::vector<double> times;
    std::vector<double> durations;
    double duration = 0.0;
};
FrameTiming ReadFrameTiming(const std::string& path);

}  // namespace Orvix::Test
