/*
 * Presents a face record through the suit's interface, turning its types into the suit's and
 * handing out pointers into its mesh arrays. A null record is allowed throughout: queries give
 * empty values and changes are dropped.
 */
#include "engine/FaceRecordAdapter.h"

#include <algorithm>

#include "engine/InterFacePointAdapter.h"

namespace Orvix {

// MeshBuffers casts point arrays to float arrays; padding in FacePoint would shift every
// coordinate after the first point.
static_assert(sizeof(FacePoint) == 2 * sizeof(float), "face points are x, y float pairs");

RectF FaceRecordAdapter::Rect() const {
    if (!mFace) return RectF{};
    const nuvik::OvRectF& r = mFace->Rect();
    return RectF{r.x, r.y, r.width, r.height};
}

void FaceRecordAdapter::SetDensePoints(SuitDensePoints* densePoints) {
    if (!mFace) return;
    auto* dense = dynamic_cast<InterFacePointAdapter*>(densePoints);
    mFace->SetDenseFace(dense ? &dense->Points() : nullptr);
}

FaceMeshBuffers FaceRecordAdapter::MeshBuffers() {
    FaceMeshBuffers b;
    if (!mFace) return b;
    // The count lives in this adapter, so the pointer is valid only as long as the adapter is.
    b.indexCount = &mIndexCount;
    b.indices = mFace->MeshIndices();
    b.positions = reinterpret_cast<float*>(mFace->MeshPositions());
    b.normalisedPositions = reinterpret_cast<float*>(mFace->MeshNormalisedPositions());
    b.texCoords = reinterpret_cast<float*>(mFace->MeshTexCoords());
    return b;
}

// Duplicates aren't checked: adding the same pair twice stores two bindings.
void FaceRecordAdapter::AddBinding(uint32_t triggerWord, FaceEventTarget* target) {
    if (!mFace) return;
    TriggerBinding binding;
    binding.triggerWord = triggerWord;
    binding.part = target;
    mFace->Bindings().push_back(binding);
}

// Erases the first match only, so each AddBinding needs its own RemoveBinding. An unknown pair is
// ignored.
void FaceRecordAdapter::RemoveBinding(uint32_t triggerWord, FaceEventTarget* target) {
    if (!mFace) return;
    auto& bindings = mFace->Bindings();
    auto it = std::find_if(bindings.begin(), bindings.end(), [&](const TriggerBinding& b) {
        return b.triggerWord == triggerWord && b.part == target;
    });
    if (it != bindings.end()) bindings.erase(it);
}

}  // namespace Orvix
