#pragma once
// MakeupFaceAnimatedPart ("FaceAnimated", type code 25): an animation with character
// faces, the user's live face fused into every character face frame by frame.
//
// Per animation frame the face-point files (FacePointFrames) give each character face
// as 171 points; Render fuses the live face onto them (CFaceFuseMesh, SVFilterFaceFuse)
// over an optional background video and through optional mask videos, in a work picture
// (shorter frame side wide, the material rectangle's aspect) that is placed like a static
// part's material; the animation frame itself is then drawn as the animated part does.
// Keys (after the animated part's): "MaterialFacePointsFilePath" (path),
//   "MultiMaterialFacePointsFilePath" (array of paths), "MeshAlphaBlend" (0..1, 0.48),
//   "BackgroundVideoPath", "BackgroundVideoType", "BackgroundVideoInfo" (all three),
//   "MaskVideoType", "MaskVideoInfo" (shared), "MaskVideoPaths" (array), "PlayMode" (1:
//   idle loop interrupted by the trigger with the once sequence), "FacePointVideoType"
//   (0 both sequences, 1 loop only, 2 once only), "TriggerableFrameIndex" (-1: the once
//   sequence's last frame), "WithBorder" (1), "ShowAnimationWhenNoFace" (1).
// Play mode 1: position runs over the loop frames (idle) and, after a trigger, over the
// once frames, then back to the loop; a trigger during the once sequence restarts it only
// past the triggerable frame. GL thread only.
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "parts/generic/MakeupAnnimatedPart.h"
#include "parts/rules/FacePointFrames.h"

namespace Orvix {

class CFaceFuseMesh;
class MVideoDecoder;
class SVFilterFaceFuse;

struct FaceAnimatedVideo {
    std::vector<int32_t> parameters;
    std::string path;
    int32_t type = 0;
    MVideoDecoder* player = nullptr;  // lent by the movie pool
    int32_t width = 0, height = 0;
};

class MakeupFaceAnimatedPart : public MakeupAnnimatedPart {
public:
    MakeupFaceAnimatedPart();
    ~MakeupFaceAnimatedPart() override;

    // Play mode 1: the position after `steps` frames (loop frames first, then once).
    static int32_t AdvancePosition(int32_t position, int64_t steps, int32_t loopCount, int32_t onceCount);
    // Play mode 1: the position after a trigger; *restart when the once sequence restarts.
    static int32_t TriggerPosition(int32_t position, int32_t loopCount, int32_t triggerable, bool* restart);

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    void Update(float dtMs) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;

    void SetBackgroundVideo(const std::string& path, int type, const std::vector<int32_t>& parameters);
    void AddMaskVideo(const std::string& path, int type, const std::vector<int32_t>& parameters);
    bool LoadFacePoints() { return mFaces.Load(mFacePointFiles); }
    void ClearFacePoints() { mFaces.Clear(); }
    bool Ready() const;

    const std::vector<std::string>& FacePointFiles() const { return mFacePointFiles; }
    const FacePointFrames& Faces() const { return mFaces; }
    float MeshAlphaBlend() const { return mMeshAlphaBlend; }
    const FaceAnimatedVideo& BackgroundVideo() const { return mBackground; }
    const std::vector<FaceAnimatedVideo>& MaskVideos() const { return mMasks; }
    int32_t PlayMode() const { return mPlayMode; }
    int32_t Position() const { return mPosition; }
    int32_t FacePointVideoType() const { return mFacePointVideoType; }
    int32_t TriggerableFrameIndex() const { return mTriggerable; }
    bool WithBorder() const { return mWithBorder; }
    bool ShowAnimationWhenNoFace() const { return mShowWhenNoFace; }
    int32_t BackgroundFrameIndex() const { return mBackgroundFrame; }
    int WorkWidth() const { return mWorkWidth; }
    int WorkHeight() const { return mWorkHeight; }
    // The face-point frame of the current animation frame (-1: none this frame).
    int32_t FacePointFrame() const;

private:
    MakeupFaceAnimatedPart(const MakeupFaceAnimatedPart&) = default;
    void ReleaseOwn();
    void Place(SuitFace* face, float width, float height);
    void DrawQuad(SuitRenderTarget* target, SuitFace* face);

    CFaceFuseMesh* mFuseMesh = nullptr;      // owned
    SVFilterFaceFuse* mFusePass = nullptr;   // owned
    std::vector<std::string> mFacePointFiles;
    FacePointFrames mFaces;
    std::vector<FaceAnimatedVideo> mMasks;
    FaceAnimatedVideo mBackground;
    float mBackgroundClockS = 0.0f;
    float mBackgroundIntervalS = 0.05f;
    int32_t mBackgroundFrame = 0;
    std::vector<float> mPointBuffer;
    float mMeshAlphaBlend = 0.48f;
    GLuint mEmptyMask = 0, mMaskTexture = 0, mBackgroundTexture = 0;
    int mWorkWidth = 0, mWorkHeight = 0;
    GLuint mWorkA = 0, mWorkB = 0, mFramebuffer = 0;
    int32_t mPlayMode = 0;
    int32_t mPosition = 0;
    int32_t mFacePointVideoType = 0;
    int32_t mTriggerable = -1;
    bool mWithBorder = true;
    bool mShowWhenNoFace = true;
};

}  // namespace Orvix
