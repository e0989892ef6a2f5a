/*
 * Pixel helpers on tightly packed rows, with the two filters handed to nuvik::SFDSP.
 */
#include "photo/algorithms/PhotoImageOps.h"

#include <algorithm>

#include "nuvik/SFDSP.h"

namespace Orvix::PhotoOps {

// Adding 127 rounds to nearest: 200 over 100 at mask 128 is 38300 / 255, giving 150. Each byte is
// read before it is written, which is what makes aliasing work.
void MaskBlend(uint8_t* destination, const uint8_t* foreground, const uint8_t* background, const uint8_t* mask,
               size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const int m = mask[i];
        for (int c = 0; c < 3; ++c) {
            destination[4 * i + c] =
                static_cast<uint8_t>((foreground[4 * i + c] * m + background[4 * i + c] * (255 - m) + 127) / 255);
        }
        destination[4 * i + 3] = background[4 * i + 3];
    }
}

std::vector<uint8_t> Resample(const uint8_t* source, int sw, int sh, int w, int h, int channels) {
    // A negative size counts as zero and yields an empty buffer, with no resampling call.
    std::vector<uint8_t> out(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) * channels);
    if (!out.empty()) nuvik::SFDSP::BilinearReSample(source, sw, sh, out.data(), w, h, channels);
    return out;
}

// The blur takes one plane at a time, so each channel is copied out and back; alpha is blurred
// too.
void StackBlurRgba(uint8_t* rgba, int w, int h, int radius) {
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> plane(n);
    for (int c = 0; c < 4; ++c) {
        for (size_t i = 0; i < n; ++i) plane[i] = rgba[4 * i + c];
        nuvik::SFDSP::stackBlurOneChannel(plane.data(), w, h, radius);
        for (size_t i = 0; i < n; ++i) rgba[4 * i + c] = plane[i];
    }
}

}  // namespace Orvix::PhotoOps
