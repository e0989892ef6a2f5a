/*
 * Puts one face tracking interface in front of two interchangeable back ends and keeps the faces
 * of the latest frame for the getters to copy out. LoadModel picks the back end, StartTracking
 * opens the gate that Track checks, and Track refills the face list that the three GetList methods
 * read. Settings live in this object as well as in the back end, so they can be made before a
 * model is loaded and survive a change of model.
 */
#include "tracking/FaceTracker.h"

#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "tracking/MeshFaceTracker.h"
#include "tracking/ScriptedFaceTracker.h"

namespace sdm {
namespace {
const char* const kLoadCaller = "sdm::FaceTracker::LoadModel()";
}

FaceTracker::FaceTracker() = default;
FaceTracker::~FaceTracker() = default;

bool FaceTracker::LoadModel(const char* detectorModel, const char* meshModel, const char* /*trackerModel*/) {
    // The old back end goes first, so a failed load leaves none at all rather than the previous
    // one. Tracking is also off afterwards, and StartTracking must be called again even when the
    // load succeeds.
    mBackend.reset();
    mFaces.clear();
    mTracking = false;
    const std::string first = detectorModel != nullptr ? detectorModel : "";
    if (!first.empty() && Orvix::ScriptedFaceTracker::IsScript(first)) {
        auto scripted = std::make_unique<Orvix::ScriptedFaceTracker>();
        // The new back end stays in a local pointer until its files have loaded; on failure it is
        // destroyed here and mBackend stays null.
        if (!scripted->Load(first, kLoadCaller)) return false;
        mBackend = std::move(scripted);
    } else {
        auto networks = std::make_unique<Orvix::MeshFaceTracker>();
        if (!networks->Load(first, meshModel != nullptr ? meshModel : "", kLoadCaller)) return false;
        mBackend = std::move(networks);
    }
    // A fresh back end knows nothing of earlier setter calls, so the stored values are handed to
    // it now.
    mBackend->SetDetectInterval(mDetectInterval);
    mBackend->SetBackgroundSearch(mBackgroundSearch);
    mBackend->SetSearchInStep(mSearchInStep, mSearchInStepSpacing);
    return true;
}

bool FaceTracker::StartTracking() {
    if (!mBackend) {
        OV_LOGE("sdm::FaceTracker::StartTracking(): no model loaded; face tracking is off");
        return false;
    }
    // Restarting without a stop in between also drops the old faces and starts the ids again.
    mBackend->Reset();
    mFaces.clear();
    mTracking = true;
    return true;
}

void FaceTracker::StopTracking() {
    mTracking = false;
    mFaces.clear();
    if (mBackend) mBackend->Reset();
}

void FaceTracker::SetDetectInterval(int frames) {
    mDetectInterval = std::max(1, frames);
    if (mBackend) mBackend->SetDetectInterval(mDetectInterval);
}

void FaceTracker::SetBackgroundSearch(bool on) {
    mBackgroundSearch = on;
    if (mBackend) mBackend->SetBackgroundSearch(on);
}

void FaceTracker::SetSearchInStep(int frames, int spacing) {
    // A negative delay counts as 0, which turns the in-step mode off, and the spacing is at least
    // one frame.
    mSearchInStep = std::max(0, frames);
    mSearchInStepSpacing = std::max(1, spacing);
    if (mBackend) mBackend->SetSearchInStep(mSearchInStep, mSearchInStepSpacing);
}

void FaceTracker::FrameShown() {
    if (mBackend) mBackend->FrameShown();
}

void FaceTracker::WaitForSearch() {
    if (mBackend) mBackend->WaitForSearch();
}

int FaceTracker::Track(const uint8_t* rgba, const uint8_t* gray, int width, int height, int orientation,
                       void* reserved) {
    // Cleared before any check, so after a rejected frame the getters report no faces instead of
    // those of the frame before.
    mFaces.clear();
    if (!mTracking || !mBackend) return 0;
    // At the size limit a frame takes 16384 x 16384 x 4 = 2^30 bytes, which still fits a signed
    // 32-bit integer.
    if (rgba == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        OV_LOGE("sdm::FaceTracker::Track(): no frame or bad size %d x %d", width, height);
        return 0;
    }
    if (gray != nullptr || reserved != nullptr) {
        OV_LOGE("sdm::FaceTracker::Track(): only RGBA frames are supported (gray and reserved must be null)");
        return 0;
    }
    if (orientation != 0 && orientation != 90 && orientation != 180 && orientation != 270) {
        OV_LOGE("sdm::FaceTracker::Track(): orientation %d is not 0, 90, 180 or 270", orientation);
        return 0;
    }
    mBackend->Track(rgba, width, height, orientation, mFaces);
    // Callers may size their buffers for kMaxFaces, so the limit is enforced here whatever the
    // back end returns; the faces first in order are kept.
    if (mFaces.size() > static_cast<size_t>(kMaxFaces)) mFaces.resize(kMaxFaces);
    return static_cast<int>(mFaces.size());
}

int FaceTracker::GetListRect(float* rects) const {
    if (rects == nullptr) return 0;
    // Rectangles are packed without gaps, so face 2 starts at float 8. The three getters walk the
    // same list, so index i means the same face in each.
    for (size_t i = 0; i < mFaces.size(); ++i) std::memcpy(rects + 4 * i, mFaces[i].rect, sizeof(mFaces[i].rect));
    return static_cast<int>(mFaces.size());
}

int FaceTracker::GetListLandmark(float* landmarks) const {
    if (landmarks == nullptr) return 0;
    for (size_t i = 0; i < mFaces.size(); ++i) {
        // Each face takes 2 x 77 = 154 floats, so face 2 starts at float 308.
        std::copy(mFaces[i].landmarks.begin(), mFaces[i].landmarks.end(), landmarks + 2 * kPointCount * i);
    }
    return static_cast<int>(mFaces.size());
}

int FaceTracker::GetListId(int* ids) const {
    if (ids == nullptr) return 0;
    for (size_t i = 0; i < mFaces.size(); ++i) ids[i] = mFaces[i].id;
    return static_cast<int>(mFaces.size());
}

}  // namespace sdm
