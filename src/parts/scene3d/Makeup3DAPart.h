#pragma once
// Makeup3DAPart (type code 6, keyword "3DA"): a 3D part whose meshes ("shapes") show
// frame sequences as their textures: a "before" pair (once, then circle) while the part
// waits for its trigger, an "after" pair once triggered. When no shape has a frame left
// after the trigger the part returns to waiting. The sound effect can follow the sequence
// boundaries of one shape. Pose, drawing, trigger counting and the model's own animation
// are the 3D part's.
//
// Keys (besides the 3D part's): "VideoType" player type of the movie pool (4),
// "VideoFPS" 1..59 (24; others logged and ignored), "SoundFollowMesh" shape index (-1),
// "ShapeConfigure" array of dictionaries: "ShapeIndex" mesh 0..19 (others refused with a
// log line), "BeforeOnce", "BeforeCircle", "AfterOnce", "AfterCircle" sequence paths, the
// same names + "Info" (player parameter lists) and + "IsSharing" (flags).
// Example:
//   <key>ShapeConfigure</key><array><dict>
//     <key>ShapeIndex</key><string>0</string>
//     <key>BeforeCircle</key><string>idle/idle.png</string>
//     <key>BeforeCircleInfo</key><string>1,4,1,4</string>
//   </dict></array>
// A shape's texture is replaced only when its frame index changes. A mesh keeps its
// material's own diffuse texture when that is valid (the renderer's rule).
#include <array>
#include <map>
#include <vector>

#include "parts/scene3d/Makeup3DPart.h"

namespace Orvix {

class MVideoDecoder;

struct ShapeSequence {
    std::string path;
    MVideoDecoder* decoder = nullptr;  // lent by the movie pool
    std::vector<int32_t> info;
};

struct ShapeAnimationRecord {
    enum { kBeforeOnce = 0, kBeforeCircle, kAfterOnce, kAfterCircle, kCount };
    std::array<ShapeSequence, kCount> sequences;
    std::array<bool, kCount> sharing{};
};

class Makeup3DAPart : public Makeup3DPart {
public:
    static constexpr float kDefaultFramePeriodMs = 1000.0f / 24.0f;
    static constexpr int kDefaultVideoType = 4;
    enum Phase { kBefore = 0, kAfter = 1 };

    Makeup3DAPart();
    ~Makeup3DAPart() override;
    Makeup3DAPart(const Makeup3DAPart&) = default;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;
    void ResetTrigger() override;

    void SetVideoFPS(int fps);
    bool StepShapeFrame(int index, MVideoDecoder* once, MVideoDecoder* circle, float timeMs);
    bool IsSoundCue(Phase phase, float timeMs);

    float FramePeriodMs() const { return mFramePeriodMs; }
    int VideoType() const { return mVideoType; }
    int SoundFollowMesh() const { return mSoundFollowMesh; }
    const std::map<int, ShapeAnimationRecord>& Shapes() const { return mShapes; }
    int LastSoundFrame() const { return mLastSoundFrame; }
    int LastShownFrame(int index) const;
    // Sound cues started by Update (also counted when no sound service plays them).
    int SoundCues() const { return mSoundCues; }

private:
    void ReleaseDecoders();
    void PlayCue();

    float mFramePeriodMs = kDefaultFramePeriodMs;
    int mVideoType = kDefaultVideoType;
    std::map<int, ShapeAnimationRecord> mShapes;
    int mSoundFollowMesh = -1;
    int mLastSoundFrame = -1;
    std::array<int, MGLSkinnedMesh::kMeshTextureSlots> mLastShown;
    int mSoundCues = 0;
};

}  // namespace Orvix
