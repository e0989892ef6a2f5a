/*
 * Loads one frame's tracked faces into the dense-point object, setting count and frame size before
 * the interpolation.
 */
#include "engine/InterFacePointAdapter.h"

#include <algorithm>

namespace Orvix {

void InterFacePointAdapter::SetFaces(int faceCount, int32_t frameWidth, int32_t frameHeight,
                                     const float* landmarks, const RectF* rects) {
    // All later steps use the clamped count: a negative one becomes 0 and surplus faces are
    // ignored. Landmarks and rectangles may each be null.
    const int count = std::max(0, std::min(faceCount, kMaxDenseFaces));
    mPoints.SetFaceCount(count);
    mPoints.SetFrameSize(frameWidth, frameHeight);
    mPoints.ClearFaceFlags();
    if (landmarks && count > 0) mPoints.Run(landmarks, count, kLandmarkCount77);
    if (rects) {
        for (int f = 0; f < count; ++f)
            mPoints.SetFaceRect(f, nuvik::OvRectF(rects[f].x, rects[f].y, rects[f].width, rects[f].height));
    }
    mPoints.SetCurrentFace(0);
}

}  // namespace Orvix
