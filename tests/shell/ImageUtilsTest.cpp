/*
 * Checks the image helpers against results found independently of them: literal rectangles for
 * FitRectCentered, and a slow window maximum, ReferenceMax, for MaxFilter5x5 and DilateRGB5x5.
 * Both filters overwrite the buffer they are given, so the tests work out the expected bytes
 * before the call. Random planes come from generators with fixed seeds, which makes a failure
 * repeat on the next run.
 */
#include "shell/ImageUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/LogCapture.h"

namespace Orvix {

// Prints in the order the case table uses, so a failed row can be compared with its expected
// rectangle by eye.
std::ostream& operator<<(std::ostream& out, const ShellRect& r) {
    return out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

TEST(ImageUtilsTest, FitRectCenteredKeepsAspectAndCentres) {
    struct Case { int width, height; ShellRect bounds; ShellRect expected; };
    // The picture shrinks to the bounds but is not enlarged. 1920x1080 into 800x800 is limited by
    // width: 1080 * 800 / 1920 = 450 high, and (800 - 450) / 2 = 175 is the top. 1000x3000 into
    // 800x600 becomes 800x2400 and then 200x600, leaving 300 on the left. The huge square needs
    // products beyond 32 bits, as 2000000000 * 1000 does not fit an int. An empty or negative side
    // gives the zero rectangle.
    const Case cases[] = {
        {1920, 1080, {0, 0, 800, 800}, {0, 175, 800, 450}},
        {100, 50, {0, 0, 800, 600}, {350, 275, 100, 50}},
        {100, 50, {37, 99, 800, 600}, {350, 275, 100, 50}},   // the bounds' origin is not used
        {100, 1000, {0, 0, 800, 600}, {370, 0, 60, 600}},     // only too tall
        {1000, 3000, {0, 0, 800, 600}, {300, 0, 200, 600}},   // too wide, then too tall
        {800, 600, {0, 0, 800, 600}, {0, 0, 800, 600}},       // exact fit
        {801, 600, {0, 0, 800, 600}, {0, 0, 800, 599}},       // truncation toward zero
        {3, 3, {0, 0, 2, 2}, {0, 0, 2, 2}},
        {1, 1, {0, 0, 5, 4}, {2, 1, 1, 1}},                   // odd leftovers round down
        {2000000000, 2000000000, {0, 0, 1000, 500}, {250, 0, 500, 500}},  // no overflow
        {0, 10, {0, 0, 100, 100}, {0, 0, 0, 0}},
        {10, -1, {0, 0, 100, 100}, {0, 0, 0, 0}},
        {10, 10, {0, 0, 0, 100}, {0, 0, 0, 0}},
        {10, 10, {0, 0, 100, -5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitRectCentered(c.width, c.height, c.bounds), c.expected)
            << c.width << "x" << c.height << " into " << c.bounds;
    }
}

// A 5 x 5 maximum computed the plain way, window clamped to the plane.
std::vector<uint8_t> ReferenceMax(const std::vector<uint8_t>& in, int width, int height) {
    // A separate output keeps the window on original values; writing into the input would carry a
    // bright pixel further than two steps.
    std::vector<uint8_t> out(in.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t m = 0;
            // At the border the window shrinks instead of wrapping: for y = 0 it covers rows 0 to
            // 2, for the last row the two above and itself.
            for (int yy = std::max(0, y - 2); yy <= std::min(height - 1, y + 2); ++yy) {
                for (int xx = std::max(0, x - 2); xx <= std::min(width - 1, x + 2); ++xx) {
                    // Widening yy first makes the whole index a size_t product.
                    m = std::max(m, in[size_t(yy) * width + xx]);
                }
            }
            out[size_t(y) * width + x] = m;
        }
    }
    return out;
}

TEST(ImageUtilsTest, MaxFilter5x5MatchesThePlainMaximum) {
    struct Case { int width, height, levels; };
    // Few levels give many ties, which take the running maximum through its rescans.
    const Case cases[] = {{1, 1, 256}, {1, 9, 256}, {9, 1, 3}, {2, 2, 256}, {5, 5, 2}, {6, 4, 4},
                          {13, 9, 256}, {31, 17, 3}, {64, 3, 2}};
    // One generator feeds the cases in turn, so adding or reordering a case changes the planes of
    // those after it.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " levels " << c.levels);
        std::vector<uint8_t> plane(size_t(c.width) * c.height);
        // Spreads the levels over the byte range: 4 levels step by 85 (0, 85, 170, 255), 3 levels
        // by 127 (0, 127, 254), 256 levels by 1. The max with 1 keeps a single level from dividing
        // by zero.
        for (uint8_t& v : plane) v = static_cast<uint8_t>(random() % c.levels * (255 / std::max(1, c.levels - 1)));
        const std::vector<uint8_t> expected = ReferenceMax(plane, c.width, c.height);
        MaxFilter5x5(plane.data(), c.width, c.height);
        EXPECT_EQ(plane, expected);
    }
    // A falling ramp: the maximum leaves the window at every step.
    std::vector<uint8_t> ramp(40);
    // Runs from 200 down to 5, so the cast does not wrap. Each maximum is the value two places to
    // the left: at i = 10 the input is 150 and the result 160.
    for (int i = 0; i < 40; ++i) ramp[i] = static_cast<uint8_t>(200 - 5 * i);
    const std::vector<uint8_t> expected = ReferenceMax(ramp, 40, 1);
    MaxFilter5x5(ramp.data(), 40, 1);
    EXPECT_EQ(ramp, expected);
}

TEST(ImageUtilsTest, MaxFilter5x5EdgeCases) {
    uint8_t single = 77;
    MaxFilter5x5(&single, 1, 1);
    EXPECT_EQ(single, 77);

    // A bright corner pixel grows to columns and rows 0 to 2.
    std::vector<uint8_t> plane(8 * 6, 10);
    plane[0] = 250;
    MaxFilter5x5(plane.data(), 8, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(plane[y * 8 + x], (x <= 2 && y <= 2) ? 250 : 10) << x << "," << y;
    }
    // No expectation follows these three calls; the test asks that a null plane, a zero width and
    // a negative height return without a crash.
    MaxFilter5x5(nullptr, 4, 4);  // nothing happens
    MaxFilter5x5(plane.data(), 0, 6);
    MaxFilter5x5(plane.data(), 8, -1);
}

TEST(ImageUtilsTest, DilateRGB5x5DilatesColourChannelsAndKeepsAlpha) {
    constexpr int kWidth = 7, kHeight = 6;
    std::mt19937 random(3);
    std::vector<uint8_t> rgba(kWidth * kHeight * 4);
    for (uint8_t& v : rgba) v = static_cast<uint8_t>(random());
    // Starting from a copy leaves byte 3 of each pixel, the alpha, at its input value, since the
    // loop below replaces bytes 0 to 2.
    std::vector<uint8_t> expected = rgba;
    for (int c = 0; c < 3; ++c) {
        std::vector<uint8_t> channel(kWidth * kHeight);
        // Pulls one channel out of the interleaved pixels: pixel 7, the first of the second row,
        // has its green at 7 * 4 + 1 = 29.
        for (int i = 0; i < kWidth * kHeight; ++i) channel[i] = rgba[i * 4 + c];
        channel = ReferenceMax(channel, kWidth, kHeight);
        for (int i = 0; i < kWidth * kHeight; ++i) expected[i * 4 + c] = channel[i];
    }
    DilateRGB5x5(rgba.data(), kWidth, kHeight);
    EXPECT_EQ(rgba, expected);
    DilateRGB5x5(nullptr, kWidth, kHeight);
}

}  // namespace
}  // namespace Orvix
