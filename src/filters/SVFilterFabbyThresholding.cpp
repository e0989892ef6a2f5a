#include "filters/SVFilterFabbyThresholding.h"

#include "filters/FabbyQuad.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterFabbyThresholding::Initialize() { mProgram = TakeProgram(kProgramType); }

GLuint SVFilterFabbyThresholding::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("SVFilterFabbyThresholding::FilterToFBO: No texture .");
        return 0;
    }
    if (mProgram && !ProgramPoolAlive()) return 0;
    if (!FabbyProgramBuilt(mProgram, "SVFilterFabbyThresholding::FilterToFBO")) return 0;
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterFabbyThresholding::FilterToFBO: bin fbo fail !");
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("s_texture", 0);
    mProgram->SetUniform1f("u_Threshold", kThreshold);
    SetFabbyProjection(mProgram, mWidth, mHeight);
    DrawFabbyQuad(mProgram, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
