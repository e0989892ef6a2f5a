#pragma once
// One face as the face trackers deliver it: a stable id, the face rectangle and the 77
// landmarks of the live layout (docs/face_points_77.png), all in frame pixels.
#include <array>

namespace Orvix {

constexpr int kTrackedLandmarkCount = 77;
constexpr int kMaxTrackedFaces = 10;

struct TrackedFace {
    int id = 0;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x, y, width, height
    std::array<float, 2 * kTrackedLandmarkCount> landmarks{};  // x0, y0, x1, y1, ...
};

}  // namespace Orvix
