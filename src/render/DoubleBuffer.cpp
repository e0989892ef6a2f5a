/*
 * Composes a frame in two equally sized GL textures that share one frame buffer. Init or
 * InitFromSource sets the size and the textures; then DrawElements lays the back onto the front
 * through a mesh, or SwapFrontBack exchanges the two without a copy. BindTarget attaches a target
 * and records it in mBoundTarget, which Draw relies on: it tries CopyTexels first and runs the
 * shader when that refuses. FrontTexture and BackTexture choose by swapped role, then borrowed,
 * then owned texture, so later steps ask them and not the fields.
 */
#include "render/DoubleBuffer.h"

#include <cmath>

#include "nuvik/Matrix4.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"

namespace Orvix {

// Needs the GL context current while any owned name is left.
DoubleBuffer::~DoubleBuffer() { Release(); }

void DoubleBuffer::Resize(int width, int height) {
    // The same size keeps the owned textures and the roles, so both Init methods reset the roles
    // themselves.
    if (width == mWidth && height == mHeight) return;
    DeleteTexture(&mFront);
    DeleteTexture(&mBack);
    DeleteTexture(&mSpare);
    DeleteFramebuffer(&mFrameBuffer);
    // The roles may name textures deleted just above.
    mFrontRole = mBackRole = 0;
    mWidth = width;
    mHeight = height;
}

// Makes only what is missing, at the stored size, so it also restores owned objects after Release.
// A borrowed texture gets no owned counterpart.
void DoubleBuffer::EnsureObjects() {
    if (mFrameBuffer == 0) glGenFramebuffers(1, &mFrameBuffer);
    if (mFront == 0 && mBorrowedFront == 0) mFront = CreateTexture(mWidth, mHeight);
    if (mBack == 0 && mBorrowedBack == 0) mBack = CreateTexture(mWidth, mHeight);
}

void DoubleBuffer::Init(GLuint source, int width, int height) {
    mSource = source;
    mFrontRole = mBackRole = 0;
    mBorrowedFront = 0;
    mBorrowedBack = 0;
    Resize(width, height);
    // Must come before the draws: mFront and mBack are passed by value and could still be 0.
    EnsureObjects();
    DrawArrays(source, mFront);
    DrawArrays(source, mBack);
}

void DoubleBuffer::InitFromSource(GLuint source, GLuint other, int width, int height,
                                  bool borrowSource, bool fillBack) {
    mSource = source;
    mOther = other;
    mFrontRole = mBackRole = 0;
    // Both borrowed names are set before EnsureObjects, which reads them to decide which textures
    // to make.
    mBorrowedFront = borrowSource ? source : 0;
    mBorrowedBack = other;
    Resize(width, height);
    EnsureObjects();
    if (mBorrowedFront == 0) DrawArrays(source, mFront);
    if (fillBack) DrawArrays(source, BackTexture());
}

void DoubleBuffer::FillBackFromSource() {
    if (mSource != 0) DrawArrays(mSource, BackTexture());
}

// With a borrowed source S, own back B and spare P, the first swap gives front B and back P, the
// second front P and back B. S stays out of the pair until the roles are reset.
bool DoubleBuffer::SwapFrontBack() {
    const GLuint front = FrontTexture();
    const GLuint back = BackTexture();
    if (front == 0 || back == 0 || front == back) return false;
    GLuint newBack = front;
    if (front == mBorrowedFront) {  // the source: read, never written
        if (mSpare == 0) mSpare = CreateTexture(mWidth, mHeight);
        // Leaves before either role changes, so the old pair stays intact.
        if (mSpare == 0) return false;
        newBack = mSpare;
    }
    mFrontRole = back;
    mBackRole = newBack;
    return true;
}

void DoubleBuffer::FillBackFromFront() { DrawArrays(FrontTexture(), BackTexture()); }

bool DoubleBuffer::BindTarget(GLuint texture) {
    EnsureObjects();
    // Cleared first, so a failed attachment leaves no earlier target for CopyTexels to write into.
    mBoundTarget = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("glFramebufferTexture2D failed");
        return false;
    }
    mBoundTarget = texture;
    return true;
}


