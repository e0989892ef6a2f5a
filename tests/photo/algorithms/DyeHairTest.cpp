// Hair dyeing on a synthetic head: only the hair mask changes, toward the colour
// map's hue with the hair's own lightness; the colour blend, bounds and sizes by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "photo/algorithms/BeautyTestUtil.h"
#include "photo/algorithms/DyeHair.h"
#include "support/LogCapture.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

// The identity dye table: 8 x 8 tiles of 64 x 64, blue picks the tile, red the column,
// green the row.
std::vector<uint8_t> IdentityLut() {
    // Filled with 255 so that the alpha bytes are set, as the loops write only the colours.
    std::vector<uint8_t> lut(512u * 512u * 4u, 255);
    for (int b = 0; b < 64; ++b) {
        for (int g = 0; g < 64; ++g) {
            for (int r = 0; r < 64; ++r) {
                // Blue 10 lies in tile row 1 and tile column 2, so its entries start at pixel row
                // 64 and pixel column 128.
                uint8_t* p = &lut[((static_cast<size_t>(b / 8) * 64 + g) * 512 + (b % 8) * 64 + r) * 4];
                // Stretches 0 to 63 over 0 to 255, so both ends are exact and 32 becomes 129. The
                // table is an identity only to the precision of its 64 steps.
                p[0] = static_cast<uint8_t>(r * 255 / 63);
                p[1] = static_cast<uint8_t>(g * 255 / 63);
                p[2] = static_cast<uint8_t>(b * 255 / 63);
            }
        }
    }
    return lut;
}

std::vector<uint8_t> ColourMap(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> map(200u * 200u * 4u, 255);
    // The map has one colour throughout, so the expected hue does not depend on where the dyeing
    // samples it.
    for (size_t i = 0; i < 200u * 200u; ++i) {
        map[4 * i] = r;
        map[4 * i + 1] = g;
        map[4 * i + 2] = b;
    }
    return map;
}

// A head: brown textured hair above and around a skin-coloured face.
struct Head {
    static constexpr int w = 160, h = 200;
    std::vector<uint8_t> pixels, mask;
    // Only the points of the first face are used. The tests pass them to Run as a plain pointer.
    std::unique_ptr<StillImageFaceInfo> face = std::make_unique<StillImageFaceInfo>();
    Head() : pixels(static_cast<size_t>(w) * h * 4, 255), mask(static_cast<size_t>(w) * h, 0) {
        PlaceReferenceFace(face->faces[0], 30, 50, 100, 150);
        std::mt19937 rng(5);
        // The same offset goes to the three channels, so the texture changes lightness only and
        // red minus green stays 30. Values run from 28 to 102, so no clamping is needed.
        std::uniform_int_distribution<int> noise(-12, 12);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                // Both comparisons on x are strict: the hair covers columns 21 to 139 and rows 0
                // to 69, the box the tests expect.
                const bool hair = y < 70 && x > 20 && x < 140;
                if (hair) {
                    const int n = noise(rng);
                    p[0] = static_cast<uint8_t>(90 + n);
                    p[1] = static_cast<uint8_t>(60 + n);
                    p[2] = static_cast<uint8_t>(40 + n);
                    mask[static_cast<size_t>(y) * w + x] = 255;
                } else {
                    p[0] = 220;
                    p[1] = 180;
                    p[2] = 160;
                }
            }
        }
    }
    // Points into the face held by this object, so it is valid only as long as the Head lives.
    const float* points() const { return &face->faces[0].densePoints[0][0]; }
};

TEST(DyeHairTest, NullMaskLeavesTheResultAlone) {
    Head head;
    // 7 is a marker: without a mask, Run must not even copy the source into the result.
    std::vector<uint8_t> result(head.pixels.size(), 7);
    const std::vector<uint8_t> lut = IdentityLut(), red = ColourMap(200, 30, 30);
    int top = 0, bottom = 0, left = 0, right = 0;
    float split[4] = {};
    DyeHair dye;
    dye.Run(head.pixels.data(), result.data(), lut.data(), head.points(), Head::w, Head::h, nullptr, 100, 100, 30, &top,
            &bottom, &left, &right, red.data(), nullptr, nullptr, split, 0, 0);
    for (uint8_t v : result) ASSERT_EQ(v, 7);
}

