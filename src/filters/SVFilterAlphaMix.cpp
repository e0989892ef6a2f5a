/*
 * Mixes two bound sources in one full-size quad, using a program that belongs to this object. The
 * inherited mProgram is just an alias of mOwnProgram, so the two have to be changed together.
 */
#include "filters/SVFilterAlphaMix.h"

#include "filters/StripPass.h"
#include "platform/Log.h"

namespace Orvix {

SVFilterAlphaMix::~SVFilterAlphaMix() {
    // The alias is cleared before its program is destroyed, so the base Release never sees a
    // dangling pointer.
    mProgram = nullptr;
    mOwnProgram.reset();
    SVFilterBase::Release();
}

void SVFilterAlphaMix::Initialize() {
    Release();
    mOwnProgram = std::make_unique<CGLProgram>(67, "Shaders/OVFilter_Base.vs",
                                               "Shaders/OVFilter_AlphaMix.fs", nullptr);
    mProgram = mOwnProgram.get();
}

void SVFilterAlphaMix::BindTexture() {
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
    // Leaves unit 0 active, so later texture binds do not replace source 1 on unit 1.
    glActiveTexture(GL_TEXTURE0);
}

GLuint SVFilterAlphaMix::FilterToFBO() {
    const float w = float(mWidth), h = float(mHeight);
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    return DrawStripPass(*this, mProgram, positions, texcoords, "SVFilterAlphaMix::FilterToFBO");
}

}  // namespace Orvix
