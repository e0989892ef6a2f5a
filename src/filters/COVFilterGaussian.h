#pragma once
// COVFilterGaussian: separable nine-tap Gaussian blur at the size of its source
// (vertical pass, then horizontal pass), used by the blur part.
//
// Inputs:  source 0 (the picture); its size is the size of both passes.
// Output:  the filter's own output texture (never the caller's target): the blurred
//          picture, out = H(V(source)), binomial weights (1, 8, 28, 56, 70, 56, 28, 8, 1)
//          / 256 one texel apart (shaders OVFilter_Gaussian9VValue / 9HValue).
// Programs: pool types 40 (vertical) and 39 (horizontal), fetched on every run; sampler
//          "srcMap", step "singleStepOffset" (1 / height, then 1 / width), attributes
//          "vPosition", "vSrcUV".
// Textures: a temporary texture of the source size holds the vertical pass; a new
//          source size deletes it and the output (both are made again by the next run,
//          notice "COVFilterGaussian::BindSource swap"). After a run source 0 holds the
//          temporary texture: callers bind their source again before the next run.
#include "render/SVFilterBase.h"

namespace Orvix {

class COVFilterGaussian : public SVFilterBase {
public:
    COVFilterGaussian() = default;
    ~COVFilterGaussian() override;

    // Nothing to prepare: the programs are fetched on every run.
    void Initialize() override {}
    void BindSource(GLuint texture, int width, int height, int slot) override;
    GLuint FilterToFBO() override;
    void Release() override;

    GLuint TemporaryTexture() const { return mTempTexture; }

private:
    GLuint mTempTexture = 0;  // owned
};

}  // namespace Orvix
