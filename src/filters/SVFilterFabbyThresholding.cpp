/*
 * Turns a soft mask into a hard one with a single full-frame draw, returning 0 as soon as the
 * source, program or target is not usable.
 */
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
    // Has to come before the built check, which is handed the pool's program.
    if (mProgram && !ProgramPoolAlive()) return 0;
    if (!FabbyProgramBuilt(mProgram, "SVFilterFabbyThresholding::FilterToFBO")) return 0;
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterFabbyThresholding::FilterToFBO: bin fbo fail !");
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(mProgram, mSources[0], mWidth, mHeight);
    // The level is about 0.314, so a mask value of 100/255 becomes 1 and one of 60/255 becomes 0.
    mProgram->SetUniform1f("u_Threshold", kThreshold);
    DrawFabbyQuad(mProgram, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
