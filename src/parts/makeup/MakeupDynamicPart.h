#pragma once
// MakeupDynamicPart: a static part whose three textures are animated ("Type" "Dynamic";
// type code 33).
//
// Each texture is fed by a set of four frame sequences (DynamicPartStruct): a once and a
// looped ("circle") sequence before the trigger fires, and the same pair after it. The
// static part's placement and drawing stay as they are (see
// parts/generic/MakeupStaticPart.h); this part only puts the current frames into:
//   the "Path" set       -> the material texture,
//   the "AddPath" set    -> the second texture (shown while the mouth is open),
//   the "AdditionalTexture" set -> the third texture (second input of the pass).
// Timing: 24 frames a second. Before the trigger every sequence advances by the whole
// frames of the before clock and the before pair is shown (once while it has frames,
// then the circle at (frames elapsed) mod (its length)). The trigger rewinds everything
// and the after pair is shown the same way; when no set has an after frame left, the part
// resets its trigger and returns to the before phase. ResetTrigger rewinds everything;
// a part whose initial trigger count is negative is shown after a reset.
// Keys (after the static part's):
//   "VideoType"  int, decoder type of every sequence (0)
//   "<Set><Phase>" path and "<Set><Phase>Info" int list, for Set in "Path", "AddPath",
//   "AdditionalTexture" and Phase in "AfterOnce", "AfterCircle", "BeforeOnce",
//   "BeforeCircle" (e.g. "PathBeforeCircle", "AddPathAfterOnceInfo")
// Example:
//   <key>Type</key><string>Dynamic</string><key>VideoType</key><string>2</string>
//   <key>PathBeforeCircle</key><string>idle.png</string>
//   <key>PathBeforeCircleInfo</key><string>1,4,1,4</string>
//   <key>PathAfterOnce</key><string>burst.png</string>
//   <key>PathAfterOnceInfo</key><string>2,5,1,10</string>
// GL thread only.
#include <memory>

#include "parts/generic/MakeupStaticPart.h"
#include "parts/makeup/DynamicPartStruct.h"

namespace Orvix {

class MakeupDynamicPart : public MakeupStaticPart {
public:
    static constexpr float kFrameDurationMs = 41.666668f;
    enum Set { kPathSet = 0, kAddPathSet = 1, kAdditionalTextureSet = 2, kSetCount = 3 };

    MakeupDynamicPart();
    ~MakeupDynamicPart() override;

    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;
    virtual void ResetSequences();

    int32_t VideoType() const { return mVideoType; }
    float FrameDurationMs() const { return mFrameDurationMs; }
    float BeforeClockMs() const { return mBeforeClockMs; }
    float AfterClockMs() const { return mAfterClockMs; }
    DynamicPartStruct& SetOf(Set set) { return mSets[set]; }
    const DynamicPartStruct& SetOf(Set set) const { return mSets[set]; }

private:
    MakeupDynamicPart(const MakeupDynamicPart& other);

    int32_t mVideoType = 0;
    DynamicPartStruct mSets[kSetCount];
    float mBeforeClockMs = 0.0f;
    float mAfterClockMs = 0.0f;
    float mFrameDurationMs = kFrameDurationMs;
};

}  // namespace Orvix
