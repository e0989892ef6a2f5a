// The CPU steps of the glossy and flattened lip finishes.
#include <gtest/gtest.h>

#include <vector>

#include "photo/render/LipImageOps.h"

namespace Orvix {
namespace {

// Runs the LipImageOps functions on tiny pixel buffers whose results can be worked out by hand.
// Solid builds the starting picture as tightly packed RGBA with an alpha of 9, and the tests after
// the mix paint noise, bright pixels or a block over it. ImageMix, SurfaceBlur and
// GradientCloneFlat write their result into a picture passed in, while ShadowHighlightMap fills a
// separate map of one byte per pixel.
std::vector<uint8_t> Solid(int n, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> p(static_cast<size_t>(n) * 4);
    for (int i = 0; i < n; ++i) p[i * 4] = r, p[i * 4 + 1] = g, p[i * 4 + 2] = b, p[i * 4 + 3] = 9;
    return p;
}

TEST(LipImageOps, ImageMixWeighsByAmountAndMask) {
    const auto first = Solid(3, 100, 0, 200);
    auto second = Solid(3, 200, 100, 0);
    const uint8_t mask[3] = {255, 0, 51};
    LipImageOps::ImageMix(first.data(), second.data(), 3, 1, 70, mask);
    // Full mask: 100 + 100 x 0.7 = 170; no mask: the first image; a fifth of the mask:
    // 100 + 100 x 0.14 = 114.
    EXPECT_EQ(second[0], 170);
    EXPECT_EQ(second[1], 70);
    EXPECT_EQ(second[2], 60);
    EXPECT_EQ(second[3], 9);  // alpha kept
    EXPECT_EQ(second[4], 100);
    EXPECT_EQ(second[6], 200);
    EXPECT_EQ(second[8], 114);
}

TEST(LipImageOps, SurfaceBlurSmoothsNoiseAndKeepsEdges) {
    const int w = 20, h = 10;
    auto img = Solid(w * h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = x < 10 ? 50 : 200;
            if ((x + y) % 2) v += 6;  // fine noise
            for (int c = 0; c < 3; ++c) img[(y * w + x) * 4 + c] = v;
        }
    LipImageOps::SurfaceBlur(img.data(), w, h, 3, 10);
    // Both samples start at one end of the noise, the left at 56 and the right at 200. Each has to
    // move to the mean of its own side, 53 or 203, so a pixel left untouched fails the check.
    const int left = img[(5 * w + 4) * 4], right = img[(5 * w + 15) * 4];
    EXPECT_NEAR(left, 53, 1);
    EXPECT_NEAR(right, 203, 1);
    EXPECT_LE(img[(5 * w + 9) * 4], 56);   // the edge stays sharp
    EXPECT_GE(img[(5 * w + 10) * 4], 200);
}

TEST(LipImageOps, HighlightMapMarksOnlyBrightMaskedPixels) {
    const int w = 10, h = 1;
    auto img = Solid(w, 100, 100, 100);
    for (int c = 0; c < 3; ++c) img[3 * 4 + c] = 250, img[8 * 4 + c] = 255;
    uint8_t mask[10] = {255, 255, 255, 255, 255, 255, 255, 255, 0, 255};
    uint8_t out[10];
    LipImageOps::ShadowHighlightMap(img.data(), w, h, mask, out);
    // This pixel is 250 yet has to reach 255, so the brighter pixel 8 outside the mask must not
    // hold it down.
    EXPECT_EQ(out[3], 255);  // the brightest masked pixel
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[8], 0);    // bright but outside the mask
}

TEST(LipImageOps, FlatCloneFillsTheRegionFromItsSurroundings) {
    const int w = 9, h = 9;
    auto img = Solid(w * h, 80, 90, 100);
    std::vector<uint8_t> region(w * h, 0);
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) {
            region[y * w + x] = 255;
            img[(y * w + x) * 4] = 255;  // a highlight
        }
    LipImageOps::GradientCloneFlat(img.data(), w, h, region.data(), 50);
    // The centre touches only other region pixels, all with red 255, so 80 can only come from
    // beyond the region's border.
    EXPECT_EQ(img[(4 * w + 4) * 4], 80);
    EXPECT_EQ(img[(4 * w + 4) * 4 + 2], 100);
    EXPECT_EQ(img[0], 80);
}

}  // namespace
}  // namespace Orvix
