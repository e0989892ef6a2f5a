/*
 * Lays a material face over a frame in two separate draws that share one output. DrawBackGround
 * copies source 0 across the whole output, and FilterFuse then blends the material in through the
 * caller's triangles. When both are used the copy must come first, because it would cover a mesh
 * drawn earlier. Each call binds and unbinds the target itself.
 */
#include "filters/SVFilterFaceFuse.h"

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"

namespace Orvix {

namespace {

constexpr int kFaceFuseProgramType = 102;

}  // namespace

void SVFilterFaceFuse::Initialize() {
    // Release runs first, so sources are to be bound after Initialize; an alpha blend set earlier
    // is also lost, as the default is written back below.
    Release();
    mProgram = TakeProgram(kFaceFuseProgramType);
    mAlphaBlend = kDefaultAlphaBlend;
}

void SVFilterFaceFuse::BindTexture() {
    if (!mProgram) {
        OV_LOGE("SVFilterFaceFuse::BindTexture: not initialized!");
        return;
    }
    // The order of the names is the order of the source slots and of the units, so index 2 is the
    // mask in all three.
    static const char* const kSamplers[kSourceCount] = {"s_texture1", "s_texture2", "s_texture3"};
    for (int unit = 0; unit < kSourceCount; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, mSources[static_cast<size_t>(unit)]);
        mProgram->SetUniform1i(kSamplers[unit], unit);
    }
    glActiveTexture(GL_TEXTURE0);
}

GLuint SVFilterFaceFuse::DrawBackGround() {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    // Uses pool program 0 and not mProgram, so the copy does not depend on the fusion program
    // having been taken.
    CGLProgram* base = pool ? pool->GetProgram(0) : nullptr;
    if (mSources[0] == 0 || !base || base->Program() == 0) {
        OV_LOGE("SVFilterFaceFuse::DrawBackGround: no texture or no base program");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterFaceFuse::DrawBackGround: bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    // The vertex data below lies in client memory. With a buffer object still bound, GL would read
    // those pointers as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(base->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    base->SetUniform1i("texture", 0);
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0.0f, float(mWidth), 0.0f, float(mHeight), -1.0f, 1.0f);
    base->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
    const float w = float(mWidth), h = float(mHeight);
    // Corners in strip order, in pixels. Each y goes with v = y / h, so y = h samples v = 1 and y
    // = 0 samples v = 0, and the frame is copied without a flip.
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    base->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    base->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The arrays are locals that end with this call; an attribute left enabled would let a later
    // draw read through a stale pointer.
    base->DisableVertexAttribArray("position");
    base->DisableVertexAttribArray("texcoord");
    UnbindFrameBuffer();
    return OutputTexture();
}

GLuint SVFilterFaceFuse::FilterFuse(const float* positions, const float* texcoords1,
                                    const float* texcoords2, const float* texcoords3,
                                    const GLushort* indices, int count) {
    // Stricter than the copy above: all three textures are needed, since the shader mixes the
    // material into the frame by the mask.
    if (mSources[0] == 0 || mSources[1] == 0 || mSources[2] == 0) {
        OV_LOGE("SVFilterFaceFuse::FilterFuse: RefSourceID error ! (MaterialID = %d , UserID = %d , "
                "MaskID = %d)",
                static_cast<int>(mSources[0]), static_cast<int>(mSources[1]),
                static_cast<int>(mSources[2]));
        return 0;
    }
    if (!positions || !texcoords1 || !texcoords2 || !texcoords3 || !indices || count <= 0) {
        OV_LOGE("SVFilterFaceFuse::FilterFuse: parameters is nullptr !");
        return 0;
    }
    // The order matters: null first, then the pool, and only then a call through the program
    // pointer.
    if (!mProgram || !ProgramPoolAlive() || mProgram->Program() == 0) {
        OV_LOGE("SVFilterFaceFuse::FilterFuse: not initialized!");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterFaceFuse::FilterFuse: bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    // Both bindings are cleared because the indices are a client pointer as well as the vertex
    // arrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    BindTexture();
    // Scales the mask weight: at the default 0.2 a mask value of 0.5 lets in 0.1 of the material.
    mProgram->SetUniform1f("u_fAlphaBlend", mAlphaBlend);
    // Positions are already in clip coordinates, so no projection matrix is set here, unlike in
    // DrawBackGround.
    mProgram->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("a_texcoord1", 2, GL_FLOAT, false, 0, texcoords1);
    mProgram->SetVertexAttribPointer("a_texcoord2", 2, GL_FLOAT, false, 0, texcoords2);
    mProgram->SetVertexAttribPointer("a_texcoord3", 2, GL_FLOAT, false, 0, texcoords3);
    // The count is of indices, not triangles: two triangles need 6.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
    mProgram->DisableVertexAttribArray("a_position");
    mProgram->DisableVertexAttribArray("a_texcoord1");
    mProgram->DisableVertexAttribArray("a_texcoord2");
    mProgram->DisableVertexAttribArray("a_texcoord3");
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
