// Mapping of a 468-point face mesh to the landmark layouts through the reference tables.
#include "face/FaceReferenceData.h"

namespace Orvix {

void MapMeshToLandmarks(const float* meshPoints, const MeshLandmarkTerms* table,
                        int landmarkCount, float* landmarksOut) {
    if (meshPoints == nullptr || table == nullptr || landmarksOut == nullptr) return;
    for (int k = 0; k < landmarkCount; ++k) {
        float x = 0.0f;
        float y = 0.0f;
        for (int t = 0; t < 4; ++t) {
            const float w = table[k].weight[t];
            if (w == 0.0f) continue;
            const int v = table[k].vertex[t];
            if (v < 0 || v >= kCanonicalMeshPointCount) continue;
            x += w * meshPoints[2 * v];
            y += w * meshPoints[2 * v + 1];
        }
        landmarksOut[2 * k] = x;
        landmarksOut[2 * k + 1] = y;
    }
}

}  // namespace Orvix
