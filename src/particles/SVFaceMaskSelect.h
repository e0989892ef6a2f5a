#pragma once
// SVFaceMaskSelect: draws triangles of dense-face points into the alpha channel of the
// target (program 113, "OVFilter_FaceMaskSelect").
//
// Inputs:  source 0 sets the pass size; the caller's frame buffer and target texture
//          (the face mask's texture A); points in pixels of that size, 16-bit indices.
// Output:  with clear, first every channel = background / 255; then alpha = fill alpha
//          / 255 inside the triangles (colour channels untouched).
#include <GL/glew.h>

#include <cstdint>

#include "render/SVFilterBase.h"

namespace Orvix {

class SVFaceMaskSelect : public SVFilterBase {
public:
    SVFaceMaskSelect(int32_t fillAlpha = 0, int32_t background = 255)
        : mFillAlpha(fillAlpha), mBackground(background) {}

    void Initialize() override;
    // Returns the texture drawn into, 0 on failure ("bin fbo fail").
    using SVFilterBase::FilterToFBO;
    GLuint FilterToFBO(const float* points, int indexCount, const uint16_t* indices, bool clear);

private:
    int32_t mFillAlpha;
    int32_t mBackground;
};

}  // namespace Orvix
