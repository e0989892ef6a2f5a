/*
 * Stamps a brush quad onto a mask: the stamp reads the base and the brush image, is drawn into a
 * separate target, and a rectangle of the result is copied back into the base for the next stamp
 * to build on. Derived brushes supply the shaders through InitMaskProgram, and SetMaskScale sizes
 * the quad. DrawMask stores the sources, target and matrix that DrawMaskEx reuses, so the order is
 * InitMaskProgram, SetMaskScale, DrawMask, then DrawMaskEx.
 */
#include "filters/COVMask.h"

#include <algorithm>

#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"

namespace Orvix {

// The default size gives SetMaskScale and the projection something to work with before a base is
// bound.
COVMask::COVMask() {
    mWidth = kDefaultImageSize;
    mHeight = kDefaultImageSize;
    RebuildProjection();
}

COVMask::~COVMask() {
    DeleteFramebuffer(&mTempFrameBuffer);
    // The plain pointer is cleared before its owner frees the program, so the base destructor,
    // which runs later, finds no dangling pointer.
    mProgram = nullptr;
    mMaskProgram.reset();
}

// The call is virtual, so a derived brush builds its own program here.
void COVMask::Initialize() { InitMaskProgram(); }

bool COVMask::InitMaskProgram() { return false; }

// A repeated call replaces the program but keeps the frame buffer. The program pointer is set even
// if the build failed, which is why BeginStamp tests the program name again.
bool COVMask::MakeMaskProgram(int type, const char* vertexPath, const char* fragmentPath) {
    mProgram = nullptr;
    mMaskProgram = std::make_unique<CGLProgram>(type, vertexPath, fragmentPath, nullptr);
    mProgram = mMaskProgram.get();
    // Same vertex order as mCorners, with v = 0 on the upper edge of the quad.
    mMaskCoordinates = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    if (mTempFrameBuffer == 0) glGenFramebuffers(1, &mTempFrameBuffer);
    if (mTempFrameBuffer == 0) {
        OV_LOGE("m_tempFrameBuffer == 0");
        return false;
    }
    return mMaskProgram->Program() != 0;
}

void COVMask::RebuildProjection() {
    mProjection = nuvik::setOrthoFrustum(0.0f, float(mWidth), 0.0f, float(mHeight), -1.0f, 1.0f);
    // Without a translation the brush sits at pixel (0, 0) until the next DrawMask, so
    // SetMaskScale also discards the last stamp point.
    mStamp = mProjection;
}

void COVMask::SetMaskScale(float scale, int maskWidth, int maskHeight) {
    if (maskWidth <= 0 || maskHeight <= 0) {
        OV_LOGE("COVMask::SetMaskScale(): mask size %d x %d; the brush stays %g x %g", maskWidth,
                maskHeight, double(2.0f * mHalfWidth), double(2.0f * mHalfHeight));
        return;
    }
    // In a 640 x 480 image, scale 20 with a 320 x 240 mask gives half extents of 40 and 40, an 80
    // x 80 quad. The image size is read at this moment; a later size change in DrawMask does not
    // resize the brush.
    mHalfWidth = float(mWidth) * scale / float(maskWidth);
    mHalfHeight = float(mHeight) * scale / float(maskHeight);
    mCorners = {-mHalfWidth, mHalfHeight, mHalfWidth, mHalfHeight,
                -mHalfWidth, -mHalfHeight, mHalfWidth, -mHalfHeight};
    RebuildProjection();
}

void COVMask::BindTexture() {
    if (!mProgram) {
        OV_LOGE("Not initialized!");
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("s_texture_base", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mSources[1]);
    mProgram->SetUniform1i("s_texture_mask", 1);
    glActiveTexture(GL_TEXTURE0);
}

// On true the frame buffer stays bound for DrawStamp and CopyBack, and the caller has to unbind
// it.
bool COVMask::BeginStamp() {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return false;
    }
    if (!mProgram || mProgram->Program() == 0) {
        OV_LOGE("Not initialized!");
        return false;
    }
    // OpenGL leaves the result undefined when a draw samples the texture it is writing to.
    if (mTargetTexture != 0 && mTargetTexture == mSources[0]) {
        OV_LOGE("COVMask: base and target are the same texture %u; the stamp needs a separate target",
                mTargetTexture);
        return false;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return false;
    }
    return true;
}

void COVMask::DrawStamp(const nuvik::Matrix4& stamp) {
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    BindTexture();
    mProgram->SetUniformMatrix4fv("mvpMatrix", stamp.getTranspose());
    // With a buffer object bound, the client pointers below would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, mCorners.data());
    mProgram->SetVertexAttribPointer("texCoord_mask", 2, GL_FLOAT, false, 0, mMaskCoordinates.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    mProgram->DisableVertexAttribArray("position");
    mProgram->DisableVertexAttribArray("texCoord_mask");
}

// The size is limited first, so the upper bounds for the position cannot go negative. The
// rectangle is shifted, not cut: in an image 480 wide, a width of 40 at x0 = 470 moves to 440.
void COVMask::CopyBack(int x0, int y0, int w, int h) {
    w = std::min(w, mWidth);
    h = std::min(h, mHeight);
    if (w <= 0 || h <= 0) return;
    x0 = std::clamp(x0, 0, mWidth - w);
    y0 = std::clamp(y0, 0, mHeight - h);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    // Reads from the bound frame buffer, so it has to run before UnbindFrameBuffer.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x0, y0, w, h);
}

void COVMask::DrawMask(int x, int y, int width, int height, GLuint baseTexture, GLuint targetTexture,
                       GLuint maskTexture) {
    if (width <= 0 || height <= 0) {
        OV_LOGE("COVMask::DrawMask(): image size %d x %d", width, height);
        return;
    }
    if (width != mWidth || height != mHeight) {
        // A base of another size: the projection follows the drawn image.
        mWidth = width;
        mHeight = height;
        DeleteTexture(&m_CompyTexture);
        mProjection = nuvik::setOrthoFrustum(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    }
    // The corners are centred on the origin; the translation moves them to the brush point before
    // the projection maps pixels to clip space.
    mStamp = mProjection * nuvik::Matrix4().translate(float(x), float(y), 0.0f);
    mSources[0] = baseTexture;
    mSources[1] = maskTexture;
    SetTargetTexture(targetTexture);
    SetTargetFrameBuffer(mTempFrameBuffer);
    if (!BeginStamp()) return;
    DrawStamp(mStamp);
    // With x = 100 and a half width of 20, columns 80 to 119 are copied.
    const int w = static_cast<int>(2.0f * mHalfWidth);
    const int h = static_cast<int>(2.0f * mHalfHeight);
    CopyBack(static_cast<int>(float(x) - mHalfWidth), static_cast<int>(float(y) - mHalfHeight), w, h);
    UnbindFrameBuffer();
}

GLuint COVMask::DrawMaskEx(GLuint /*baseTexture*/, GLuint /*targetTexture*/, GLuint /*maskTexture*/,
                           int x, int y, float radius) {
    if (!BeginStamp()) return 0;
    DrawStamp(mStamp);
    // Here x and y count from the image middle: width 480, x = 10 and radius 20 start the copy at
    // 240 + 10 - 20 = 230, with side 40.
    const int side = static_cast<int>(2.0 * double(radius));
    const int x0 = static_cast<int>(double(mWidth) * 0.5 + double(x) - double(radius));
    const int y0 = static_cast<int>(double(mHeight) * 0.5 + double(y) - double(radius));
    CopyBack(x0, y0, side, side);
    UnbindFrameBuffer();
    const GLuint output = OutputTexture();
    return output ? output : mTargetTexture;
}

}  // namespace Orvix
