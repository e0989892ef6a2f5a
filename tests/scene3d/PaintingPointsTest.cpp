// The stroke interpolator: spacing of the three modes against closed forms (straight
// segments, the half-segment of a first curve move, an arc measured by numeric
// integration), restarts, the queue and the refused modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scene3d/MGLInterPaintingPoints.h"

namespace Orvix::Test {
namespace {

std::vector<PaintPoint> Drain(MGLInterPaintingPoints& s) {
    std::vector<PaintPoint> out;
    PaintPoint p;
    while (s.PopPoint(&p)) out.push_back(p);
    return out;
}

void ExpectPoints(const std::vector<PaintPoint>& actual, const std::vector<PaintPoint>& expected, float tol) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tol) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tol) << "point " << i;
    }
}

TEST(PaintingPointsTest, SetModeClampsSpacingAndEmptiesTheQueue) {
    struct Case {
        int mode;
        float spacing, expected;
    };
    const Case cases[] = {{1, 0.05f, 0.1f}, {1, 0.1f, 0.1f}, {2, 25.0f, 25.0f}, {0, -3.0f, 0.1f},
                          {2, std::numeric_limits<float>::quiet_NaN(), 0.1f}};
    for (const Case& c : cases) {
        MGLInterPaintingPoints s;
        s.SetMode(0, 10.0f);
        s.Begin({1, 2});
        ASSERT_EQ(s.Count(), 1);
        EXPECT_TRUE(s.SetMode(c.mode, c.spacing));
        EXPECT_EQ(s.Count(), 0);
        EXPECT_EQ(s.Mode(), c.mode);
        EXPECT_FLOAT_EQ(s.Spacing(), c.expected);
        EXPECT_FLOAT_EQ(s.InverseSpacing(), 1.0f / c.expected);
    }
}

TEST(PaintingPointsTest, RawModeQueuesEveryPosition) {
    MGLInterPaintingPoints s;  // mode 0 from construction
    EXPECT_TRUE(s.Begin({1, 1}));
    EXPECT_TRUE(s.Move({1.01f, 1}));  // no minimum distance in raw mode
    EXPECT_TRUE(s.Move({300, 200}));
    EXPECT_FALSE(s.End({400, 400}));
    ExpectPoints(Drain(s), {{1, 1}, {1.01f, 1}, {300, 200}}, 0.0f);
}

TEST(PaintingPointsTest, LinearModeCutsSegmentsAtTheSpacing) {
    MGLInterPaintingPoints s;
    s.SetMode(1, 10.0f);
    s.Begin({0, 0});
    s.Move({25, 0});
    ExpectPoints(Drain(s), {{0, 0}, {25.0f / 3, 0}, {50.0f / 3, 0}, {25, 0}}, 1e-4f);

    // A short move is queued as given and leaves the anchor; a tiny one queues nothing.
    s.Begin({0, 0});
    EXPECT_TRUE(s.Move({0.05f, 0}));
    s.Move({5, 0});
    s.Move({25, 0});
    ExpectPoints(Drain(s), {{0, 0}, {5, 0}, {25.0f / 3, 0}, {50.0f / 3, 0}, {25, 0}}, 1e-4f);

    // A diagonal segment: n = ceil(50 / 10) = 5 evenly spaced points, then the anchor moves.
    s.Begin({10, 10});
    s.Move({40, 50});
    s.Move({40, 55});  // 5 from the new anchor: queued as given
    std::vector<PaintPoint> expected = {{10, 10}};
    for (int i = 1; i <= 5; ++i) expected.push_back({10 + 6.0f * i, 10 + 8.0f * i});
    expected.push_back({40, 55});
    ExpectPoints(Drain(s), expected, 1e-4f);
}

TEST(PaintingPointsTest, FirstCurveMoveFillsTheLineToTheMidpoint) {
    MGLInterPaintingPoints s;
    s.SetMode(2, 10.0f);
    // |Q - P| = 30: the piece runs from P to the midpoint of P and Q with P as control
    // point, P + t^2 (M - P); points at equal arc length are P + (i / n)(M - P), n = 2.
    s.Begin({10, 20});
    s.Move({28, 44});
    EXPECT_FALSE(s.End({28, 44}));
    ExpectPoints(Drain(s), {{10, 20}, {14.5f, 26}, {19, 32}}, 2e-3f);
}

// Arc length of the quadratic m1 -> m2 with control c, from 0 to t (Simpson).
double ArcLength(const double m1[2], const double c[2], const double m2[2], double t) {
    auto speed = [&](double u) {
        const double dx = 2 * (1 - u) * (c[0] - m1[0]) + 2 * u * (m2[0] - c[0]);
        const double dy = 2 * (1 - u) * (c[1] - m1[1]) + 2 * u * (m2[1] - c[1]);
        return std::sqrt(dx * dx + dy * dy);
    };
    const int n = 2000;
    const double h = t / n;
    double sum = speed(0) + speed(t);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * speed(i * h);
    return sum * h / 3;
}

