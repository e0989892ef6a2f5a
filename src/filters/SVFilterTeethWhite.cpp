/*
 * Draws a caller's triangle mesh into the target with a program lent by the pool, mixing the
 * picture with its curve under a mask. Initialize has to come first. FilterToFBOMesh checks its
 * inputs, binds the target, puts the program in use and only then calls BindTexture, which writes
 * sampler uniforms into that program.
 */
#include "filters/SVFilterTeethWhite.h"

#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterTeethWhite::Initialize() {
    // Releasing first lets Initialize be called again without holding on to the earlier program.
    Release();
    mProgram = TakeProgram(kProgramType);
}

void SVFilterTeethWhite::BindTexture() {
    if (!mProgram) {
        OV_LOGE("SVFilterTeethWhite::BindTexture(): Not initialized!");
        return;
    }
    const struct {
        int unit;
        GLuint texture;
        const char* sampler;
    } units[3] = {{0, mSources[0], "srcMap"},
                  {1, mMaterials[0], "materialMap"},
                  {4, mExtraInputs[kMaskIndex], "maskMap"}};
    for (const auto& u : units) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u.unit));
        // Texture 0 is bound as well, so a unit does not keep what an earlier pass left there.
        glBindTexture(GL_TEXTURE_2D, u.texture);
        if (u.texture != 0) mProgram->SetUniform1i(u.sampler, u.unit);
    }
    glActiveTexture(GL_TEXTURE0);
}

GLuint SVFilterTeethWhite::FilterToFBOMesh(const float* positions, const float* sourceCoords,
                                           const float* /*ignored*/, const float* maskCoords,
                                           int indexCount, const GLushort* indices) {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (!positions || !sourceCoords || !maskCoords || !indices || indexCount <= 0) {
        OV_LOGE("SVFilterTeethWhite::FilterToFBOMesh(): no mesh (count %d)", indexCount);
        return 0;
    }
    // The pool is asked before the program is read, because a non-null pointer does not show that
    // the pool still holds it.
    if (!mProgram || !ProgramPoolAlive() || mProgram->Program() == 0) {
        OV_LOGE("SVFilterTeethWhite::FilterToFBOMesh(): Not initialized!");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With no element buffer bound, glDrawElements takes indices as a client memory address, not
    // as an offset.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_BLEND);
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    SetProjection(mWidth, mHeight);
    mProgram->SetVertexAttribPointer("vSrcUV", 2, GL_FLOAT, false, 0, sourceCoords);
    // Opacity scales only the alpha: 0.8 at opacity 0.5 is sent as 0.4.
    mProgram->SetUniform4f("vMixColor", mColor[0], mColor[1], mColor[2], mColor[3] * mOpacity);
    BindTexture();
    mProgram->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("vMaskUV", 2, GL_FLOAT, false, 0, maskCoords);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    mProgram->DisableVertexAttribArray("vSrcUV");
    mProgram->DisableVertexAttribArray("vPosition");
    mProgram->DisableVertexAttribArray("vMaskUV");
    glDisable(GL_BLEND);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
