// The signed distance grid of a person mask against distances computed here by brute
// force: grid sizes for the frame's aspect, values in units of the shorter side; a hard
// mask gives the chessboard distance to the texels of the other kind, a soft mask the
// largest-axis distance to its half level to a small part of a texel, evenly along a
// round edge; the empty and full masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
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

// A grid-sized hard mask (no resampling, levels 0 and 255: the half level half way
// between neighbours) so the reference works on the same texels.
TEST(MaskDistanceGridTest, HardMasksGiveTheChessboardDistanceToTheOtherKind) {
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
            for (int x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = c.person(x, y) ? 255 : 0;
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

// Soft masks of shapes known in closed form: the level falls linearly across the edge,
// 127.5 - slope x the signed distance (texels, positive outside), so the half level is
// the shape's edge exactly.
struct SoftShape {
    const char* name;
    std::function<double(double, double)> signedDistance;
    std::vector<std::array<double, 2>> edge;  // points along the edge, 0.02 texel apart
};

std::vector<uint8_t> SoftMask(const SoftShape& shape, int w, int h, double slope) {
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double level = 127.5 - slope * shape.signedDistance(x, y);
            mask[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, level))));
        }
    return mask;
}

SoftShape Disc(double cx, double cy, double r) {
    SoftShape shape{"disc", [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; }, {}};
    const int n = static_cast<int>(2 * M_PI * r / 0.02);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        shape.edge.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return shape;
}

// A box of half sizes bx, by with corners rounded by radius rr.
SoftShape RoundedBox(double cx, double cy, double bx, double by, double rr) {
    SoftShape shape{"rounded box",
                    [=](double x, double y) {
                        const double qx = std::abs(x - cx) - (bx - rr), qy = std::abs(y - cy) - (by - rr);
                        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - rr;
                    },
                    {}};
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0}) {
            for (double t = 0; t <= bx - rr; t += 0.02) shape.edge.push_back({cx + sx * t, cy + sy * by});
            for (double t = 0; t <= by - rr; t += 0.02) shape.edge.push_back({cx + sx * bx, cy + sy * t});
            const int n = static_cast<int>(0.5 * M_PI * rr / 0.02);
            for (int i = 0; i <= n; ++i) {
                const double a = 0.5 * M_PI * i / n;
                shape.edge.push_back({cx + sx * (bx - rr + rr * std::cos(a)), cy + sy * (by - rr + rr * std::sin(a))});
            }
        }
    return shape;
}

// A band between the lines x - k y = c0 and x - k y = c1.
SoftShape SlantedBand(double k, double c0, double c1, int w, int h) {
    const double norm = std::hypot(1.0, k);
    SoftShape shape{"slanted band",
                    [=](double x, double y) {
                        const double s = x - k * y;
                        return std::max(c0 - s, s - c1) / norm;
                    },
                    {}};
    for (double c : {c0, c1})
        for (double y = -1; y <= h; y += 0.02 / norm * 1.0) shape.edge.push_back({c + k * y, y});
    (void)w;
    return shape;
}

// The largest-axis distance from (x, y) to the nearest of the edge points inside the
// grid (the grid knows of no edge beyond its texels). Edge points sorted by x, so only
// those within the best distance so far across are looked at.
double DistanceToEdge(const std::vector<std::array<double, 2>>& sorted, double x, double y) {
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < sorted.size(); i += 64)
        best = std::min(best, std::max(std::abs(sorted[i][0] - x), std::abs(sorted[i][1] - y)));
    auto it = std::lower_bound(sorted.begin(), sorted.end(), x - best,
                               [](const std::array<double, 2>& p, double v) { return p[0] < v; });
    for (; it != sorted.end() && (*it)[0] <= x + best; ++it)
        best = std::min(best, std::max(std::abs((*it)[0] - x), std::abs((*it)[1] - y)));
    return best;
}

std::vector<std::array<double, 2>> EdgeInside(const SoftShape& shape, int w, int h) {
    std::vector<std::array<double, 2>> inside;
    for (const auto& p : shape.edge)
        if (p[0] >= 0 && p[1] >= 0 && p[0] <= w - 1 && p[1] <= h - 1) inside.push_back(p);
    std::sort(inside.begin(), inside.end());
    return inside;
}

// The grid between texel centres (texel x, y at x, y), as a linear texture reads it.
double Bilinear(const SignedDistanceGrid& grid, double x, double y) {
    const int x0 = std::min(std::max(static_cast<int>(std::floor(x)), 0), grid.width - 2);
    const int y0 = std::min(std::max(static_cast<int>(std::floor(y)), 0), grid.height - 2);
    const double ax = x - x0, ay = y - y0;
    return (grid.At(x0, y0) * (1 - ax) + grid.At(x0 + 1, y0) * ax) * (1 - ay) +
           (grid.At(x0, y0 + 1) * (1 - ax) + grid.At(x0 + 1, y0 + 1) * ax) * ay;
}

