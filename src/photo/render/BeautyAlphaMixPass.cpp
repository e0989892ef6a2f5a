/*
 * Draws one full-size rectangle that blends two source textures by a weight. Initialize must run
 * first, since the program it builds is the one BindTexture loads with the samplers and the
 * weight, and the one FilterToFBO hands to DrawStripPass.
 */
#include "photo/render/BeautyAlphaMixPass.h"

#include "filters/StripPass.h"

namespace Orvix {

// The borrowed mProgram is cleared before its owner is destroyed, so Release does not run with a
// dangling pointer.
BeautyAlphaMixPass::~BeautyAlphaMixPass() {
    mProgram = nullptr;
    mOwnProgram.reset();
    SVFilterBase::Release();
}

void BeautyAlphaMixPass::Initialize() {
    Release();
    mOwnProgram = std::make_unique<CGLProgram>(67, "Shaders/OVFilter_Base.vs",
                                               "Shaders/OVFilter_BeautyAlphaMix.fs", nullptr);
    mProgram = mOwnProgram.get();
}

void BeautyAlphaMixPass::BindTexture() {
    if (!mProgram) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("texture", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mSources[1]);
    mProgram->SetUniform1i("texture2", 1);
    mProgram->SetUniform1f("s_value", mWeight);
    glActiveTexture(GL_TEXTURE0);
}

GLuint BeautyAlphaMixPass::FilterToFBO() {
    const float w = float(mWidth), h = float(mHeight);
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    return DrawStripPass(*this, mProgram, positions, texcoords, "BeautyAlphaMixPass::FilterToFBO");
}

}  // namespace Orvix
