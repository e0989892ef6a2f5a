#pragma once
// The suit's dense-point object: the face model's dense 310-point face, fed with the
// landmarks and rectangles of the tracked faces every frame (at most five slots).
#include "engine/SuitFace.h"
#include "face/InterFacePoint.h"

namespace Orvix {

class InterFacePointAdapter : public SuitDensePoints {
public:
    InterFacePointAdapter() = default;

    // Face count (at most 5), frame size, flags cleared, interpolation of every face from
    // its 77 landmarks, rectangles; face 0 current.
    void SetFaces(int faceCount, int32_t frameWidth, int32_t frameHeight, const float* landmarks,
                  const RectF* rects) override;
    // A slot outside 0..4 leaves no current face.
    void SetCurrentFace(int faceIndex) override { mPoints.SetCurrentFace(faceIndex); }

    CInterFacePoint& Points() { return mPoints; }
    const CInterFacePoint& Points() const { return mPoints; }

private:
    CInterFacePoint mPoints;
};

}  // namespace Orvix
