#pragma once
// The ordered parts of the current material, updated and drawn once per frame.
//
// The host creates one suit, gives it an input manager and a render target, hands it each
// loaded part list with the material's SuitFlags (SetParts), sets the input frame before
// every Render and reads the result from the render target after it: the front texture,
// or the back texture (the output texture when one was given), which holds what the parts
// drew over this frame, and this frame itself when no part drew. The suit publishes the
// parts' needs to GlobalStateService, copies the faces into the dense-point object,
// turns hand gestures (events 34-38), action codes and taps (26, face regions 29-31) into
// trigger events, drives the input manager, and draws every visible part in list order:
// per face (faces by ascending rectangle area), once on its placeholder face, or through
// the render road that the part's kind registered for its type code.
//
// The suit holds plain pointers: the host owns the parts. Everything runs on the GL thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/GestureListener.h"
#include "engine/InputManager.h"
#include "engine/MakeupPart.h"
#include "engine/SuitFace.h"
#include "engine/SuitFlags.h"
#include "engine/SuitRenderTarget.h"

namespace Orvix {

class MakeupSuit;

// Something a render road keeps per suit (a face-lift preview, beauty filters); owned and
// deleted by the suit.
class SuitExtension {
public:
    virtual ~SuitExtension() = default;
};

// How the suit draws parts of one type code, registered by the part kind's library.
struct SuitRenderRoad {
    // Asked before anything else; true skips the part this frame (no Update).
    std::function<bool(MakeupSuit& suit, MakeupPart& part, int faceCount)> skip;
    // Draws the part after its alpha was set and Update ran; empty = the default road.
    std::function<void(MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces,
                       float alpha, float dtMs)>
        draw;
};

class MakeupSuit {
public:
    using DensePointsFactory = std::function<std::unique_ptr<SuitDensePoints>()>;

    MakeupSuit();
    ~MakeupSuit();
    MakeupSuit(const MakeupSuit&) = delete;
    MakeupSuit& operator=(const MakeupSuit&) = delete;

    // Registers the road for a type code (process-wide; call at start, before rendering).
    static void RegisterRenderRoad(int32_t typeCode, SuitRenderRoad road);
    static void ClearRenderRoads();
    // Creates the dense-point object on the first render (process-wide). The default is
    // the face model's dense face (InterFacePointAdapter); an empty function restores it,
    // a function returning null leaves faces without a dense-point object.
    static void SetDensePointsFactory(DensePointsFactory factory);
    // Called in Render just before (after = false) and just after (after = true) each part
    // the suit draws: a visible part other than an insert filter, its whole road on every
    // face included. Profilers bracket it (e.g. glFinish and a clock); empty: none.
    using PartRenderHook = std::function<void(const MakeupPart& part, bool after)>;
    void SetPartRenderHook(PartRenderHook hook) { mPartRenderHook = std::move(hook); }

    // Stops both sound slots, empties the list and forgets the paint part (parts are not
    // deleted).
    void Clear();
    // Copies the flags, preloads programs, takes the parts in order (owner set) and
    // publishes their needs to the global state.
    void SetParts(const std::vector<MakeupPart*>& parts, const SuitFlags& flags);
    // One frame: faces[0 .. faceCount) may be null when faceCount is 0. Host passes 1.0.
    void Render(int faceCount, SuitFace** faces, float alpha, float dtMs);
    // One part (the road of its type code, or the default road).
    void RenderPart(MakeupPart* part, int faceCount, SuitFace** faces, float alpha, float dtMs);
    // UpdateFace, Render, then the back texture laid onto the front inside the part's quad.
    void RenderPartOnFace(MakeupPart* part, SuitFace* face);
    // The copy of the picture into the back texture that a drawing part was not given (it
    // overwrites the back): made now unless the part did overwrite it.
    void SettleOwedBack();
    // Before a part draws: the back texture gets the picture (the frame, or after a swap the
    // front) unless it holds it already or the part overwrites it (then it is owed).
    void PrepareBack(const MakeupPart* part);

    // The default road: once on the placeholder face, or per face by ascending area.
    void RenderPartDefault(MakeupPart* part, int faceCount, SuitFace** faces);
    // Tracker ids of the faces a part of type 4 or 12 is drawn on.
    std::vector<int32_t> SelectFaceIds(const MakeupPart& part, int faceCount,
                                       SuitFace** faces) const;
    // ResetTrigger on every part that asks for it when faces return.
    void ResetEnabledTriggers();
    // Moves the tap listener and the action callback to the manager (not owned; it must
    // outlive the suit or be replaced first, e.g. by SetInputManager(nullptr)).
    void SetInputManager(InputManager* manager);

