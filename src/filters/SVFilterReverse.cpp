/*
 * Draws source 0 through the inverting pool program as one quad of the pass size, leaving uniforms
 * and geometry to the shared Fabby helpers.
 */
#include "filters/SVFilterReverse.h"

#include "filters/FabbyQuad.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterReverse::Initialize() { mProgram = TakeProgram(kProgramType); }

GLuint SVFilterReverse::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("SVFilterReverse::No texture");
        return 0;
    }
    // A null program gets past this check and is refused by FabbyProgramBuilt below.
    if (mProgram && !ProgramPoolAlive()) return 0;
    if (!FabbyProgramBuilt(mProgram, "SVFilterReverse::FilterToFBO")) return 0;
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterReverse::bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(mProgram, mSources[0], mWidth, mHeight);
    DrawFabbyQuad(mProgram, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
