/*
 * Binds two pictures and a mask for a pooled program, and turns a pixel rectangle into the corners
 * that DrawStripPass draws.
 */
#include "filters/SVFilterMaskMix.h"

#include "filters/StripPass.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterMaskMix::Initialize() { mProgram = TakeProgram(100); }

void SVFilterMaskMix::BindTexture() {
    if (!mProgram) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("texture", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mSources[1]);
    mProgram->SetUniform1i("texture2", 1);
    glActiveTexture(GL_TEXTURE0 + kMaskUnit);
    glBindTexture(GL_TEXTURE_2D, mExtraInputs[kMaskIndex]);
    mProgram->SetUniform1i("maskTex", kMaskUnit);
    // Leaves unit 0 active, so a later bind that picks no unit does not replace the mask.
    glActiveTexture(GL_TEXTURE0);
}

GLuint SVFilterMaskMix::FilterToFBO(float x0, float y0, float x1, float y1) {
    if (mProgram && !ProgramPoolAlive()) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    // A size of zero or less counts as 1, which keeps the divisions below finite.
    const float w = float(mWidth > 0 ? mWidth : 1), h = float(mHeight > 0 ? mHeight : 1);
    const float positions[8] = {x0, y1, x1, y1, x0, y0, x1, y0};
    // Corners sample where they are drawn: at width 200, x0 = 50 reads at 0.25.
    const float texcoords[8] = {x0 / w, y1 / h, x1 / w, y1 / h, x0 / w, y0 / h, x1 / w, y0 / h};
    return DrawStripPass(*this, mProgram, positions, texcoords, "SVFilterMaskMix::FilterToFBO");
}

}  // namespace Orvix
