#pragma once
// SVFilter3DFitFaceRealtime: draws the fitted 3D face (nuvik::Fit3DFaceModelVideo) onto the
// frame with back faces culled and a depth test.
//
// Inputs:  source 0 the frame (sets the pass size), source 1 the material image painted
//          in the model's texture layout (docs/face_model_uv.png).
// Output:  the target texture (SetTargetFrameBuffer + SetTargetTexture) or the pass's own
//          texture; only the visible side of the mesh is written, the rest keeps its
//          content. A depth render buffer of the pass size is attached for the draw and
//          taken off afterwards.
// Program: pool type 103 ("OVFilter_FitFaceRealtime": attributes "a_position" (3 floats),
//          "a_texcoord1" (frame coordinates), "a_texcoord2" (material coordinates),
//          uniform "u_MVPMatrix", samplers "s_texture1" = source 0 on unit 0 and
//          "s_texture2" = source 1 on unit 1, "u_nMixType": 0 material over the frame by
//          its alpha, 1 multiplied onto it, other values the frame alone).
//
//   SVFilter3DFitFaceRealtime pass;
//   pass.Initialize();
//   pass.BindSource(front, w, h, 0); pass.BindSource(material, w, h, 1);
//   pass.SetTargetFrameBuffer(fbo); pass.SetTargetTexture(back);
//   pass.FilterToFBOFit(fit.GetMatrix(), fit.GetVertices(), fit.GetFrameCoordinates(),
//                       model.GetTextureCoordinates(), model.GetTriangleIndex(),
//                       model.GetIndexCount());
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilter3DFitFaceRealtime : public SVFilterBase {
public:
    ~SVFilter3DFitFaceRealtime() override;

    // Pool program 103 (no Release first).
    void Initialize() override;
    // The base target plus the depth render buffer; false (logged) when incomplete.
    bool CreateFrameBuffer() override;
    // fitMatrix: 16 floats, row-major, model -> frame pixels (the fitter's matrix); the
    // pass puts the orthographic projection of the pass size in front of it. positions 3
    // floats a vertex, texcoords1 and texcoords2 2 floats a vertex, indexCount 16-bit
    // triangle indices. Returns the output texture or 0 after a logged error.
    GLuint FilterToFBOFit(const float* fitMatrix, const float* positions, const float* texcoords1,
                          const float* texcoords2, const GLushort* indices, int indexCount);

    void SetMixType(int mixType) { mMixType = mixType; }
    int MixType() const { return mMixType; }

private:
    int mMixType = 0;
};

}  // namespace Orvix
