/*
 * Draws one textured four-vertex strip into a pass's own target with a program chosen by the
 * caller. The pass supplies the source, the size, the target and the texture bindings, while the
 * program supplies the shader. Failed checks return 0 before anything is drawn.
 */
#include "filters/StripPass.h"

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/SVFilterBase.h"

namespace Orvix {

// Both arrays must hold eight floats in strip order, with positions in target pixels; neither is
// checked for null.
GLuint DrawStripPass(SVFilterBase& pass, CGLProgram* program, const float* positions,
                     const float* texcoords, const char* caller) {
    if (pass.Source(0) == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (!program) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    if (program->Program() == 0) {
        OV_LOGE("%s(): program type %d (%s, %s) was not built", caller, program->Type(),
                program->VertexPath().c_str(), program->FragmentPath().c_str());
        return 0;
    }
    if (!pass.CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        pass.UnbindFrameBuffer();
        return 0;
    }
    const int width = pass.Width(), height = pass.Height();
    glViewport(0, 0, width, height);
    glUseProgram(program->Program());
    // Called with the program already in use, since a pass's BindTexture may set sampler uniforms
    // on it.
    pass.BindTexture();
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    program->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->DisableVertexAttribArray("position");
    program->DisableVertexAttribArray("texcoord");
    glActiveTexture(GL_TEXTURE0);
    pass.UnbindFrameBuffer();
    return pass.OutputTexture();
}

}  // namespace Orvix
