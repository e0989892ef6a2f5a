/*
 * Provides the two steps a two-pass filter shares: binding an intermediate texture as the render
 * target, and drawing a quad over the whole frame. The caller owns both GL names and puts its
 * program in use before the quad is drawn, because the matrix goes to that program.
 */
#include "filters/TwoPassTarget.h"

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"

namespace Orvix {

bool BindTemporaryTarget(GLuint* framebuffer, GLuint* temporary, int width, int height) {
    // The size counts only on creation. After a size change the caller must delete the texture and
    // zero its name, or the old one is bound again.
    if (*temporary == 0 && width > 0 && height > 0) *temporary = CreateTexture(width, height);
    if (*temporary == 0) {
        OV_LOGE("mTempTexture =0");
        return false;
    }
    if (*framebuffer == 0) glGenFramebuffers(1, framebuffer);
    if (*framebuffer == 0) {
        OV_LOGE("m_FilterFrameBuffer == 0");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *temporary, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(*framebuffer));
        // The incomplete framebuffer is still bound on this return.
        return false;
    }
    return true;
}

void DrawFullFrameQuad(CGLProgram& program, const char* positionName, const char* texcoordName,
                       int width, int height) {
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    program.SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
    const float w = float(width), h = float(height);
    // In strip order the two triangles share the diagonal from (w, h) to (0, 0).
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    // Vertices come from client memory: no buffer object may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    program.SetVertexAttribPointer(positionName, 2, GL_FLOAT, false, 0, positions);
    program.SetVertexAttribPointer(texcoordName, 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program.DisableVertexAttribArray(positionName);
    program.DisableVertexAttribArray(texcoordName);
}

}  // namespace Orvix
