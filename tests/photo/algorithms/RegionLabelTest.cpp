// Region labelling, measures and reconstruction of the image library, against hand-worked
// images.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nuvik/RegionLabel.h"

namespace {

// Checks labelling, region measures and reconstruction on images small enough to work out by hand.
// BwLabel fills one label per pixel, returns the number of regions and hands out an array of
// rectangles. RegionGroup then needs those labels, rectangles and that count together to fill one
// area, perimeter and centroid per region. The rectangles belong to the caller and go back through
// nuvikFree once the measures are done.
TEST(RegionLabelTest, LabelsRegionsWithRectanglesAreasAndCentroids) {
    // 8 x 6: a 3 x 2 block at (1, 1) and a diagonal pair at (5, 3), (6, 4) (one 8-connected region).
    const int w = 8, h = 6;
    std::vector<uint8_t> img(w * h, 0);
    for (int y = 1; y <= 2; ++y) for (int x = 1; x <= 3; ++x) img[y * w + x] = 255;
    img[3 * w + 5] = 255;
    img[4 * w + 6] = 255;
    std::vector<int32_t> labels(w * h, 99);
    nuvik::OV_Rect* rects = nullptr;
    const int n = nuvik::BwLabel(img.data(), labels.data(), w, h, &rects);
    ASSERT_EQ(n, 2);
    ASSERT_NE(rects, nullptr);
    // Region labels count from 0, so background has to be negative to be told apart; the prefilled
    // 99 would fail here.
    EXPECT_LT(labels[0], 0);
    EXPECT_EQ(labels[1 * w + 1], 0);
    EXPECT_EQ(labels[4 * w + 6], 1);
    EXPECT_EQ(rects[0].top, 1); EXPECT_EQ(rects[0].bottom, 2); EXPECT_EQ(rects[0].left, 1); EXPECT_EQ(rects[0].right, 3);
    EXPECT_EQ(rects[1].top, 3); EXPECT_EQ(rects[1].bottom, 4); EXPECT_EQ(rects[1].left, 5); EXPECT_EQ(rects[1].right, 6);
    int areas[2];
    float perimeters[2];
    nuvik::Vector2 centroids[2];
    ASSERT_TRUE(nuvik::RegionGroup(labels.data(), w, h, rects, areas, perimeters, centroids, n));
    EXPECT_EQ(areas[0], 6);
    EXPECT_EQ(areas[1], 2);
    // Columns 1 to 3 average 2, rows 1 and 2 average 1.5.
    EXPECT_FLOAT_EQ(centroids[0].x, 2.0f);
    EXPECT_FLOAT_EQ(centroids[0].y, 1.5f);
    EXPECT_FLOAT_EQ(perimeters[0], 6.0f);                 // 2 + 1 + 2 + 1 around the block's pixels
    // The outline runs from one pixel to its diagonal neighbour and back, two steps of the square
    // root of 2.
    EXPECT_NEAR(perimeters[1], 2.0f * std::sqrt(2.0f), 1e-5f);
    nuvik::nuvikFree(rects);
}

TEST(RegionLabelTest, DiscCircularityLiesInTheRoundWindow) {
    const int w = 60, h = 60;
    std::vector<uint8_t> img(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(x - 30.0, y - 30.0) <= 20.0) img[y * w + x] = 255;
    std::vector<int32_t> labels(w * h);
    nuvik::OV_Rect* rects = nullptr;
    ASSERT_EQ(nuvik::BwLabel(img.data(), labels.data(), w, h, &rects), 1);
    int area;
    float perimeter;
    nuvik::Vector2 centroid;
    ASSERT_TRUE(nuvik::RegionGroup(labels.data(), w, h, rects, &area, &perimeter, &centroid, 1));
    // An ideal circle gives 1 and a square about 0.785, so the window leaves room for the stepped
    // pixel outline but shuts out a square.
    const double circularity = 4 * M_PI * area / (perimeter * perimeter);
    EXPECT_GT(circularity, 0.85);
    EXPECT_LT(circularity, 1.2);
    nuvik::nuvikFree(rects);
}

TEST(RegionLabelTest, EmptyImageHasNoRegion) {
    std::vector<uint8_t> img(16, 0);
    std::vector<int32_t> labels(16);
    // Starts as a non-null pointer that must not be used, so the null check below proves that
    // BwLabel reset it even without a region.
    nuvik::OV_Rect* rects = reinterpret_cast<nuvik::OV_Rect*>(&labels);
    EXPECT_LE(nuvik::BwLabel(img.data(), labels.data(), 4, 4, &rects), 0);
    EXPECT_EQ(rects, nullptr);
    nuvik::nuvikFree(rects);
}

TEST(RegionLabelTest, ReconstructionFillsFromTheMarker) {
    // 1-D like row: mask 50 9 80 9 50, marker 50 at the left end: reconstruction spreads
    // under the mask but cannot climb over the 9s.
    const uint8_t mask[5] = {50, 9, 80, 9, 50};
    const uint8_t marker[5] = {50, 0, 0, 0, 0};
    uint8_t out[5];
    // The 50 enters the second pixel as min(50, 9) = 9, and only that 9 travels on, so the 80
    // behind it stays at 9.
    ASSERT_TRUE(nuvik::ImReconstruct(mask, marker, 8, out, 5, 1));
    const uint8_t expected[5] = {50, 9, 9, 9, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

}  // namespace
