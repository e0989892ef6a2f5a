// The blur's mix on the processor against the mix computed here in double precision:
// frame + (blurred - frame) x (1 - mask) x strength, the blurred picture and the mask
// sampled linearly at every pixel centre with clamped edges (the reading of a GL pass),
// the blurred picture opaque: within two levels. Sizes where the stretches are fractional and the rows odd
// (the vector loop's tail), strengths from 0 to beyond 1; pixels outside the rectangles
// keep the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "filters/BlurMixCPU.h"

namespace Orvix::Test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(int width, int height, unsigned seed) {
    Bytes out(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                const double v = 127.5 + 127.5 * std::sin(0.37 * x * (c + 1) + 0.23 * y * (3 - c) + seed);
                out[(static_cast<size_t>(y) * width + x) * 4 + c] = static_cast<uint8_t>(std::lround(v));
            }
    return out;
}

// A soft disc of person (255) on background (0), every channel the same.
Bytes Disc(int width, int height) {
    Bytes out(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot((x + 0.5) / width - 0.55, (y + 0.5) / height - 0.45) / 0.3;
            const double m = std::clamp((1.2 - d) / 0.4, 0.0, 1.0);
            std::fill_n(&out[(static_cast<size_t>(y) * width + x) * 4], 4, static_cast<uint8_t>(std::lround(m * 255)));
        }
    return out;
}

// Channel c of a picture sampled linearly at (u, v) in 0..1, edges clamped.
double Sample(const Bytes& p, int w, int h, double u, double v, int c) {
    const double tx = std::clamp(u * w - 0.5, 0.0, w - 1.0), ty = std::clamp(v * h - 0.5, 0.0, h - 1.0);
    const int x0 = static_cast<int>(tx), y0 = static_cast<int>(ty);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = tx - x0, fy = ty - y0;
    const auto at = [&](int x, int y) { return double(p[(static_cast<size_t>(y) * w + x) * 4 + c]); };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

bool Inside(const std::vector<int>& rects, int x, int y) {
    for (size_t r = 0; r + 3 < rects.size(); r += 4)
        if (x >= rects[r] && x < rects[r + 2] && y >= rects[r + 1] && y < rects[r + 3]) return true;
    return false;
}

TEST(BlurMixCPUTest, MixesTheFrameWithTheStretchedBlurThroughTheMaskInsideTheRectangles) {
    struct Case {
        const char* name;
        int width, height, blurWidth, blurHeight, maskWidth, maskHeight;
        float strength;
    } cases[] = {
        {"16:9 frame, 100 x 56 blur, square mask, 80 %", 320, 180, 100, 56, 48, 48, 0.8f},
        {"odd sizes, tiny pictures, 35 %", 133, 77, 7, 3, 5, 9, 0.35f},
        {"portrait, blur as large as the frame, 100 %", 61, 97, 61, 97, 30, 30, 1.0f},
        {"one-texel pictures, 50 %", 45, 20, 1, 1, 1, 1, 0.5f},
        {"strength 0 leaves the frame", 64, 36, 20, 11, 16, 16, 0.0f},
        {"strength beyond 1 counts as 1", 64, 36, 20, 11, 16, 16, 1.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = Pattern(c.width, c.height, 1), blurred = Pattern(c.blurWidth, c.blurHeight, 5);
        const Bytes mask = Disc(c.maskWidth, c.maskHeight);
        // The mixed rectangles cover most of the frame; a band of the frame is left out.
        const std::vector<int> mixed = {0, 0, c.width, c.height / 2, 3, c.height / 2, c.width - 2, c.height};
        Bytes out = frame;
        BlurMixCPU mix;
        mix.Mix(out.data(), c.width, c.height, blurred.data(), c.blurWidth, c.blurHeight, mask.data(), c.maskWidth,
                c.maskHeight, c.strength, {}, mixed);
        const double s = std::clamp(static_cast<double>(c.strength), 0.0, 1.0);
        int worst = 0, outsideChanged = 0, inside = 0;
        double total = 0.0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const double u = (x + 0.5) / c.width, v = (y + 0.5) / c.height;
                const double k = (1.0 - Sample(mask, c.maskWidth, c.maskHeight, u, v, 0) / 255.0) * s;
                for (int ch = 0; ch < 4; ++ch) {
                    const size_t i = (static_cast<size_t>(y) * c.width + x) * 4 + ch;
                    if (!Inside(mixed, x, y)) {
                        outsideChanged += out[i] != frame[i] ? 1 : 0;
                        continue;
                    }
                    const double g = ch == 3 ? 255.0 : Sample(blurred, c.blurWidth, c.blurHeight, u, v, ch);
                    const double want = frame[i] + (g - frame[i]) * k;
                    worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(out[i] - want) - 0.5)));
                    total += std::fabs(out[i] - want);
                    ++inside;
                }
            }
        // Two roundings (across, then down) and weights in 1/256 steps, on a pattern whose
        // neighbouring texels differ by up to the whole range: two levels at most.
        EXPECT_LE(worst, 2) << "against the exact mix";
        EXPECT_LE(total / std::max(inside, 1), 0.4) << "on average";
        EXPECT_EQ(outsideChanged, 0) << "outside the rectangles the frame stays";

        // The loops of either vector width give the same bytes.
        const bool wide = BlurMixCPU::UseWideVectors(false);
        Bytes narrow = frame;
        mix.Mix(narrow.data(), c.width, c.height, blurred.data(), c.blurWidth, c.blurHeight, mask.data(), c.maskWidth,
                c.maskHeight, c.strength, mixed, {});
        Bytes narrowMixed = frame;
        mix.Mix(narrowMixed.data(), c.width, c.height, blurred.data(), c.blurWidth, c.blurHeight, mask.data(),
                c.maskWidth, c.maskHeight, c.strength, {}, mixed);
        BlurMixCPU::UseWideVectors(wide);
        Bytes wideBackground = frame;
        mix.Mix(wideBackground.data(), c.width, c.height, blurred.data(), c.blurWidth, c.blurHeight, mask.data(),
                c.maskWidth, c.maskHeight, c.strength, mixed, {});
        EXPECT_EQ(narrowMixed, out);
        EXPECT_EQ(narrow, wideBackground);
    }
}

