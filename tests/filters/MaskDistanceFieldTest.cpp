// The signed distance grid of a person mask against a brute-force chessboard distance
// computed here: grid sizes for the frame's aspect, values in units of the shorter side,
// the person's half level as the edge, and the empty and full masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "filters/MaskDistanceField.h"

namespace Orvix::Test {
namespace {

TEST(MaskDistanceGridTest, GridKeepsTheTargetsAspectAtTheMasksLongSide) {
    struct Case {
        int mw, mh, tw, th;
        int gw, gh;
    };
    const Case cases[] = {
        {480, 480, 1280, 720, 480, 270},  // landscape 16:9
        {480, 480, 1920, 1080, 480, 270},
        {480, 480, 720, 1280, 270, 480},  // portrait
        {480, 480, 640, 640, 480, 480},
        {256, 144, 1000, 1, 256, 1},  // a sliver keeps one row
        {480, 480, 0, 720, 480, 480},  // no target size: the mask's grid
        {0, 480, 1280, 720, 0, 0},
    };
    for (const Case& c : cases) {
        int gw = -1, gh = -1;
        DistanceGridSize(c.mw, c.mh, c.tw, c.th, &gw, &gh);
        EXPECT_EQ(gw, c.gw) << c.mw << "x" << c.mh << " under " << c.tw << "x" << c.th;
        EXPECT_EQ(gh, c.gh) << c.mw << "x" << c.mh << " under " << c.tw << "x" << c.th;
    }
}

// A grid-sized mask (no resampling) so the reference works on the same texels.
TEST(MaskDistanceGridTest, ValuesAreTheChessboardDistanceToTheOtherKind) {
    constexpr int w = 48, h = 27;  // the grid of a 48 x 48 mask under 16:9 is 48 x 27
    struct Case {
        const char* name;
        std::function<bool(int, int)> person;
    };
    const Case cases[] = {
        {"disc", [](int x, int y) { return std::hypot(x - 20.0, y - 12.0) < 8.0; }},
        {"slanted band", [](int x, int y) { return std::abs(x - 1.7 * y - 5) < 4.0; }},
        {"two boxes", [](int x, int y) { return (x > 3 && x < 9 && y > 2 && y < 20) || (x > 30 && y > 15); }},
        {"one texel", [](int x, int y) { return x == 40 && y == 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mask under a frame of the grid's aspect, stretched to 48 x 48 texels would be
        // resampled: build it at 48 x 27 and give the target the same size.
        std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = c.person(x, y) ? 200 : 40;
        const SignedDistanceGrid grid = BuildSignedDistanceGrid(mask.data(), 1, w, w, h, w * 10, h * 10);
        ASSERT_EQ(grid.width, w);
        ASSERT_EQ(grid.height, h);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = c.person(x, y);
                int nearest = std::numeric_limits<int>::max();
                for (int j = 0; j < h; ++j)
                    for (int i = 0; i < w; ++i)
                        if (c.person(i, j) != inside) nearest = std::min(nearest, std::max(std::abs(i - x), std::abs(j - y)));
                const double want = (inside ? -(nearest - 0.5) : (nearest - 0.5)) / h;  // h is the shorter side
                if (std::abs(grid.At(x, y) - want) > 1e-5) {
                    if (worst++ < 3) ADD_FAILURE() << "(" << x << "," << y << ") got " << grid.At(x, y) << " want " << want;
                }
            }
        EXPECT_EQ(worst, 0);
    }
}

TEST(MaskDistanceGridTest, RowsAndStridesOfAnRgbaMaskAreRead) {
    // The red channel of RGBA rows with padding; the person is the left half.
    constexpr int w = 20, h = 20, stride = w * 4 + 8;
    std::vector<uint8_t> rgba(static_cast<size_t>(stride) * h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rgba[static_cast<size_t>(y) * stride + x * 4] = x < 10 ? 255 : 0;
    const SignedDistanceGrid grid = BuildSignedDistanceGrid(rgba.data(), 4, stride, w, h, 100, 100);
    ASSERT_EQ(grid.width, w);
    for (int x = 0; x < w; ++x) EXPECT_NEAR(grid.At(x, 7), (x < 10 ? -(10 - x - 0.5) : (x - 10 + 0.5)) / h, 1e-5) << x;
}

TEST(MaskDistanceGridTest, MasksWithoutAnEdgeAreFarAway) {
    struct Case {
        uint8_t value;
        float want;
    };
    for (const Case& c : {Case{0, MaskDistanceField::kFar}, Case{127, MaskDistanceField::kFar},
                          Case{128, -MaskDistanceField::kFar}, Case{255, -MaskDistanceField::kFar}}) {
        const std::vector<uint8_t> mask(16 * 16, c.value);
        const SignedDistanceGrid grid = BuildSignedDistanceGrid(mask.data(), 1, 16, 16, 16, 32, 18);
        ASSERT_FALSE(grid.values.empty());
        for (float v : grid.values) ASSERT_EQ(v, c.want) << int(c.value);
    }
    EXPECT_TRUE(BuildSignedDistanceGrid(nullptr, 1, 16, 16, 16, 32, 18).values.empty());
}

// Resampling to the target's aspect: a vertical edge in the middle of a square mask stays
// in the middle, and the distance grows by one grid texel per texel across.
TEST(MaskDistanceGridTest, SquareMaskUnderAWideFrameIsResampled) {
    constexpr int n = 96;
    std::vector<uint8_t> mask(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) mask[static_cast<size_t>(y) * n + x] = x < n / 2 ? 255 : 0;
    const SignedDistanceGrid grid = BuildSignedDistanceGrid(mask.data(), 1, n, n, n, 1280, 720);
    ASSERT_EQ(grid.width, 96);
    ASSERT_EQ(grid.height, 54);
    for (int x = 0; x < grid.width; ++x) {
        const double want = (x < 48 ? -(48 - x - 0.5) : (x - 48 + 0.5)) / 54.0;
        EXPECT_NEAR(grid.At(x, 20), want, 1e-5) << x;
    }
}

}  // namespace
}  // namespace Orvix::Test
