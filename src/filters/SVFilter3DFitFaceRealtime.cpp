/*
 * Draws an indexed triangle mesh with a depth test, sampling the frame and a material image
 * through separate texture coordinates. Initialize supplies the pooled program and BindSource the
 * two textures and the pass size, both before FilterToFBOFit. That method checks the mesh, sets
 * textures and matrix, and issues the draw between BeginDepthTestedDraw and EndDepthTestedDraw.
 */
#include "filters/SVFilter3DFitFaceRealtime.h"

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

SVFilter3DFitFaceRealtime::~SVFilter3DFitFaceRealtime() { Release(); }

void SVFilter3DFitFaceRealtime::Initialize() { mProgram = TakeProgram(103); }

bool SVFilter3DFitFaceRealtime::CreateFrameBuffer() {
    // The depth buffer is attached only once the base target has been made; a failure of either
    // step fails the whole call.
    return SVFilterBase::CreateFrameBuffer() && AttachDepthBuffer();
}

GLuint SVFilter3DFitFaceRealtime::FilterToFBOFit(const float* fitMatrix, const float* positions,
                                                 const float* texcoords1, const float* texcoords2,
                                                 const GLushort* indices, int indexCount) {
    if (!fitMatrix || !positions || !texcoords1 || !texcoords2 || !indices || indexCount <= 0) {
        OV_LOGE("SVFilter3DFitFaceRealtime::FilterToFBOFit(): no mesh (count %d)", indexCount);
        return 0;
    }
    if (!BeginDepthTestedDraw()) return 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("s_texture1", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mSources[1]);
    mProgram->SetUniform1i("s_texture2", 1);
    glActiveTexture(GL_TEXTURE0);
    mProgram->SetUniform1i("u_nMixType", mMixType);
    // The fit matrix applies first and gives pixels, which the projection then maps to clip space:
    // in a pass 720 wide, x = 360 lands on 0.
    const nuvik::Matrix4 mvp =
        nuvik::setOrthoFrustum(0.0f, float(mWidth), 0.0f, float(mHeight), -1.0f, 1.0f) *
        nuvik::Matrix4(fitMatrix);
    // The product is row-major, whereas GL reads matrices by column, hence the transpose.
    mProgram->SetUniformMatrix4fv("u_MVPMatrix", mvp.getTranspose());
    mProgram->SetVertexAttribPointer("a_position", 3, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("a_texcoord1", 2, GL_FLOAT, false, 0, texcoords1);
    mProgram->SetVertexAttribPointer("a_texcoord2", 2, GL_FLOAT, false, 0, texcoords2);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    mProgram->DisableVertexAttribArray("a_position");
    mProgram->DisableVertexAttribArray("a_texcoord1");
    mProgram->DisableVertexAttribArray("a_texcoord2");
    EndDepthTestedDraw();
    return OutputTexture();
}

}  // namespace Orvix
