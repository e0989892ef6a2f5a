#pragma once
// Base of every effect part of a material.
//
// Holds what all parts share: type code, layer, the trigger words that show or hide the
// part on events, the trigger counter ("TriggerInfo"), a sound played when the part is
// triggered, the face-id filter, the render opacity, the owning suit and a quad record
// for rectangle-shaped parts. MakeupSuit, the face records and the material reader drive
// every kind through the virtual operations below.
//
// Trigger word: high 16 bits event id, low 16 bits mode (0 hidden until triggered, 1
// shown until triggered, others no visibility rule); 0 = no trigger.
//
// Keys read by ReadConfig (ascending key order):
//   "AfterTrigger" int, "AfterTriggerReset" bool, "FaceIDs" int list,
//   "IsEnabledResetTrigger" bool, "Layer" int (127), "SoundCircle" bool,
//   "SoundEffect" resource path, "SoundFollow" bool, "SoundFollowType" int,
//   "Trigger" int, "TriggerInfo" "cycle,target,initial count,reset on miss"
//   (padded with 0 to three values, then with 1 to four; default "1,0,-1,1").
// Example:
//   <key>Trigger</key><string>1703936</string>          (event 26 = any tap, mode 0)
//   <key>TriggerInfo</key><string>2,1,-1,1</string>     (shown on every second tap)
// A cycle of 0 or less is logged once and counted events then leave the counter as is.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/OVPathHelper.h"
#include "face/FaceEventTarget.h"

namespace Orvix {

class MakeupSuit;
class OVPugiDict;
class SuitFace;
class SuitRenderTarget;

// Type codes the suit and the editors test.
enum PartTypeCode : int32_t {
    kPartTypeBase = -1,
    kPartTypeStatic = 0,
    kPartTypeAnimated = 1,
    kPartTypeFilter = 2,
    kPartType3D = 3,
    kPartTypeFacelift = 4,
    kPartTypeFaceBeautify = 5,
    kPartType3DA = 6,
    kPartType3DPaint = 7,
    kPartTypeInsertFilter = 8,
    kPartType3DScene = 9,
    kPartType3DSkyBox = 10,
    kPartTypeRealTimeFaceFuse = 11,
    kPartTypeFaceControl = 12,
    kPartTypeLipstick = 13,
    kPartTypeRulePart1 = 14,
    kPartTypeFigure = 15,
    kPartTypeStroke = 16,
    kPartTypeBlur = 17,
    kPartTypeMotion = 18,
    kPartTypeSplitEffect = 19,
    kPartTypeMultiTrigger = 20,
    kPartTypePuzzle = 21,
    kPartTypeGhost = 23,
    kPartTypeTimer = 24,
    kPartTypeFaceAnimated = 25,
    kPartTypeTransferFeatures = 26,
    kPartTypeFabbyAnimated = 27,
    kPartTypeCollision = 28,
    kPartTypeRealtimeFitFace = 29,
    kPartTypeAnimatedChain = 30,
    kPartType3DAChain = 31,
    kPartTypeRtMtl = 32,
    kPartTypeDynamic = 33,
    kPartTypePickPair = 35,
    kPartTypeCommonFilter = 36,
    kPartTypeFreeze = 37,
    kPartTypeScissor = 38,
};

// Event ids of trigger words raised by the suit.
enum EngineEventId : uint32_t {
    kEventActionBlink = 22,
    kEventAction0 = 23,
    kEventAction1 = 24,
    kEventAction3 = 25,
    kEventAnyTap = 26,
    kEventAction4 = 27,
    kEventAction5 = 28,
    kEventTapRegion1 = 29,
    kEventTapRegion2 = 30,
    kEventTapRegion3 = 31,
    kEventAction6 = 32,
    kEventThumbsUp = 34,
    kEventPalm = 35,
    kEventHeart = 36,
    kEventHandLift = 37,
    kEventFistSalute = 38,
};

// Geometry of a rectangle-shaped part, pointing into the buffers of the face it was built
// for (not owned).
struct PartQuad {
    float* positions = nullptr;            // 4 x, y pairs
    const float* texCoords = nullptr;      // the unit table (0,0), (1,0), (0,1), (1,1)
    float* sourcePositions = nullptr;      // the same 4 pairs
    float* normalisedSourcePositions = nullptr;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    uint16_t* indices = nullptr;           // 0, 1, 2, 2, 1, 3
};

// Whether a quad is the whole width x height target with texture coordinates 0..1 (its
// draw covers every pixel, and laying it onto the front copies the whole back texture).
bool QuadCoversTarget(const PartQuad& quad, int32_t width, int32_t height);

class SuitRenderTarget;

class MakeupPart : public FaceEventTarget {
public:
    MakeupPart();
    ~MakeupPart() override;

