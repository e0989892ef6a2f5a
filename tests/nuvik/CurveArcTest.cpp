// Arc length of quadratic curves and its inverse against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "nuvik/CurveArc.h"

namespace {

using nuvik::CurveLength;
using nuvik::CurveParamAtLength;

// Coefficients of the squared speed of P(t) = (1-t)^2 m0 + 2(1-t)t p1 + t^2 m1.
struct Coefficients {
    float A, B, C;
};
Coefficients Quadratic(float m0x, float m0y, float p1x, float p1y, float m1x, float m1y) {
    const float ax = m0x - 2 * p1x + m1x, ay = m0y - 2 * p1y + m1y;
    const float bx = 2 * (p1x - m0x), by = 2 * (p1y - m0y);
    return {4 * (ax * ax + ay * ay), 4 * (ax * bx + ay * by), bx * bx + by * by};
}

// The parabola (u, u^2) for u in 0..2 as m0 (0, 0), p1 (1, 0), m1 (2, 4): x = 2t, y = 4t^2.
// Its length to t is the closed form of the integral of sqrt(1 + 4u^2) du up to u = 2t.
double ParabolaLength(double t) {
    const double u = 2.0 * t;
    return 0.5 * u * std::sqrt(1 + 4 * u * u) + 0.25 * std::asinh(2 * u);
}

TEST(CurveArcTest, ParabolaMatchesTheClosedForm) {
    const Coefficients c = Quadratic(0, 0, 1, 0, 2, 4);
    for (double t : {0.1, 0.25, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(CurveLength(static_cast<float>(t), c.A, c.B, c.C), ParabolaLength(t), 2e-3 * ParabolaLength(1.0));
    }
}

TEST(CurveArcTest, LineWithUnevenSpeedMatchesTheClosedForm) {
    // m0 (0, 0), p1 (1, 0), m1 (10, 0): x(t) = 2t + 8t^2, monotone, so the length is x(t).
    const Coefficients c = Quadratic(0, 0, 1, 0, 10, 0);
    for (float t : {0.2f, 0.5f, 1.0f}) {
        EXPECT_NEAR(CurveLength(t, c.A, c.B, c.C), 2 * t + 8 * t * t, 0.02f) << t;
    }
    // The inverse: the parameter where the length reaches L solves 8t^2 + 2t - L = 0.
    for (float L : {1.0f, 4.0f, 7.5f}) {
        const float expected = (-2.0f + std::sqrt(4.0f + 32.0f * L)) / 16.0f;
        EXPECT_NEAR(CurveParamAtLength(0.5f, L, c.A, c.B, c.C), expected, 1e-3f) << L;
    }
}

TEST(CurveArcTest, InverseOfTheParabolaLength) {
    const Coefficients c = Quadratic(0, 0, 1, 0, 2, 4);
    const float total = CurveLength(1.0f, c.A, c.B, c.C);
    for (int i = 0; i < 8; ++i) {
        const float t0 = i / 8.0f;
        const float t = CurveParamAtLength(t0, t0 * total, c.A, c.B, c.C);
        EXPECT_NEAR(ParabolaLength(t), t0 * total, 2e-3 * total) << i;
    }
}

TEST(CurveArcTest, ConstantVelocityCurvesMeasureZero) {
    // Straight constant-speed segments (circle-like constant speed too) have A = 0: the
    // length is 0 by design and the inverse returns the start parameter.
    EXPECT_EQ(CurveLength(1.0f, 0.0f, 0.0f, 4.0f), 0.0f);
    EXPECT_EQ(CurveParamAtLength(0.375f, 0.0f, 0.0f, 0.0f, 4.0f), 0.375f);
}

TEST(CurveArcTest, NewtonStopsAndStaysInRangeForUnreachableTargets) {
    const Coefficients c = Quadratic(0, 0, 1, 0, 2, 4);
    const float t = CurveParamAtLength(0.5f, 1e6f, c.A, c.B, c.C);
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(t, 1.0f);
    const float z = CurveParamAtLength(0.0f, 0.0f, 1.0f, 0.0f, 0.0f);  // speed 0 at the start
    EXPECT_EQ(z, 0.0f);
}

}  // namespace

namespace {

using nuvik::StrokeSegmentStamps;

TEST(StrokeStampsTest, CountFollowsTheMoveAndTheRadius) {
    // Midpoints 30 pixels apart with radius 20: ceil(6.0) = 6 stamps; 1 pixel: 1 stamp.
    const float p0[2] = {0, 0}, p1[2] = {30, 0}, p2[2] = {60, 0};
    EXPECT_EQ(StrokeSegmentStamps(p0, p1, p2, 20.0f).size(), 6u);
    const float q0[2] = {0, 0}, q1[2] = {1, 0}, q2[2] = {2, 0};
    EXPECT_EQ(StrokeSegmentStamps(q0, q1, q2, 20.0f).size(), 1u);
}

TEST(StrokeStampsTest, StraightSegmentStampsAtEvenParameters) {
    // A straight, evenly parametrised segment (A = 0): stamps at i / n from m0 to m1.
    const float p0[2] = {10, 10}, p1[2] = {40, 10}, p2[2] = {70, 10};
    const auto stamps = StrokeSegmentStamps(p0, p1, p2, 20.0f);
    ASSERT_EQ(stamps.size(), 6u);
    for (size_t i = 0; i < stamps.size(); ++i) {
        // Truncated centres: a float a hair below the pixel gives the one before it.
        EXPECT_NEAR(stamps[i].x, 25 + static_cast<int>(5 * i), 1) << i;
        EXPECT_NEAR(stamps[i].y, 10, 1);
    }
}

TEST(StrokeStampsTest, ClickWithoutMovementStampsOnce) {
    const float p[2] = {12.5f, 7.5f};
    const auto stamps = StrokeSegmentStamps(p, p, p, 20.0f);
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0].x, 12);
    EXPECT_EQ(stamps[0].y, 7);
}

TEST(StrokeStampsTest, CurvedSegmentStampsAreEvenlySpaced) {
    // A bend: m0 (20, 0), control (40, 0), m1 (40, 20); the stamps keep near-equal gaps.
    const float p0[2] = {0, 0}, p1[2] = {40, 0}, p2[2] = {40, 40};
    const auto stamps = StrokeSegmentStamps(p0, p1, p2, 5.0f);
    ASSERT_GE(stamps.size(), 20u);
    std::vector<float> gaps;
    for (size_t i = 1; i < stamps.size(); ++i) {
        gaps.push_back(std::hypot(static_cast<float>(stamps[i].x - stamps[i - 1].x),
                                  static_cast<float>(stamps[i].y - stamps[i - 1].y)));
    }
    const float mean = std::accumulate(gaps.begin(), gaps.end(), 0.0f) / gaps.size();
    for (float g : gaps) EXPECT_NEAR(g, mean, 1.5f);
}

}  // namespace
