/*
 * Evaluates a quadratic curve as a weighted sum of its three points; X and Y each evaluate the
 * whole point.
 */
#include "drawables/BezierX2.h"

namespace Orvix {

BezierX2::BezierX2() : mPoints{BezierPoint(0.0f, 0.0f), BezierPoint(0.0f, 0.0f), BezierPoint(1.0f, 1.0f)} {}

void BezierX2::SetPoint(int index, const BezierPoint& point) {
    // An index outside 0..2 is ignored.
    if (index >= 0 && index < kPointCount) mPoints[static_cast<size_t>(index)] = point;
}

std::array<float, BezierX2::kPointCount> BezierX2::Weights(float t) const {
    const float s = 1.0f - t;
    // The weights sum to 1: t = 0.25 gives 0.5625, 0.375 and 0.0625.
    return {s * s, 2.0f * t * s, t * t};
}

BezierPoint BezierX2::Evaluate(float t) const {
    const std::array<float, kPointCount> w = Weights(Clamp01(t));
    BezierPoint p;
    for (size_t i = 0; i < w.size(); ++i) {
        p.x += mPoints[i].x * w[i];
        p.y += mPoints[i].y * w[i];
    }
    return p;
}

float BezierX2::X(float t) const { return Evaluate(t).x; }

float BezierX2::Y(float t) const { return Evaluate(t).y; }

}  // namespace Orvix
