#pragma once
// CPU image steps of the glossy and flattened lip finishes, on RGBA boxes (rows of
// w x 4 bytes) and 8-bit masks of the same box.
//
//  - ImageMix(first, second, w, h, amount, mask): second = first + (second - first) x
//    amount / 100 x mask / 255 in the colour channels (alpha kept): outside the mask the
//    result is `first`.
//  - SurfaceBlur(image, w, h, radius, threshold): edge-preserving blur; each neighbour
//    within the square radius weighs max(0, 1 - |difference| / (2.5 threshold)) per
//    channel.
//  - ShadowHighlightMap(image, w, h, mask, out): 0 outside the mask (> 127); inside, the
//    luminance above mean + deviation of the masked pixels, stretched to 255 at the
//    brightest masked pixel.
//  - GradientCloneFlat(image, w, h, region, iterations): the region (> 0) is replaced by
//    the smooth membrane spanned by the pixels round it (the clone of a flat colour
//    layer: its gradient is zero), solved by Jacobi steps.
#include <cstdint>

namespace Orvix {

class LipImageOps {
public:
    static void ImageMix(const uint8_t* first, uint8_t* second, int w, int h, int amount,
                         const uint8_t* mask);
    static void SurfaceBlur(uint8_t* image, int w, int h, int radius, int threshold);
    static void ShadowHighlightMap(const uint8_t* image, int w, int h, const uint8_t* mask,
                                   uint8_t* out);
    static void GradientCloneFlat(uint8_t* image, int w, int h, const uint8_t* region,
                                  int iterations);
};

}  // namespace Orvix
