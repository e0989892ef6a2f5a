/*
 * Evaluates a curve of any degree from binomial coefficients and tables of powers. Reset sizes the
 * three tables to match the points, and Evaluate refills the powers for its t before summing.
 */
#include "drawables/BezierXn.h"

#include "platform/Log.h"

namespace Orvix {

namespace {

const std::vector<BezierPoint>& DefaultPoints() {
    static const std::vector<BezierPoint> kPoints = {BezierPoint(0.0f, 0.0f), BezierPoint(1.0f, 1.0f)};
    return kPoints;
}

}  // namespace

BezierXn::BezierXn() { Reset(DefaultPoints()); }

BezierXn::BezierXn(const std::vector<BezierPoint>& points) { Reset(points); }

void BezierXn::Reset(const std::vector<BezierPoint>& points) {
    if (points.size() < 2) {
        OV_LOGE("BezierXn::Reset: point number is less than 2 !");
        // The default set has two points, so this call goes no deeper.
        Reset(DefaultPoints());
        return;
    }
    mPoints = points;
    const size_t n = points.size() - 1;
    mCoefficients.assign(points.size(), 0.0f);
    // C(n, k) = C(n, k - 1) (n - k + 1) / k, in double.
    double c = 1.0;
    for (size_t k = 0; k <= n; ++k) {
        // Multiplying before dividing keeps each quotient whole: n = 3 gives 1, 3, 3, 1.
        if (k > 0) c = c * static_cast<double>(n - k + 1) / static_cast<double>(k);
        mCoefficients[k] = static_cast<float>(c);
    }
    // Entry 0 must stay 1, because FillPowers starts at 1 and builds on it.
    mOneMinusTPowers.assign(points.size(), 1.0f);
    mTPowers.assign(points.size(), 1.0f);
}

// Overwrites tables shared by all evaluations of this object, so two threads must not evaluate one
// curve at once.
void BezierXn::FillPowers(float t) const {
    const float s = 1.0f - t;
    for (size_t k = 1; k < mTPowers.size(); ++k) {
        mTPowers[k] = mTPowers[k - 1] * t;
        mOneMinusTPowers[k] = mOneMinusTPowers[k - 1] * s;
    }
}

BezierPoint BezierXn::Evaluate(float t) const {
    FillPowers(Clamp01(t));
    const size_t n = mPoints.size() - 1;
    BezierPoint p;
    for (size_t i = 0; i <= n; ++i) {
        const float w = mCoefficients[i] * mOneMinusTPowers[n - i] * mTPowers[i];
        p.x += mPoints[i].x * w;
        p.y += mPoints[i].y * w;
    }
    return p;
}

float BezierXn::X(float t) const { return Evaluate(t).x; }

float BezierXn::Y(float t) const { return Evaluate(t).y; }

}  // namespace Orvix
