#pragma once
// BezierXn: the Bezier curve of any number of control points (at least 2):
// sum over i of P_i C(n - 1, i) (1 - t)^(n - 1 - i) t^i, with t clamped to [0, 1].
// The binomial coefficients are computed in double precision (exact as floats up to
// well beyond any curve in use). Default points: (0, 0), (1, 1).
#include <vector>

#include "drawables/Bezier.h"

namespace Orvix {

class BezierXn : public Bezier {
public:
    BezierXn();
    // Calls Reset(points).
    explicit BezierXn(const std::vector<BezierPoint>& points);

    // Fewer than 2 points: the default curve, logged
    // ("BezierXn::Reset: point number is less than 2 !").
    void Reset(const std::vector<BezierPoint>& points);

    BezierPoint Evaluate(float t) const override;
    float X(float t) const override;
    float Y(float t) const override;

    const std::vector<BezierPoint>& Points() const { return mPoints; }
    const std::vector<float>& Coefficients() const { return mCoefficients; }

private:
    void FillPowers(float t) const;

    std::vector<BezierPoint> mPoints;
    std::vector<float> mCoefficients;
    mutable std::vector<float> mOneMinusTPowers;  // (1 - t)^k
    mutable std::vector<float> mTPowers;          // t^k
};

}  // namespace Orvix
