/*
 * Draws a cube-map environment behind the device rotation by handing the work to an MGLSkyBox.
 * Prepare builds that object and its cube texture from six face paths, and Ready tells whether
 * both the program and the texture exist. Render passes the target's front texture in as the
 * source and its back texture as the destination, and does nothing while Ready is false.
 */
#include "parts/scene/Makeup3DSkyBoxPart.h"

#include "config/OVPugiDict.h"
#include "engine/SuitRenderTarget.h"
#include "parts/scene/Makeup3DScenePart.h"
#include "particles/MGLSkyBox.h"
#include "particles/ParticleSceneConfig.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"

namespace Orvix {

Makeup3DSkyBoxPart::Makeup3DSkyBoxPart() { mTypeCode = kPartType3DSkyBox; }

// Only the settings are copied; the clone has no sky box until its own Prepare.
Makeup3DSkyBoxPart::Makeup3DSkyBoxPart(const Makeup3DSkyBoxPart& other)
    : MakeupPart(other), mFacePaths(other.mFacePaths), mFovY(other.mFovY), mBlendFunc(other.mBlendFunc) {}

// Defined here because the header only forward-declares MGLSkyBox, and unique_ptr needs the
// complete type to delete it.
Makeup3DSkyBoxPart::~Makeup3DSkyBoxPart() = default;

void Makeup3DSkyBoxPart::ClearRuntimeHandles() { mSkyBox.reset(); }

bool Makeup3DSkyBoxPart::ReadConfig(const OVPugiDict& dict) {
    if (!MakeupPart::ReadConfig(dict)) return false;
    SkyBoxConfig config;
    // The current blend and field of view go in first, so values that ReadSkyBox leaves alone
    // survive the copy back.
    config.blendFunc = mBlendFunc;
    config.fovY = mFovY;
    ReadSkyBox(dict, &config);
    mBlendFunc = config.blendFunc;
    mFovY = config.fovY;
    mFacePaths = std::move(config.facePaths);
    return true;
}

void Makeup3DSkyBoxPart::Prepare() {
    MakeupPart::Prepare();
    mSkyBox = std::make_unique<MGLSkyBox>();
    mSkyBox->Initialize();
    GLuint cube = 0;
    if (mFacePaths.size() == 6) {
        std::array<std::string, 6> paths;
        for (size_t i = 0; i < 6; ++i) paths[i] = mFacePaths[i];
        std::string problem;
        cube = CreateCubeTexture(paths, &problem);
        if (cube == 0)
            OV_LOGE("Makeup3DSkyBoxPart::Prepare(): %s: the sky box is refused and draws nothing: %s",
                    mConfigFile.c_str(), problem.c_str());
    } else {
        OV_LOGE("Makeup3DSkyBoxPart::Prepare(): %s: %zu of the six face paths given; the sky box draws nothing",
                mConfigFile.c_str(), mFacePaths.size());
    }
    // A cube of 0 from either failure above is passed on as it is, which makes Ready return false.
    mSkyBox->SetCubeTexture(cube);
    mSkyBox->SetBlend(mBlendFunc);
    // The self-comparison catches NaN, which passes both range tests. 180 becomes 90 and 120 stays
    // 120; mFovY itself keeps the configured value.
    mSkyBox->SetFovY((mFovY <= 0.0f || mFovY >= 180.0f || mFovY != mFovY) ? 90.0f : mFovY);
    mReportedNotReady = false;
    if (!Ready()) OV_LOGE("SkyBox is not Ready!");
}

bool Makeup3DSkyBoxPart::Ready() const {
    return mSkyBox && mSkyBox->Program() && mSkyBox->Program()->Program() != 0 && mSkyBox->CubeTexture() != 0;
}

void Makeup3DSkyBoxPart::UpdateFace(SuitFace* face) { Makeup3DScenePart::PreRender(this, face, &mQuad); }

void Makeup3DSkyBoxPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible() || !target) return;
    // This test also covers a missing mSkyBox, so it has to stay ahead of the calls below. The
    // flag limits the message to one until Prepare resets it.
    if (!Ready()) {
        if (!mReportedNotReady) OV_LOGE("SkyBox is not ready !");
        mReportedNotReady = true;
        return;
    }
    if (target->FrontTexture() == 0 || target->BackTexture() == 0) return;
    const nuvik::Matrix4 rotation = Makeup3DScenePart::DeviceRotation();
    mSkyBox->BindSource(target->FrontTexture(), target->Width(), target->Height(), 0);
    mSkyBox->SetTargetFrameBuffer(target->FrameBuffer());
    mSkyBox->SetTargetTexture(target->BackTexture());
    mSkyBox->Render(rotation, nuvik::Matrix4());
}

}  // namespace Orvix
