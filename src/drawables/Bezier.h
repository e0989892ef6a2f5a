#pragma once
// Bezier: 2D Bezier curves used as timing and easing curves. A curve maps t in [0, 1]
// (clamped) to a point; the base inverts a curve numerically so it can serve as an
// easing function (x in, y out).
//
// The solvers bisect on [0, 1] from t = 0.5 and assume the coordinate grows with t. They
// stop when the value is within the tolerance, or after kMaxSolveSteps halvings, and
// return the last t.
//
//   BezierX3 ease({0, 0}, {0.42f, 0}, {0.58f, 1}, {1, 1});
//   float y = ease.YForX(0.5f, 0.001f);   // 0.5
#include "nuvik/Matrix4.h"

namespace Orvix {

using BezierPoint = nuvik::Vector2;

class Bezier {
public:
    static constexpr int kMaxSolveSteps = 60;

    virtual ~Bezier() = default;
    virtual BezierPoint Evaluate(float t) const;
    virtual float X(float t) const;
    virtual float Y(float t) const;

    float SolveTForY(float y, float tolerance) const;
    float SolveTForX(float x, float tolerance) const;
    float XForY(float y, float tolerance) const;
    float YForX(float x, float tolerance) const;

protected:
    static float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

private:
    template <typename Coordinate>
    float Solve(float value, float tolerance, Coordinate coordinate) const;
};

}  // namespace Orvix
