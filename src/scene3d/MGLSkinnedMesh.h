#pragma once
// MGLSkinnedMesh: draws one 3D model, static or skinned, over the frame.
//
// Inputs:  the frame texture in source slot 0 (its size is the pass size); the target
//          texture and the frame buffer that holds it (SetTargetTexture,
//          SetTargetFrameBuffer) — the model is drawn over the target's colour, which
//          stays; three matrices per Render: world-view-projection and world-view (16
//          floats column-major) and the 3x3 normal matrix (9 floats).
// Models:  the drawn model (LoadModel) and an optional head occluder (LoadBasicMesh),
//          drawn first with the frame's own pixels (program 48) so that model parts
//          behind the head fail the depth test.
// Program: type 47 of the pool per sub-mesh, define string from GetDefines:
//          "QIRVO" [;SKINNING;MAX_BONES n] [;DIRECTIONAL_LIGHT_COUNT 4] [;BUMPED]
//          [;REFLECT [;REFLECT_MODE_ADD] [;REFLECT_CUBE_MAP]] [;SPECULAR]
//          [;LIGHT_EFFECT_TEXTURE] [;extra mesh defines]. The skinning shader's bone
//          array holds n = the model's bone count (at least 1) matrices, so a model
//          never asks a GPU for more uniform space than its palette needs.
// Per mesh: drawn only with a colour texture (the material's valid diffuse texture, else
//          the per-mesh texture of slots 0..19); meshes below the depth index write depth.
// Multisampling (SetMsaa) draws through MSAAFramebuffer and resolves into the target; a
// target that cannot be made complete skips the model pass for that frame (logged).
// Animation: UpdateAnimation(ms) before Render (SkeletalAnimation).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/SVFilterBase.h"
#include "scene3d/MGLModel.h"
#include "scene3d/MSAAFramebuffer.h"
#include "scene3d/SkeletalAnimation.h"

namespace Orvix {

class CGLProgram;

struct DirectionalLight {
    float color[4] = {0, 0, 0, 0};
    float direction[3] = {0, 0, 0};
};

// Which shader variant a mesh needs.
struct MeshShaderOptions {
    bool skinning = false;
    uint32_t boneCount = 0;  // size of the skinning shader's bone array (at least 1 is used)
    bool lighting = false;
    bool bumped = false;
    bool specular = false;
    bool reflect = false;
    int reflectMode = 0;
    bool cubeMap = false;
    bool lightEffect = false;
    std::string extraDefines;
};

class MGLSkinnedMesh : public SVFilterBase {
public:
    static constexpr int kMeshTextureSlots = 20;
    static constexpr int kMaxLights = 4;
    static constexpr int kDefaultDepthIndex = 0x3FFFFFFF;
    static constexpr unsigned kImportFlags = 0x80004A;  // join, triangulate, smooth normals, flip UVs
    static constexpr unsigned kTangentFlag = 0x1;
    // The imported data is validated before any other step: a malformed file (counts that
    // do not match its data) then fails cleanly instead of tripping the importer's asserts.
    static constexpr unsigned kValidateFlag = 0x400;

    MGLSkinnedMesh();
    ~MGLSkinnedMesh() override;

    // Texture 0 or a slot outside 0..2 is refused (logged). A new slot-0 size drops the
    // own output texture and resizes the multisample target.
    void BindSource(GLuint texture, int width, int height, int slot) override;
    // The single-sample target: own frame buffer, colour = own output or the caller's
    // target texture, a depth buffer of the source size.
    bool CreateFrameBuffer() override;

    // Reads the model through the member importer (kept for the animation). False, logged
    // with the path, when the file cannot be read, has no mesh or does not fit.
    bool LoadModel(const std::string& path);
    // The occluder; an empty path is no occluder (true).
    bool LoadBasicMesh(const std::string& path);
    void UpdateAnimation(float ms);
    float GetAnimationDuration() const { return mAnimation.DurationMs(); }
    // Returns the texture drawn into (own output or the caller's target).
    GLuint Render(const float* wvp, const float* wv, const float* normalMatrix);

    static std::string GetDefines(const MeshShaderOptions& options);
    CGLProgram* GetProgram(const MeshShaderOptions& options);

