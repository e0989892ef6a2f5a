/*
 * Draws facial features onto the frame from a per-frame list of records, on top of what the
 * animated base part does. Prepare reads the list from the data file and, only if that succeeds,
 * creates one renderer per record kind. Render takes the records of the base part's current frame,
 * passes each to the renderer of its kind together with the face's dense points, and then lets the
 * base part do its own drawing. The loaded flag ties the two together: without data, Render
 * returns before drawing.
 */
#include "parts/rules/MakeupTransferFeaturesPart.h"

#include <cstdio>

#include "config/OVPugiAny.h"
#include "config/OVPugiDict.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "face/InterFacePoint.h"
#include "particles/CTransferFeaturesRender.h"
#include "platform/Log.h"

namespace Orvix {

// The text starts with the frame total, followed by records of six values: after a total of 2,
// "0,1,0.1,0.2,0.3,0.4," adds a record of kind 1 to frame 0. Failure returns false with the list
// empty; a valid total without records still succeeds.
bool LoadTransferData(const std::string& path, std::vector<std::vector<TransferRecord>>* frames) {
    frames->clear();
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        OV_LOGE("MakeupTransferFeaturesPart: %s load failed", path.c_str());
        return false;
    }
    int total = 0;
    if (std::fscanf(file, "%d,", &total) != 1) {
        OV_LOGE("MakeupTransferFeaturesPart::LoadData: read frame total failed");
        std::fclose(file);
        return false;
    }
    // Checked before the resize, so a bad total cannot become a huge or negative allocation size.
    if (total < 1 || total > kMaxTransferFrames) {
        OV_LOGE("MakeupTransferFeaturesPart::LoadData: %s: frame total %d outside 1..%d", path.c_str(), total,
                kMaxTransferFrames);
        std::fclose(file);
        return false;
    }
    frames->resize(static_cast<size_t>(total));
    TransferRecord r;
    // Only converted values are counted, so the last record may lack its closing comma. Reading
    // ends at the first text that does not fit the pattern, keeping the records before it.
    while (std::fscanf(file, "%d,%d,%f,%f,%f,%f,", &r.frame, &r.kind, &r.x, &r.y, &r.w, &r.h) == 6) {
        // Both numbers are used as indexes later, so records outside the range are dropped here:
        // with a total of 2, frame 2 is skipped. File order is kept within a frame.
        if (r.frame >= 0 && r.frame < total && r.kind >= 0 && r.kind <= 2) (*frames)[static_cast<size_t>(r.frame)].push_back(r);
    }
    std::fclose(file);
    return true;
}

MakeupTransferFeaturesPart::MakeupTransferFeaturesPart() { mTypeCode = kPartTypeTransferFeatures; }

MakeupTransferFeaturesPart::~MakeupTransferFeaturesPart() = default;

void MakeupTransferFeaturesPart::ClearRuntimeHandles() { MakeupAnnimatedPart::ClearRuntimeHandles(); }

std::unique_ptr<MakeupPart> MakeupTransferFeaturesPart::Clone() const {
    auto copy = std::make_unique<MakeupTransferFeaturesPart>();
    copy->MakeupAnnimatedPart::operator=(*this);
    // Handles that came along with the base assignment are cleared before Prepare sets up the
    // copy's own. The records are not copied but read again from the data path.
    copy->MakeupAnnimatedPart::ClearRuntimeHandles();
    copy->mDataPath = mDataPath;
    copy->Prepare();
    return copy;
}

bool MakeupTransferFeaturesPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupAnnimatedPart::ReadConfig(dict);
    // Without the key, the path keeps its earlier value.
    if (const OVPugiAny v = dict.Get("DataPath"); v.GetObject()) mDataPath = v.ToPath();
    return ok;
}

bool MakeupTransferFeaturesPart::LoadData() {
    mLoaded = LoadTransferData(mDataPath, &mFrames);
    return mLoaded;
}

