/*
 * Draws a caller's triangle mesh from source texture 0 into the target, in two forms that share
 * one order: check source and program, bind the frame buffer, make the program current, set
 * uniforms, draw, unbind. DrawMesh places vertices by pixel positions and a projection, while
 * DrawTexcoordMesh leaves placement to the vertex shader and lets BeforeDraw stop the pass.
 * Derived filters change the result through the hooks DrawProgram, SetEffectUniforms and
 * BeforeDraw.
 */
#include "reshape/PreviewMeshFilter.h"

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

GLuint PreviewMeshFilter::DrawMesh(const float* positions, const float* texcoords,
                                   const uint16_t* indices, int32_t indexCount) {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    CGLProgram* program = DrawProgram();
    if (!program || program->Program() == 0) {
        OV_LOGE("PreviewMeshFilter::DrawMesh(): no program");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0.0f, float(mWidth), 0.0f, float(mHeight), -1.0f, 1.0f);
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(program->Program());
    BindTexture();
    // Runs after glUseProgram because glUniform calls write to the current program.
    SetEffectUniforms();
    if (indexCount > 0 && positions && texcoords && indices) {
        // Vertices and indices are client memory, so both bindings must be 0 or GL takes the
        // pointers as buffer offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        program->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
        program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
        program->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
        program->DisableVertexAttribArray("position");
        program->DisableVertexAttribArray("texcoord");
    }
    UnbindFrameBuffer();
    return OutputTexture();
}

GLuint PreviewMeshFilter::DrawTexcoordMesh(const float* texcoords, const uint16_t* indices,
                                           int32_t indexCount) {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    CGLProgram* program = DrawProgram();
    if (!program || program->Program() == 0) {
        OV_LOGE("PreviewMeshFilter::DrawTexcoordMesh(): no program");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    // Called with the target already bound, so a refusal has to unbind it before returning 0.
    if (!BeforeDraw()) {
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(program->Program());
    BindTexture();
    SetEffectUniforms();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    static const float kCorners[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    // Null indices select the full-frame strip even when texcoords are given, which are then
    // ignored.
    if (!indices) {
        program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, kCorners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        program->DisableVertexAttribArray("texcoord");
    } else if (indexCount > 0 && texcoords) {
        program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
        program->DisableVertexAttribArray("texcoord");
    }
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
