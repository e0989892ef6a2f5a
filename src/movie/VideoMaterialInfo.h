#pragma once
// One animation as a material describes it, the key of the movie pool.
//
// type: 2, 3, 4 are image sequences (whole, threaded, cached); any other number is a
// movie (0 plain, 1 colour over alpha). params is the material's "VideoInfo" list.
// Records compare field by field; the pool shares a decoder only between equal records
// whose shared flag is set.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

struct VideoMaterialInfo {
    std::string path;
    int32_t type = 0;
    std::vector<int32_t> params;
    int32_t fps = 24;
    bool shared = false;
    bool loop = true;
    bool frameRateFromPlayer = false;

    bool operator==(const VideoMaterialInfo& other) const {
        return path == other.path && type == other.type && params == other.params &&
               fps == other.fps && shared == other.shared && loop == other.loop &&
               frameRateFromPlayer == other.frameRateFromPlayer;
    }
    bool operator!=(const VideoMaterialInfo& other) const { return !(*this == other); }
};

}  // namespace Orvix
