/*
 * Draws one frame of a material by running its parts over a front and a back texture and feeding
 * them the events that drive their triggers. Render loads the input frame, hands the faces to the
 * dense-point object, dispatches gestures, taps and messages, and then draws the visible parts in
 * list order. Each part goes through a draw function registered for its type code or through the
 * default path per face. PrepareBack and SettleOwedBack bracket the drawing and share mBackState,
 * mBackOwed and mOwedFromFront, so that a part finds the current picture in the back texture with
 * as few full copies as possible.
 */
#include "engine/MakeupSuit.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/GlobalStateService.h"
#include "engine/InterFacePointAdapter.h"
#include "engine/MMusicManagerService.h"
#include "engine/SoundService.h"

namespace Orvix {

namespace {

std::unique_ptr<SuitDensePoints> MakeDenseFace() {
    return std::make_unique<InterFacePointAdapter>();
}

// Shared by all suits of the process: a road or factory set here applies to each of them.
struct SuitRegistry {
    std::mutex mutex;
    std::map<int32_t, SuitRenderRoad> roads;
    MakeupSuit::DensePointsFactory densePointsFactory = MakeDenseFace;
};

SuitRegistry& Registry() {
    static SuitRegistry sRegistry;
    return sRegistry;
}

// Null means that the type has no road and takes the default path. The pointer goes into the map,
// so it survives later registrations but not ClearRenderRoads.
const SuitRenderRoad* FindRoad(int32_t typeCode) {
    SuitRegistry& registry = Registry();
    if (registry.roads.empty()) return nullptr;
    auto it = registry.roads.find(typeCode);
    return it == registry.roads.end() ? nullptr : &it->second;
}

uint32_t HandGestureEventId(uint32_t gesture) {
    switch (gesture) {
        case kGestureThumbsUp: return kEventThumbsUp;
        case kGesturePalm: return kEventPalm;
        case kGestureHeart: return kEventHeart;
        case kGestureHandLift: return kEventHandLift;
        case kGestureFistSalute: return kEventFistSalute;
        default: return 0;
    }
}

// A table is needed because the ids do not follow the codes: 2 gives 22, 0 gives 23, 3 gives 25
// and 4 gives 27, as 26 is the tap event. Unlisted codes give 0, which DispatchEventId ignores.
uint32_t ActionEventId(int32_t code) {
    switch (code) {
        case 0: return kEventAction0;
        case 1: return kEventAction1;
        case 2: return kEventActionBlink;
        case 3: return kEventAction3;
        case 4: return kEventAction4;
        case 5: return kEventAction5;
        case 6: return kEventAction6;
        default: return 0;
    }
}

}  // namespace

void MakeupSuit::RegisterRenderRoad(int32_t typeCode, SuitRenderRoad road) {
    std::lock_guard<std::mutex> lock(Registry().mutex);
    Registry().roads[typeCode] = std::move(road);
}

void MakeupSuit::ClearRenderRoads() {
    std::lock_guard<std::mutex> lock(Registry().mutex);
    Registry().roads.clear();
}

// An empty factory restores the default. A suit that already made its dense-point object in Render
// keeps it; the new factory serves only suits that have none yet.
void MakeupSuit::SetDensePointsFactory(DensePointsFactory factory) {
    std::lock_guard<std::mutex> lock(Registry().mutex);
    Registry().densePointsFactory = factory ? std::move(factory) : MakeDenseFace;
}

MakeupSuit::MakeupSuit() {
    // Both callbacks capture this and are registered by the address of the member, so the suit
    // must stay at its address while an input manager is set.
    mActionCallback = [this](int32_t code) { OnAction(code); };
    // Only the tap slot is used; it sees the faces of the frame being rendered.
    mGestureListener.OnTap = [this](float x, float y, int32_t count) { OnTouch(x, y, count); };
}

MakeupSuit::~MakeupSuit() {
    mDensePoints.reset();
    mExtensions.clear();
    mPlaceholder.reset();
    Clear();
    // Unregisters the callbacks that capture this; without it the manager would keep pointers into
    // a destroyed suit.
    SetInputManager(nullptr);
    mTarget.reset();
}

void MakeupSuit::Clear() {
    MMusicManagerService::getInstance()->StopAll();
    // The list holds plain pointers, so this forgets the parts without deleting them; their owner
    // must keep them alive until then.
    mParts.clear();
    mPaintPart = nullptr;
}

// Replaces the part list and the flags, and publishes what the new parts need to the shared
// GlobalStateService. The needs are worked out only here, so a part whose answers change later has
// no effect on them until the next call. Null entries stay in the list, which is why the loops
// over it test for null.
void MakeupSuit::SetParts(const std::vector<MakeupPart*>& parts, const SuitFlags& flags) {
    mFlags = flags;
    if (mTarget) mTarget->PreloadPrograms();
    mParts.clear();
    mPaintPart = nullptr;
    for (MakeupPart* part : parts) {
        mParts.push_back(part);
        if (!part) continue;
        part->SetOwner(this);
        // With several paint parts the last one stays. Its presence limits the default path to one
        // face for all parts of the suit.
        if (part->TypeCode() == kPartType3DPaint) mPaintPart = part;
    }
    auto any = [this](const std::function<bool(const MakeupPart&)>& ask) {
        for (const MakeupPart* part : mParts)
            if (part && ask(*part)) return true;
        return false;
    };
    auto state = GlobalStateService::getInstance();
    // A split effect counts as needing face points whatever its own answer is.
    state->needsFacePoints = any([](const MakeupPart& p) {
        return p.TypeCode() == kPartTypeSplitEffect || p.NeedsFacePoints();
    });
    state->needsHandTracking = any([](const MakeupPart& p) { return p.NeedsHandTracking(); });
    state->needsMask = any([](const MakeupPart& p) { return p.NeedsSegmentationMask(); });
    state->needsInverseMask =
        any([](const MakeupPart& p) { return p.NeedsInverseSegmentationMask(); });
    // Either form of the mask requires segmentation to run, so this must follow the two lines
    // above.
    state->needsSegmentation = state->needsMask || state->needsInverseMask;
    state->needsMaskDistanceField = any([](const MakeupPart& p) { return p.NeedsMaskDistanceField(); });
    state->needsDeviceRotation = any([](const MakeupPart& p) { return p.NeedsDeviceRotation(); });
}

// Types 0 to 7 are kept and others ignored. The value is stored even when the control is disabled,
// so readers have to ask FaceControlEnabled as well.
void MakeupSuit::SetFaceControl(int type, bool enabled, float value) {
    if (type < 0 || type >= 8) return;
    mFaceControlEnabled[type] = enabled;
    mFaceControlValue[type] = value;
}

bool MakeupSuit::FaceControlEnabled(int type) const {
    return type >= 0 && type < 8 && mFaceControlEnabled[type];
}

float MakeupSuit::FaceControlValue(int type) const {
    return (type >= 0 && type < 8) ? mFaceControlValue[type] : 0.0f;
}

SuitExtension* MakeupSuit::Extension(int32_t key) const {
    auto it = mExtensions.find(key);
    return it == mExtensions.end() ? nullptr : it->second.get();
}

// An extension already stored under the key is destroyed, so pointers obtained earlier from
// Extension for that key become invalid.
void MakeupSuit::SetExtension(int32_t key, std::unique_ptr<SuitExtension> extension) {
    mExtensions[key] = std::move(extension);
}

void MakeupSuit::SetInputManager(InputManager* manager) {
    // The old manager is left before the new one is joined, so setting the same manager twice does
    // not register the listeners twice. A manager must be replaced or set to null here before it
    // is destroyed.
    if (mInputManager) {
        mInputManager->RemoveGestureListener(&mGestureListener);
        mInputManager->RemoveMessageListener(&mActionCallback);
    }
    mInputManager = manager;
    if (mInputManager) {
        mInputManager->AddGestureListener(&mGestureListener);
        mInputManager->AddMessageListener(&mActionCallback);
    }
}

void MakeupSuit::ResetEnabledTriggers() {
    for (MakeupPart* part : mParts)
        if (part && part->ResetWhenFaceReturns()) part->ResetTrigger();
}

void MakeupSuit::DispatchEventId(uint32_t eventId) {
    // Id 0 stands for no event; without this test it would match parts whose trigger word is 0.
    if (eventId == 0) return;
    for (MakeupPart* part : mParts) {
        if (!part) continue;
        // A part receives one event at most per call: when both of its words carry the id, the
        // trigger wins over the after-trigger. The part gets its own full word, whose low bits
        // hold the mode.
        if (TriggerEventId(part->Trigger()) == eventId) {
            part->SetEventArrived(1);
            part->OnEvent(part->Trigger());
        } else if (TriggerEventId(part->AfterTrigger()) == eventId) {
            part->SetEventArrived(1);
            part->OnEvent(part->AfterTrigger());
        }
    }
}

void MakeupSuit::Render(int faceCount, SuitFace** faces, float alpha, float dtMs) {
    if (faceCount < 0 || !faces) faceCount = 0;
    // The back texture gets its copy of the frame once a part is about to draw, or at the
    // end of a frame in which no part was visible: the host (a split screen's cell) reads
    // this frame there, never an earlier picture. A host that reads only the front texture
    // (SetBackUnread) spares that copy.
    if (mTarget) mTarget->InitFrontFromSource(mInputTexture, mOutputTexture, mWidth, mHeight, mBorrowInput);
    mBackState = BackState::kUnfilled;
    mBackOwed = false;

    // Faces into the dense-point object.
    if (!mDensePoints) {
        DensePointsFactory factory;
        {
            std::lock_guard<std::mutex> lock(Registry().mutex);
            factory = Registry().densePointsFactory;
        }
        // Made once and kept for the suit's life. If the factory returns null, the next frame
        // tries again.
        if (factory) mDensePoints = factory();
    }
    mFrameFaces.assign(faces, faces + faceCount);
    mLandmarkScratch.clear();
    mRectScratch.clear();
    int32_t frameWidth = 0, frameHeight = 0;
    for (SuitFace* face : mFrameFaces) {
        if (!face) continue;
        face->SetDensePoints(mDensePoints.get());
        const float* landmarks = face->Landmarks();
        if (landmarks) {
            mLandmarkScratch.insert(mLandmarkScratch.end(), landmarks,
                                    landmarks + kFaceLandmarkCount * 2);
        } else {
            // Zeros keep the landmark array in step with the rectangles, one block per face, so a
            // face without landmarks does not shift the data of those after it.
            mLandmarkScratch.insert(mLandmarkScratch.end(), kFaceLandmarkCount * 2, 0.0f);
        }
        mRectScratch.push_back(face->Rect());
        frameWidth = face->FrameWidth();
        frameHeight = face->FrameHeight();
    }
    if (mDensePoints && !mRectScratch.empty()) {
        mDensePoints->SetFaces(static_cast<int>(mRectScratch.size()), frameWidth, frameHeight,
                               mLandmarkScratch.data(), mRectScratch.data());
        mDensePoints->SetCurrentFace(0);
    }

    // Placeholder face for parts drawn without a face.
    if (!mPlaceholder) {
        // Created once, but resized below in each frame because the target may have changed.
        mPlaceholder = std::make_unique<BasicSuitFace>();
        mPlaceholder->noFace = true;
    }
    if (mTarget) mPlaceholder->SetFrameSize(mTarget->Width(), mTarget->Height());
    else mPlaceholder->SetFrameSize(mWidth, mHeight);

    // Hand gestures.
    auto state = GlobalStateService::getInstance();
    const int handCount = std::min(state->HandCount(), kMaxHands);
    // Raised in each frame in which a hand reports the gesture, and once per hand: two hands
    // showing a palm dispatch the palm event twice.
    for (int i = 0; i < handCount; ++i) DispatchEventId(HandGestureEventId(state->Hands()[i].gesture));

    // Queued taps and part messages; taps are mapped into the frame's own width and height.
    if (mInputManager) {
        mInputManager->SetFrameSize(mWidth, mHeight);
        // Runs after mFrameFaces is filled, so taps can be tested against the faces, and before
        // the draw loop, so a part shown or hidden by an event changes in this same frame.
        mInputManager->Update();
    }

    if (mFlags.paused) SoundService::getInstance()->PauseOutput();

    // Parts may change visibility while others render, so each is asked once, in order.
    for (size_t i = 0; i < mParts.size(); ++i) {
        MakeupPart* part = mParts[i];
        if (!part || !part->IsVisible()) continue;
        PrepareBack(part);
        if (part->TypeCode() != kPartTypeInsertFilter) {
            if (mPartRenderHook) mPartRenderHook(*part, false);
            RenderPart(part, faceCount, faces, alpha, dtMs);
            // Covers a part that was skipped or drew on no face: PrepareBack already marked the
            // back as current, so a copy it put off has to be made now for the parts that follow.
            SettleOwedBack();
            if (mPartRenderHook) mPartRenderHook(*part, true);
        } else {
            SettleOwedBack();
        }
        // Cleared after drawing, so the part can still see the event while it renders. A part that
        // is not visible does not get here and keeps its flag.
        part->ClearEventFlag();
    }
    if (mBackState == BackState::kUnfilled && mTarget && !mBackUnread) mTarget->FillBackFromSource();
    // Taps delivered outside a frame see no faces (the host may delete them).
    mFrameFaces.clear();
}

void MakeupSuit::RenderPart(MakeupPart* part, int faceCount, SuitFace** faces, float alpha,
                            float dtMs) {
    if (!part) return;
    if (faceCount < 0 || !faces) faceCount = 0;
    const SuitRenderRoad* road = FindRoad(part->TypeCode());
    // The skip test comes before Update, so the clocks of a skipped part stand still.
    if (road && road->skip && road->skip(*this, *part, faceCount)) return;
    part->SetAlpha(alpha);
    part->Update(dtMs);
    if (road && road->draw) {
        road->draw(*this, *part, faceCount, faces, alpha, dtMs);
        return;
    }
    RenderPartDefault(part, faceCount, faces);
}

void MakeupSuit::RenderPartDefault(MakeupPart* part, int faceCount, SuitFace** faces) {
    if (!part) return;
    if (faceCount < 0 || !faces) faceCount = 0;
    // These parts are drawn exactly once with the placeholder, however many faces there are.
    if (!part->NeedsFacePoints() || part->NeedsHandTracking()) {
        RenderPartOnFace(part, mPlaceholder.get());
        return;
    }
    const int32_t type = part->TypeCode();
    int n = faceCount;
    // The caps on n apply to the order of the faces array, before the sort by area: a limit of 1
    // picks the first face, not the smallest or largest.
    if (type == kPartTypeRealTimeFaceFuse || type == kPartTypePuzzle ||
        type == kPartTypeRealtimeFitFace)
        n = std::min(n, 1);
    if (type == kPartTypeFaceAnimated || type == kPartTypeTransferFeatures ||
        type == kPartTypeCollision) {
        // These three types are still drawn once when no face is found; the other types that need
        // face points draw nothing then.
        if (faceCount == 0) {
            RenderPartOnFace(part, mPlaceholder.get());
            return;
        }
        n = std::min(n, 1);
    }
    if (mPaintPart) n = std::min(n, 1);

    // Ascending whole-number area; equal areas keep the tracker's order.
    mOrderScratch.clear();
    for (int i = 0; i < n; ++i) {
        SuitFace* face = faces[i];
        if (!face) continue;
        const RectF r = face->Rect();
        const float area = r.width * r.height;
        // Converting a float outside the int64 range is undefined, so such areas count as 0, and
        // so does NaN, which fails both comparisons. Areas 1005.2 and 1005.9 both become 1005 and
        // keep their order.
        const int64_t whole = (area > -9.0e18f && area < 9.0e18f) ? static_cast<int64_t>(area) : 0;
        mOrderScratch.emplace_back(whole, face);
    }
    // Small faces come first, so the largest face is drawn last and ends up on top where they
    // overlap.
    std::stable_sort(mOrderScratch.begin(), mOrderScratch.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // An empty list accepts all faces. The filter runs after the caps above, so with n at 1 a
    // first face that is not listed leaves the part undrawn.
    const std::vector<int32_t>& ids = part->FaceIds();
    for (const auto& entry : mOrderScratch) {
        SuitFace* face = entry.second;
        if (mDensePoints) mDensePoints->SetCurrentFace(face->FaceIndex());
        if (ids.empty() || std::find(ids.begin(), ids.end(), face->TrackerId()) != ids.end())
            RenderPartOnFace(part, face);
    }
}

// Draws the part into the back texture, then lays its quad from there onto the front. The quad is
// read only after UpdateFace and Render, as either may build it. A part without a complete quad
// leaves the front untouched here.
void MakeupSuit::RenderPartOnFace(MakeupPart* part, SuitFace* face) {
    if (!part) return;
    part->UpdateFace(face);
    // Does nothing for the first face, since Render has already prepared the back. It matters from
    // the second face on, when a swap for the previous face left the back stale.
    PrepareBack(part);
    part->Render(mTarget.get(), face);
    SettleOwedBack();
    const PartQuad& quad = part->Quad();
    if (!mTarget || !quad.sourcePositions || !quad.normalisedSourcePositions || !quad.indices ||
        quad.indexCount <= 0)
        return;
    // Laying the whole back texture onto the whole front is a swap of the two when the host
    // reads only the front and the part wrote every pixel of the back: one full-frame copy
    // less. A part that draws over the picture it found (a sky box, particles) keeps the copy.
    if (mSwapWholeFrame && part->OverwritesBack() && QuadCoversTarget(quad, mTarget->Width(), mTarget->Height()) &&
        mTarget->SwapFrontBack()) {
        // After the swap the front has the new picture and the back the one from before this part,
        // so the next PrepareBack must refresh it from the front.
        mBackState = BackState::kStale;
        return;
    }
    mTarget->DrawElements(quad.sourcePositions, quad.normalisedSourcePositions, quad.indexCount, quad.indices);
}

// Brings the picture into the back texture before a part draws. Unfilled means nothing was drawn
// this frame, so the copy comes from the source; stale means a swap took place, so it comes from
// the front; current needs no work.
void MakeupSuit::PrepareBack(const MakeupPart* part) {
    if (!mTarget || !part || mBackState == BackState::kCurrent) return;
    // A part that overwrites the whole back texture gets no copy of the picture there; the
    // copy is made after all if it draws nothing (SettleOwedBack).
    mTarget->TakeBackOverwritten();
    // Remembered before the state changes, because SettleOwedBack may have to make the same copy
    // later.
    mOwedFromFront = mBackState == BackState::kStale;
    mBackState = BackState::kCurrent;
    mBackOwed = part->OverwritesBack();
    if (mBackOwed) return;
    if (mOwedFromFront) mTarget->FillBackFromFront();
    else mTarget->FillBackFromSource();
}

// Makes the copy that PrepareBack put off, unless the part reported that it overwrote the back.
// The debt is cleared first, so repeated calls after one part cost nothing.
void MakeupSuit::SettleOwedBack() {
    if (!mBackOwed) return;
    mBackOwed = false;
    if (!mTarget || mTarget->TakeBackOverwritten()) return;
    if (mOwedFromFront) mTarget->FillBackFromFront();
    else mTarget->FillBackFromSource();
}

// An empty filter becomes the tracker ids of all given faces. A filter of just -1 gets the first
// face's id added behind it, so {-1} with a first face of id 7 gives {-1, 7}. Other lists come
// back unchanged.
std::vector<int32_t> MakeupSuit::SelectFaceIds(const MakeupPart& part, int faceCount,
                                               SuitFace** faces) const {
    std::vector<int32_t> ids = part.FaceIds();
    if (faceCount < 0 || !faces) faceCount = 0;
    if (ids.empty()) {
        for (int i = 0; i < faceCount; ++i)
            if (faces[i]) ids.push_back(faces[i]->TrackerId());
    } else if (ids.size() == 1 && ids[0] == -1 && faceCount > 0 && faces[0]) {
        ids.push_back(faces[0]->TrackerId());
    }
    return ids;
}

void MakeupSuit::OnAction(int32_t code) {
    // The event goes out before any reset below, so parts handle it in their old trigger state.
    DispatchEventId(ActionEventId(code));
    if (code == -1) return;
    // Reset wins over pause: when code 5 has both recordEndReset and recordEndPause set, the parts
    // are reset and paused becomes false. While paused is true, Render pauses the sound output in
    // each frame.
    if ((code == 4 && mFlags.recordStartReset) || (code == 5 && mFlags.recordEndReset) ||
        (code == 7 && mFlags.previewStartReset) || (code == 8 && mFlags.previewEndReset)) {
        for (MakeupPart* part : mParts)
            if (part) part->ResetTrigger();
        mFlags.paused = false;
    } else if (code == 5 && mFlags.recordEndPause) {
        mFlags.paused = true;
    }
}

void MakeupSuit::OnTouch(float x, float y, int32_t /*tapCount*/) {
    uint32_t regionId = 0;
    for (SuitFace* face : mFrameFaces) {
        if (!face) continue;
        const int region = face->HitTest(x, y);
        // Regions 1 to 3 map to ids 29 to 31, so region 2 gives 30. Where faces overlap, the last
        // one hit decides.
        if (region >= 1 && region <= 3) regionId = kEventTapRegion1 + static_cast<uint32_t>(region - 1);
    }
    for (MakeupPart* part : mParts) {
        if (!part) continue;
        const uint32_t triggerId = TriggerEventId(part->Trigger());
        const uint32_t afterId = TriggerEventId(part->AfterTrigger());
        // Any-tap words match even when no face was hit; region words need a hit. As in
        // DispatchEventId, the trigger goes before the after-trigger, so one tap delivers one
        // event at most to a part.
        if (triggerId == kEventAnyTap || (regionId != 0 && regionId == triggerId)) {
            part->SetEventArrived(1);
            part->OnEvent(part->Trigger());
        } else if (afterId == kEventAnyTap || (regionId != 0 && regionId == afterId)) {
            part->SetEventArrived(1);
            part->OnEvent(part->AfterTrigger());
        }
    }
}

}  // namespace Orvix
