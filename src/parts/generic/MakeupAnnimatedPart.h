#pragma once
// MakeupAnnimatedPart: a static part whose material is the current frame of a two-segment
// frame animation (a "once" sequence, then a "loop" sequence), placed and drawn like the
// static part (same keys and "LocateMethod" placements, see MakeupStaticPart.h).
//
// Inputs:  the two decoders from the movie pool (private, looping), the frame time.
// Output:  the frame in the material texture, drawn with blending (one, one - src alpha).
// Keys (after the static part's): "VideoOncePath", "VideoCirclePath" paths,
//   "VideoOnceInfo", "VideoCircleInfo" int lists (decoder numbers), "VideoType" int (0),
//   "VideoFPS" int 1..59 (24; others logged and ignored), "LoopMode" int (0),
//   "TiggerDisapearDuration" float ms (loop mode 4), "AutoResetTriggerDelta" float s
//   (> 0: the trigger resets itself that long after an event, through an input-manager
//   task).
// Loop modes at the end of both segments (T frames): 0 hide and clear the trigger, 1 wrap
//   to the first frame, 2 hold the last frame, 3 repeat the loop segment (without loop
//   frames: hold the last frame), 4 timed disappearance on trigger, 5 hold the last frame
//   and clear the trigger; other values let the index grow.
// Example:
//   <key>Type</key><string>Anni</string><key>VideoType</key><string>2</string>
//   <key>VideoCirclePath</key><string>anim/frames.png</string>
//   <key>VideoCircleInfo</key><string>1,4,1,4</string><key>LoopMode</key><string>1</string>
#include <memory>
#include <string>
#include <vector>

#include "parts/generic/MakeupStaticPart.h"

namespace Orvix {

class MVideoDecoder;
class Task;

class MakeupAnnimatedPart : public MakeupStaticPart {
public:
    static constexpr float kDefaultFrameDurationMs = 41.666668f;

    MakeupAnnimatedPart();
    ~MakeupAnnimatedPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;

    virtual void LoadOnceSequence(const std::string& path);
    virtual void LoadLoopSequence(const std::string& path);

    // 1..59 frames a second; other values logged, the frame duration kept.
    void SetVideoFPS(int fps);
    // The sound-follow test of frame f (updates the last sound frame).
    bool IsSoundFollowPoint(int32_t frame);
    // Frame counts of the two segments without decoders (kinds that feed frames
    // themselves, and tests); the decoders' counts replace them when sequences load.
    void SetSequenceFrameCounts(int32_t onceCount, int32_t loopCount);

    int32_t CurrentFrame() const { return mCurrentFrame; }
    int32_t LastFrameShown() const { return mLastFrameShown; }
    float FrameDurationMs() const { return mFrameDurationMs; }
    float TimeAccumulatorMs() const { return mTimeAccumulatorMs; }
    int32_t LoopMode() const { return mLoopMode; }
    void SetLoopMode(int32_t mode) { mLoopMode = mode; }
    int32_t VideoType() const { return mVideoType; }
    int32_t OnceCount() const { return mOnceCount; }
    int32_t LoopCount() const { return mLoopCount; }
    bool InLoopSegment() const { return mInLoopSegment; }
    float AutoResetDelaySeconds() const { return mAutoResetDelay; }
    void SetAutoResetDelaySeconds(float seconds) { mAutoResetDelay = seconds; }
    const std::shared_ptr<Task>& AutoResetTask() const { return mAutoResetTask; }
    float DisappearDurationMs() const { return mDisappearDurationMs; }
    void SetDisappearDurationMs(float ms) { mDisappearDurationMs = ms; }
    MVideoDecoder* OnceDecoder() const { return mOnceDecoder; }
    MVideoDecoder* LoopDecoder() const { return mLoopDecoder; }
    const std::string& OncePath() const { return mOncePath; }
    const std::string& LoopPath() const { return mLoopPath; }

protected:
    MakeupAnnimatedPart(const MakeupAnnimatedPart&) = default;

    // Loop-mode rule after the frame moved; false when the update ends here (mode 0).
    bool ApplyLoopMode(float dtMs);
    void ShowFrame(int32_t frame);
    void LoadSequence(const std::string& path, const std::vector<int32_t>& info,
                      MVideoDecoder** decoder, int32_t* count);
    void ReleaseDecoders();

    float mAutoResetDelay = -1.0f;
    std::shared_ptr<Task> mAutoResetTask;
    int32_t mLoopMode = 0;
    int32_t mVideoType = 0;
    float mDisappearDurationMs = 0.0f;
    float mDisappearCountdownMs = 0.0f;
    int32_t mCurrentFrame = 0;
    float mTimeAccumulatorMs = 0.0f;
    bool mInLoopSegment = false;
    float mFrameDurationMs = kDefaultFrameDurationMs;
    MVideoDecoder* mOnceDecoder = nullptr;  // lent by the movie pool
    MVideoDecoder* mLoopDecoder = nullptr;
    std::string mLoopPath;
    std::vector<int32_t> mLoopInfo;
    std::string mOncePath;
    std::vector<int32_t> mOnceInfo;
    int32_t mLoopCount = 0;
    int32_t mOnceCount = 0;
    int32_t mLastFrameShown = -1;
    int32_t mLastSoundFrame = -1;
};

// Decoder frame rate for a frame period: 1000 / period computed in float, truncated.
int32_t FrameRateForPeriod(float periodMs);

}  // namespace Orvix
