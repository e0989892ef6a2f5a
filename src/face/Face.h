#pragma once
// The per-face record of the engine: current and previous 77 landmarks and rectangles,
// image size, head pose, eye data, head-turn and nod flags, and the bindings of the
// parts that listen to face conditions.
//
// Contract:
//  - The owner writes the landmarks, rectangles, image size, eye data and frame each
//    frame, then calls Update(dt): the head pose is estimated and every bound condition
//    is evaluated; a binding's target gets SetEventArrived(1) and OnEvent(trigger word)
//    when its condition begins (edge-triggered), never again while it holds.
//  - Face-condition codes (high 16 bits of a trigger word): 1-3 blinks, 10/11 mouth open
//    or not, 12 nod, 13 lips together, 14-18 head turns and pitch, 19/20 mouth wide open
//    or not, 21 always, 33 face moved. Other codes are left to the engine.
//  - A zero denominator in a ratio makes the condition false.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "face/FaceEventTarget.h"
#include "face/TriangleMeshRequest.h"
#include "nuvik/OvRect.h"

namespace Orvix {

class CInterFacePoint;

struct TriggerBinding {
    uint32_t triggerWord = 0;          // high 16 bits condition code, low 16 bits mode
    FaceEventTarget* part = nullptr;   // not owned
    int32_t state = 0;                 // 0 none, 1 began, 2 held
};

// Face-condition codes evaluated by Face::Update.
enum FaceCondition : uint32_t {
    kConditionBlinkEither = 1,
    kConditionBlinkLeft = 2,
    kConditionBlinkRight = 3,
    kConditionMouthOpen = 10,
    kConditionMouthNotOpen = 11,
    kConditionNod = 12,
    kConditionLipsTogether = 13,
    kConditionHeadAnyTurn = 14,
    kConditionTurnB = 15,
    kConditionTurnA = 16,
    kConditionPitchUp = 17,
    kConditionPitchDown = 18,
    kConditionMouthWideOpen = 19,
    kConditionMouthNotWideOpen = 20,
    kConditionAlways = 21,
    kConditionFaceMoved = 33,
};

class Face {
public:
    static constexpr int kLandmarkFloats = 2 * 77;

    Face();
    ~Face();
    Face(const Face& other);
    // Copies the landmarks and previous landmarks, the first 77 points of each mesh
    // buffer, both pose solutions, rectangle, tracker id, index, image size, head flags
    // turn A and turn B, frame size, nod flag, nod timer, nod ring index and count and
    // the enabled flag; the dense-face provider and the frame pixels become null.
    // Bindings, condition states, the previous rectangle, the eye data and the nod ring
    // values are not copied.
    Face& operator=(const Face& other);

    void Update(float dtMs);
    void EstimatePose();
    // which 0: the 19-point solution; any other value: the 16-point solution.
    void GetPose(float translation[3], float rotation[3], int which) const;
    void Reset();
    bool TestDistanceRatio(float threshold) const;
    bool TestMouthShape() const;
    bool FaceMoved(float factor) const;
    // 1 below the chin, 2 above the forehead, 3 cheeks and upper lip, 0 elsewhere, without
    // a dense-face provider or for an index outside the provider's slots.
    int HitTest(float x, float y) const;
    int GetTrangleMesh(TriangleMeshRequest* request);

    // The current landmarks become the previous ones and the given 77 landmarks (and
    // rectangle) the current ones.
    void AdvanceLandmarks(const float* landmarks77, const nuvik::OvRectF& rect);

    int Index() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    int TrackerId() const { return mTrackerId; }
    void SetTrackerId(int id) { mTrackerId = id; }
    float* Landmarks() { return mLandmarks.get(); }
    const float* Landmarks() const { return mLandmarks.get(); }
    float* PreviousLandmarks() { return mPreviousLandmarks.get(); }
    const float* PreviousLandmarks() const { return mPreviousLandmarks.get(); }
    const nuvik::OvRectF& Rect() const { return mRect; }
    void SetRect(const nuvik::OvRectF& rect) { mRect = rect; }
    const nuvik::OvRectF& PreviousRect() const { return mPreviousRect; }
    void SetPreviousRect(const nuvik::OvRectF& rect) { mPreviousRect = rect; }
    int ImageWidth() const { return mImageWidth; }
    int ImageHeight() const { return mImageHeight; }
    void SetImageSize(int width, int height) {
        mImageWidth = width;
        mImageHeight = height;
    }
    CInterFacePoint* DenseFace() const { return mDenseFace; }
    void SetDenseFace(CInterFacePoint* dense) { mDenseFace = dense; }
    int LastMeshResult() const { return mLastMeshResult; }
    // The index count of the mesh buffers below (the last GetTrangleMesh result); parts
    // that fill the buffers themselves (quads) write it here.
    int32_t* MeshIndexCount() { return &mLastMeshResult; }

