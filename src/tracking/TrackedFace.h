#pragma once
// One face as the trackers deliver it: a stable id, the face rectangle and the 77
// landmarks of the live layout (docs/face_points_77.png), all in frame pixels.
#include <array>
#include <vector>

namespace Orvix {

constexpr int kTrackedLandmarkCount = 77;
constexpr int kMaxTrackedFaces = 10;

struct TrackedFace {
    int id = 0;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x, y, width, height
    std::array<float, 2 * kTrackedLandmarkCount> landmarks{};  // x0, y0, x1, y1, ...
};

// A source of tracked faces, one call per frame. Faces come in a stable order: a face
// keeps its place while it is tracked and new faces are appended.
class FaceTrackerBackend {
public:
    virtual ~FaceTrackerBackend() = default;
    // RGBA pixels, rows of width x 4 bytes. Fills faces (at most kMaxTrackedFaces).
    virtual void Track(const unsigned char* rgba, int width, int height,
                       std::vector<TrackedFace>& faces) = 0;
    // Forgets the tracked faces and starts ids again.
    virtual void Reset() = 0;
    // Frames between detector runs while faces are tracked (back ends that detect).
    virtual void SetDetectInterval(int /*frames*/) {}
};

}  // namespace Orvix
