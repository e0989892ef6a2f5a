// Lip gloss highlights on a synthetic mouth: bright spots of the lips become the gloss map,
// the erosion, the working size and the crop edge cases.
#include <gtest/gtest.h>

#include <vector>

#include "photo/algorithms/LipGlossHighlights.h"

namespace {

using namespace Orvix;

std::vector<uint8_t> Texture(uint8_t v) {
    return std::vector<uint8_t>(static_cast<size_t>(kLipGlossTextureWidth) * kLipGlossTextureHeight, v);
}

TEST(LipGlossTest, ErosionIsTheMinimumOverFiveByFive) {
    const int w = 12, h = 9;
    std::vector<uint8_t> m(w * h), expected(w * h);
    for (int i = 0; i < w * h; ++i) m[i] = static_cast<uint8_t>((i * 37) % 256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t lo = 255;
            for (int yy = std::max(y - 2, 0); yy <= std::min(y + 2, h - 1); ++yy)
                for (int xx = std::max(x - 2, 0); xx <= std::min(x + 2, w - 1); ++xx) lo = std::min(lo, m[yy * w + xx]);
            expected[y * w + x] = lo;
        }
    ErodeMask5x5(m.data(), w, h);
    EXPECT_EQ(m, expected);
}

TEST(LipGlossTest, WorkingSizeHasAShortSideOf50) {
    int ww = 0, wh = 0;
    LipGlossWorkSize(200, 80, ww, wh);
    EXPECT_EQ(ww, 125);
    EXPECT_EQ(wh, 50);
    LipGlossWorkSize(1, 1, ww, wh);
    EXPECT_EQ(ww, 50);
    EXPECT_EQ(wh, 50);
}

TEST(LipGlossTest, BrightSpotsOfTheLipsBecomeGloss) {
    // Lips: a 120 x 40 band in a 160 x 80 mouth crop, grey 100 with three bright spots
    // that together hold more than the brightest 5 % of the lips, each less than 10 %.
    const int w = 160, h = 80;
    std::vector<uint8_t> grey(w * h, 60), mask(w * h, 0), out(w * h, 7);
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 140; ++x) {
            mask[y * w + x] = 255;
            grey[y * w + x] = 100;
        }
    const int spots[3][2] = {{40, 35}, {80, 45}, {115, 32}};
    for (const auto& s : spots)
        for (int y = s[1] - 4; y <= s[1] + 4; ++y)
            for (int x = s[0] - 7; x <= s[0] + 7; ++x) grey[y * w + x] = 230;
    const std::vector<uint8_t> texture = Texture(200);
    ASSERT_TRUE(LipGlossMap(grey.data(), mask.data(), out.data(), w, h, 0.95f, 0.1f, texture.data()));
    for (const auto& s : spots) EXPECT_GT(out[s[1] * w + s[0]], 100) << s[0];
    EXPECT_EQ(out[25 * w + 60], 0);  // plain lip
    EXPECT_EQ(out[5 * w + 5], 0);    // outside the lips
}

TEST(LipGlossTest, LipsWithoutSpotsGiveAClearMapAndFalse) {
    const int w = 100, h = 60;
    std::vector<uint8_t> grey(w * h, 120), mask(w * h, 0), out(w * h, 9);
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 90; ++x) mask[y * w + x] = 255;
    const std::vector<uint8_t> texture = Texture(200);
    EXPECT_FALSE(LipGlossMap(grey.data(), mask.data(), out.data(), w, h, 0.95f, 0.1f, texture.data()));
    for (uint8_t v : out) ASSERT_EQ(v, 0);
    // A single lip pixel in the last row and column: a 1 x 1 crop, no spot.
    std::vector<uint8_t> one(w * h, 0);
    one[w * h - 1] = 255;
    EXPECT_FALSE(LipGlossMap(grey.data(), one.data(), out.data(), w, h, 0.95f, 0.1f, texture.data()));
    EXPECT_FALSE(LipGlossMap(nullptr, one.data(), out.data(), w, h, 0.95f, 0.1f, texture.data()));
}

}  // namespace
