/*
 * Inverts a curve by bisection, so that y can be looked up from x or x from y. The solvers call
 * the virtual X and Y, which derived curves override; the base curve stays at the origin.
 */
#include "drawables/Bezier.h"

#include <cmath>

namespace Orvix {

BezierPoint Bezier::Evaluate(float) const { return BezierPoint(0.0f, 0.0f); }

float Bezier::X(float) const { return 0.0f; }

float Bezier::Y(float) const { return 0.0f; }

// Each step halves the range holding the answer. For a coordinate equal to t and value 0.25, t
// goes from 0.5 to 0.25 and stops.
template <typename Coordinate>
float Bezier::Solve(float value, float tolerance, Coordinate coordinate) const {
    float lower = 0.0f;
    float upper = 1.0f;
    float t = 0.5f;
    for (int step = 0; step < kMaxSolveSteps; ++step) {
        const float current = coordinate(t);
        if (std::fabs(current - value) < tolerance) return t;
        if (value > current) {
            lower = t;
        } else {
            upper = t;
        }
        if (lower >= upper) break;
        t = lower + (upper - lower) * 0.5f;
    }
    return t;
}

float Bezier::SolveTForY(float y, float tolerance) const {
    return Solve(y, tolerance, [this](float t) { return Y(t); });
}

float Bezier::SolveTForX(float x, float tolerance) const {
    return Solve(x, tolerance, [this](float t) { return X(t); });
}

float Bezier::XForY(float y, float tolerance) const { return X(SolveTForY(y, tolerance)); }

float Bezier::YForX(float x, float tolerance) const { return Y(SolveTForX(x, tolerance)); }

}  // namespace Orvix
