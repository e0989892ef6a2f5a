/*
 * Places brush stamps along a quadratic curve at equal distances instead of equal parameters.
 * StrokeSegmentStamps derives the speed coefficients and the total length, then asks
 * CurveParamAtLength for the parameter of each stamp's share of that length. That search calls
 * CurveLength and Speed again at every step, so all of them must be given the same A, B and C.
 */
#include "nuvik/CurveArc.h"

#include <algorithm>
#include <cmath>

namespace nuvik {
namespace {

constexpr int kMaxNewtonSteps = 50;

float Speed(float t, float A, float B, float C) { return std::sqrt(std::max(A * t * t + B * t + C, 0.0f)); }

}  // namespace

// Integrates the speed from 0 to t. With A = 4 and B = C = 0 the speed is 2t and the result t * t,
// so t = 0.5 gives 0.25. The 0.0001 terms keep the logarithms finite when their argument falls to
// 0.
float CurveLength(float t, float A, float B, float C) {
    if (A < 0.00001f) return 0.0f;
    const float S = Speed(t, A, B, C);
    const float sA = std::sqrt(A);
    const float sC = std::sqrt(std::max(C, 0.0f));
    const float L1 = std::log(std::fabs(2.0f * sA * sC + B + 0.0001f));
    const float L2 = std::log(std::fabs(2.0f * A * t + B + 2.0f * sA * S) + 0.0001f);
    return ((L1 - L2) * (B * B - 4.0f * A * C) + 2.0f * sA * (B * (S - sC) + 2.0f * A * t * S)) /
           (8.0f * std::pow(A, 1.5f));
}

float CurveParamAtLength(float t0, float target, float A, float B, float C) {
    float t = t0;
    float speed = Speed(t, A, B, C);
    // Written as a negation so that a NaN speed also ends the search here, before the division by
    // it.
    if (!(speed >= 0.0001f)) return std::clamp(t, 0.0f, 1.0f);
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        float next = t - (CurveLength(t, A, B, C) - target) / speed;
        if (!std::isfinite(next)) return std::clamp(t, 0.0f, 1.0f);
        next = std::clamp(next, 0.0f, 1.0f);
        if (std::fabs(t - next) < 0.0001f) return next;
        t = next;
        speed = Speed(t, A, B, C);
        if (!(speed >= 0.0001f)) return t;
    }
    return t;
}

std::vector<StampPoint> StrokeSegmentStamps(const float p0[2], const float p1[2], const float p2[2],
                                            float brushRadius) {
    const float m0x = (p0[0] + p1[0]) / 2, m0y = (p0[1] + p1[1]) / 2;
    const float m1x = (p1[0] + p2[0]) / 2, m1y = (p1[1] + p2[1]) / 2;
    int n = 1;
    if (brushRadius > 0.0f) {
        const float quotient = std::hypot(m1x - m0x, m1y - m0y) / brushRadius;
        const float product = 4.0f * quotient;
        const float stamps = std::ceil(product);
        // The cap is applied before the cast, so a tiny radius cannot overflow the int. Distance
        // 10 with radius 8 gives 5 stamps.
        n = std::isfinite(stamps) ? std::max(1, static_cast<int>(std::min(stamps, 100000.0f))) : 1;
    }
    const long ax = static_cast<long>(m0x - 2 * p1[0] + m1x), ay = static_cast<long>(m0y - 2 * p1[1] + m1y);
    const long bx = static_cast<long>(2 * (p1[0] - m0x)), by = static_cast<long>(2 * (p1[1] - m0y));
    const float A = static_cast<float>(4 * (ax * ax + ay * ay));
    const float B = static_cast<float>(4 * (ax * bx + ay * by));
    const float C = static_cast<float>(bx * bx + by * by);
    const float total = CurveLength(1.0f, A, B, C);
    std::vector<StampPoint> stamps;
    stamps.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float start = static_cast<float>(i) / static_cast<float>(n);
        // The even parameter is the first guess. When A is 0, both the length and the target are
        // 0, so the first Newton step does not move and the guess itself is returned.
        const float t = CurveParamAtLength(start, start * total, A, B, C);
        const float u = 1.0f - t;
        const float x = u * u * m0x + 2 * u * t * p1[0] + t * t * m1x;
        const float y = u * u * m0y + 2 * u * t * p1[1] + t * t * m1y;
        stamps.push_back({static_cast<int>(x), static_cast<int>(y)});
    }
    return stamps;
}

}  // namespace nuvik
