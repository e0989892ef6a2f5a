// The half-face mask and its rectangle on the reference face, against our own outline and
// rasterisation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "photo/algorithms/BeautyTestUtil.h"
#include "photo/algorithms/SmoothedRegionMask.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;
using Pt = std::pair<float, float>;

// Rebuilds the half-face outline from the dense points of a placed reference face and holds the
// computed mask and rectangle against it. The two axis ends from Ends and the points listed here,
// in this order, form one closed polygon. The mask test widens that polygon for a narrow face and
// scales it to a quarter, while the rectangle test takes the unwidened points at full size. The
// last test passes no points at all.
constexpr int kOutline[14] = {248, 249, 250, 88, 107, 106, 105, 104, 103, 102, 101, 100, 99, 98};

// Owns the face info on the heap. The pointer from points() views all dense points as flat x, y
// pairs and is valid only as long as this object lives.
struct Face {
    std::unique_ptr<StillImageFaceInfo> info = std::make_unique<StillImageFaceInfo>();
    const float* points() const { return &info->faces[0].densePoints[0][0]; }
    Pt P(int k) const { return {info->faces[0].densePoints[k][0], info->faces[0].densePoints[k][1]}; }
};

// The axis ends: the line 76 -> 40 extended by |243 - 40| above and |98 - 76| below.
void Ends(const Face& f, Pt& A, Pt& B) {
    // The unit vector u points from 76 to 40, so the two points must differ. With 76 at (0, 100),
    // 40 at (0, 0), up = 30 and down = 20, A becomes (0, -30) and B (0, 120).
    const Pt p40 = f.P(40), p76 = f.P(76);
    const float len = std::hypot(p40.first - p76.first, p40.second - p76.second);
    const Pt u{(p40.first - p76.first) / len, (p40.second - p76.second) / len};
    const float up = std::hypot(f.P(243).first - p40.first, f.P(243).second - p40.second);
    const float down = std::hypot(f.P(98).first - p76.first, f.P(98).second - p76.second);
    A = {p40.first + u.first * up, p40.second + u.second * up};
    B = {p76.first - u.first * down, p76.second - u.second * down};
}

TEST(SmoothedRegionMaskTest, MaskCoversTheHalfFaceOutline) {
    Face f;
    PlaceReferenceFace(f.info->faces[0], 50, 50, 300, 450);
    const int w = 125, h = 137;  // a 500 x 550 photo at a quarter
    // The fill of 77 lies between the two accepted ranges, below 40 and above 200, so a checked
    // pixel left unwritten fails either way.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 77);
    CalcSmoothedRegionMask(f.points(), mask.data(), w, h, 0.25f);
    Pt A, B;
    Ends(f, A, B);
    // Our outline: the axis, then the jaw-side points (all table points of the reference
    // face lie on one side of the axis), widened as the rule says for a narrow face.
    const Pt p48 = f.P(48);
    const float ratio = std::hypot(f.P(106).first - p48.first, f.P(106).second - p48.second) /
                        std::hypot(f.P(90).first - p48.first, f.P(90).second - p48.second);
    static const float kWiden[14] = {0.3f, 0.5f, 0.6f, 1.7f, 1.7f, 1.2f, 0.7f, 0.4f, 0.2f, 0.1f, 0, 0, 0, 0};
    std::vector<Pt> outline = {{B.first / 4, B.second / 4}, {A.first / 4, A.second / 4}};
    for (int i = 0; i < 14; ++i) {
        Pt q = f.P(kOutline[i]);
        if (ratio < 0.35f) {
            // Moves the point away from point 48: at ratio 0.30 a weight of 1.7 gives 1.7 * 0.2 +
            // 1 = 1.34, and a weight of 0 leaves it in place.
            const float s = kWiden[i] * (0.5f - ratio) + 1.0f;
            q = {p48.first + (q.first - p48.first) * s, p48.second + (q.second - p48.second) * s};
        }
        outline.emplace_back(q.first / 4, q.second / 4);
    }
    int in = 0, out = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Pixels within 7 of the outline may hold any value, as the mask changes gradually
            // there.
            if (EdgeDistance(outline, px, py) < 7.0f) continue;
            const uint8_t v = mask[static_cast<size_t>(y) * w + x];
            if (Inside(outline, px, py)) {
                ++in;
                EXPECT_GT(v, 200) << x << "," << y;
            } else {
                ++out;
                EXPECT_LT(v, 40) << x << "," << y;
            }
        }
    }
    // Without these counts the loop would also pass if it had skipped nearly every pixel.
    EXPECT_GT(in, 200);
    EXPECT_GT(out, 2000);
}

TEST(SmoothedRegionMaskTest, RectangleHoldsTheAxisEndsAndAllOutlinePointsWithAMargin) {
    Face f;
    PlaceReferenceFace(f.info->faces[0], 40, 30, 300, 450);
    float l, t, r, b;
    CalcSmoothedRegionRect(f.points(), l, t, r, b);
    Pt A, B;
    Ends(f, A, B);
    std::vector<Pt> all = {A, B};
    for (int k : kOutline) all.push_back(f.P(k));
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Pt& p : all) {
        minX = std::min(minX, p.first);
        minY = std::min(minY, p.second);
        maxX = std::max(maxX, p.first);
        maxY = std::max(maxY, p.second);
    }
    // Rounds outwards before adding the margin: a minimum of 40.6 gives 40 - 30 = 10, a maximum of
    // 200.2 gives 201 + 30 = 231.
    EXPECT_EQ(l, std::floor(minX) - 30);
    EXPECT_EQ(t, std::floor(minY) - 30);
    EXPECT_EQ(r, std::ceil(maxX) + 30);
    EXPECT_EQ(b, std::ceil(maxY) + 30);
}

TEST(SmoothedRegionMaskTest, EveryByteIsWrittenWithoutPoints) {
    // Filled with 9 so that the zeros below can only come from the call.
    std::vector<uint8_t> mask(100, 9);
    CalcSmoothedRegionMask(nullptr, mask.data(), 10, 10, 0.25f);
    for (uint8_t v : mask) ASSERT_EQ(v, 0);
}

}  // namespace
