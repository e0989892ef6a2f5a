// Teeth segmentation on a synthetic open mouth: white teeth above a dark mouth interior,
// red lips around; the colour table, the polygon helpers and the edge cases.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "photo/algorithms/BeautyTestUtil.h"
#include "photo/algorithms/TeethSegmenter.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

// Paints a face whose mouth geometry is known exactly, runs the segmenter on the mouth box and
// compares the returned mask with that geometry. Mouth keeps the picture together with the inner
// and outer lip polygons it was painted from, so a test can classify each mask pixel without
// landmarks of its own. SegmentMouth carries a Mouth through BuildMouthRegions, a crop and
// Segment, in that order, because the crop size comes from the first call. The remaining tests
// call the helpers directly on inputs of a few pixels or points.
struct Mouth {
    static constexpr int w = 700, h = 1000;
    std::unique_ptr<StillImageFaceInfo> face = std::make_unique<StillImageFaceInfo>();
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 255);
    std::vector<std::pair<float, float>> outer, inner;
    float teethBottom = 0;

    explicit Mouth(bool withTeeth) {
        auto& d = face->faces[0].densePoints;
        PlaceReferenceFace(face->faces[0], 50, 50, 600, 900);
        // Points 66 to 79 hold both edges of the lower lip, so moving them together widens the
        // opening by 30 pixels and keeps the lip's thickness.
        for (int k = 66; k <= 79; ++k) d[k][1] += 30.0f;  // open the mouth wider
        // Both polygons run along the upper edge with rising indices and return along the lower
        // edge with falling ones; a rising second half would make the outline cross itself.
        for (int k = 50; k <= 58; ++k) outer.emplace_back(d[k][0], d[k][1]);
        for (int k = 79; k >= 73; --k) outer.emplace_back(d[k][0], d[k][1]);
        inner.emplace_back(d[50][0], d[50][1]);
        for (int k = 59; k <= 65; ++k) inner.emplace_back(d[k][0], d[k][1]);
        inner.emplace_back(d[58][0], d[58][1]);
        for (int k = 72; k >= 66; --k) inner.emplace_back(d[k][0], d[k][1]);
        const float top = d[62][1], bottom = d[69][1];
        // The teeth end at 60 % of the opening measured between points 62 and 69: with top 600 and
        // bottom 700 the edge would lie at 660.
        teethBottom = top + 0.6f * (bottom - top);
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const auto& [x, y] : outer) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // The fixed seed repeats the picture on each run. One value is drawn per pixel before its
        // region is chosen, so the mouths with and without teeth carry the same noise. With at
        // most 6 either way the channels stay between 12 and 238 and the casts cannot wrap.
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> noise(-6, 6);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                const int n = noise(rng);
                const float px = x + 0.5f, py = y + 0.5f;
                // The bounding box of the outer lip comes first because the loop visits 700,000
                // pixels and the polygon tests are the costly part.
                const bool nearMouth = px > minX && px < maxX && py > minY && py < maxY;
                if (nearMouth && Inside(inner, px, py)) {
                    const bool teeth = withTeeth && py < teethBottom;
                    p[0] = static_cast<uint8_t>((teeth ? 232 : 40) + n);
                    p[1] = static_cast<uint8_t>((teeth ? 226 : 18) + n);
                    p[2] = static_cast<uint8_t>((teeth ? 212 : 20) + n);
                } else if (nearMouth && Inside(outer, px, py)) {
                    p[0] = static_cast<uint8_t>(185 + n);
                    p[1] = static_cast<uint8_t>(62 + n);
                    p[2] = static_cast<uint8_t>(75 + n);
                } else {
                    p[0] = static_cast<uint8_t>(222 + n);
                    p[1] = static_cast<uint8_t>(178 + n);
                    p[2] = static_cast<uint8_t>(158 + n);
                }
            }
        }
    }
};

// The mask has one byte per pixel of the box, bw per row; adding left and top turns its
// coordinates into picture coordinates.
struct Segmented {
    int left = 0, top = 0, right = 0, bottom = 0, bw = 0, bh = 0;
    std::vector<uint8_t> mask;
};

Segmented SegmentMouth(const Mouth& m) {
    TeethSegmenter seg;
    // BuildMouthRegions is passed the picture size but no landmarks, so the points have to be in
    // the segmenter before it is called.
    for (int k = 0; k < TeethSegmenter::kPointCount; ++k) {
        seg.points[k][0] = m.face->faces[0].densePoints[k][0];
        seg.points[k][1] = m.face->faces[0].densePoints[k][1];
    }
    Segmented s;
    seg.BuildMouthRegions(0, Mouth::w, Mouth::h, &s.left, &s.top, &s.right, &s.bottom, &s.bw, &s.bh, 0);
    std::vector<uint8_t> box(static_cast<size_t>(s.bw) * s.bh * 4);
    for (int y = 0; y < s.bh; ++y) {
        // Box rows are packed at bw * 4 bytes while picture rows are Mouth::w * 4 apart, hence the
        // copy row by row. The box must lie inside the picture, as nothing is clamped here.
        std::copy_n(&m.pixels[(static_cast<size_t>(s.top + y) * Mouth::w + s.left) * 4], static_cast<size_t>(s.bw) * 4,
                    &box[static_cast<size_t>(y) * s.bw * 4]);
    }
    // Starts at zero because Segment may return without writing, as it does for a 19 x 19 box.
    s.mask.assign(static_cast<size_t>(s.bw) * s.bh, 0);
    seg.Segment(box.data(), s.bw, s.bh, s.mask.data(), 0);
    return s;
}

