#pragma once
// SVFilterFaceFuse: fuses a material face onto the user's face through a triangle mesh.
//
// Inputs:  source 0 the frame (the picture under the face), source 1 the material
//          picture, source 2 the fusion mask (white takes the material, black keeps the
//          frame). All three must be set for FilterFuse.
// Output:  the target texture (SetTargetFrameBuffer + SetTargetTexture) or the pass's
//          own texture of the source-0 size. Nothing is cleared: the background and the
//          mesh land on the output's previous content.
// Program: pool type 102 ("OVFilter_FaceFuse": attributes "a_position" in clip
//          coordinates and "a_texcoord1".."a_texcoord3", samplers "s_texture1".."3" on
//          units 0..2, uniform "u_fAlphaBlend").
// Parameter: alpha blend, 0..1, 0.2 after Initialize; the mask weight is multiplied by it.
//
//   SVFilterFaceFuse fuse;
//   fuse.Initialize();
//   fuse.SetTargetFrameBuffer(fbo); fuse.SetTargetTexture(back);
//   fuse.BindSource(front, w, h, 0); fuse.BindSource(material, w, h, 1);
//   fuse.BindSource(mask, 480, 480, 2);
//   fuse.FilterFuse(positions, coords1, coords2, coords3, indices, indexCount);
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterFaceFuse : public SVFilterBase {
public:
    static constexpr float kDefaultAlphaBlend = 0.2f;

    // Base Release, pool program 102, alpha blend 0.2.
    void Initialize() override;
    // Sources 0..2 on units 0..2 as "s_texture1".."s_texture3" (bound even when 0);
    // without a program: logged, nothing bound.
    void BindTexture() override;
    // Copies source 0 over the whole output with pool program 0; returns the output
    // texture or 0 ("SVFilterFaceFuse::DrawBackGround: bin fbo fail").
    GLuint DrawBackGround();
    // Draws the mesh (count 16-bit triangle indices; 2 floats per vertex in every array,
    // positions in clip coordinates); returns the output texture or 0 after a logged
    // error.
    GLuint FilterFuse(const float* positions, const float* texcoords1, const float* texcoords2,
                      const float* texcoords3, const GLushort* indices, int count);

    void SetAlphaBlend(float alpha) { mAlphaBlend = alpha; }
    float AlphaBlend() const { return mAlphaBlend; }

private:
    float mAlphaBlend = kDefaultAlphaBlend;
};

}  // namespace Orvix
