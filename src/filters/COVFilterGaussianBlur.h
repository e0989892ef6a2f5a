#pragma once
// COVFilterGaussianBlur: separable nine-tap Gaussian (horizontal pass, then vertical
// pass) whose step is a fraction of the frame; the blur stage of the beautify composites
// CRealTimeMeiYanRender and CSolvaneMeiyan.
//
// Inputs:  source 0 (the frame); its size is the size of both passes.
// Output:  the output texture, or the caller's target when SetTargetFrameBuffer and
//          SetTargetTexture are both given. out = V(H(source)), binomial weights
//          (1, 8, 28, 56, 70, 56, 28, 8, 1) / 256 at i x step, i = -4..4, sampled with
//          linear filtering. Horizontal step "texelWidthOffset" = scale / 400 (a 400th of
//          the frame width), vertical step "texelHeightOffset" = scale / 400 x height /
//          width, both in texture coordinates (shader OVFilter_GaussianBlur).
// Program: pool type 41, sampler "inputImageTexture", attributes "position",
//          "inputTextureCoordinate".
// Textures: a temporary texture of the source size holds the horizontal pass; a new
//          source size deletes it and the output (notice "COVFilterGaussian::BindSource
//          swap"). After a run source 0 holds the temporary texture.
#include "render/SVFilterBase.h"

namespace Orvix {

class COVFilterGaussianBlur : public SVFilterBase {
public:
    COVFilterGaussianBlur() = default;
    ~COVFilterGaussianBlur() override;

    // Takes program type 41 and sets the blur scale to 1.0.
    void Initialize() override;
    void BindSource(GLuint texture, int width, int height, int slot) override;
    GLuint FilterToFBO() override;
    void Release() override;

    void SetBlurScale(float scale) { mBlurScale = scale; }
    float BlurScale() const { return mBlurScale; }
    GLuint TemporaryTexture() const { return mTempTexture; }

private:
    GLuint mTempTexture = 0;  // owned
    float mBlurScale = 1.0f;
};

}  // namespace Orvix
