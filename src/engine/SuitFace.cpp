/*
 * Implements the plain face record: region hits, shared mesh buffers and an ordered list of event
 * bindings. The buffers get their full size in the constructor, and the pointers MeshBuffers hands
 * out rely on the vectors never being resized.
 */
#include "engine/SuitFace.h"

#include <algorithm>

namespace Orvix {

BasicSuitFace::BasicSuitFace()
    : landmarks(kFaceLandmarkCount * 2, 0.0f),
      mIndices(kMaxMeshIndices, 0),
      mPositions(kMaxMeshVertices * 2, 0.0f),
      mNormalised(kMaxMeshVertices * 2, 0.0f),
      mTexCoords(kMaxMeshVertices * 2, 0.0f) {}

int BasicSuitFace::HitTest(float x, float y) const {
    // Right and bottom edges are exclusive; where regions overlap, the lowest number wins.
    for (int i = 0; i < 3; ++i) {
        const RectF& r = regions[i];
        if (r.width > 0.0f && r.height > 0.0f && x >= r.x && x < r.x + r.width && y >= r.y &&
            y < r.y + r.height)
            return i + 1;
    }
    return 0;
}

FaceMeshBuffers BasicSuitFace::MeshBuffers() {
    FaceMeshBuffers b;
    b.indexCount = &mIndexCount;
    b.indices = mIndices.data();
    b.positions = mPositions.data();
    b.normalisedPositions = mNormalised.data();
    b.texCoords = mTexCoords.data();
    return b;
}

void BasicSuitFace::AddBinding(uint32_t triggerWord, FaceEventTarget* target) {
    bindings.push_back({triggerWord, target});
}

void BasicSuitFace::RemoveBinding(uint32_t triggerWord, FaceEventTarget* target) {
    auto it = std::find_if(bindings.begin(), bindings.end(), [&](const Binding& b) {
        return b.triggerWord == triggerWord && b.target == target;
    });
    if (it != bindings.end()) bindings.erase(it);
}

void BasicSuitFace::Fire(uint32_t triggerWord) {
    // Iterating over a copy lets a target add or remove bindings in OnEvent; one removed meanwhile
    // still fires, so targets must outlive the call.
    const std::vector<Binding> snapshot = bindings;
    for (const Binding& b : snapshot) {
        if (b.triggerWord != triggerWord || !b.target) continue;
        b.target->SetEventArrived(1);
        b.target->OnEvent(triggerWord);
    }
}

}  // namespace Orvix