    // The input callbacks (called through the input manager).
    void OnAction(int32_t code);
    void OnTouch(float x, float y, int32_t tapCount);

    // Host inputs.
    void SetRenderTarget(std::unique_ptr<SuitRenderTarget> target) { mTarget = std::move(target); }
    SuitRenderTarget* RenderTarget() const { return mTarget.get(); }
    void SetInputTexture(uint32_t texture) { mInputTexture = texture; }
    void SetOutputTexture(uint32_t texture) { mOutputTexture = texture; }
    void SetSize(int32_t width, int32_t height) {
        mWidth = width;
        mHeight = height;
    }
    void SetBorrowInput(bool borrow) { mBorrowInput = borrow; }
    // The host reads only the front texture: a frame in which no part is visible leaves the
    // back texture as it was (no copy). By default the back (or the output texture) holds
    // every frame's result, as the front does.
    void SetBackUnread(bool unread) { mBackUnread = unread; }
    // For a host that reads only the front texture after Render (the live view): a part
    // whose quad covers the whole frame has its picture made the front by swapping the two
    // textures instead of copying it (the back texture then holds an older picture). Off by
    // default: hosts that read the back or output texture keep the copy.
    void SetSwapWholeFrame(bool swap) { mSwapWholeFrame = swap; }
    void SetBeautyStrength(float strength) { mBeautyStrength = strength; }
    float BeautyStrength() const { return mBeautyStrength; }
    void SetFaceControl(int type, bool enabled, float value);
    bool FaceControlEnabled(int type) const;
    float FaceControlValue(int type) const;

    const std::vector<MakeupPart*>& Parts() const { return mParts; }
    const SuitFlags& Flags() const { return mFlags; }
    bool IsPaused() const { return mFlags.paused; }
    const std::string& BackgroundMusic() const { return mFlags.bgm; }
    bool HasPaintPart() const { return mPaintPart != nullptr; }
    MakeupPart* PaintPart() const { return mPaintPart; }
    SuitDensePoints* DensePoints() const { return mDensePoints.get(); }
    SuitFace* PlaceholderFace() const { return mPlaceholder.get(); }
    InputManager* GetInputManager() const { return mInputManager; }
    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    // Per-suit objects of render roads, created on first use.
    SuitExtension* Extension(int32_t key) const;
    void SetExtension(int32_t key, std::unique_ptr<SuitExtension> extension);

private:
    // Event flag and OnEvent for every part whose trigger (else after trigger) has the id.
    void DispatchEventId(uint32_t eventId);

    std::vector<MakeupPart*> mParts;
    std::unique_ptr<SuitRenderTarget> mTarget;
    PartRenderHook mPartRenderHook;
    std::unique_ptr<SuitDensePoints> mDensePoints;
    std::unique_ptr<BasicSuitFace> mPlaceholder;
    std::map<int32_t, std::unique_ptr<SuitExtension>> mExtensions;
    uint32_t mOutputTexture = 0;
    uint32_t mInputTexture = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mBorrowInput = true;
    bool mBackUnread = false;
    MakeupPart* mPaintPart = nullptr;
    // What the back texture holds: nothing yet this frame, the picture, or an older picture
    // (after a swap).
    enum class BackState { kUnfilled, kCurrent, kStale };
    BackState mBackState = BackState::kUnfilled;
    bool mBackOwed = false;
    bool mOwedFromFront = false;
    bool mSwapWholeFrame = false;
    float mBeautyStrength = 1.0f;
    bool mFaceControlEnabled[8] = {};
    float mFaceControlValue[8] = {};
    SuitFlags mFlags;
    InputManager* mInputManager = nullptr;
    InputManager::MessageListener mActionCallback;
    GestureListener mGestureListener;
    std::vector<SuitFace*> mFrameFaces;  // this frame's faces, for OnTouch
    std::vector<float> mLandmarkScratch;
    std::vector<RectF> mRectScratch;
    std::vector<std::pair<int64_t, SuitFace*>> mOrderScratch;
};

}  // namespace Orvix
