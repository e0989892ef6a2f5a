/*
 * Works on lip pixels on the CPU: mixing two images, smoothing while keeping edges, mapping
 * highlights and filling a region from its surroundings. The functions are independent and keep no
 * state between calls; each takes its buffers from the caller and writes the result in place or
 * into the given output. Bad pointers or sizes make them return without writing. Alpha is left as
 * it was in the images they change.
 */
#include "photo/render/LipImageOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Orvix {

namespace {

// The weights add up to 65536, so the shift by 16 divides by their sum: white gives exactly 255,
// and other values round down.
int Luma(const uint8_t* p) { return (19595 * p[0] + 38469 * p[1] + 7472 * p[2]) >> 16; }

}  // namespace

// A null mask counts as 255 everywhere. With first 100, second 200, mask 128 and amount 50, k is
// 6400 and the result is 100 + 100 x 6400 / 25500 = 125. Amount has to stay within 0..100 to keep
// the result between the two inputs.
void LipImageOps::ImageMix(const uint8_t* first, uint8_t* second, int w, int h, int amount,
                           const uint8_t* mask) {
    if (!first || !second || w < 1 || h < 1) return;
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; ++i) {
        const int k = (mask ? mask[i] : 255) * amount;  // 0 .. 25500
        for (int c = 0; c < 3; ++c) {
            const int a = first[i * 4 + c], b = second[i * 4 + c];
            second[i * 4 + c] = static_cast<uint8_t>(a + (b - a) * k / 25500);
        }
    }
}

void LipImageOps::SurfaceBlur(uint8_t* image, int w, int h, int radius, int threshold) {
    if (!image || w < 1 || h < 1 || radius < 1 || threshold < 1) return;
    // Neighbours are read from this copy, since the image is overwritten as the loop goes and
    // blurred pixels would otherwise feed into later ones.
    const std::vector<uint8_t> src(image, image + static_cast<size_t>(w) * h * 4);
    // Threshold 10 gives 0.04: a difference of 5 weighs 0.8, and one of 25 or more weighs nothing,
    // which is what keeps edges sharp.
    const float scale = 1.0f / (2.5f * threshold);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = &src[(static_cast<size_t>(y) * w + x) * 4];
            float sum[3] = {0, 0, 0}, weight[3] = {0, 0, 0};
            for (int dy = -radius; dy <= radius; ++dy) {
                // Clamping repeats the border pixels, so the window has the same number of samples
                // at the edges.
                const int yy = std::clamp(y + dy, 0, h - 1);
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int xx = std::clamp(x + dx, 0, w - 1);
                    const uint8_t* q = &src[(static_cast<size_t>(yy) * w + xx) * 4];
                    for (int k = 0; k < 3; ++k) {
                        const float wgt = std::max(0.0f, 1.0f - std::abs(q[k] - c[k]) * scale);
                        sum[k] += wgt * q[k];
                        weight[k] += wgt;
                    }
                }
            }
            uint8_t* out = &image[(static_cast<size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>(std::lround(sum[k] / std::max(weight[k], 1e-6f)));
        }
}

void LipImageOps::ShadowHighlightMap(const uint8_t* image, int w, int h, const uint8_t* mask,
                                     uint8_t* out) {
    if (!image || !out || w < 1 || h < 1) return;
    const size_t n = static_cast<size_t>(w) * h;
    // The output is cleared first, so the early returns below all leave a valid, empty map.
    std::fill(out, out + n, 0);
    if (!mask) return;
    double sum = 0.0, sum2 = 0.0;
    int count = 0, brightest = 0;
    for (size_t i = 0; i < n; ++i) {
        if (mask[i] <= 127) continue;
        const int y = Luma(&image[i * 4]);
        sum += y;
        sum2 += double(y) * y;
        brightest = std::max(brightest, y);
        ++count;
    }
    if (count == 0) return;
    const double mean = sum / count;
    // Rounding can push the variance of an even area slightly below zero, which the square root
    // could not take.
    const double deviation = std::sqrt(std::max(0.0, sum2 / count - mean * mean));
    const double floor = mean + deviation;
    const double span = brightest - floor;
    // No pixel stands above the floor, as when all have one luminance; the division below would be
    // by zero.
    if (span <= 0.0) return;
    for (size_t i = 0; i < n; ++i) {
        if (mask[i] <= 127) continue;
        // With mean 100, deviation 20 and brightest 180, the floor is 120 and the span 60, so
        // luminance 150 gives 127.5, stored as 128.
        const double v = (Luma(&image[i * 4]) - floor) * 255.0 / span;
        out[i] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
}

void LipImageOps::GradientCloneFlat(uint8_t* image, int w, int h, const uint8_t* region,
                                    int iterations) {
    if (!image || !region || w < 1 || h < 1) return;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<float> value(n * 3), next;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) value[i * 3 + c] = image[i * 4 + c];
    // Start the unknowns at the mean of the pixels round the region.
    double mean[3] = {0, 0, 0};
    int border = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (region[i]) continue;
            bool touches = false;
            for (int d = 0; d < 4 && !touches; ++d) {
                // d = 0..3 steps right, left, down and up, each comparison adding 0 or 1.
                const int xx = x + (d == 0) - (d == 1), yy = y + (d == 2) - (d == 3);
                touches = xx >= 0 && yy >= 0 && xx < w && yy < h && region[static_cast<size_t>(yy) * w + xx];
            }
            if (!touches) continue;
            for (int c = 0; c < 3; ++c) mean[c] += value[i * 3 + c];
            ++border;
        }
    if (border == 0) return;  // the region has no surroundings in the box
    for (size_t i = 0; i < n; ++i)
        if (region[i])
            for (int c = 0; c < 3; ++c) value[i * 3 + c] = static_cast<float>(mean[c] / border);
    // Each step carries border colours one pixel further inwards, so a wide region needs more
    // steps; with none, the mean fill stays. Pixels outside the region never change and hold the
    // border fixed.
    for (int it = 0; it < iterations; ++it) {
        next = value;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (!region[i]) continue;
                float s[3] = {0, 0, 0};
                int k = 0;
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int d = 0; d < 4; ++d) {
                    // Neighbours beyond the box are left out of the average. k cannot be 0 here: a
                    // border pixel was found, so the box has at least two pixels.
                    if (nx[d] < 0 || ny[d] < 0 || nx[d] >= w || ny[d] >= h) continue;
                    const size_t j = static_cast<size_t>(ny[d]) * w + nx[d];
                    for (int c = 0; c < 3; ++c) s[c] += value[j * 3 + c];
                    ++k;
                }
                for (int c = 0; c < 3; ++c) next[i * 3 + c] = s[c] / k;
            }
        value.swap(next);
    }
    for (size_t i = 0; i < n; ++i)
        if (region[i])
            for (int c = 0; c < 3; ++c)
                image[i * 4 + c] = static_cast<uint8_t>(std::clamp(std::lround(value[i * 3 + c]), 0L, 255L));
}

}  // namespace Orvix
