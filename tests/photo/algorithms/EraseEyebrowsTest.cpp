// Eyebrow erase on a synthetic face: dark brows on skin become skin; nothing changes outside
// the two round masks around the brows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "photo/algorithms/BeautyTestUtil.h"
#include "photo/algorithms/EraseEyebrows.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

// Darkens two brow polygons on a noisy skin picture and passes it to EraseEyebrows, which writes
// to a separate buffer. The first test then reads that buffer twice for each brow: the mean red
// inside the polygon must have risen, and sampled pixels far from both brows must equal the
// source. The other tests cover the working size derived from a photo's size and a call with null
// landmarks.
TEST(EraseEyebrowsTest, BrowsBecomeSkinAndTheRestStays) {
    const int w = 400, h = 500;
    auto face = std::make_unique<StillImageFaceInfo>();
    PlaceReferenceFace(face->faces[0], 50, 50, 300, 420);
    const auto& d = face->faces[0].densePoints;
    std::vector<std::pair<float, float>> brows[2];
    for (int b = 0; b < 2; ++b) {
        const int f = 20 + 10 * b;
        // Going out along points 0 to 5 and back along 9 to 6 gives a ring; plain 0 to 9 order
        // would make the outline cross itself.
        for (int k : {0, 1, 2, 3, 4, 5, 9, 8, 7, 6}) brows[b].emplace_back(d[f + k][0], d[f + k][1]);
    }
    const uint8_t skin[3] = {215, 172, 150};
    std::vector<uint8_t> source = NoisyImage(w, h, skin, 3.0f, 21);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (const auto& brow : brows) {
                if (Inside(brow, x + 0.5f, y + 0.5f)) {
                    uint8_t* p = &source[(static_cast<size_t>(y) * w + x) * 4];
                    p[0] = 70;
                    p[1] = 50;
                    p[2] = 40;
                }
            }
        }
    }
    // Starting from zeros, the comparison far from the brows can pass only if EraseEyebrows also
    // copies the pixels it leaves alone.
    std::vector<uint8_t> result(source.size(), 0);
    EraseEyebrows(source.data(), result.data(), w, h, &d[0][0]);

    for (int b = 0; b < 2; ++b) {
        // The brow's inside (away from its edge) is now close to the skin.
        double sum = 0;
        int n = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!Inside(brows[b], x + 0.5f, y + 0.5f) || EdgeDistance(brows[b], x + 0.5f, y + 0.5f) < 2.0f) continue;
                sum += result[(static_cast<size_t>(y) * w + x) * 4];
                ++n;
            }
        }
        ASSERT_GT(n, 30) << "brow " << b;
        // From 70 to 170 is 100 of the 145 levels up to the skin, so about 69% of the darkness
        // must be gone.
        EXPECT_GT(sum / n, 170.0) << "brow " << b;  // was 70, skin is 215
        // Outside 1.5 r0 of the brow centre the photo is untouched.
        const int f = 20 + 10 * b;
        const int cx = static_cast<int>((d[f][0] + d[f + 5][0]) * 0.5f), cy = static_cast<int>((d[f][1] + d[f + 5][1]) * 0.5f);
        const float r0 = d[f + 5][0] - d[f][0];
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x < w; x += 3) {
                const float reach = std::fabs(r0) * 1.5f + 45.0f;  // adjusted points move the centre a little
                if (std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy)) < reach) continue;
                bool nearOther = false;
                // Gives the other brow's first index: 50 - 20 = 30 and 50 - 30 = 20. Its
                // surroundings change too and must be skipped.
                const int g = 50 - f;
                const int ox = static_cast<int>((d[g][0] + d[g + 5][0]) * 0.5f), oy = static_cast<int>((d[g][1] + d[g + 5][1]) * 0.5f);
                if (std::hypot(static_cast<float>(x - ox), static_cast<float>(y - oy)) < std::fabs(d[g + 5][0] - d[g][0]) * 1.5f + 45.0f) nearOther = true;
                if (nearOther) continue;
                const size_t i = (static_cast<size_t>(y) * w + x) * 4;
                for (int c = 0; c < 4; ++c) ASSERT_EQ(result[i + c], source[i + c]) << x << "," << y;
            }
        }
    }
}

TEST(EraseEyebrowsTest, WorkingSizeFollowsTheHeight) {
    // Width, height, then the expected working size. Height 650 is kept, while 500 and 1400 both
    // become 700 and the width takes the same factor: 1000 * 700 / 500 = 1400.
    const int cases[][4] = {{600, 650, 600, 650}, {1000, 500, 1400, 700}, {800, 1400, 400, 700}};
    for (const auto& c : cases) {
        float s = 0;
        int sw = 0, sh = 0;
        EyebrowEraseSize(c[0], c[1], s, sw, sh);
        EXPECT_EQ(sw, c[2]) << c[0] << "x" << c[1];
        EXPECT_EQ(sh, c[3]) << c[0] << "x" << c[1];
    }
}

TEST(EraseEyebrowsTest, NullInputDoesNothing) {
    // Input 1 and output 2 differ, so even a plain copy would show.
    std::vector<uint8_t> px(16, 1), out(16, 2);
    EraseEyebrows(px.data(), out.data(), 2, 2, nullptr);
    EXPECT_EQ(out[0], 2);
}

}  // namespace
