#pragma once
// BezierX2: the Bezier curve of 3 fixed control points, p0 (1 - t)^2 + p1 2t(1 - t) + p2 t^2 (t clamped to [0, 1]).
// Default points: (0, 0), (0, 0), (1, 1).
#include <array>

#include "drawables/Bezier.h"

namespace Orvix {

class BezierX2 : public Bezier {
public:
    static constexpr int kPointCount = 3;

    BezierX2();
    explicit BezierX2(const std::array<BezierPoint, kPointCount>& points) : mPoints(points) {}

    BezierPoint Evaluate(float t) const override;
    float X(float t) const override;
    float Y(float t) const override;

    const std::array<BezierPoint, kPointCount>& Points() const { return mPoints; }
    void SetPoint(int index, const BezierPoint& point);

private:
    // The weight of each control point at t (already clamped).
    std::array<float, kPointCount> Weights(float t) const;

    std::array<BezierPoint, kPointCount> mPoints;
};

}  // namespace Orvix