TEST(DyeHairTest, EmptyMaskGivesADegenerateBoxAndTheSource) {
    Head head;
    // The mask is 10 and not 0, so faint values must not count as hair either.
    std::vector<uint8_t> empty(head.mask.size(), 10), result(head.pixels.size(), 7);
    const std::vector<uint8_t> before = head.pixels;
    const std::vector<uint8_t> lut = IdentityLut(), red = ColourMap(200, 30, 30);
    int top = 3, bottom = 4, left = 5, right = 6;
    float split[4] = {};
    DyeHair dye;
    dye.Run(head.pixels.data(), result.data(), lut.data(), head.points(), Head::w, Head::h, empty.data(), 100, 100, 30,
            &top, &bottom, &left, &right, red.data(), nullptr, nullptr, split, 0, 0);
    // Left at the width and right at 0 is the box of a search that found nothing. The top keeps
    // the 3 passed in, so a caller cannot tell an empty mask by top alone.
    EXPECT_EQ(left, Head::w);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(top, 3);
    // Unlike the case without a mask, the result is written here: it becomes a copy of the source.
    EXPECT_EQ(result, before);
}

TEST(DyeHairTest, SingleColourChangesOnlyTheHairTowardTheColour) {
    Head head;
    const std::vector<uint8_t> before = head.pixels;
    // Starts at 0, so the unchanged pixels outside the hair show that the source was copied over.
    std::vector<uint8_t> result(head.pixels.size(), 0);
    const std::vector<uint8_t> lut = IdentityLut(), red = ColourMap(220, 40, 60);
    int top = 0, bottom = 0, left = 0, right = 0;
    // Four different markers, so that a write to the line would show.
    float split[4] = {1, 2, 3, 4};
    DyeHair dye;
    dye.Run(head.pixels.data(), result.data(), lut.data(), head.points(), Head::w, Head::h, head.mask.data(), 100, 100,
            0, &top, &bottom, &left, &right, red.data(), nullptr, nullptr, split, 0, 0);
    EXPECT_EQ(top, 0);
    // The bounds are inclusive: the last hair row is 69, not 70.
    EXPECT_EQ(bottom, 69);
    EXPECT_EQ(left, 21);
    EXPECT_EQ(right, 139);
    EXPECT_EQ(split[0], 1.0f);  // single colour: the split line is not written
    double hueBefore = 0, hueAfter = 0, lumaBefore = 0, lumaAfter = 0;
    int hair = 0;
    for (int y = 0; y < Head::h; ++y) {
        for (int x = 0; x < Head::w; ++x) {
            const size_t i = (static_cast<size_t>(y) * Head::w + x) * 4;
            if (head.mask[static_cast<size_t>(y) * Head::w + x] == 0) {  // not hair: untouched
                for (int c = 0; c < 4; ++c) ASSERT_EQ(result[i + c], before[i + c]) << x << "," << y;
            } else if (y > 5 && y < 60 && x > 30 && x < 130) {
                ++hair;
                // Red minus green stands in for the hue. It is exactly 30 before the dyeing, so
                // the average afterwards has to exceed 50.
                hueBefore += before[i] - before[i + 1];
                hueAfter += result[i] - result[i + 1];
                lumaBefore += 0.3 * before[i] + 0.59 * before[i + 1] + 0.11 * before[i + 2];
                lumaAfter += 0.3 * result[i] + 0.59 * result[i + 1] + 0.11 * result[i + 2];
            }
        }
    }
    ASSERT_GT(hair, 1000);
    // Toward red: red pulls away from green; the hair keeps about its lightness.
    EXPECT_GT(hueAfter / hair, hueBefore / hair + 20.0);
    // The brown starts at about 27 + 35.4 + 4.4 = 66.8, and the dyed hair must stay within 12 of
    // that.
    EXPECT_NEAR(lumaAfter / hair, lumaBefore / hair, 12.0);
}