TEST(PaintingPointsTest, CurvePointsAreEvenlySpacedAlongTheArc) {
    MGLInterPaintingPoints s;
    s.SetMode(2, 10.0f);
    s.Begin({0, 0});
    s.Move({30, 0});
    Drain(s);
    s.Move({30, 30});  // piece from (15, 0) to (30, 15) with control (30, 0)
    const std::vector<PaintPoint> pts = Drain(s);
    const double m1[2] = {15, 0}, c[2] = {30, 0}, m2[2] = {30, 15};
    ASSERT_EQ(pts.size(), 3u) << "n = ceil(|m2 - m1| / 10) = ceil(2.12)";
    const double total = ArcLength(m1, c, m2, 1.0);
    for (size_t i = 0; i < pts.size(); ++i) {
        // The curve parameter of the point (closest sample), then its arc length.
        double bestT = 0, bestD = 1e9;
        for (int k = 0; k <= 100000; ++k) {
            const double t = k / 100000.0, u = 1 - t;
            const double x = u * u * m1[0] + 2 * u * t * c[0] + t * t * m2[0];
            const double y = u * u * m1[1] + 2 * u * t * c[1] + t * t * m2[1];
            const double d = std::hypot(x - pts[i].x, y - pts[i].y);
            if (d < bestD) bestD = d, bestT = t;
        }
        EXPECT_LT(bestD, 0.01) << "point " << i << " lies on the curve";
        EXPECT_NEAR(ArcLength(m1, c, m2, bestT), total * double(i + 1) / 3.0, 0.02) << "point " << i;
    }
    EXPECT_NEAR(pts.back().x, 30.0f, 1e-3f);
    EXPECT_NEAR(pts.back().y, 15.0f, 1e-3f);
}

TEST(PaintingPointsTest, CurveRestartsAtAShortMove) {
    MGLInterPaintingPoints s;
    s.SetMode(2, 10.0f);
    s.Begin({0, 0});
    s.Move({30, 0});
    s.Move({5, 5});   // within the spacing of the start: queued, the curve restarts there
    s.Move({5, 35});  // like a first move from (5, 5)
    ExpectPoints(Drain(s), {{0, 0}, {7.5f, 0}, {15, 0}, {5, 5}, {5, 12.5f}, {5, 20}}, 2e-3f);
    s.Move({5.05f, 5});  // distances are measured from the restart point (5, 5)
    EXPECT_EQ(s.Count(), 0) << "a move closer than 0.1 to the start queues nothing";
}

TEST(PaintingPointsTest, OtherModesAndEndQueueNothing) {
    for (int mode : {0, 1, 2, 3, -1}) {
        MGLInterPaintingPoints s;
        s.SetMode(mode, 10.0f);
        const bool known = mode >= 0 && mode <= 2;
        EXPECT_EQ(s.Begin({0, 0}), known);
        EXPECT_EQ(s.Move({50, 0}), known);
        const int before = s.Count();
        EXPECT_FALSE(s.End({60, 0}));
        EXPECT_EQ(s.Count(), before);
        if (!known) {
            EXPECT_EQ(before, 0);
        }
    }
}

TEST(PaintingPointsTest, QueueIsFirstInFirstOut) {
    MGLInterPaintingPoints s;
    for (int i = 0; i < 5; ++i) s.Begin({float(i), float(-i)});
    EXPECT_EQ(s.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        PaintPoint p;
        ASSERT_TRUE(s.PopPoint(&p));
        EXPECT_EQ(p.x, float(i));
        EXPECT_EQ(p.y, float(-i));
    }
    EXPECT_EQ(s.Count(), 0);
    PaintPoint untouched{7, 8};
    EXPECT_FALSE(s.PopPoint(&untouched));
    EXPECT_EQ(untouched.x, 7);
    EXPECT_EQ(untouched.y, 8);
    s.Begin({1, 1});
    EXPECT_TRUE(s.Clear());
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Mode(), 0) << "Clear keeps the mode";
}

TEST(PaintingPointsTest, WildCoordinatesQueueABoundedNumberOfPoints) {
    MGLInterPaintingPoints s;
    s.SetMode(1, 0.1f);
    s.Begin({0, 0});
    s.Move({1.0e9f, 0});
    EXPECT_LE(s.Count(), 100001);
    s.SetMode(2, 10.0f);
    s.Begin({0, 0});
    s.Move({std::numeric_limits<float>::infinity(), 0});
    s.Move({std::numeric_limits<float>::quiet_NaN(), 3});
    EXPECT_LE(s.Count(), 100001);
}

}  // namespace
}  // namespace Orvix::Test
