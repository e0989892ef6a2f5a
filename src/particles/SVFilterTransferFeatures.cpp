/*
 * Draws one textured quad into the target with three input textures and the program taken by
 * Initialize. FilterToFBO checks its inputs, sets up the frame buffer, and calls BindTexture once
 * the program is in use.
 */
#include "particles/SVFilterTransferFeatures.h"

#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterTransferFeatures::Initialize() {
    Release();
    mProgram = TakeProgram(116, "");
}

// Sampler i reads texture unit i, which holds source i, so the order of the names is the slot
// order. The program must already be current, because glUniform calls act on the program in use.
void SVFilterTransferFeatures::BindTexture() {
    static const char* const kSamplers[3] = {"u_target", "u_source", "u_mask"};
    for (int slot = 0; slot < 3; ++slot) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
        glBindTexture(GL_TEXTURE_2D, mSources[static_cast<size_t>(slot)]);
        mProgram->SetUniform1i(kSamplers[slot], slot);
    }
    // Leaves unit 0 active, so a later bind without a unit choice does not replace the source or
    // mask binding.
    glActiveTexture(GL_TEXTURE0);
}

GLuint SVFilterTransferFeatures::FilterToFBO(const float* projection, const float* positions,
                                             const float* texcoords, const uint16_t* indices) {
    if (mSources[0] == 0) {
        OV_LOGE("SVFilterTransferFeatures::FilterToFBO: no texture !");
        return 0;
    }
    // Both checks come before the frame buffer is set up, so these early returns leave no target
    // bound.
    if (!mProgram || !ProgramPoolAlive() || mProgram->Program() == 0) {
        OV_LOGE("SVFilterTransferFeatures::FilterToFBO: no program !");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterTransferFeatures::FilterToFBO: bin fbo fail !");
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    glDisable(GL_BLEND);
    glUseProgram(mProgram->Program());
    BindTexture();
    mProgram->SetUniformMatrix4fv("u_MVPMatrix", projection);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mProgram->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
    mProgram->DisableVertexAttribArray("a_position");
    mProgram->DisableVertexAttribArray("a_texcoord");
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