TEST(DyeHairTest, TwoColoursSplitTheHairAndReportTheLine) {
    Head head;
    std::vector<uint8_t> result(head.pixels.size(), 0);
    const std::vector<uint8_t> lut = IdentityLut(), red = ColourMap(220, 40, 60), blue = ColourMap(40, 60, 220);
    int top = 0, bottom = 0, left = 0, right = 0;
    float split[4] = {};
    DyeHair dye;
    // Passing a second colour map after the first is what selects two colours here.
    dye.Run(head.pixels.data(), result.data(), lut.data(), head.points(), Head::w, Head::h, head.mask.data(), 100, 100,
            0, &top, &bottom, &left, &right, red.data(), blue.data(), nullptr, split, 0, 0);
    // The hair reaches the top row: the line of points 80 and 110, ending at P80's height.
    EXPECT_EQ(split[1], 0.0f);
    // The height is expected with its fraction dropped, hence the cast to int and back.
    EXPECT_EQ(split[3], static_cast<float>(static_cast<int>(head.face->faces[0].densePoints[80][1])));
    int redder = 0, bluer = 0;
    for (int y = 10; y < 60; ++y) {
        for (int x = 30; x < 130; ++x) {
            const uint8_t* p = &result[(static_cast<size_t>(y) * Head::w + x) * 4];
            // The margin of 15 leaves out nearly neutral pixels. Undyed hair already has red 50
            // above blue, so it is the blue count that shows the second colour arriving.
            if (p[0] > p[2] + 15) ++redder;
            if (p[2] > p[0] + 15) ++bluer;
        }
    }
    EXPECT_GT(redder, 300);
    EXPECT_GT(bluer, 300);
}

TEST(DyeHairTest, ColourBlendKeepsLightnessAndTakesTheHue) {
    DyeHair dye;
    // Grey layer: grey with the base's lightness (L + 50) / 100.
    uint8_t base[4] = {100, 150, 200, 9};
    const uint8_t grey[4] = {80, 80, 80, 255};
    // Weights in hundredths, kept in integers: 3000 + 8850 + 2200 = 14050, and (14050 + 50) / 100
    // = 141.
    const int L = 30 * 100 + 59 * 150 + 11 * 200;
    dye.BlendColour(base, grey, 1);
    EXPECT_EQ(base[0], (L + 50) / 100);
    EXPECT_EQ(base[1], (L + 50) / 100);
    EXPECT_EQ(base[2], (L + 50) / 100);
    EXPECT_EQ(base[3], 9);
    // A red layer on mid grey: red is the largest channel; lightness kept within rounding.
    uint8_t mid[4] = {120, 120, 120, 255};
    // The layer's own lightness is about 96, so it has to be raised by some 24 levels to meet the
    // 120 of the base. The channels keep the order of the layer: red, blue, green.
    const uint8_t red[4] = {220, 40, 60, 255};
    dye.BlendColour(mid, red, 1);
    EXPECT_GT(mid[0], mid[2]);
    EXPECT_GT(mid[2], mid[1]);
    EXPECT_NEAR(0.30 * mid[0] + 0.59 * mid[1] + 0.11 * mid[2], 120.0, 1.5);
}

TEST(DyeHairTest, SmoothingSizeFollowsTheHeight) {
    // Width and height scale together and fractions are dropped: 640 * 500 / 480 = 666.67 becomes
    // 666. The 400 x 300 case keeps its size, and the 499 is expected exactly, one below 500.
    const int cases[][4] = {{640, 480, 666, 500}, {800, 300, 1333, 499}, {400, 300, 400, 300}, {300, 1000, 150, 500}};
    for (const auto& c : cases) {
        int sw = 0, sh = 0;
        DyeHair::SmoothingSize(c[0], c[1], sw, sh);
        EXPECT_EQ(sw, c[2]) << c[0] << "x" << c[1];
        EXPECT_EQ(sh, c[3]) << c[0] << "x" << c[1];
    }
}