// The soft edge is found between the texels: each texel holds its largest-axis distance
// to the half level (the edge of the shape) to a small part of a texel, on edges straight,
// slanted and round and on soft and steep falls of the level: within 0.05 of a texel.
TEST(MaskDistanceGridTest, SoftMasksGiveTheLargestAxisDistanceToTheHalfLevel) {
    constexpr int w = 96, h = 54;
    const SoftShape shapes[] = {Disc(40.3, 25.6, 14.2), RoundedBox(50.4, 27.2, 30.3, 17.6, 9.1),
                                SlantedBand(0.37, 20.2, 44.6, w, h)};
    for (const SoftShape& shape : shapes)
        for (double slope : {30.0, 90.0}) {
            SCOPED_TRACE(std::string(shape.name) + " slope " + std::to_string(slope));
            const std::vector<uint8_t> mask = SoftMask(shape, w, h, slope);
            const SignedDistanceGrid grid = BuildSignedDistanceGrid(mask.data(), 1, w, w, h, w * 10, h * 10);
            ASSERT_EQ(grid.width, w);
            ASSERT_EQ(grid.height, h);
            const std::vector<std::array<double, 2>> edge = EdgeInside(shape, w, h);
            double worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double inside = mask[static_cast<size_t>(y) * w + x] > 127 ? -1.0 : 1.0;
                    const double want = inside * DistanceToEdge(edge, x, y);
                    const double error = std::abs(grid.At(x, y) * h - want);
                    if (error > worst) worst = error;
                    if (error > 0.05) ADD_FAILURE() << "(" << x << "," << y << ") got " << grid.At(x, y) * h << " want " << want;
                }
            std::printf("%s slope %.0f: largest error %.3f texel\n", shape.name, slope, worst);
        }
}

// The chessboard distance between texels, as the grid held before: the distance in whole
// steps to the nearest texel of the other kind, less half a step.
SignedDistanceGrid StepwiseGrid(const std::vector<uint8_t>& mask, int w, int h) {
    SignedDistanceGrid grid;
    grid.width = w;
    grid.height = h;
    grid.values.resize(mask.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = mask[static_cast<size_t>(y) * w + x] > 127;
            const auto other = [&](int i, int j) {
                return i >= 0 && j >= 0 && i < w && j < h && (mask[static_cast<size_t>(j) * w + i] > 127) != inside;
            };
            // Rings of growing chessboard radius until one holds a texel of the other kind.
            int nearest = 1;
            for (;; ++nearest) {
                bool found = false;
                for (int k = -nearest; k <= nearest && !found; ++k)
                    found = other(x + k, y - nearest) || other(x + k, y + nearest) || other(x - nearest, y + k) ||
                            other(x + nearest, y + k);
                if (found || nearest > w + h) break;
            }
            grid.values[static_cast<size_t>(y) * w + x] = static_cast<float>((inside ? -(nearest - 0.5) : nearest - 0.5) / h);
        }
    return grid;
}

