#pragma once
// SVFilterMaskMix: mixes a second picture into the first through a mask, over the whole
// frame or inside a rectangle (the still-image tool puts a processed picture back into
// the unprocessed one).
//
// Inputs:  source 0 "texture" (unit 0), source 1 "texture2" (unit 1), the mask (extra
//          input 2, SetMaskTexture or LoadMaskData) "maskTex" on unit 4.
// Output:  out = mix(source 0, source 1, mask red) in all four channels (shader
//          OVFilter_MaskMix.fs); with no mask the output is source 0.
// Program: pool type 100 (OVFilter_MaskMix.vs/.fs), attributes "position", "texcoord".
// A missing source 1 or mask leaves its unit empty (texture 0, reads black), never a
// texture of an earlier pass.
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterMaskMix : public SVFilterBase {
public:
    static constexpr int kMaskUnit = 4;

    // Takes pool program 100; keeps the inputs already set.
    void Initialize() override;
    void BindTexture() override;
    using SVFilterBase::FilterToFBO;
    // Only the rectangle x0..x1, y0..y1 (pixels of the pass, origin at the lower left)
    // is drawn; the rest of the output keeps what it held. Returns the output or 0.
    GLuint FilterToFBO(float x0, float y0, float x1, float y1);
};

}  // namespace Orvix
