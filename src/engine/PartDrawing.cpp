/*
 * Copies one texture over another by drawing a single quad through a temporary frame buffer. The
 * arguments and the pooled program are checked before any GL object is made, so those failures
 * leave nothing to release. The caller must have the GL context current and keeps ownership of
 * both textures, including a target created here.
 */
#include "engine/PartDrawing.h"

#include "nuvik/Matrix4.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"

namespace Orvix {

bool DrawTextureToTarget(GLuint* targetTexture, GLuint texture, int width, int height) {
    if (!targetTexture || width <= 0 || height <= 0) {
        OV_LOGE("DrawTextureToTarget(): invalid target or size %d x %d", width, height);
        return false;
    }
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    CGLProgram* program = pool ? pool->GetProgram(2) : nullptr;
    if (!program || program->Program() == 0) {
        OV_LOGE("DrawTextureToTarget(): program type 2 is not available");
        return false;
    }
    if (*targetTexture == 0) *targetTexture = CreateTexture(width, height);

    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *targetTexture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        OV_LOGE("MakeupPart : bind fbo fail");

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Source times one plus target times zero: the source alpha is written unchanged instead of
    // mixing with the old pixels.
    glBlendFunc(GL_ONE, GL_ZERO);
    glUseProgram(program->Program());
    glViewport(0, 0, width, height);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0.0f, w, 0.0f, h, -1.0f, 1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniform1i("materialMap", 0);
    program->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
    // Strip order: vertices 0-1-2 and 1-2-3 form the two triangles. Position (0, 0) pairs with
    // texture coordinate (0, 0), so the copy is not flipped.
    const float positions[8] = {0, 0, w, 0, 0, h, w, h};
    const float texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // With no array buffer bound, the pointers below are read as client memory; with one bound, GL
    // would take them as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, positions);
    program->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->DisableVertexAttribArray("vPosition");
    program->DisableVertexAttribArray("vUV");

    // Blending and the depth test are both left off, whatever they were before the call.
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &fbo);
    return true;
}

}  // namespace Orvix
