/*
 * Blurs source 0 with one program in two passes, horizontally into a temporary texture and then
 * vertically into the output, both at the source size. A run leaves the temporary texture as
 * source 0, so the frame has to be bound again before the next run; otherwise the first pass would
 * read the texture it draws into.
 */
#include "filters/COVFilterGaussianBlur.h"

#include "filters/TwoPassTarget.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"

namespace Orvix {

namespace {

constexpr int kProgramType = 41;

// Draws into the bound frame buffer; the non-zero step sets the direction of the blur.
void DrawPass(CGLProgram& program, GLuint texture, float stepX, float stepY, int width,
              int height) {
    glUseProgram(program.Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program.SetUniform1i("inputImageTexture", 0);
    program.SetUniform1f("texelWidthOffset", stepX);
    program.SetUniform1f("texelHeightOffset", stepY);
    DrawFullFrameQuad(program, "position", "inputTextureCoordinate", width, height);
}

}  // namespace

COVFilterGaussianBlur::~COVFilterGaussianBlur() { DeleteTexture(&mTempTexture); }

// The scale goes back to 1.0 here, so SetBlurScale has to come after Initialize to take effect.
void COVFilterGaussianBlur::Initialize() {
    mProgram = TakeProgram(kProgramType);
    mBlurScale = 1.0f;
}

void COVFilterGaussianBlur::Release() {
    DeleteTexture(&mTempTexture);
    SVFilterBase::Release();
}

void COVFilterGaussianBlur::BindSource(GLuint texture, int width, int height, int slot) {
    if (texture == 0 || static_cast<unsigned>(slot) >= kSourceCount) {
        OV_LOGE("error parameters.(id:%u,slot:%d)", texture, slot);
        return;
    }
    // Compared before the base call stores the new size, or a change would never be seen.
    if (slot == 0 && (width != mWidth || height != mHeight)) {
        DeleteTexture(&mTempTexture);
        OV_LOGI("COVFilterGaussian::BindSource swap");
    }
    SVFilterBase::BindSource(texture, width, height, slot);
}

GLuint COVFilterGaussianBlur::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    // The pool is checked before the program pointer is read through, as in the lines below.
    if (!mProgram || !ProgramPoolAlive()) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    if (mProgram->Program() == 0) {
        OV_LOGE("COVFilterGaussianBlur::FilterToFBO(): program type %d (%s, %s) was not built",
                mProgram->Type(), mProgram->VertexPath().c_str(), mProgram->FragmentPath().c_str());
        return 0;
    }
    if (!BindTemporaryTarget(&m_FilterFrameBuffer, &mTempTexture, mWidth, mHeight)) {
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    // Scale 1 gives 0.0025 of the frame width at any resolution, which is 3.2 pixels in a frame
    // 1280 wide.
    const float step = mBlurScale / 400.0f;
    DrawPass(*mProgram, mSources[0], step, 0.0f, mWidth, mHeight);

    // The size passed is the current one, so BindSource does not take its size-change branch,
    // which would delete the texture just drawn.
    BindSource(mTempTexture, mWidth, mHeight, 0);
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    DrawPass(*mProgram, mTempTexture, 0.0f, step * float(mHeight) / float(mWidth), mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
