#pragma once
// COVFilterGaussian2Mask: the skin-mask stage of CRealTimeMeiYanRender2. Mixes the
// frame with its bilateral-blurred copy where the skin table says the pixel is skin
// (shader OVFilter_GaussianMask).
//
// Inputs:  source 0 "inputImageTexture" (unit 0, the frame), source 2
//          "blurImageTexture" (unit 2, the blurred frame at the blur's working size,
//          read through texture coordinates), the skin table "skinTable" (unit 3,
//          material texture 0), "filterOpacity" (the filter opacity, 0.8 at
//          construction; the composite sets it to its degree on every run).
// Skin table: 256 x 256, 8-bit luminance, linear, clamp to edge; row r, column c holds
//          min(255, 2r + 2) - max(0, c - 140) / 2 rounded half up (SkinTable()).
// Shader:  score = clamp((r - b) x 4) of the frame; lum = 0.299 r + 0.587 g + 0.114 b;
//          k = skinTable at (column lum x 255, row score x 255) x filterOpacity;
//          out = mix(frame, blur, k), alpha of the frame.
// Output:  the output texture, or the caller's target when both are set; 0 on failure.
// Program: pool type 43, attributes "position", "inputTextureCoordinate".
#include <cstdint>
#include <vector>

#include "render/SVFilterBase.h"

namespace Orvix {

class COVFilterGaussian2Mask : public SVFilterBase {
public:
    static constexpr int kTableSize = 256;

    COVFilterGaussian2Mask();

    // Takes program type 43 and uploads the skin table (material texture 0).
    void Initialize() override;
    GLuint FilterToFBO() override;

    void SetFilterOpacity(float opacity) { mFilterOpacity = opacity; }
    float FilterOpacity() const { return mFilterOpacity; }

    // The skin table, row 0 first (256 x 256 bytes).
    static const std::vector<uint8_t>& SkinTable();

private:
    float mFilterOpacity = 0.8f;
};

}  // namespace Orvix
