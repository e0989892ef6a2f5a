#pragma once
// Arc length of a quadratic curve segment and its inverse, for evenly spaced brush stamps
// (hair painting) and evenly spaced painting points.
//
// A curve whose squared speed is A t^2 + B t + C (a quadratic Bezier segment
// P(t) = (1-t)^2 m0 + 2(1-t)t p1 + t^2 m1 has A = 4|a|^2, B = 4 a.b, C = |b|^2 with
// a = m0 - 2 p1 + m1, b = 2 (p1 - m0)).
//  - CurveLength(t, A, B, C): length from parameter 0 to t, in closed form; 0 when
//    A < 0.00001 (a curve of constant velocity is measured as 0 by design).
//  - CurveParamAtLength(t0, target, A, B, C): Newton's method from t0 on the length;
//    stops when a step is below 0.0001 or the speed below 0.0001, after at most 50 steps;
//    the result is kept in 0..1.
#include <vector>

namespace nuvik {

struct StampPoint {
    int x = 0;
    int y = 0;
};

// Brush stamps of one stroke segment of the hair painting: the quadratic curve from the
// midpoint of p0 and p1 to the midpoint of p1 and p2 with control point p1 (mask pixels),
// n = ceil(4 |m1 - m0| / brushRadius) stamps (at least 1) spaced evenly by arc length from
// m0 up to, not including, m1; centres truncated toward zero. The curve coefficients are
// taken from the integer parts of a = m0 - 2 p1 + m1 and b = 2 (p1 - m0), so a segment that
// is straight to within a pixel has A = 0, length 0, and its stamps fall at the
// parameters i / n. A radius of 0 or less gives one stamp at m0.
std::vector<StampPoint> StrokeSegmentStamps(const float p0[2], const float p1[2], const float p2[2],
                                            float brushRadius);

float CurveLength(float t, float A, float B, float C);
float CurveParamAtLength(float t0, float target, float A, float B, float C);

}  // namespace nuvik
