#pragma once
// The 106-point face contour built from the 77 tracked landmarks of one face: the jaw made
// dense by cardinal-spline runs, the brows with points extrapolated above them, the eyes
// with their centres, points between and beside the brows, and the mouth copied through.
//
// Contract:
//  - BuildFaceContour reads landmarks 0..44 (x, y pairs, pixels) and writes all 106
//    output points on every call; a null pointer changes nothing.
//  - HermiteRun returns 2 x samples points running from P0 (not emitted) through P1 to
//    P2 (the last point); the end tangents repeat the end points.
#include <vector>

#include "nuvik/Matrix4.h"

namespace Orvix {

constexpr int kFaceContourPointCount = 106;

std::vector<nuvik::Vector2> HermiteRun(const nuvik::Vector2& p0, const nuvik::Vector2& p1,
                                       const nuvik::Vector2& p2, int samples, float tension);

void BuildFaceContour(const float* landmarks, float* output);

}  // namespace Orvix