TEST(BlurMixCPUTest, BackgroundRectanglesMixAtTheStrengthAsAnEmptyMaskDoes) {
    // Where the mask is known to be 0 the background road needs no mask: it gives what the
    // mixed road gives over an empty mask, byte for byte, and the 4th byte is the mix
    // towards an opaque picture.
    constexpr int kW = 150, kH = 83, kBw = 37, kBh = 21;
    const Bytes frame = Pattern(kW, kH, 2), blurred = Pattern(kBw, kBh, 9);
    const Bytes empty(static_cast<size_t>(8) * 8 * 4, 0);
    const std::vector<int> rects = {0, 0, 71, 40, 71, 40, kW, kH, -5, 60, 30, 200};  // the last one clipped
    for (float strength : {0.2f, 0.8f, 1.0f}) {
        SCOPED_TRACE(strength);
        Bytes byStrength = frame, byMask = frame;
        BlurMixCPU mix;
        mix.Mix(byStrength.data(), kW, kH, blurred.data(), kBw, kBh, nullptr, 0, 0, strength, rects, {});
        mix.Mix(byMask.data(), kW, kH, blurred.data(), kBw, kBh, empty.data(), 8, 8, strength, {}, rects);
        EXPECT_EQ(byStrength, byMask);
        int changed = 0;
        for (size_t i = 0; i < frame.size(); ++i) changed += byStrength[i] != frame[i] ? 1 : 0;
        EXPECT_GT(changed, static_cast<int>(frame.size() / 3));
    }
}

TEST(BlurMixCPUTest, BandsOfRowsGiveWhatOneMixGives) {
    // Bands that split rectangles and mask rows, and one of a single row, against one call.
    constexpr int kW = 97, kH = 61, kBw = 23, kBh = 13, kMw = 17, kMh = 29;
    const Bytes frame = Pattern(kW, kH, 4), blurred = Pattern(kBw, kBh, 7), mask = Disc(kMw, kMh);
    const std::vector<int> background = {0, 0, 40, 20, 60, 45, kW, kH};
    const std::vector<int> mixed = {40, 0, kW, 45, 0, 20, 60, kH};
    Bytes whole = frame;
    BlurMixCPU mix;
    mix.Mix(whole.data(), kW, kH, blurred.data(), kBw, kBh, mask.data(), kMw, kMh, 0.7f, background, mixed);
    for (const int band : {1, 7, 16, 64}) {
        SCOPED_TRACE(band);
        Bytes banded = frame;
        mix.Begin(kW, kH, blurred.data(), kBw, kBh, mask.data(), kMw, kMh, 0.7f);
        for (int row = 0; row < kH; row += band) mix.MixRows(banded.data(), row, row + band, background, mixed);
        EXPECT_EQ(banded, whole);
    }
}

TEST(BlurMixCPUTest, TapsFollowTheLinearReadOfAStretchedTexture) {
    // 4 texels over 16 pixels: pixel 0 clamps to texel 0, pixel 2 lies at texel 0.125 ...
    const struct {
        int p, texels, size, i0, i1, weight;
    } cases[] = {
        {0, 4, 16, 0, 0, 0},   {1, 4, 16, 0, 0, 0},    {2, 4, 16, 0, 1, 32},  {9, 4, 16, 1, 2, 224},
        {15, 4, 16, 3, 3, 0},  {0, 1, 16, 0, 0, 0},    {5, 16, 16, 5, 6, 0},  {0, 100, 3, 16, 17, 43},
        {1, 3, 2, 1, 2, 192},
    };
    for (const auto& c : cases) {
        const BlurMixCPU::Tap t = BlurMixCPU::TapAt(c.p, c.texels, c.size);
        EXPECT_EQ(t.i0, c.i0) << c.p << " of " << c.size << " over " << c.texels;
        EXPECT_EQ(t.i1, c.i1) << c.p << " of " << c.size << " over " << c.texels;
        EXPECT_EQ(t.weight, c.weight) << c.p << " of " << c.size << " over " << c.texels;
    }
}

}  // namespace
}  // namespace Orvix::Test
