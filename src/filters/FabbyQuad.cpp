/*
 * Helpers for drawing a textured quad over a whole image in pixel coordinates. A caller can check
 * its program with FabbyProgramBuilt, bind a target with PrepareIntermediateTarget, set up state
 * with UseFabbyProgram and draw with DrawFabbyQuad; BindFabbyMixSources serves draws that combine
 * three textures. They work through the current GL state, so the order of calls matters.
 */
#include "filters/FabbyQuad.h"

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"

namespace Orvix {

// Use the same size here as in DrawFabbyQuad, or the quad will not fill the viewport. At 640 x 360
// the pixel (320, 180) maps to the centre of clip space.
void SetFabbyProjection(CGLProgram* program, int width, int height) {
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    program->SetUniformMatrix4fv("u_MVPMatrix", projection.getTranspose());
}

void UseFabbyProgram(CGLProgram* program, GLuint source, int width, int height) {
    glViewport(0, 0, width, height);
    // The program is made current before the uniforms are set, since glUniform calls act on the
    // current program.
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    program->SetUniform1i("s_texture", 0);
    SetFabbyProjection(program, width, height);
}

// Does not select the program, so the caller has to have it in use. A maskUnit of 0 or 1 would
// replace the base or background binding.
void BindFabbyMixSources(CGLProgram* program, GLuint base, GLuint background, GLuint mask,
                         int maskUnit) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, base);
    program->SetUniform1i("s_textureBase", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, background);
    program->SetUniform1i("s_textureBackground", 1);
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + maskUnit));
    glBindTexture(GL_TEXTURE_2D, mask);
    program->SetUniform1i("s_textureMask", maskUnit);
    glActiveTexture(GL_TEXTURE0);
}

void DrawFabbyQuad(CGLProgram* program, int width, int height) {
    const float w = float(width), h = float(height);
    // The strip runs upper left, upper right, lower left, lower right; v = 1 goes with y = height,
    // which keeps the image upright.
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    // Vertices come from client memory: no buffer object may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
    program->SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The attribute pointers refer to local arrays that end with this function, so no later draw
    // may read them.
    program->DisableVertexAttribArray("a_position");
    program->DisableVertexAttribArray("a_texcoord");
}

bool FabbyProgramBuilt(const CGLProgram* program, const char* caller) {
    if (!program) {
        OV_LOGE("Not initialized!");
        return false;
    }
    if (program->Program() == 0) {
        OV_LOGE("%s(): program type %d (%s, %s) was not built", caller, program->Type(),
                program->VertexPath().c_str(), program->FragmentPath().c_str());
        return false;
    }
    return true;
}

// Names made here are written back through the pointers, so the caller owns them. An existing
// texture is kept whatever its size; the caller has to delete and zero it when the size changes.
// On true the frame buffer is left bound for drawing.
bool PrepareIntermediateTarget(GLuint* texture, GLuint* ownFramebuffer, GLuint targetFramebuffer,
                               int width, int height) {
    if (*texture == 0 && width > 0 && height > 0) *texture = CreateTexture(width, height);
    if (*texture == 0) {
        OV_LOGE("m_GaussTexture =0");
        return false;
    }
    // A caller's frame buffer is used in place of the own one, and its colour attachment is
    // replaced by this texture.
    if (targetFramebuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    } else {
        if (*ownFramebuffer == 0) glGenFramebuffers(1, ownFramebuffer);
        if (*ownFramebuffer == 0) {
            OV_LOGE("m_FrameBuffer == 0");
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, *ownFramebuffer);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // The status is logged in decimal: 36054 is 0x8CD6, an incomplete attachment. The frame
        // buffer is still bound at this point, so unbinding is left to the caller.
        OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(status));
        return false;
    }
    return true;
}

}  // namespace Orvix
