#pragma once
// Makeup3DPart (type code 3, keyword "3D"): a 3D model, static or skinned, that sits on
// every tracked head, follows its pose and plays the model's own animation by one of
// seven trigger rules.
//
// Inputs:  the face record's head pose (pose type 0: 19 landmarks, else 16), the suit's
//          render target (model drawn from its front texture into its back texture, then
//          laid onto the front through the whole-frame quad), trigger events.
// Keys (compared exactly; values: flag = integer > 0, lists split on ',', ';', blanks):
//   "Path", "BasicPath" model and head-occluder paths; "EnableSkinning", "EnableLighting",
//   "EnableBumping", "EnableSpecular" (1), "EnableMipmap", "EnableMSAA", "EnableReflection";
//   "DirectLight" array of "dx,dy,dz,r,g,b,a"; "AmbientColor" "r,g,b";
//   "LightEffectConfigure" (mesh, flag) pairs; "BlendModeConfigure" (mesh, define) pairs;
//   "SpecularConfigure" (mesh, degree) pairs; "SpecularColorConfigure" (mesh, r, g, b, a);
//   "ReflectionConfigure" (mesh, factor) pairs; "UseSourceTextureMeshs" mesh list;
//   "BlendFunc" colour src, colour dst, alpha src, alpha dst (1, 771, 1, 771);
//   "DepthIndex" (1073741823); "MeshTriggerAni" 0..6 (2); "CircleDuration",
//   "OnceDuration" ms (0); "MultiTriggerCircleTime" "start,end" ms; "ReflectMode";
//   "EMTextures" folder with right/left/top/bottom/front/back.jpg; "NewReflictionPath";
//   "PosEstimatorType" (0).
// Example:
//   <key>Type</key><string>3D</string>
//   <key>Path</key><string>hat.obj</string>
//   <key>MeshTriggerAni</key><string>0</string>
// Animation modes (T idle, G trigger, Q play clock, D animation length, O once, C circle,
// [S, E) loop window): 0 loop T; 1 loop T until triggered; 2 play once per trigger; 3 loop G
// while triggered; 4 intro O then loop [O, O + C), a trigger plays on to the end; 5 as 4
// without the intro after the first run; 6 on trigger play [0, S), loop [S, E) until the
// after-trigger, then play on to the end. A circle duration or loop window of 0 holds its
// start; an animation of length 0 gets time 0.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/MakeupPart.h"
#include "scene3d/MGLSkinnedMesh.h"

namespace Orvix {

class Makeup3DPart : public MakeupPart {
public:
    Makeup3DPart();
    ~Makeup3DPart() override;

    void ClearRuntimeHandles() override { mRenderer.ptr.release(); }
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;
    void SetTrigger(uint32_t word) override;
    virtual void UpdateMeshAnimation();

    MGLSkinnedMesh* Renderer() const { return mRenderer.ptr.get(); }
    const std::string& ModelPath() const { return mModelPath; }
    const std::string& BasicPath() const { return mBasicPath; }
    int MeshAnimationMode() const { return mMeshAnimationMode; }
    int PoseEstimatorType() const { return mPoseEstimatorType; }
    int DepthIndex() const { return mDepthIndex; }
    // colour source, colour destination, alpha source, alpha destination
    const std::array<int, 4>& BlendFactors() const { return mBlendFactors; }
    bool Skinning() const { return mSkinning; }
    bool Lighting() const { return mLighting; }
    bool Bumping() const { return mBumping; }
    bool Specular() const { return mSpecular; }
    bool Reflection() const { return mReflection; }
    bool Mipmap() const { return mMipmapOn; }
    bool Multisampling() const { return mMultisampling; }
    float OnceDurationMs() const { return mOnceDurationMs; }
    float CircleDurationMs() const { return mCircleDurationMs; }
    const std::array<float, 2>& LoopWindowMs() const { return mLoopWindowMs; }
    const std::vector<DirectionalLight>& Lights() const { return mLights; }
    const std::array<float, 3>& AmbientColor() const { return mAmbient; }
    const std::map<int, float>& ReflectionFactors() const { return mReflectionFactors; }
    const std::map<int, float>& SpecularDegrees() const { return mSpecularDegrees; }
    const std::map<int, std::array<float, 4>>& SpecularColors() const { return mSpecularColors; }
    const std::map<int, int>& LightEffects() const { return mLightEffects; }
    const std::map<int, std::string>& BlendModes() const { return mBlendModes; }
    const std::vector<int>& SourceTextureMeshes() const { return mSourceTextureMeshes; }
    const std::vector<std::string>& EnvironmentFaces() const { return mEnvironmentFaces; }
    const std::string& ReflectionImagePath() const { return mReflectionImagePath; }
    int ReflectMode() const { return mReflectMode; }
    const float* HeadRotation() const { return mHeadRotation; }
    const float* HeadTranslation() const { return mHeadTranslation; }
    float IdleClockMs() const { return mIdleMs; }
    float TriggerClockMs() const { return mTriggerMs; }
    float PlayClockMs() const { return mPlayMs; }
    float LastAnimationTimeMs() const { return mLastAnimationMs; }
    bool IntroPending() const { return mIntroPending; }
    // The time handed to the renderer by the last UpdateMeshAnimation (negative: none).
    float LastGivenTimeMs() const { return mLastGivenMs; }

    // A copy of every setting; the copy has no renderer until its Prepare.
    Makeup3DPart(const Makeup3DPart&) = default;

protected:

    // Owns the renderer; a copy starts without one (the copy prepares its own).
    struct RendererHandle {
        std::unique_ptr<MGLSkinnedMesh> ptr;
        RendererHandle() = default;
        RendererHandle(const RendererHandle&) {}
        RendererHandle& operator=(const RendererHandle&) { return *this; }
    };

    void GiveAnimationTime(float ms);

    std::string mModelPath;
    std::string mBasicPath;
    RendererHandle mRenderer;
    float mHeadRotation[3] = {0, 0, 0};
    float mHeadTranslation[3] = {0, 0, 0};
    int mMeshAnimationMode = 2;
    float mIdleMs = 0.0f;
    float mTriggerMs = 0.0f;
    float mPlayMs = 0.0f;
    float mOnceDurationMs = 0.0f;
    float mCircleDurationMs = 0.0f;
    bool mIntroPending = true;
    std::array<float, 2> mLoopWindowMs{};
    float mLastAnimationMs = 0.0f;
    float mLastGivenMs = -1.0f;
    std::map<int, float> mReflectionFactors;
    std::map<int, float> mSpecularDegrees;
    std::map<int, std::array<float, 4>> mSpecularColors;
    std::map<int, int> mLightEffects;
    std::map<int, std::string> mBlendModes;
    int mReflectMode = 0;
    std::vector<std::string> mEnvironmentFaces;
    std::string mReflectionImagePath;
    bool mSkinning = false;
    bool mLighting = false;
    bool mBumping = false;
    bool mReflection = false;
    bool mSpecular = true;
    bool mMipmapOn = false;
    bool mMultisampling = false;
    std::vector<DirectionalLight> mLights;
    std::array<float, 3> mAmbient{};
    std::vector<int> mSourceTextureMeshes;
    std::array<int, 4> mBlendFactors{1, 771, 1, 771};
    int mDepthIndex = MGLSkinnedMesh::kDefaultDepthIndex;
    int mPoseEstimatorType = 0;
};

// The numbers of a list value: items separated by ',', ';' or blanks (unreadable items 0).
std::vector<double> SplitNumberList(const char* text);

}  // namespace Orvix
