/*
 * Puts the two pictures and the mask on units 0, 1 and 2 for the inherited draw, and gives each
 * sampler the number of the unit its texture was bound to.
 */
#include "filters/SVFilterEraser.h"

#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterEraser::InitProgram() { mProgram = TakeProgram(63); }

void SVFilterEraser::BindTexture() {
    if (!mProgram) {
        OV_LOGE("Not initialized!");
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("texture", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mSources[1]);
    mProgram->SetUniform1i("texture2", 1);
    glActiveTexture(GL_TEXTURE0 + kMaskUnit);
    glBindTexture(GL_TEXTURE_2D, mExtraInputs[kMaskIndex]);
    mProgram->SetUniform1i("maskTex", kMaskUnit);
    // Leaves unit 0 active, so a later bind that selects no unit does not replace the mask.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace Orvix
