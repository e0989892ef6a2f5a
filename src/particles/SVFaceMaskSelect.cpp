/*
 * Fills indexed triangles with one constant alpha value in the target texture, after clearing it
 * to the background if asked. Initialize has to run first to take the program; each draw then sets
 * up the frame buffer, the colour mask and the client-memory vertices itself.
 */
#include "particles/SVFaceMaskSelect.h"

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFaceMaskSelect::Initialize() {
    Release();
    mProgram = TakeProgram(113, "");
}

GLuint SVFaceMaskSelect::FilterToFBO(const float* points, int indexCount, const uint16_t* indices, bool clear) {
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFaceMaskSelect::FilterToFBO: bin fbo fail !");
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    if (clear) {
        const float b = static_cast<float>(mBackground) / 255.0f;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(b, b, b, b);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // From here only alpha is writable; with blending off, the fill value replaces the old alpha
    // instead of mixing with it.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    // Having nothing to draw is no failure: with clear set and no indices, the target is still
    // cleared and its texture returned.
    if (mProgram && ProgramPoolAlive() && mProgram->Program() != 0 && points && indices && indexCount > 0) {
        glDisable(GL_BLEND);
        glUseProgram(mProgram->Program());
        const nuvik::Matrix4 projection =
            nuvik::setOrthoFrustum(0.0f, static_cast<float>(mWidth), 0.0f, static_cast<float>(mHeight), -1.0f, 1.0f);
        mProgram->SetUniform1f("u_alpha", static_cast<float>(mFillAlpha) / 255.0f);
        mProgram->SetUniformMatrix4fv("u_MVPMatrix", projection.getTranspose());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        mProgram->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, points);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
        mProgram->DisableVertexAttribArray("a_position");
    }
    UnbindFrameBuffer();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return OutputTexture();
}

}  // namespace Orvix
