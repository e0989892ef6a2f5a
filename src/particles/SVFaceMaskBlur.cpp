/*
 * Blurs the alpha channel in two passes: program 106 draws source 0 into an intermediate texture,
 * then program 107 draws that texture into the output target. BindSource fixes the pass size and
 * drops textures of an old size, so it has to come before either drawing method. BlurRegion and
 * FilterToFBO share DrawPass and differ in their geometry and in whether the targets are cleared
 * first. The GL colour mask is state that outlives a call: the passes run with only alpha
 * writable, and both methods open the mask again after drawing.
 */
#include "particles/SVFaceMaskBlur.h"

#include <algorithm>

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"

namespace Orvix {

// The destructor makes a GL call when the texture exists, so the GL context has to be current
// here.
SVFaceMaskBlur::~SVFaceMaskBlur() {
    if (mGaussTexture) glDeleteTextures(1, &mGaussTexture);
    mGaussTexture = 0;
}

void SVFaceMaskBlur::BindSource(GLuint texture, int width, int height, int slot) {
    // The cast turns a negative slot into a huge unsigned number, so one comparison rejects both
    // ends of the range.
    if (texture == 0 || static_cast<unsigned>(slot) >= kSourceCount) {
        OV_LOGE("error parameters.(id:%u,slot:%d)", texture, slot);
        return;
    }
    // Slot 0 alone decides the pass size. Zeroing the intermediate handle matters as much as the
    // delete, because PrepareGaussTarget creates a texture only when the handle is 0.
    if (slot == 0 && (width != mWidth || height != mHeight)) {
        mWidth = width;
        mHeight = height;
        if (m_CompyTexture) glDeleteTextures(1, &m_CompyTexture);
        m_CompyTexture = 0;
        if (mGaussTexture) glDeleteTextures(1, &mGaussTexture);
        mGaussTexture = 0;
    }
    mSources[static_cast<size_t>(slot)] = texture;
}

// Leaves a frame buffer bound with the intermediate texture as its colour attachment. The caller's
// frame buffer is preferred; without one, the filter's own is generated on first use and kept.
bool SVFaceMaskBlur::PrepareGaussTarget() {
    if (mGaussTexture == 0) mGaussTexture = CreateTexture(mWidth, mHeight);
    if (mGaussTexture == 0) {
        OV_LOGE("_GaussTexture =0");
        return false;
    }
    if (mTargetFrameBuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, mTargetFrameBuffer);
    } else {
        if (m_FilterFrameBuffer == 0) glGenFramebuffers(1, &m_FilterFrameBuffer);
        if (m_FilterFrameBuffer == 0) {
            OV_LOGE("m_FrameBuffer == 0");
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m_FilterFrameBuffer);
    }
    // On a caller's frame buffer this replaces the colour attachment it had, so the second pass
    // has to attach its output again.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mGaussTexture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(status));
        return false;
    }
    return true;
}

void SVFaceMaskBlur::ClearTarget() {
    const float b = static_cast<float>(mBackground) / 255.0f;
    // glClear obeys the colour mask, so all channels are opened for the clear. Afterwards only
    // alpha stays writable, which the following DrawPass relies on.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(b, b, b, b);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
}

// Positions are in pixels: the projection maps 0..mWidth and 0..mHeight onto the viewport. With
// indices the draw is indexed, with null the vertices are taken in order. Without a usable program
// nothing is drawn.
void SVFaceMaskBlur::DrawPass(int programType, GLuint input, float stepOffset, const float* positions,
                              const float* texcoords, const uint16_t* indices, GLenum mode, int count) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    CGLProgram* program = pool ? pool->GetProgram(programType, "") : nullptr;
    if (!program || program->Program() == 0) return;
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0.0f, static_cast<float>(mWidth), 0.0f, static_cast<float>(mHeight), -1.0f, 1.0f);
    glDisable(GL_BLEND);
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input);
    program->SetUniform1i("s_texture", 0);
    program->SetUniform1i("u_radius", mRadius);
    program->SetUniform1fv("u_weights", static_cast<int>(mWeights.size()), mWeights.data());
    program->SetUniformMatrix4fv("u_MVPMatrix", projection.getTranspose());
    program->SetUniform1f("u_singleStepOffset", stepOffset);
    // With no buffers bound GL reads the pointers below as client memory; with one bound it would
    // take them as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    program->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
    program->SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, texcoords);
    if (indices)
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
    else
        glDrawArrays(mode, 0, count);
    program->DisableVertexAttribArray("a_position");
    program->DisableVertexAttribArray("a_texcoord");
}

GLuint SVFaceMaskBlur::BlurRegion(const float* positions, const float* texcoords, const uint16_t* indices) {
    if (mWidth <= 0 || mHeight <= 0) return 0;
    // Tap distance in texels: a 720 x 1280 pass gives 720 / 480 = 1.5. Dividing by the height or
    // width turns it into texture coordinates, here 1.5 / 1280 for the vertical pass.
    const float step = static_cast<float>(std::min(mWidth, mHeight)) / 480.0f;
    glViewport(0, 0, mWidth, mHeight);
    PrepareGaussTarget();
    ClearTarget();
    DrawPass(106, mSources[0], step / static_cast<float>(mHeight), positions, texcoords, indices, GL_TRIANGLES, 6);
    UnbindFrameBuffer();
    CreateFrameBuffer();
    glViewport(0, 0, mWidth, mHeight);
    ClearTarget();
    DrawPass(107, mGaussTexture, step / static_cast<float>(mWidth), positions, texcoords, indices, GL_TRIANGLES, 6);
    UnbindFrameBuffer();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return OutputTexture();
}

GLuint SVFaceMaskBlur::FilterToFBO() {
    if (mWidth <= 0 || mHeight <= 0 || mSources[0] == 0) return 0;
    const float step = static_cast<float>(std::min(mWidth, mHeight)) / 480.0f;
    const float w = static_cast<float>(mWidth), h = static_cast<float>(mHeight);
    // Corner order for a triangle strip: the two with y = 0 first, then the two with y = h. The
    // texture coordinates follow the same order.
    const float positions[8] = {0, 0, w, 0, 0, h, w, h};
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    glViewport(0, 0, mWidth, mHeight);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    PrepareGaussTarget();
    DrawPass(106, mSources[0], step / h, positions, texcoords, nullptr, GL_TRIANGLE_STRIP, 4);
    UnbindFrameBuffer();
    CreateFrameBuffer();
    glViewport(0, 0, mWidth, mHeight);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    DrawPass(107, mGaussTexture, step / w, positions, texcoords, nullptr, GL_TRIANGLE_STRIP, 4);
    UnbindFrameBuffer();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return OutputTexture();
}

}  // namespace Orvix
