#pragma once
// SVFilterFabbyMaskMix: replaces the background around the person.
//
// Inputs:  source 0, the base frame ("s_textureBase", unit 0; sets the pass size);
//          source 1, the background ("s_textureBackground", unit 1); source 2, the person
//          mask ("s_textureMask", unit 3, red channel).
// Output:  mix(base, background, (1 - mask) x alpha) in all four channels
//          (OVFilter_FabbyMaskMix.fs): the person stays, the rest becomes the background.
// Program: pool type 112 ("a_position", "a_texcoord", "u_MVPMatrix", "u_fAlpha").
// A missing background or mask leaves its unit empty (texture 0, reads black), never a
// texture of an earlier pass.
// Errors:  "No texture" without source 0, "bin fbo fail"; both return 0, as does a
//          missing or unbuilt program.
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterFabbyMaskMix : public SVFilterBase {
public:
    static constexpr int kProgramType = 112;
    static constexpr int kMaskUnit = 3;

    // Takes pool program 112 and sets alpha to 1 (keeps the sources and output).
    void Initialize() override;
    void BindTexture() override;
    GLuint FilterToFBO() override;

    // Strength of the replacement, written by the owner.
    float alpha = 1.0f;
};

}  // namespace Orvix
