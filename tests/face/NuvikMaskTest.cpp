// Mask operations of the image library: polygon fills, growing and shrinking, blurs,
// resampling and tone curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "nuvik/MaskFill.h"
#include "nuvik/MathUtils.h"
#include "nuvik/SFCurve.h"
#include "nuvik/SFDSP.h"

using nuvik::Vector2;

namespace {

int CountValue(const std::vector<uint8_t>& m, uint8_t v) {
    return static_cast<int>(std::count(m.begin(), m.end(), v));
}

// Corners on whole coordinates 2 and 6 enclose the pixel centres 2.5 to 5.5 both ways, so the
// square takes 4 x 4 = 16 pixels and leaves 48 of an 8 x 8 mask.
const Vector2 kSquare[4] = {Vector2(2, 2), Vector2(6, 2), Vector2(6, 6), Vector2(2, 6)};

TEST(NuvikMaskFill, FillsByPixelCentres) {
    std::vector<uint8_t> m(64, 7);
    nuvik::CMathUtils::FillRect2(m.data(), 8, 8, kSquare, 4, 255, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(m[static_cast<size_t>(y * 8 + x)], (x >= 2 && x < 6 && y >= 2 && y < 6) ? 255 : 0) << x << "," << y;

    // The 7s show which pixels a call leaves alone: FillRect5 writes inside the polygon and keeps
    // the 48 others, FillRect6 writes outside it and keeps the 16.
    std::vector<uint8_t> keep(64, 7);
    nuvik::CMathUtils::FillRect5(keep.data(), 8, 8, kSquare, 4, 1);
    EXPECT_EQ(CountValue(keep, 1), 16);
    EXPECT_EQ(CountValue(keep, 7), 48);
    nuvik::CMathUtils::FillRect6(keep.data(), 8, 8, kSquare, 4, 0);
    EXPECT_EQ(CountValue(keep, 1), 16);
    EXPECT_EQ(CountValue(keep, 0), 48);

    std::vector<uint8_t> fill(64, 9);
    // A negative value leaves its side of the polygon unwritten: first the outside keeps its 9s,
    // then the inside keeps its 0s while 300 goes to the other 48 pixels.
    nuvik::OVMaskFillUtil::FillMask(fill.data(), 8, 8, kSquare, 4, nuvik::kPolygonOutline, 0, -1);
    EXPECT_EQ(CountValue(fill, 0), 16);
    EXPECT_EQ(CountValue(fill, 9), 48);
    nuvik::OVMaskFillUtil::FillMask(fill.data(), 8, 8, kSquare, 4, nuvik::kPolygonCircle, -1, 300);
    EXPECT_EQ(CountValue(fill, 255), 48);  // clamped
    nuvik::OVMaskFillUtil::FillMask(fill.data(), 8, 8, kSquare, 2, nuvik::kPolygonPlain, 5, 5);
    EXPECT_EQ(CountValue(fill, 5), 0);  // two points are no polygon
    nuvik::OVMaskFillUtil::FillMask(nullptr, 8, 8, kSquare, 4, nuvik::kPolygonPlain, 5, 5);
}

TEST(NuvikMaskFill, GrowsAndShrinksBinaryMasks) {
    std::vector<uint8_t> dot(81, 0);
    dot[40] = 255;
    nuvik::ExpansionErosionBinary(dot.data(), 9, 9, 1, true);
    EXPECT_EQ(CountValue(dot, 255), 5);  // the disk of radius 1: a plus
    // Eroding by the same disk keeps a pixel whose four neighbours are set too, which holds for
    // the centre of the plus but for none of its arms.
    nuvik::ExpansionErosionBinary(dot.data(), 9, 9, 1, false);
    EXPECT_EQ(CountValue(dot, 255), 1);
    std::vector<uint8_t> block(81, 0);
    nuvik::CMathUtils::FillRect3(block.data(), 9, 9, kSquare, 4, 255);  // 4 x 4
    nuvik::ExpansionErosionBinary(block.data(), 9, 9, 1, false);
    EXPECT_EQ(CountValue(block, 255), 4);  // 2 x 2 remain
    std::vector<uint8_t> full(81, 255);
    nuvik::ExpansionErosionBinary(full.data(), 9, 9, 2, false);
    EXPECT_EQ(CountValue(full, 255), 81);  // the border does not eat into a full mask
}

TEST(NuvikBlur, BoxAndStackBlursSpreadAPoint) {
    std::vector<uint8_t> box(121, 0);
    box[60] = 255;
    nuvik::SFDSP::BlurOneChannel(box.data(), 11, 11, 1);
    EXPECT_EQ(box[60], 28);  // 255 / 9
    // Index 48 is the diagonal neighbour (4, 4) of the centre (5, 5) and gets a full ninth as
    // well; index 36 at (3, 3) lies outside the 3 x 3 box.
    EXPECT_EQ(box[48], 28);
    EXPECT_EQ(box[36], 0);
    std::vector<uint8_t> stack(121, 0);
    stack[60] = 255;
    // Radius 2 weighs rows and columns alike with 1 2 3 2 1 over 9. The exact 18.9 at index 61
    // must come out as 19, so passes that cut off fractions fail here.
    nuvik::SFDSP::stackBlurOneChannel(stack.data(), 11, 11, 2);
    EXPECT_EQ(stack[60], 28);   // 255 x (3/9)^2
    EXPECT_EQ(stack[61], 19);   // 255 x 3/9 x 2/9
    EXPECT_EQ(stack[62], 9);    // 255 x 3/9 x 1/9
    EXPECT_EQ(stack[63], 0);
    const int total = std::accumulate(stack.begin(), stack.end(), 0);
    EXPECT_NEAR(total, 255, 12);
    std::vector<uint8_t> flat(121, 77);
    // A flat image has to stay flat up to its border, so the weights used there must still add up
    // to one.
    nuvik::SFDSP::stackBlurOneChannel(flat.data(), 11, 11, 4);
    EXPECT_EQ(CountValue(flat, 77), 121);
}

TEST(NuvikResample, BilinearBetweenSizes) {
    const uint8_t row[2] = {0, 200};
    uint8_t out[3] = {};
    ASSERT_TRUE(nuvik::SFDSP::BilinearReSample(row, 2, 1, out, 3, 1, 1));
    EXPECT_EQ(out[0], 0);
    EXPECT_NEAR(out[1], 100, 1);
    EXPECT_EQ(out[2], 200);
    std::vector<uint8_t> rgba(4 * 4 * 4, 50), small(2 * 2 * 4, 0);
    ASSERT_TRUE(nuvik::SFDSP::BilinearReSample(rgba.data(), 4, 4, small.data(), 2, 2, 4));
    EXPECT_EQ(CountValue(small, 50), 16);
    EXPECT_FALSE(nuvik::SFDSP::BilinearReSample(rgba.data(), 4, 4, small.data(), 0, 2, 4));
    EXPECT_FALSE(nuvik::SFDSP::BilinearReSample(nullptr, 4, 4, small.data(), 2, 2, 4));
}

TEST(NuvikCurve, BezierToneTables) {
    uint8_t table[256];
    const nuvik::OvPointI line[2] = {nuvik::OvPointI(0, 0), nuvik::OvPointI(255, 255)};
    ASSERT_TRUE(nuvik::SFCurve::getBezierPoints(line, 2, table));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], i);
    const nuvik::OvPointI lift[3] = {nuvik::OvPointI(0, 0), nuvik::OvPointI(30, 255), nuvik::OvPointI(255, 255)};
    ASSERT_TRUE(nuvik::SFCurve::getBezierPoints(lift, 3, table));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    for (int i = 1; i < 256; ++i) EXPECT_GE(table[i], table[i - 1]);
    // At t = 1/2 the curve is at x = 78.75, y = 191.25.
    EXPECT_NEAR(table[79], 191, 1);
    // One point makes no curve: the call returns false but still writes the identity table. The
    // lifted curve is already at about 191 by index 79, so 100 at index 100 cannot be left over
    // from it.
    EXPECT_FALSE(nuvik::SFCurve::getBezierPoints(lift, 1, table));
    EXPECT_EQ(table[100], 100);
}

}  // namespace
