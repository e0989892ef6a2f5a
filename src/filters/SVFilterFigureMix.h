#pragma once
// SVFilterFigureMix: the person cut out of one picture and laid over a background.
//
// Inputs:  source 0, the figure picture ("s_textureBase", unit 0; sets the pass size);
//          source 1, the background ("s_textureBackground", unit 1); source 2, the person
//          mask of the figure picture ("s_textureMask", unit 4, red channel).
// Output:  over the caller's quad: mix(background at "a_texcoord1", figure at
//          "a_texcoord", mask at "a_texcoord") in all four channels (OVFilter_FabbyMix.fs).
//          Outside the quad the target keeps what it held.
// Program: pool type 104 ("a_position" in pass pixels, "a_texcoord", "a_texcoord1",
//          "u_MVPMatrix").
// A missing background or mask leaves its unit empty (texture 0, reads black).
// Errors:  "No texture" without source 0, "bin fbo fail", missing vertex arrays; each
//          returns 0, as does a missing or unbuilt program.
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterFigureMix : public SVFilterBase {
public:
    static constexpr int kProgramType = 104;
    static constexpr int kMaskUnit = 4;

    // Takes pool program 104 (keeps the sources and output).
    void Initialize() override;
    void BindTexture() override;
    // Three arrays of 4 vertices (2 floats each, strip order).
    GLuint FilterToFBOMix(const float* positions, const float* texcoords, const float* texcoords1);
};

}  // namespace Orvix
