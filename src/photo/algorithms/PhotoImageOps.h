#pragma once
// Small RGBA helpers shared by the photo routines (internal to this library).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvix::PhotoOps {

// destination = foreground x mask / 255 + background x (255 - mask) / 255 on the colour
// channels, alpha from the background; destination may alias either input.
void MaskBlend(uint8_t* destination, const uint8_t* foreground, const uint8_t* background, const uint8_t* mask,
               size_t pixelCount);
// Bilinear resampling of 1 or 4 channels into a new buffer.
std::vector<uint8_t> Resample(const uint8_t* source, int sourceWidth, int sourceHeight, int width, int height,
                              int channels);
// Stack blur of every channel of an RGBA image, in place.
void StackBlurRgba(uint8_t* rgba, int width, int height, int radius);

}  // namespace Orvix::PhotoOps
