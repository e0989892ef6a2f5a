#pragma once
// SVFaceMaskBlur: a two-pass 9-tap gaussian of the alpha channel (programs 106 and 107,
// vertical then horizontal) with taps min(W, H) / 480 texels apart, through an
// intermediate texture of its own.
//
// Inputs:  source 0 (its size is the pass size); the caller's frame buffer and target.
// Output:  BlurRegion blurs inside the given quad only; everywhere else the target is
//          cleared to background / 255 in every channel (colour channels stay at that
//          value inside too: only alpha is written).
#include <GL/glew.h>

#include <array>
#include <cstdint>

#include "nuvik/GaussianWeights.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFaceMaskBlur : public SVFilterBase {
public:
    SVFaceMaskBlur(int32_t radius = 9, int32_t background = 255) : mRadius(radius), mBackground(background) {}
    ~SVFaceMaskBlur() override;

    // Nothing to take: the two programs are fetched when drawing.
    void Initialize() override {}
    // A new slot-0 size also drops the intermediate texture.
    void BindSource(GLuint texture, int width, int height, int slot) override;
    // Both passes over the whole pass area (no clear).
    GLuint FilterToFBO() override;
    // Both passes over one quad: 4 positions in pixels, their texture coordinates and 6
    // indices.
    GLuint BlurRegion(const float* positions, const float* texcoords, const uint16_t* indices);
    bool PrepareGaussTarget();
    GLuint IntermediateTexture() const { return mGaussTexture; }

private:
    void DrawPass(int programType, GLuint input, float stepOffset, const float* positions, const float* texcoords,
                  const uint16_t* indices, GLenum mode, int count);
    void ClearTarget();

    GLuint mGaussTexture = 0;
    int32_t mRadius;
    std::array<float, nuvik::kMaxGaussianRadius + 1> mWeights = nuvik::GaussianTapWeights(mRadius);  // of mRadius
    int32_t mBackground;
};

}  // namespace Orvix
