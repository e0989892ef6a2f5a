/*
 * Gives a scene pass a frame buffer to draw into and gets the result into a target texture that
 * the caller names. Create comes first and, on success, leaves the frame buffer for drawing bound;
 * the caller then draws, and Resolve ends the pass. From GL version 30 up, drawing goes to
 * multisample renderbuffers that start as a copy of the target's picture and are blitted back;
 * below that it goes straight into the target texture, with a depth buffer. Buffer names and their
 * storage sizes persist between passes, so an unchanged size allocates nothing, until Release
 * deletes them.
 */
#include "scene3d/MSAAFramebuffer.h"

#include "nuvik/Matrix4.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"

namespace Orvix {

namespace {

// Takes one pending error flag, which may stem from any GL call since the last check, not just the
// one before it. The line is the caller's.
void LogPendingGLError(int line) {
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR)
        OV_LOGE("glGetError() = %i (0x%.8x) at line %i\n", static_cast<int>(code),
                static_cast<unsigned>(code), line);
}

// Zeroing the name makes a second call harmless and tells Create to generate a new one.
void DeleteFramebufferName(GLuint* name) {
    if (*name != 0) glDeleteFramebuffers(1, name);
    *name = 0;
}

void DeleteRenderbufferName(GLuint* name) {
    if (*name != 0) glDeleteRenderbuffers(1, name);
    *name = 0;
}

}  // namespace

// True means the drawing buffer is complete and still bound; on false the caller must not draw the
// pass.
bool MSAAFramebuffer::Create() {
    if (mGLVersion < 30) {
        if (mOwnFrameBuffer == 0) glGenFramebuffers(1, &mOwnFrameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mOwnFrameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTargetTexture, 0);
        if (mDepth == 0) glGenRenderbuffers(1, &mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
        // Storage is made for a size once, not on every frame.
        if (mDepthSize[0] != mWidth || mDepthSize[1] != mHeight) {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, mWidth, mHeight);
            mDepthSize[0] = mWidth;
            mDepthSize[1] = mHeight;
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(status));
            // Forgetting the size forces new storage on the next call, even when width and height
            // are the same.
            mDepthSize[0] = mDepthSize[1] = 0;
            return false;
        }
        return true;
    }
    GLenum status = GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT;
    // Frame buffer 0 cannot take a texture: no target named is an incomplete target.
    if (mTargetFrameBuffer != 0) {
        // The target is checked before any multisample work, because Resolve will need it as the
        // blit destination.
        glBindFramebuffer(GL_FRAMEBUFFER, mTargetFrameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTargetTexture, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("failed to make complete framebuffer object %x", static_cast<unsigned>(status));
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        return false;
    }
    if (mMsaaFrameBuffer == 0) glGenFramebuffers(1, &mMsaaFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mMsaaFrameBuffer);
    // The multisample storage is made for a size once, not on every frame.
    const bool resized = mMsaaSize[0] != mWidth || mMsaaSize[1] != mHeight;
    if (mMsaaColor == 0) glGenRenderbuffers(1, &mMsaaColor);
    glBindRenderbuffer(GL_RENDERBUFFER, mMsaaColor);
    // Colour and depth are resized by the same flag, since attachments of one frame buffer must
    // agree in sample count. Going from 640x480 to 1280x720 reallocates both; a second pass at
    // 1280x720 neither.
    if (resized) glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_RGBA8, mWidth, mHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mMsaaColor);
    if (mMsaaDepth == 0) glGenRenderbuffers(1, &mMsaaDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, mMsaaDepth);
    if (resized) glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_DEPTH_COMPONENT24, mWidth, mHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mMsaaDepth);
    // Recorded only after both allocations.
    mMsaaSize[0] = mWidth;
    mMsaaSize[1] = mHeight;
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("failed to make complete framebuffer object %x", static_cast<unsigned>(status));
        mMsaaSize[0] = mMsaaSize[1] = 0;  // made again on the next try
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        return false;
    }
    // Resolve overwrites the target's whole area, so its present picture has to be copied in first
    // or it would be lost behind the model.
    DrawTexture();
    return true;
}

// Draws the target texture over the whole bound frame buffer. Depth testing and blending stay off
// afterwards, and the depth buffer is not written, so the caller must set up all three.
void MSAAFramebuffer::DrawTexture() {
    glViewport(0, 0, mWidth, mHeight);
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    CGLProgram* program = pool ? pool->GetProgram(0) : nullptr;
    if (program == nullptr || program->Program() == 0) return;
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0.0f, float(mWidth), 0.0f, float(mHeight), -1.0f, 1.0f);
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mTargetTexture);
    program->SetUniform1i("texture", 0);
    program->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
    const float w = float(mWidth), h = float(mHeight);
    // Strip corners pair with the texcoords below: at 640x480 the first vertex (0, 480) samples
    // (0, 1) and the last (640, 0) samples (1, 0).
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    program->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // A location is negative when the linked shader has no such active attribute.
    if (program->AttribLocation("position") >= 0) program->DisableVertexAttribArray("position");
    if (program->AttribLocation("texcoord") >= 0) program->DisableVertexAttribArray("texcoord");
}

// Below version 30 there is nothing to copy, as drawing already went into the target texture; only
// the bindings are restored.
bool MSAAFramebuffer::Resolve() {
    if (mGLVersion >= 30 && mMsaaFrameBuffer != 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mMsaaFrameBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mTargetFrameBuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTargetTexture, 0);
        LogPendingGLError(__LINE__);
        const bool invalidate = mGLVersion >= 43 && glInvalidateFramebuffer != nullptr;
        if (invalidate) {
            const GLenum depth = GL_DEPTH_ATTACHMENT;
            // Only colour is blitted, so the multisample depth can be dropped beforehand.
            glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 1, &depth);
        }
        // Source and destination rectangles are equal, as a multisample resolve does not scale.
        glBlitFramebuffer(0, 0, mWidth, mHeight, 0, 0, mWidth, mHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (invalidate) {
            const GLenum colour = GL_COLOR_ATTACHMENT0;
            // Colour may be discarded only now that the blit has read it.
            glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 1, &colour);
        }
        LogPendingGLError(__LINE__);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return true;
}

void MSAAFramebuffer::Release() {
    DeleteFramebufferName(&mMsaaFrameBuffer);
    DeleteRenderbufferName(&mMsaaColor);
    DeleteRenderbufferName(&mMsaaDepth);
    DeleteFramebufferName(&mOwnFrameBuffer);
    DeleteRenderbufferName(&mDepth);
    // New renderbuffer names have no storage; a remembered size would make Create skip allocating
    // it.
    mMsaaSize[0] = mMsaaSize[1] = 0;
    mDepthSize[0] = mDepthSize[1] = 0;
}

// The target names are only forgotten, not deleted: they belong to the caller.
void MSAAFramebuffer::Reset() {
    Release();
    mTargetFrameBuffer = 0;
    mTargetTexture = 0;
}

}  // namespace Orvix