// The fetched portrait with a painted hair mask (soft strokes on the white hair beside the
// glasses, a hard block on the cap): every pixel the mask leaves at 0 keeps its value, in
// one colour and in two; the hair itself takes the dye.
TEST(DyeHairTest, ThePortraitChangesOnlyUnderTheHairMask) {
    OV_SKIP_WITHOUT(kPortrait);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    ASSERT_FALSE(portrait.empty());
    // The pixels are copied below as one block from data, which is right only if the rows have no
    // padding between them.
    ASSERT_TRUE(portrait.isContinuous());
    const int w = portrait.cols, h = portrait.rows;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float m = 0.0f;
            for (const float cx : {0.23f * w, 0.77f * w}) {
                // A stroke with a soft edge of 6 pixels.
                const float d = std::hypot((x + 0.5f - cx) / (0.06f * w), (y + 0.5f - 0.40f * h) / (0.12f * h));
                // The soft edge lies inside the stroke. With w = 1000 the stroke is 60 pixels wide
                // to each side; at d = 0.95 a pixel is 3 inside the border and gets about 0.5.
                // Beyond d = 1 the clamp gives 0. The maximum keeps overlapping shapes from adding
                // up.
                m = std::max(m, std::clamp((1.0f - d) * 0.06f * w / 6.0f, 0.0f, 1.0f));
            }
            if (x > 0.30f * w && x < 0.70f * w && y > 0.06f * h && y < 0.17f * h) m = 1.0f;
            mask[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::lround(255.0f * m));
        }
    }
    StillImageFaceRecord face;
    PlaceReferenceFace(face, 0.28f * w, 0.12f * h, 0.44f * w, 0.66f * h);
    const std::vector<uint8_t> lut = IdentityLut(), auburn = ColourMap(175, 55, 25), ash = ColourMap(150, 140, 130);
    const struct {
        const char* name;
        const uint8_t* second;
    } cases[] = {{"one colour", nullptr}, {"two colours", ash.data()}};
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the portrait, so the second does not see the work
        // of the first.
        std::vector<uint8_t> source(portrait.data, portrait.data + portrait.total() * 4), result(source.size(), 0);
        const std::vector<uint8_t> before = source;
        int top = 0, bottom = 0, left = 0, right = 0;
        float split[4] = {};
        DyeHair dye;
        dye.Run(source.data(), result.data(), lut.data(), &face.densePoints[0][0], w, h, mask.data(), 100, 100, 40,
                &top, &bottom, &left, &right, auburn.data(), c.second, nullptr, split, 0, 0);
        int outside = 0, changedOutside = 0, hair = 0;
        double redShift = 0.0;
        for (size_t i = 0; i < mask.size(); ++i) {
            bool same = true;
            for (int k = 0; k < 4; ++k) same = same && result[4 * i + k] == before[4 * i + k];
            // Pixels with a value between 0 and 255 fall into neither group: in the soft edge a
            // partial change is expected, so nothing is claimed about them.
            if (mask[i] == 0) {
                ++outside;
                // The counter goes up for each changed pixel, but only the first five are
                // reported, which keeps a broad failure readable.
                if (!same && changedOutside++ < 5)
                    ADD_FAILURE() << c.name << ": pixel " << i % w << "," << i / w << " outside the hair changed";
            } else if (mask[i] == 255) {
                ++hair;
                // How far red moved away from blue. Both dyes have red on top, auburn by 150 and
                // ash by 20.
                redShift += (result[4 * i] - result[4 * i + 2]) - (before[4 * i] - before[4 * i + 2]);
            }
        }
        EXPECT_EQ(changedOutside, 0) << c.name << ": of " << outside << " pixels outside the hair mask";
        // An ASSERT, since the average below divides by this count.
        ASSERT_GT(hair, 5000) << c.name;
        // Grey-white hair and a dark cap take the warm auburn: red pulls away from blue.
        EXPECT_GT(redShift / hair, 15.0) << c.name;
    }
}

}  // namespace
