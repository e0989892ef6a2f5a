#pragma once
// Single-channel blurs and bilinear resampling of 8-bit images (rows of width x channels
// bytes).
#include <cstdint>

namespace nuvik {

class SFDSP {
public:
    // Box blur of side 2 radius + 1, in place (edges repeat). Radius < 1 does nothing.
    static void BlurOneChannel(uint8_t* mask, int width, int height, int radius);
    // Stack blur: weights falling linearly from radius + 1 at the centre to 1 at the
    // radius, rows then columns, in place (edges repeat). Radius < 1 does nothing.
    static void stackBlurOneChannel(uint8_t* mask, int width, int height, int radius);
    // Bilinear resampling of an image of 1 to 4 channels into the destination size.
    // False for null buffers or sizes below 1.
    static bool BilinearReSample(const uint8_t* source, int sourceWidth, int sourceHeight,
                                 uint8_t* destination, int destinationWidth,
                                 int destinationHeight, int channels);
};

}  // namespace nuvik
