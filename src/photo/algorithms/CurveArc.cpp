/*
 * Measures arc length along a curve whose squared speed is A t² + B t + C, and inverts it to find
 * the parameter at a wanted length. The inversion calls the length formula in each Newton step.
 */
#include "photo/algorithms/CurveArc.h"

#include <algorithm>
#include <cmath>

namespace Orvix {
namespace {

constexpr int kMaxNewtonSteps = 50;

float Speed(float t, float A, float B, float C) { return std::sqrt(std::max(A * t * t + B * t + C, 0.0f)); }

}  // namespace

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
    // The negated test also catches NaN, and a near-zero speed cannot serve as the Newton divisor.
    if (!(speed >= 0.0001f)) return std::clamp(t, 0.0f, 1.0f);
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        // Speed is the derivative of length, so length error over speed is the Newton step.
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

}  // namespace Orvix