    bool SetReflectionTexture(const std::string& path);
    // Adopts the texture (deleted with the slot); name 0 empties the slot.
    void SetMeshTexture(int index, GLuint texture, int width, int height);
    // A 1 x 1 texture of the colour; null empties the slot.
    void SetMeshTextureRGBA(int index, const uint8_t* rgba);
    MGLTexture* MeshTexture(int index) const;
    // Adopts a cube map (deleted by the renderer); the previous one is deleted.
    void SetEnvironmentCubeMap(GLuint cubeMap);
    GLuint EnvironmentCubeMap() const { return mCubeMap; }

    // Settings.
    void SetAnimate(bool animate) { mAnimation.SetAnimate(animate); }
    bool Animate() const { return mAnimation.Animate(); }
    void SetLighting(bool on) { mLighting = on; }
    void SetSkinning(bool on) { mSkinning = on; }
    void SetBumping(bool on) { mBumping = on; }
    void SetSpecular(bool on) { mSpecular = on; }
    void SetMsaa(bool on) { mMsaaOn = on; }
    void SetReflectMode(int mode) { mReflectMode = mode; }
    void SetReflectionFactors(std::map<int, float> f) { mReflectionFactors = std::move(f); }
    void SetSpecularDegrees(std::map<int, float> d) { mSpecularDegrees = std::move(d); }
    void SetSpecularColors(std::map<int, std::array<float, 4>> c) { mSpecularColors = std::move(c); }
    void SetLightEffectFlags(std::map<int, int> f) { mLightEffectFlags = std::move(f); }
    void SetUseSourceTextureMeshs(std::vector<int> m) { mUseSourceTextureMeshs = std::move(m); }
    void SetMeshDefines(std::map<int, std::string> d) { mMeshDefines = std::move(d); }
    void SetAmbientColor(float r, float g, float b) { mAmbient = {r, g, b}; }
    void SetDirectLights(std::vector<DirectionalLight> lights) { mLights = std::move(lights); }
    // alpha source, alpha destination, colour source, colour destination
    void SetBlendFactors(int alphaSrc, int alphaDst, int colorSrc, int colorDst) {
        mBlend = {alphaSrc, alphaDst, colorSrc, colorDst};
    }
    void SetDepthIndex(int index) { mDepthIndex = index; }

    bool Loaded() const { return mLoaded; }
    bool BasicLoaded() const { return mBasicLoaded; }
    const MGLModel& Model() const { return mModel; }
    const MGLModel& BasicModel() const { return mBasicModel; }
    const SkeletalAnimation& Animation() const { return mAnimation; }
    MSAAFramebuffer& Multisample() { return mMsaa; }
    // The depth buffer of the single-sample path (0 until the first draw).
    GLuint DepthBuffer() const { return mDepthBuffer; }
    // Meshes drawn by the last Render (for diagnostics and tests).
    int LastDrawnMeshes() const { return mLastDrawn; }

private:
    void DrawOccluder(const float* wvp);
    bool DrawMesh(size_t i, const float* wvp, const float* wv, const float* normalMatrix);
    void ReleaseGLObjects();

    MGLModel mModel;
    MGLModel mBasicModel;
    SkeletalAnimation mAnimation;
    glm::vec3 mAmbient{0.0f};
    Assimp::Importer mImporter;
    const aiScene* mScene = nullptr;
    bool mLoaded = false;
    bool mBasicLoaded = false;
    GLuint mDepthBuffer = 0;
    int mDepthSize[2] = {0, 0};  // size of the depth buffer's storage
    bool mLighting = false;
    bool mSkinning = false;
    bool mBumping = false;
    bool mSpecular = true;
    std::vector<DirectionalLight> mLights;
    std::map<int, float> mReflectionFactors;
    std::map<int, float> mSpecularDegrees;
    std::map<int, std::array<float, 4>> mSpecularColors;
    std::map<int, int> mLightEffectFlags;
    std::vector<int> mUseSourceTextureMeshs;
    std::map<int, std::string> mMeshDefines;
    GLuint mCubeMap = 0;
    std::array<int, 4> mBlend{};
    int mDepthIndex = kDefaultDepthIndex;
    std::array<std::unique_ptr<MGLTexture>, kMeshTextureSlots> mMeshTextures;
    bool mMsaaOn = false;
    int mReflectMode = 0;
    MSAAFramebuffer mMsaa;
    GLuint mReflectionTexture = 0;
    int mLastDrawn = 0;
};

}  // namespace Orvix
