/*
 * Picks the mesh triangles once, at construction, and refills both point arrays on each
 * calculation, so the index list stays the same while the points move.
 */
#include "drawables/CFaceFuseMesh.h"

#include "face/FaceReferenceData.h"
#include "platform/Log.h"

namespace Orvix {

CFaceFuseMesh::CFaceFuseMesh()
    : mPositions(2 * kFacePointCount, 0.0f), mMaterialPositions(2 * kFacePointCount, 0.0f) {
    for (int t = 0; t < kDenseFaceTriangleCount; ++t) {
        const uint16_t* triangle = DenseFaceTriangles[t];
        // One corner outside the range drops the whole triangle. Kept corners need no renumbering,
        // because the points used are the first ones of the dense layout.
        if (triangle[0] < kFacePointCount && triangle[1] < kFacePointCount &&
            triangle[2] < kFacePointCount) {
            mIndices.insert(mIndices.end(), triangle, triangle + 3);
        }
    }
}

bool CFaceFuseMesh::CalcFaceFuseMesh(const nuvik::Vector2* material, int materialWidth,
                                     int materialHeight, const FacePoint* dense, int width,
                                     int height, float alpha) {
    // Checked before any write, so a rejected call leaves the previous points and alpha in place.
    if (!material || !dense || materialWidth < 1 || materialHeight < 1 || width < 1 || height < 1) {
        OV_LOGE("CFaceFuseMesh::CalcFaceFuseMesh: parameter is nullptr !");
        return false;
    }
    for (size_t j = 0; j < static_cast<size_t>(kFacePointCount); ++j) {
        // For example, x = 270 in a frame 1080 wide gives 540 / 1080 - 1 = -0.5.
        mPositions[2 * j] = dense[j].x * 2.0f / float(width) - 1.0f;
        mPositions[2 * j + 1] = dense[j].y * 2.0f / float(height) - 1.0f;
        mMaterialPositions[2 * j] = material[j].x * 2.0f / float(materialWidth) - 1.0f;
        mMaterialPositions[2 * j + 1] = material[j].y * 2.0f / float(materialHeight) - 1.0f;
    }
    mAlpha = alpha;
    return true;
}

}  // namespace Orvix