    // Derived kinds forget handles a member-wise copy must not share.
    virtual void ClearRuntimeHandles() {}
    // A member-wise copy, its runtime handles cleared, prepared.
    virtual std::unique_ptr<MakeupPart> Clone() const;
    // Reads the base keys; false only when the part cannot be used.
    virtual bool ReadConfig(const OVPugiDict& dict);
    // The material file the part was read from (empty for parts made in code); errors name it.
    const std::string& ConfigFile() const { return mConfigFile; }
    // A path helper for a configuration the material names (a sub-effect, a filter pool):
    // its resources stay inside the library of the material the part was read from.
    OVPathHelper NestedPathHelper(const std::string& configPath, const std::string& rootA = std::string(),
                                  const std::string& rootB = std::string()) const;
    // Whether a path the material names by the key lies inside its library (see
    // OVPathHelper); a path outside is logged with the key and the material file.
    bool InsideLibrary(const std::string& path, const char* key) const;
    virtual bool NeedsFacePoints() const { return false; }
    virtual bool NeedsHandTracking() const { return false; }
    virtual bool NeedsSegmentationMask() const { return false; }
    virtual bool NeedsInverseSegmentationMask() const { return false; }
    // Draws from the distance field of the processed mask (filters/MaskDistanceField.h).
    virtual bool NeedsMaskDistanceField() const { return false; }
    virtual bool NeedsDeviceRotation() const { return false; }
    // Counter = initial count; with a trigger: event flag cleared, ResetTrigger.
    virtual void Prepare();
    // Advances the part's clocks by dtMs.
    virtual void Update(float dtMs);
    virtual void UpdateFace(SuitFace* face);
    virtual void Render(SuitRenderTarget* target, SuitFace* face);
    void OnEvent(uint32_t word) override;
    virtual void RegisterTriggers(SuitFace* face);
    virtual void UnregisterTriggers(SuitFace* face);
    virtual void StopSound();
    virtual void ResetTrigger();
    virtual void ClearEventFlag() { mEventFlag = 0; }
    virtual bool IsVisible() const { return mVisible; }
    virtual void SetVisible(bool visible) { mVisible = visible; }
    virtual void SetTrigger(uint32_t word);
    virtual void SetAfterTrigger(uint32_t word);

    void SetEventArrived(int arrived) override { mEventFlag = arrived; }

    // Fills the quad from a rectangle (x, y, width, height) for the face's frame.
    void BuildQuad(SuitFace* face, const float rect[4]);
    // Stops the sound-effect slot for good when this part has a sound.
    void StopBackgroundAudio();

    // The stream of the part's random choices (platform/RandomSeed.h): the material reader
    // sets it from the material and the part's index in it, so that two parts of one
    // material draw apart; 0 for a part made in code. A kind with a generator of its own
    // (or a game's) reseeds it here.
    uint32_t RandomStream() const { return mRandomStream; }
    virtual void SetRandomStream(uint32_t stream) { mRandomStream = stream; }