bool MakeupTransferFeaturesPart::Ready() const {
    if (!mLoaded) OV_LOGE("MakeupTransferFeaturesPart::Ready: is not load data !");
    return mLoaded;
}

// Can be called again: the old records go first, and a failed load leaves the list empty and the
// flag false.
void MakeupTransferFeaturesPart::Prepare() {
    MakeupAnnimatedPart::Prepare();
    mFrames.clear();
    if (!LoadData()) {
        mFrames.clear();
        return;
    }
    for (auto& render : mRenders) {
        render = std::make_unique<CTransferFeaturesRender>();
        render->Initialize();
    }
    if (!mLoaded) {
        Ready();
        OV_LOGE("MakeupTransferFeaturesPart::Prepare: real time transfer features is not ready !");
    }
}

void MakeupTransferFeaturesPart::Render(SuitRenderTarget* target, SuitFace* face) {
    // Reset before the early returns, so the counts describe this call even when nothing is drawn.
    mRenderCounts = {0, 0, 0};
    if (!target || !face) return;
    if (!Ready()) return;
    // Prepare creates all the renderers together, so testing the first one covers the rest.
    if (IsVisible() && !face->IsNoFace() && mRenders[0]) {
        // Dense points are reachable only through this adapter type; with another kind of face the
        // features are skipped and logged, yet the base part still draws.
        const auto* adapter = dynamic_cast<const FaceRecordAdapter*>(face);
        const Face* record = adapter ? adapter->Record() : nullptr;
        const FacePoint* dense =
            record && record->DenseFace() ? record->DenseFace()->GetFacePoints(face->FaceIndex()) : nullptr;
        if (!dense) {
            OV_LOGE("MakeupTransferFeaturesPart::Render: inter face points failed !");
        } else {
            // The index comes from the base part's animation and may exceed the frames in the data
            // file, hence the range check.
            const int32_t frameIndex = mLastFrameShown;
            if (frameIndex < 0 || frameIndex >= static_cast<int32_t>(mFrames.size())) {
                OV_LOGE("MakeupTransferFeaturesPart::Render: frameTotal <= frameIndex || frameIndex < 0 !");
            } else {
                // Flattened to x, y pairs: point k sits at 2k and 2k + 1, so 310 points fill 620
                // floats.
                std::vector<float> points(2 * 310);
                for (int k = 0; k < 310; ++k) points[2 * k] = dense[k].x, points[2 * k + 1] = dense[k].y;
                for (auto& r : mRenders) r->ClearUpdated();
                bool updated[3] = {false, false, false};
                const int W = mMaterialWidth, H = mMaterialHeight;
                for (const TransferRecord& rec : mFrames[static_cast<size_t>(frameIndex)]) {
                    CTransferFeaturesRender& render = *mRenders[static_cast<size_t>(rec.kind)];
                    // A renderer is updated at its first record of this frame; further records of
                    // the same kind reuse that, and kinds without records cost no update.
                    if (!updated[rec.kind]) {
                        render.Update(face->FrameWidth(), face->FrameHeight(), points.data(), rec.kind);
                        updated[rec.kind] = true;
                    }
                    TransferFeatureRecord data;
                    data.frameIndex = rec.frame;
                    data.position = rec.kind;
                    // Record values are fractions of the material's size: x = 0.25 on a material
                    // 400 wide gives 100.
                    data.anchor1[0] = rec.x * W;
                    data.anchor1[1] = rec.y * H;
                    data.anchor2[0] = rec.w * W;
                    data.anchor2[1] = rec.h * H;
                    render.Render(mMaterialTexture, W, H, target->FrontTexture(), target->Width(), target->Height(),
                                  points.data(), data);
                    ++mRenderCounts[static_cast<size_t>(rec.kind)];
                }
            }
        }
    }
    // Reached with no face or a hidden part too, as long as the data is loaded.
    MakeupAnnimatedPart::UpdateFace(face);
    MakeupAnnimatedPart::Render(target, face);
}

}  // namespace Orvix