// What an outline's edge sees: the grid read linearly along the line where a square
// dilation of a soft disc by r ends. Whole steps of distance show there as a value that
// rises and falls along the line (hatching of the outline's soft edge); the grid stays
// within 0.04 texel of r all along (its values spread over under 0.05), where the
// stepwise grid strays by almost half a texel either way.
TEST(MaskDistanceGridTest, OutlineEdgesRunEvenlyAlongARoundEdge) {
    constexpr int w = 160, h = 90;
    constexpr double cx = 80.3, cy = 44.7, radius = 28.4;
    const SoftShape disc = Disc(cx, cy, radius);
    // The largest-axis distance of a point outside the disc to it: the least half side s
    // of a square around the point that reaches the disc.
    const auto distance = [&](double x, double y) {
        const double dx = std::abs(x - cx), dy = std::abs(y - cy);
        double lo = 0, hi = std::max(dx, dy);
        for (int i = 0; i < 60; ++i) {
            const double s = 0.5 * (lo + hi);
            (std::hypot(std::max(dx - s, 0.0), std::max(dy - s, 0.0)) <= radius ? hi : lo) = s;
        }
        return hi;
    };
    for (double slope : {30.0, 90.0}) {
        const std::vector<uint8_t> mask = SoftMask(disc, w, h, slope);
        const SignedDistanceGrid grid = BuildSignedDistanceGrid(mask.data(), 1, w, w, h, w * 10, h * 10);
        const SignedDistanceGrid stepwise = StepwiseGrid(mask, w, h);
        for (double reach : {3.3, 7.6, 12.1}) {
            SCOPED_TRACE("slope " + std::to_string(slope) + " reach " + std::to_string(reach));
            double low = 1e9, high = -1e9, stepLow = 1e9, stepHigh = -1e9;
            for (int i = 0; i < 720; ++i) {
                const double a = 2 * M_PI * i / 720, ux = std::cos(a), uy = std::sin(a);
                double lo = radius, hi = radius + 2 * reach;  // along the ray, where the distance is reach
                for (int k = 0; k < 60; ++k) {
                    const double t = 0.5 * (lo + hi);
                    (distance(cx + t * ux, cy + t * uy) < reach ? lo : hi) = t;
                }
                const double x = cx + lo * ux, y = cy + lo * uy;
                const double got = Bilinear(grid, x, y) * h - reach, old = Bilinear(stepwise, x, y) * h - reach;
                low = std::min(low, got);
                high = std::max(high, got);
                stepLow = std::min(stepLow, old);
                stepHigh = std::max(stepHigh, old);
            }
            std::printf("slope %.0f reach %.1f: from %.3f to %.3f texel (stepwise from %.3f to %.3f)\n", slope, reach,
                        low, high, stepLow, stepHigh);
            EXPECT_LT(high - low, 0.05) << "the grid along the outline's end";
            EXPECT_LT(std::max(std::abs(low), std::abs(high)), 0.04);
            EXPECT_GT(stepHigh - stepLow, 0.5) << "the stepwise grid shows the hatching this test is for";
        }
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

// A hard edge of other levels than 0 and 255 lies where its levels cross the half level:
// between the person's texel at a and the background's at b, (a - 127.5) / (a - b) of
// the step from the person's.
TEST(MaskDistanceGridTest, HardEdgeLiesWhereItsLevelsCrossTheHalf) {
    struct Case {
        uint8_t person, background;
    };
    for (const Case& c : {Case{255, 0}, Case{200, 40}, Case{128, 127}, Case{250, 100}}) {
        constexpr int w = 20, h = 10;
        std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = x < 10 ? c.person : c.background;
        const SignedDistanceGrid grid = BuildSignedDistanceGrid(mask.data(), 1, w, w, h, w, h);
        const double edge = 9 + (c.person - 127.5) / (c.person - c.background);
        for (int x = 0; x < w; ++x)
            EXPECT_NEAR(grid.At(x, 4), (x - edge) / h, 1e-5) << int(c.person) << "/" << int(c.background) << " at " << x;
    }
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

// A soft horizontal edge keeps its place when the mask is resampled to the grid: shrunk
// (area), enlarged (linear) or kept, the half level lies at the same place in the
// picture, and the distance grows by one texel per grid row, within 0.05 texel.
TEST(MaskDistanceGridTest, ResampledSoftEdgeKeepsItsPlace) {
    struct Case {
        int mw, mh, tw, th;
        double edge;  // the half level's row in the mask (texel centres at whole rows)
    };
    const Case cases[] = {
        {96, 96, 1280, 720, 40.3},  // shrunk to 96 x 54
        {64, 36, 500, 500, 17.7},   // enlarged to 64 x 64
        {50, 30, 500, 300, 12.45},  // kept
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> mask(static_cast<size_t>(c.mw) * c.mh);
        for (int y = 0; y < c.mh; ++y)
            for (int x = 0; x < c.mw; ++x)
                mask[static_cast<size_t>(y) * c.mw + x] =
                    static_cast<uint8_t>(std::lround(std::clamp(127.5 - 40.0 * (c.edge - y), 0.0, 255.0)));
        const SignedDistanceGrid grid = BuildSignedDistanceGrid(mask.data(), 1, c.mw, c.mw, c.mh, c.tw, c.th);
        int gw = 0, gh = 0;
        DistanceGridSize(c.mw, c.mh, c.tw, c.th, &gw, &gh);
        ASSERT_EQ(grid.width, gw);
        ASSERT_EQ(grid.height, gh);
        const double edge = (c.edge + 0.5) * gh / c.mh - 0.5;  // in grid rows
        for (int y = 0; y < gh; ++y)
            EXPECT_NEAR(grid.At(gw / 2, y) * std::min(gw, gh), edge - y, 0.05)
                << c.mw << "x" << c.mh << " under " << c.tw << "x" << c.th << " row " << y;
    }
}

}  // namespace
}  // namespace Orvix::Test