    int32_t TypeCode() const { return mTypeCode; }
    void SetTypeCode(int32_t code) { mTypeCode = code; }
    uint32_t Trigger() const { return mTrigger; }
    uint32_t AfterTrigger() const { return mAfterTrigger; }
    const std::string& SoundEffect() const { return mSoundEffect; }
    void SetSoundEffect(const std::string& path) { mSoundEffect = path; }
    bool SoundEnabled() const { return mSoundEnabled; }
    void SetSoundEnabled(bool enabled) { mSoundEnabled = enabled; }
    bool SoundLoop() const { return mSoundLoop; }
    bool SoundFollow() const { return mSoundFollow; }
    int32_t SoundFollowType() const { return mSoundFollowType; }
    bool IsTriggered() const { return mTriggered; }
    bool InAfterPhase() const { return mAfterPhase; }
    const PartQuad& Quad() const { return mQuad; }
    float Alpha() const { return mAlpha; }
    void SetAlpha(float alpha) { mAlpha = alpha; }
    MakeupSuit* Owner() const { return mOwner; }
    void SetOwner(MakeupSuit* owner) { mOwner = owner; }
    const std::vector<int32_t>& FaceIds() const { return mFaceIds; }
    void SetFaceIds(std::vector<int32_t> ids) { mFaceIds = std::move(ids); }
    int32_t EventFlag() const { return mEventFlag; }
    int32_t Counter() const { return mCounter; }
    int32_t InitialCount() const { return mInitialCount; }
    int32_t Cycle() const { return mCycle; }
    int32_t Target() const { return mTarget; }
    bool ResetOnMiss() const { return mResetOnMiss; }
    // cycle, target, initial count, reset on miss
    void SetTriggerInfo(int32_t cycle, int32_t target, int32_t initialCount, bool resetOnMiss);
    int32_t Layer() const { return mLayer; }
    void SetLayer(int32_t layer) { mLayer = layer; }
    float AfterTimeMs() const { return mAfterTimeMs; }
    bool AfterTriggerResets() const { return mAfterTriggerResets; }
    bool ResetWhenFaceReturns() const { return mResetWhenFaceReturns; }
    void SetResetWhenFaceReturns(bool reset) { mResetWhenFaceReturns = reset; }
    // True for a kind whose drawing writes every pixel of the back texture without reading
    // it (and then calls SuitRenderTarget::NoteBackOverwritten): as the frame's first
    // drawing part it needs no copy of the frame in the back texture.
    bool OverwritesBack() const { return mOverwritesBack; }

protected:
    // For a kind that sets mOverwritesBack, just before it draws its quad into the back
    // texture: when the quad does not cover the whole target, the back first gets the
    // picture (the draw then changes only the quad). Returns whether it did.
    bool FillBackUnlessCovered(SuitRenderTarget* target) const;
    // After that draw: the back is noted overwritten when it was filled or the draw wrote
    // it (drew), so the suit makes no copy of the picture over it.
    void NoteBackDrawn(SuitRenderTarget* target, bool filled, bool drew) const;

    MakeupPart(const MakeupPart&) = default;
    MakeupPart& operator=(const MakeupPart&) = default;

    // For derived kinds: a copy of *this as T, cleared and prepared like Clone.
    template <typename T>
    static std::unique_ptr<MakeupPart> CloneAs(const T& self) {
        std::unique_ptr<MakeupPart> copy(new T(self));
        copy->ClearRuntimeHandles();
        copy->Prepare();
        return copy;
    }

    int32_t mTypeCode = kPartTypeBase;
    uint32_t mRandomStream = 0;
    std::string mConfigFile;
    std::string mLibraryRoot;  // of the material file
    uint32_t mTrigger = 0;
    uint32_t mAfterTrigger = 0;
    std::string mSoundEffect;
    bool mSoundEnabled = true;
    bool mSoundLoop = false;
    bool mSoundFollow = false;
    int32_t mSoundFollowType = 0;
    bool mVisible = true;
    bool mTriggered = false;
    bool mAfterPhase = false;
    PartQuad mQuad;
    float mAlpha = 1.0f;
    MakeupSuit* mOwner = nullptr;
    std::vector<int32_t> mFaceIds;
    int32_t mEventFlag = 0;
    int32_t mCounter = 0;
    int32_t mInitialCount = -1;
    int32_t mCycle = 1;
    int32_t mTarget = 0;
    bool mResetOnMiss = true;
    int32_t mLayer = 127;
    float mAfterTimeMs = 0.0f;
    bool mAfterTriggerResets = false;
    bool mResetWhenFaceReturns = true;
    bool mOverwritesBack = false;
};

// A part with exactly the base behaviour that the suit never draws (type code 8).
class MakeupInsertFilterPart : public MakeupPart {
public:
    MakeupInsertFilterPart() { mTypeCode = kPartTypeInsertFilter; }
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
};

}  // namespace Orvix
