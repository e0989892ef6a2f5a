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
        OV_LOGE("No intilize!");
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("s_textureBase", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mSources[1]);
    mProgram->SetUniform1i("s_textureBackground", 1);
    glActiveTexture(GL_TEXTURE0 + kMaskUnit);
    glBindTexture(GL_TEXTURE_2D, mSources[2]);
    mProgram->SetUniform1i("s_textureMask", kMaskUnit);
    glActiveTexture(GL_TEXTURE0);
}

GLuint SVFilterFabbyMaskMix::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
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
    mProgram->SetUniform1f("u_fAlpha", alpha);
    SetFabbyProjection(mProgram, mWidth, mHeight);
    DrawFabbyQuad(mProgram, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
