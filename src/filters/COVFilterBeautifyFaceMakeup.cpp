/*
 * Fills two material textures with tone curves and runs the shared face pass with them. A new
 * degree takes effect at the next UpdateCurveTextures, and Initialize puts it back to the default.
 */
#include "filters/COVFilterBeautifyFaceMakeup.h"

#include "platform/Log.h"
#include "render/GLObjects.h"

namespace Orvix {

namespace {
constexpr int kProgramType = 61;
}

void COVFilterBeautifyFaceMakeup::Initialize() {
    mProgram = TakeProgram(kProgramType);
    mDegree = kDefaultDegree;
    mUniforms = {127.0f / 255.0f, 140.0f / 255.0f, 0.45f};
    for (int slot = 0; slot < 2; ++slot) {
        // Frees the textures of an earlier Initialize, which would otherwise leak.
        DeleteTexture(&mMaterials[static_cast<size_t>(slot)]);
        mMaterials[static_cast<size_t>(slot)] = CreateCurveTexture();
    }
    UpdateCurveTextures();
}

void COVFilterBeautifyFaceMakeup::UpdateCurveTextures() {
    BuildBeautyCurve(BeautyCurveTableA(), mDegree, &mCurve1);
    BuildBeautyCurve(BeautyCurveTableC(), mDegree, &mCurve2);
    UploadCurveTexture(mMaterials[0], mCurve1);
    UploadCurveTexture(mMaterials[1], mCurve2);
    ++mCurveBuilds;
}

GLuint COVFilterBeautifyFaceMakeup::FilterToFBO() {
    // The program is borrowed from the pool, so it must not be used once the pool is gone.
    if (mProgram && !ProgramPoolAlive()) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    return RunBeautyFacePass(*this, mUniforms);
}

}  // namespace Orvix