    // Mesh output buffers shared by the parts drawn on this face: 3 x 545 indices and
    // 310 points each.
    uint16_t* MeshIndices() { return mMeshIndices.get(); }
    FacePoint* MeshPositions() { return mMeshPositions.get(); }
    FacePoint* MeshNormalisedPositions() { return mMeshNormalised.get(); }
    FacePoint* MeshTexCoords() { return mMeshTexCoords.get(); }

    std::vector<TriggerBinding>& Bindings() { return mBindings; }
    const std::vector<TriggerBinding>& Bindings() const { return mBindings; }
    const std::map<int, int>& ConditionStates() const { return mStates; }

    // Left eye centre x, y, radius, right eye centre x, y, radius.
    void SetEyes(const float eyes[6]);
    const float* Eyes() const { return mEyes; }

    bool TurnA() const { return mHeadFlags[0] != 0; }
    bool TurnB() const { return mHeadFlags[1] != 0; }
    bool PitchUp() const { return mHeadFlags[2] != 0; }
    bool PitchDown() const { return mHeadFlags[3] != 0; }

    void SetFrame(const uint8_t* rgba, int width, int height) {
        mFramePixels = rgba;
        mFrameWidth = width;
        mFrameHeight = height;
    }
    const uint8_t* FramePixels() const { return mFramePixels; }
    int FrameWidth() const { return mFrameWidth; }
    int FrameHeight() const { return mFrameHeight; }

    float NodTimer() const { return mNodTimer; }
    bool NodFlag() const { return mNodFlag != 0; }
    int NodRingIndex() const { return mNodRingIndex; }
    int NodSampleCount() const { return mNodCount; }

    bool Enabled() const { return mEnabled != 0; }
    void SetEnabled(bool enabled) { mEnabled = enabled ? 1 : 0; }
    // Set on the suit's placeholder record: face-driven parts draw nothing on it.
    bool NoFace() const { return mNoFace; }
    void SetNoFace(bool noFace) { mNoFace = noFace; }

private:
    bool ConditionActive(uint32_t code) const;
    bool EyeClosed(bool left) const;
    float MouthOpeningRatio(bool* valid) const;
    void SolvePose(const int* rows, int count, float translation[3], float rotation[3],
                   const float* guessTranslation, const float* guessRotation);

    int mIndex = -1;
    int mTrackerId = -1;
    std::unique_ptr<float[]> mLandmarks;
    nuvik::OvRectF mRect;
    int mImageWidth = 1000;
    int mImageHeight = 1500;
    CInterFacePoint* mDenseFace = nullptr;
    int32_t mLastMeshResult = 0;
    std::unique_ptr<uint16_t[]> mMeshIndices;     // 3270 bytes
    std::unique_ptr<FacePoint[]> mMeshPositions;  // 310 points each
    std::unique_ptr<FacePoint[]> mMeshNormalised;
    std::unique_ptr<FacePoint[]> mMeshTexCoords;
    std::unique_ptr<float[]> mPreviousLandmarks;
    nuvik::OvRectF mPreviousRect;
    std::vector<TriggerBinding> mBindings;
    float mEyes[6] = {};
    uint8_t mHeadFlags[4] = {};  // turn A, turn B, pitch up, pitch down
    const uint8_t* mFramePixels = nullptr;
    int mFrameWidth = 0;
    int mFrameHeight = 0;
    std::map<int, int> mStates;
    float mNodTimer = 0.0f;
    uint8_t mNodFlag = 0;
    float mTranslation19[3] = {};
    float mRotation19[3] = {};
    float mTranslation16[3] = {};
    float mRotation16[3] = {};
    int mNodRingIndex = 0;
    int mNodCount = 0;
    float mNodRing[5] = {};
    uint8_t mEnabled = 1;
    bool mNoFace = false;
};

}  // namespace Orvix
