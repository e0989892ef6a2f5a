/*
 * Puts the face-lift and face-control part kinds into service: RegisterReshapeKinds gives each
 * kind a factory and a render road, and the road lambdas drop their two float arguments and
 * forward to the draw functions. Both draw functions downcast the part, take the suit's render
 * target and dense face points, and then work through the positions chosen by SelectedFaceIndices.
 * Face-lift parts of one suit share a single renderer held in the suit's extension slot, while
 * face control draws through the part itself.
 */
#include "parts/reshape/ReshapeRoads.h"

#include <algorithm>

#include "engine/InterFacePointAdapter.h"
#include "engine/PartFactory.h"
#include "engine/SuitRenderTarget.h"
#include "parts/reshape/MakeupFaceControlPart.h"
#include "parts/reshape/MakeupFaceliftPart.h"

namespace Orvix {

namespace {

// Gives null unless the suit's point source is an InterFacePointAdapter; the cast also turns a
// null source into null. The result points at the adapter's own points, so callers must not free
// it.
const CInterFacePoint* DenseFacesOf(const MakeupSuit& suit) {
    auto* adapter = dynamic_cast<InterFacePointAdapter*>(suit.DensePoints());
    return adapter ? &adapter->Points() : nullptr;
}

}  // namespace

SuitFaceLiftPreview* FaceLiftPreviewOf(const MakeupSuit& suit) {
    return dynamic_cast<SuitFaceLiftPreview*>(suit.Extension(SuitFaceLiftPreview::kExtensionKey));
}

// Returns positions in the faces array, not tracker ids: with tracker ids 7 and 9 and a selection
// of 9, the result is {1}. Null slots are skipped without shifting later positions, which keeps
// the indices valid for the dense points.
std::vector<int> SelectedFaceIndices(const MakeupSuit& suit, const MakeupPart& part,
                                     int faceCount, SuitFace** faces) {
    std::vector<int> indices;
    if (faceCount <= 0 || !faces) return indices;
    const std::vector<int32_t> ids = suit.SelectFaceIds(part, faceCount, faces);
    // A lone -1 stands for position 0 and is not looked up as a tracker id. If slot 0 is null,
    // nothing is selected; the next face does not take its place.
    const bool firstOnly = part.FaceIds().size() == 1 && part.FaceIds()[0] == -1;
    for (int i = 0; i < faceCount; ++i) {
        if (!faces[i]) continue;
        if (firstOnly) {
            if (i == 0) indices.push_back(0);
            continue;
        }
        if (std::find(ids.begin(), ids.end(), faces[i]->TrackerId()) != ids.end()) indices.push_back(i);
    }
    return indices;
}

void DrawFaceliftPart(MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces) {
    auto* lift = dynamic_cast<MakeupFaceliftPart*>(&part);
    SuitRenderTarget* target = suit.RenderTarget();
    if (!lift || !target) return;
    SuitFaceLiftPreview* extension = FaceLiftPreviewOf(suit);
    if (!extension) {
        // Ownership moves into the suit here, so the raw pointer is fetched again through the
        // lookup. The result of Init is kept in the extension, which means a failed Init is not
        // retried on later draws.
        suit.SetExtension(SuitFaceLiftPreview::kExtensionKey, std::make_unique<SuitFaceLiftPreview>());
        extension = FaceLiftPreviewOf(suit);
        extension->initialised = extension->preview.Init();
    }
    if (!extension->initialised) return;
    const CInterFacePoint* dense = DenseFacesOf(suit);
    // Checked after the renderer has been set up, so a frame without dense points still leaves it
    // ready for the next one.
    if (!dense) return;
    const int32_t channel = lift->LiftControlType();
    for (int i : SelectedFaceIndices(suit, part, faceCount, faces)) {
        // Channel -1 means no live control: the part's own type and parameters are used as read,
        // and a type of -1 leaves the face alone.
        if (channel == -1) {
            if (lift->FacemeshType() == -1) continue;
            extension->preview.Process(dense, faceCount, target->Width(), target->Height(),
                                       target->FrameBuffer(), target->FrontTexture(),
                                       target->BackTexture(), lift->FacemeshType(),
                                       lift->FacemeshParameters(), i);
        } else {
            // A channel outside 0..7 counts as disabled.
            if (!suit.FaceControlEnabled(channel)) continue;
            // The channel supplies only the parameters; the reshape type still comes from the
            // part.
            const std::vector<float> params = lift->MapLiftControl(suit.FaceControlValue(channel));
            extension->preview.Process(dense, faceCount, target->Width(), target->Height(),
                                       target->FrameBuffer(), target->FrontTexture(),
                                       target->BackTexture(), lift->FacemeshType(), params, i);
        }
    }
}

// Unlike the face-lift draw, a null dense pointer does not stop this one: it is handed on to
// RenderFaces.
void DrawFaceControlPart(MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces) {
    auto* control = dynamic_cast<MakeupFaceControlPart*>(&part);
    SuitRenderTarget* target = suit.RenderTarget();
    if (!control || !target) return;
    const CInterFacePoint* dense = DenseFacesOf(suit);
    for (int i : SelectedFaceIndices(suit, part, faceCount, faces))
        control->RenderFaces(target, dense, faceCount, i);
}

// True only when both factories were accepted. The &= does not short-circuit, so the second kind
// is tried even if the first fails, and both render roads are registered whatever the result.
bool RegisterReshapeKinds() {
    bool ok = RegisterPartKind("Orvix::MakeupFaceliftPart",
                               [] { return std::unique_ptr<MakeupPart>(new MakeupFaceliftPart()); });
    ok &= RegisterPartKind("Orvix::MakeupFaceControlPart",
                           [] { return std::unique_ptr<MakeupPart>(new MakeupFaceControlPart()); });
    SuitRenderRoad liftRoad;
    liftRoad.draw = [](MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces, float,
                       float) { DrawFaceliftPart(suit, part, faceCount, faces); };
    MakeupSuit::RegisterRenderRoad(kPartTypeFacelift, liftRoad);
    SuitRenderRoad controlRoad;
    controlRoad.draw = [](MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces,
                          float, float) { DrawFaceControlPart(suit, part, faceCount, faces); };
    MakeupSuit::RegisterRenderRoad(kPartTypeFaceControl, controlRoad);
    return ok;
}

}  // namespace Orvix
