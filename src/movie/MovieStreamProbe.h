#pragma once
// What the container says about a movie's first video stream, read without decoding:
// the frame count the container stores for the stream the decoder plays (0 when it stores none), the average frame rate
// and the number of streams. Messages are plain lines on standard output, as the movie
// player prints them.
#include <cstdint>
#include <string>

namespace Orvix {

struct MovieStreamInfo {
    int64_t frameCount = 0;  // 0: the container gives no count
    float frameRate = 0.0f;  // average frames per second, 0 when unknown
    int streamCount = 0;
};

// 0, or -1 the file cannot be opened, -2 no stream information, -3 no video stream.
int ProbeMovieStream(const std::string& path, MovieStreamInfo* info);

}  // namespace Orvix
