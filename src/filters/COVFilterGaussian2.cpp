/*
 * Runs one shader program twice, along x from source 0 into a temporary texture, then along y from
 * that texture into the output. BindSource fixes the pass size and both steps and Initialize takes
 * the program, so both have to come before FilterToFBO.
 */
#include "filters/COVFilterGaussian2.h"

#include <algorithm>

#include "filters/TwoPassTarget.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"

namespace Orvix {

namespace {

constexpr int kProgramType = 42;
constexpr int kWorkLong = 640;
constexpr int kWorkShort = 360;

// Draws into whichever frame buffer is bound; the step that is zero decides whether the pass is
// horizontal or vertical.
void DrawPass(CGLProgram& program, GLuint texture, float stepX, float stepY, float factor,
              int width, int height) {
    glUseProgram(program.Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program.SetUniform1i("inputImageTexture", 0);
    program.SetUniform1f("texelWidth", stepX);
    program.SetUniform1f("texelHeight", stepY);
    program.SetUniform1f("distanceNormalizationFactor", factor);
    DrawFullFrameQuad(program, "position", "inputTextureCoordinate", width, height);
}

}  // namespace

COVFilterGaussian2::~COVFilterGaussian2() { DeleteTexture(&mTempTexture); }

void COVFilterGaussian2::Initialize() { mProgram = TakeProgram(kProgramType); }

void COVFilterGaussian2::Release() {
    DeleteTexture(&mTempTexture);
    SVFilterBase::Release();
}

void COVFilterGaussian2::BindSource(GLuint texture, int width, int height, int slot) {
    // The cast turns a negative slot into a huge number, so one comparison rejects both -1 and a
    // slot past the end.
    if (texture == 0 || static_cast<unsigned>(slot) >= kSourceCount) {
        OV_LOGE("error parameters.(id:%u,slot:%d)", texture, slot);
        return;
    }
    // The spread follows the shorter side: a 1280 x 720 source gives 720 / 375 x 2.7 = 5.184,
    // hence steps of 5.184 / 640 = 0.0081 and 5.184 / 360 = 0.0144.
    const float spread = float(std::min(width, height)) / 375.0f * 2.7f;
    mHorizontalSpread = spread;
    mVerticalSpread = spread;
    const int workWidth = height < width ? kWorkLong : kWorkShort;
    const int workHeight = height < width ? kWorkShort : kWorkLong;
    // Working sizes are compared, so going from 1280 x 720 to 1920 x 1080 keeps the texture and
    // turning to portrait drops it. This has to precede the base call, which records the new size.
    if (slot == 0 && (workWidth != mWidth || workHeight != mHeight)) {
        DeleteTexture(&mTempTexture);
        OV_LOGI("COVFilterGaussian2::BindSource swap");
    }
    SVFilterBase::BindSource(texture, workWidth, workHeight, slot);
    mTexelWidth = mHorizontalSpread / float(workWidth);
    mTexelHeight = mVerticalSpread / float(workHeight);
}

GLuint COVFilterGaussian2::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    // The pool has to be alive before the next check reads through the program pointer.
    if (!mProgram || !ProgramPoolAlive()) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    if (mProgram->Program() == 0) {
        OV_LOGE("COVFilterGaussian2::FilterToFBO(): program type %d (%s, %s) was not built",
                mProgram->Type(), mProgram->VertexPath().c_str(), mProgram->FragmentPath().c_str());
        return 0;
    }
    if (!BindTemporaryTarget(&m_FilterFrameBuffer, &mTempTexture, mWidth, mHeight)) {
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    DrawPass(*mProgram, mSources[0], mTexelWidth, 0.0f, mDistanceNormalization, mWidth, mHeight);

    // Drawing moves to the output only now, after the horizontal result is in the temporary
    // texture that the second pass reads.
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    DrawPass(*mProgram, mTempTexture, 0.0f, mTexelHeight, mDistanceNormalization, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