// Accepts only a draw that maps every texel onto itself, and returns false at the first doubt, so
// the shader draw remains the fallback. The GL state is queried last, once the arrays have passed.
bool DoubleBuffer::CopyTexels(GLuint texture, const float* positions, const float* texcoords, int indexCount,
                              const GLushort* indices) {
    if (texture == 0 || mBoundTarget == 0 || texture == mBoundTarget || mWidth <= 0 || mHeight <= 0) return false;
    // Two triangles over the rectangle: a strip, or the indices 0 1 2 2 1 3, whose first
    // and last corners are opposite; every texture coordinate is its position over the size.
    if (indices) {
        static const GLushort kQuad[6] = {0, 1, 2, 2, 1, 3};
        if (indexCount != 6) return false;
        for (int i = 0; i < 6; ++i)
            if (indices[i] != kQuad[i]) return false;
    } else if (indexCount != 4) {
        return false;
    }
    const float size[2] = {static_cast<float>(mWidth), static_cast<float>(mHeight)};
    int corner[4] = {};
    int seen = 0;
    for (int v = 0; v < 4; ++v) {
        for (int k = 0; k < 2; ++k) {
            const float p = positions[2 * v + k];
            // The texture coordinate times the size must meet the position within a thousandth of
            // a pixel: at width 640, u = 1 needs x = 640. A flipped or cropped quad fails here.
            if (std::fabs(texcoords[2 * v + k] * size[k] - p) > 1e-3f) return false;
            // Bit 0 means x at the width, bit 1 y at the height: (w, 0) is corner 1, (w, h) corner
            // 3. A vertex away from the corners ends the attempt.
            if (std::fabs(p - size[k]) <= 1e-3f) corner[v] |= 1 << k;
            else if (std::fabs(p) > 1e-3f) return false;
        }
        // One bit per corner: a repeated one is refused, so four passes mean all four corners.
        if (seen & (1 << corner[v])) return false;
        seen |= 1 << corner[v];
    }
    // Opposite corners differ in both bits. DrawArrays gives corners 0 1 2 3 and 1 ^ 2 = 3; CopyTo
    // gives 2 3 0 1 and 3 ^ 0 = 3. The order 0 1 3 2 gives 1 ^ 3 = 2: its triangles overlap and
    // leave part of the target uncovered.
    if ((corner[1] ^ corner[2]) != 3) return false;  // the shared edge is a diagonal
    // Blending, the scissor and the colour mask below change what a draw writes, so any of them
    // rules out a plain copy.
    if (glIsEnabled(GL_BLEND) || glIsEnabled(GL_SCISSOR_TEST)) return false;
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) return false;
    return CopyTextureTexels(texture, mBoundTarget, mWidth, mHeight);
}

void DoubleBuffer::Draw(GLuint texture, const float* positions, const float* texcoords,
                        int indexCount, const GLushort* indices) {
    // Without indices the draw is a strip of 4 vertices, whatever indexCount says.
    if (CopyTexels(texture, positions, texcoords, indices ? indexCount : 4, indices)) {
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        return;
    }
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    CGLProgram* program = pool ? pool->GetProgram(0) : nullptr;
    if (program && program->Program() != 0) {
        glViewport(0, 0, mWidth, mHeight);
        glUseProgram(program->Program());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        program->SetUniform1i("texture", 0);
        const nuvik::Matrix4 projection =
            nuvik::setOrthoFrustum(0.0f, float(mWidth), 0.0f, float(mHeight), -1.0f, 1.0f);
        program->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
        // With no buffers bound, GL reads the pointers below as client memory; a bound buffer
        // would turn them into offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        program->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
        program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
        if (indices) {
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
        } else {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        program->DisableVertexAttribArray("position");
        program->DisableVertexAttribArray("texcoord");
    }
    // Also reached when no program was available, so the view's frame buffer is bound either way.
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
}

void DoubleBuffer::DrawArrays(GLuint texture, GLuint target) {
    BindTarget(target);  // an incomplete target is logged; the draw has no effect
    const float w = float(mWidth), h = float(mHeight);
    const float positions[8] = {0, 0, w, 0, 0, h, w, h};
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    Draw(texture, positions, texcoords, 4, nullptr);
}

// Blending and the scissor are used as the caller left them; nothing here sets them.
void DoubleBuffer::DrawElements(const float* positions, const float* texcoords, int indexCount,
                                const GLushort* indices) {
    if (!positions || !texcoords || !indices || indexCount <= 0) return;
    BindTarget(FrontTexture());
    Draw(BackTexture(), positions, texcoords, indexCount, indices);
}

void DoubleBuffer::CopyTo(GLuint* texture) {
    if (!texture) return;
    // A texture handed in must already have the buffer's size. The caller owns the result in both
    // cases.
    if (*texture == 0) *texture = CreateTexture(mWidth, mHeight);
    if (*texture == 0) {
        OV_LOGE("could not create TextureID");
        return;
    }
    if (mFrameBuffer == 0) glGenFramebuffers(1, &mFrameBuffer);
    if (mFrameBuffer == 0) {
        OV_LOGE("could not create framebuffer");
        return;
    }
    // The same order as in BindTarget: the record is set only once the attachment is complete.
    mBoundTarget = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(status));
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        return;
    }
    mBoundTarget = *texture;
    const float w = float(mWidth), h = float(mHeight);
    // The strip starts at y = h, but each texture coordinate follows its corner, so row 0 still
    // lands in row 0.
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    Draw(FrontTexture(), positions, texcoords, 4, nullptr);
}

// The size and the borrowed names stay, so a later BindTarget makes the owned objects anew.
void DoubleBuffer::Release() {
    DeleteTexture(&mFront);
    DeleteTexture(&mBack);
    DeleteTexture(&mSpare);
    mFrontRole = mBackRole = 0;
    DeleteFramebuffer(&mFrameBuffer);
}

}  // namespace Orvix