TEST(TeethSegmenterTest, FindsTheTeethOfASyntheticMouth) {
    const Mouth mouth(true);
    const Segmented s = SegmentMouth(mouth);
    ASSERT_GT(s.bw, 20);
    ASSERT_GT(s.bh, 20);
    double teethSum = 0, darkSum = 0, lipSum = 0;
    int teeth = 0, dark = 0, lips = 0;
    for (int y = 0; y < s.bh; ++y) {
        for (int x = 0; x < s.bw; ++x) {
            const float px = s.left + x + 0.5f, py = s.top + y + 0.5f;
            const uint8_t v = s.mask[static_cast<size_t>(y) * s.bw + x];
            // Leaves out a 4-pixel band around the inner lip line and the lower edge of the teeth,
            // where a soft mask may take any value; only the clear interior of each region is
            // averaged.
            if (EdgeDistance(mouth.inner, px, py) < 4.0f || std::fabs(py - mouth.teethBottom) < 4.0f) continue;
            if (Inside(mouth.inner, px, py)) {
                if (py < mouth.teethBottom) { teethSum += v; ++teeth; } else { darkSum += v; ++dark; }
            } else if (Inside(mouth.outer, px, py)) {
                lipSum += v;
                ++lips;
            }
        }
    }
    // Enough samples must remain after the bands are skipped, which also keeps the averages below
    // from dividing by zero.
    ASSERT_GT(teeth, 200);
    ASSERT_GT(dark, 50);
    ASSERT_GT(lips, 200);
    EXPECT_GT(teethSum / teeth, 100.0);
    EXPECT_LT(darkSum / dark, 20.0);
    EXPECT_LT(lipSum / lips, 20.0);
}

TEST(TeethSegmenterTest, MouthWithoutTeethGivesNearlyNothing) {
    const Mouth mouth(false);
    const Segmented s = SegmentMouth(mouth);
    double sum = 0;
    for (uint8_t v : s.mask) sum += v;
    // The average covers the whole box, lips and skin included. An empty mask would give 0 / 0, a
    // NaN that fails the comparison, so it cannot pass by accident.
    EXPECT_LT(sum / s.mask.size(), 5.0);
}

TEST(TeethSegmenterTest, SmallBoxLeavesTheMaskUntouched) {
    TeethSegmenter seg;
    // 33 is neither 0 nor 255, so clearing the mask would show up as well as filling it.
    std::vector<uint8_t> px(19u * 19u * 4u, 200), mask(19u * 19u, 33);
    seg.Segment(px.data(), 19, 19, mask.data(), 0);
    for (uint8_t v : mask) ASSERT_EQ(v, 33);
}

TEST(TeethSegmenterTest, ColourTableHitsTeethAndClearsUniformRegions) {
    // Two pixels: a teeth colour (row 22, column 33) and a skin colour out of the table.
    const uint8_t two[8] = {230, 225, 210, 255, 222, 178, 158, 255};
    const uint8_t region[2] = {255, 255};
    // The function returns an array made with new[], which the caller has to release.
    std::unique_ptr<uint8_t[]> m(TeethColourMask(two, region, 2, 1));
    ASSERT_NE(m, nullptr);
    // One of the two region pixels hits, so the region is not uniform and the hit survives; in the
    // next case both hit and both are lost.
    EXPECT_EQ(m[0], 255);
    // A region where every in-range pixel hits the table (above 95 %): all cleared.
    const uint8_t same[8] = {230, 225, 210, 255, 230, 225, 210, 255};
    std::unique_ptr<uint8_t[]> all(TeethColourMask(same, region, 2, 1));
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(all[1], 0);
    EXPECT_EQ(TeethColourMask(nullptr, region, 2, 1), nullptr);
    EXPECT_EQ(TeethColourMask(two, region, 0, 1), nullptr);
}

TEST(TeethSegmenterTest, PolygonHelpers) {
    // A 10 x 10 square closed by its first point.
    const float square[10] = {2, 2, 12, 2, 12, 12, 2, 12, 2, 2};
    // The count is 4 although five points are stored: it leaves out the repeated closing point.
    EXPECT_TRUE(PointInPolygon(square, 4, 5, 5));
    EXPECT_FALSE(PointInPolygon(square, 4, 13, 5));
    EXPECT_FALSE(PointInPolygon(square, 4, 5, 1));
    std::unique_ptr<uint8_t[]> mask(FillPolygonMask(16, 16, 4, square));
    // The mask is row-major, so x = 5, y = 5 is byte 85 and lies inside, while x = 14 in the same
    // row is 2 pixels beyond the right side.
    EXPECT_EQ(mask[5 * 16 + 5], 255);
    EXPECT_EQ(mask[5 * 16 + 14], 0);
    EXPECT_EQ(mask[0], 0);
    // Catmull-Rom through 7 points: 30 points, from the first control point, passing the
    // control points at the segment starts.
    const float line[14] = {0, 0, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0, 60, 0};
    // Six segments of five samples make the 30 points, stored as x, y pairs. Control point 1 is
    // sample 5 (x = 10) and control point 5 is sample 25 (x = 50); sample 29 reaches the end at
    // 60.
    std::unique_ptr<float[]> curve(CatmullRomCurve(line, 7, 0.5f));
    EXPECT_FLOAT_EQ(curve[0], 0.0f);
    EXPECT_FLOAT_EQ(curve[2 * 5], 10.0f);
    EXPECT_FLOAT_EQ(curve[2 * 25], 50.0f);
    EXPECT_NEAR(curve[2 * 29], 60.0f, 1e-4f);
    for (int i = 0; i < 30; ++i) EXPECT_FLOAT_EQ(curve[2 * i + 1], 0.0f);
}

}  // namespace
