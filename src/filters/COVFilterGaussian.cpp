/*
 * Blurs source 0 in two draws, down the columns into a temporary texture and then along the rows
 * into the filter's output. FilterToFBO checks both programs before it binds a target, and makes
 * the temporary texture source 0 between the draws. BindSource ties the temporary texture to the
 * source size, so a size change has to go through it.
 */
#include "filters/COVFilterGaussian.h"

#include "filters/TwoPassTarget.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"

namespace Orvix {

namespace {

constexpr int kVerticalProgram = 40;
constexpr int kHorizontalProgram = 39;

// A null program and one that was not built are logged apart, since only the second can name its
// shaders.
bool Usable(CGLProgram* program, const char* which) {
    if (!program) {
        OV_LOGE("Not initialized!");
        return false;
    }
    if (program->Program() == 0) {
        OV_LOGE("COVFilterGaussian::FilterToFBO(): %s program type %d (%s, %s) was not built",
                which, program->Type(), program->VertexPath().c_str(),
                program->FragmentPath().c_str());
        return false;
    }
    return true;
}

void DrawPass(CGLProgram& program, GLuint texture, float step, int width, int height) {
    glUseProgram(program.Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program.SetUniform1i("srcMap", 0);
    // The shaders read the component of their direction.
    program.SetUniform2f("singleStepOffset", step, step);
    DrawFullFrameQuad(program, "vPosition", "vSrcUV", width, height);
}

}  // namespace

COVFilterGaussian::~COVFilterGaussian() { DeleteTexture(&mTempTexture); }

void COVFilterGaussian::Release() {
    DeleteTexture(&mTempTexture);
    SVFilterBase::Release();
}

void COVFilterGaussian::BindSource(GLuint texture, int width, int height, int slot) {
    // The unsigned cast rejects negative slots too: -1 becomes 4294967295, far above the valid
    // range.
    if (texture == 0 || static_cast<unsigned>(slot) >= kSourceCount) {
        OV_LOGE("error parameters.(id:%u,slot:%d)", texture, slot);
        return;
    }
    if (slot == 0 && (width != mWidth || height != mHeight)) {
        DeleteTexture(&mTempTexture);
        OV_LOGI("COVFilterGaussian::BindSource swap");
    }
    SVFilterBase::BindSource(texture, width, height, slot);
}

GLuint COVFilterGaussian::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    CGLProgram* vertical = TakeProgram(kVerticalProgram);
    CGLProgram* horizontal = TakeProgram(kHorizontalProgram);
    if (!Usable(vertical, "vertical") || !Usable(horizontal, "horizontal")) return 0;
    if (!BindTemporaryTarget(&m_FilterFrameBuffer, &mTempTexture, mWidth, mHeight)) {
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    // The step is one texel in texture coordinates: a height of 480 gives 1/480, about 0.0021.
    DrawPass(*vertical, mSources[0], 1.0f / float(mHeight), mWidth, mHeight);

    // The size is unchanged, so BindSource does not delete the temporary texture it is being
    // given.
    BindSource(mTempTexture, mWidth, mHeight, 0);
    // The second pass always goes into the filter's own output texture.
    const GLuint targetFrameBuffer = mTargetFrameBuffer, targetTexture = mTargetTexture;
    mTargetFrameBuffer = mTargetTexture = 0;
    const bool bound = CreateFrameBuffer();
    // Restored before the result is checked, so the caller's target survives a failed bind as
    // well.
    mTargetFrameBuffer = targetFrameBuffer;
    mTargetTexture = targetTexture;
    if (!bound) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    DrawPass(*horizontal, mTempTexture, 1.0f / float(mWidth), mWidth, mHeight);
    glActiveTexture(GL_TEXTURE0);
    UnbindFrameBuffer();
    return m_CompyTexture;
}

}  // namespace Orvix
