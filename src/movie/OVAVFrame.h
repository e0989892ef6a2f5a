#pragma once
// The plane layout of a decoded frame: up to eight planes with their line sizes, the
// size in pixels and a pixel format code. Players fill only plane 0 (RGBA, rows of
// width x 4 bytes, top row first); line sizes stay 0 and readers use width x 4.
#include <cstdint>

namespace Orvix {

struct OVAVFrame {
    static constexpr int kPlaneCount = 8;

    uint8_t* data[kPlaneCount] = {};
    int32_t linesize[kPlaneCount] = {};
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;  // 0 from the image-sequence players
};

}  // namespace Orvix
