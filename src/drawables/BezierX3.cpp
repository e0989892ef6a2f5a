/*
 * Evaluates a cubic curve as a weighted sum of its four points, with t clamped before the weights
 * are computed.
 */
#include "drawables/BezierX3.h"

namespace Orvix {

// The doubled end points give x = y = 3t^2 - 2t^3, a slow start and end: t = 0.25 gives 0.15625.
BezierX3::BezierX3() : mPoints{BezierPoint(0.0f, 0.0f), BezierPoint(0.0f, 0.0f), BezierPoint(1.0f, 1.0f), BezierPoint(1.0f, 1.0f)} {}

void BezierX3::SetPoint(int index, const BezierPoint& point) {
    // An index outside 0..3 is ignored.
    if (index >= 0 && index < kPointCount) mPoints[static_cast<size_t>(index)] = point;
}

std::array<float, BezierX3::kPointCount> BezierX3::Weights(float t) const {
    const float s = 1.0f - t;
    return {s * s * s, 3.0f * t * s * s, 3.0f * t * t * s, t * t * t};
}

BezierPoint BezierX3::Evaluate(float t) const {
    const std::array<float, kPointCount> w = Weights(Clamp01(t));
    BezierPoint p;
    for (size_t i = 0; i < w.size(); ++i) {
        p.x += mPoints[i].x * w[i];
        p.y += mPoints[i].y * w[i];
    }
    return p;
}

float BezierX3::X(float t) const { return Evaluate(t).x; }

float BezierX3::Y(float t) const { return Evaluate(t).y; }

}  // namespace Orvix
