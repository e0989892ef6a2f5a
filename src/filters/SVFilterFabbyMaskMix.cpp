/*
 * Blends a background into the base frame wherever the person mask is low, in one full-frame draw.
 * FilterToFBO checks the source and the program first, then binds the target, and only then sets
 * textures, uniforms and projection for the quad.
 */
#include "filters/SVFilterFabbyMaskMix.h"

#include "filters/FabbyQuad.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterFabbyMaskMix::Initialize() {
    mProgram = TakeProgram(kProgramType);
    alpha = 1.0f;
}

void SVFilterFabbyMaskMix::BindTexture() {
    if (!mProgram) {
        OV_LOGE("Not initialized!");
        return;
    }
    BindFabbyMixSources(mProgram, mSources[0], mSources[1], mSources[2], kMaskUnit);
}

GLuint SVFilterFabbyMaskMix::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    // The pool is checked before anything reads through mProgram; a null mProgram skips this test
    // and is left to the next one.
    if (mProgram && !ProgramPoolAlive()) return 0;
    if (!FabbyProgramBuilt(mProgram, "SVFilterFabbyMaskMix::FilterToFBO")) return 0;
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    BindTexture();
    // With alpha 0.5 and a mask value of 0.2 the background weighs (1 - 0.2) x 0.5 = 0.4.
    mProgram->SetUniform1f("u_fAlpha", alpha);
    SetFabbyProjection(mProgram, mWidth, mHeight);
    DrawFabbyQuad(mProgram, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
