#pragma once
// COVFilterGaussian2: separable edge-preserving (bilateral) blur at a fixed working size
// of 640 x 360 (360 x 640 for a source that is not wider than high); the blur stage of
// CRealTimeMeiYanRender2.
//
// Inputs:  source 0 (the frame, any size; read through texture coordinates).
// Output:  the output texture of the working size, or the caller's target when both
//          SetTargetFrameBuffer and SetTargetTexture are given (it must have the working
//          size). Each pass (shader OVFilter_GaussianOneSide) takes nine taps at
//          i x (texelWidth, texelHeight), i = -4..4, with the base weights
//          0.05, 0.09, 0.12, 0.15, 0.18, 0.15, ... ; a tap's weight is its base weight x
//          (1 - min(distance(tap rgb, centre rgb) x distanceNormalizationFactor, 1)), and
//          the sum is divided by the total weight. Pass 1 runs horizontally from source 0,
//          pass 2 vertically from the temporary texture.
// Steps:   spread = min(width, height) / 375 x 2.7 of the size given to BindSource;
//          texelWidth = spread / working width, texelHeight = spread / working height
//          (texture coordinates); distance normalisation factor 2.746.
// Program: pool type 42, sampler "inputImageTexture", attributes "position",
//          "inputTextureCoordinate".
// Textures: the temporary texture and the output have the working size; a new working
//          size deletes both (notice "COVFilterGaussian2::BindSource swap").
#include "render/SVFilterBase.h"

namespace Orvix {

class COVFilterGaussian2 : public SVFilterBase {
public:
    static constexpr float kDefaultDistanceNormalization = 2.746f;

    COVFilterGaussian2() = default;
    ~COVFilterGaussian2() override;

    // Takes program type 42.
    void Initialize() override;
    // Records the working size (not the given size) and the steps of the given size.
    void BindSource(GLuint texture, int width, int height, int slot) override;
    GLuint FilterToFBO() override;
    void Release() override;

    float DistanceNormalization() const { return mDistanceNormalization; }
    float HorizontalSpread() const { return mHorizontalSpread; }
    float VerticalSpread() const { return mVerticalSpread; }
    float TexelWidth() const { return mTexelWidth; }
    float TexelHeight() const { return mTexelHeight; }
    GLuint TemporaryTexture() const { return mTempTexture; }

private:
    GLuint mTempTexture = 0;  // owned
    float mDistanceNormalization = kDefaultDistanceNormalization;
    float mHorizontalSpread = 0.0f;
    float mVerticalSpread = 0.0f;
    float mTexelWidth = 0.0f;
    float mTexelHeight = 0.0f;
};

}  // namespace Orvix
