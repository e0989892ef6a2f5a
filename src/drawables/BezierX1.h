#pragma once
// BezierX1: the Bezier curve of 2 fixed control points, p0 (1 - t) + p1 t (t clamped to [0, 1]).
// Default points: (0, 0), (1, 1).
#include <array>

#include "drawables/Bezier.h"

namespace Orvix {

class BezierX1 : public Bezier {
public:
    static constexpr int kPointCount = 2;

    BezierX1();
    explicit BezierX1(const std::array<BezierPoint, kPointCount>& points) : mPoints(points) {}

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
