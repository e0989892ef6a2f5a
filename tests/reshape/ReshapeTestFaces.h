#pragma once
// Dense faces for the reshape tests: the reference face (77-point kind) scaled and moved
// into a frame, as 310 x, y pairs in frame pixels.
#include <vector>

#include "face/FaceReferenceData.h"
#include "nuvik/Matrix4.h"

namespace Orvix::Test {

inline std::vector<float> ReferenceDenseFace(float scale, float tx, float ty) {
    std::vector<float> points(2 * kDensePointCount);
    for (int i = 0; i < kDensePointCount; ++i) {
        points[2 * i] = RefDenseFace77[i][0] * kReferenceFrameWidth * scale + tx;
        points[2 * i + 1] = RefDenseFace77[i][1] * kReferenceFrameHeight * scale + ty;
    }
    return points;
}

inline nuvik::Vector2 At(const float* points, int i) {
    return nuvik::Vector2(points[2 * i], points[2 * i + 1]);
}

}  // namespace Orvix::Test
