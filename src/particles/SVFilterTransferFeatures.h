#pragma once
// SVFilterTransferFeatures: draws one quad of the live frame into a target through a
// mask (program 116, "OVFilter_TransferFeaturesRender").
//
// Inputs:  source 0 a copy of the target (sampled at the drawn position), source 1 the
//          live frame and source 2 its mask (both sampled at the quad's texture
//          coordinates); the caller's frame buffer and target texture.
// Output:  where the mask's alpha is 0 the live frame, where it is 1 the target copy.
#include <GL/glew.h>

#include <cstdint>

#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterTransferFeatures : public SVFilterBase {
public:
    void Initialize() override;
    void BindTexture() override;
    using SVFilterBase::FilterToFBO;
    // projection: 16 floats in GL column order; positions in target pixels, texture
    // coordinates of the live frame, 6 indices. Returns the texture drawn into, or 0.
    GLuint FilterToFBO(const float* projection, const float* positions, const float* texcoords,
                       const uint16_t* indices);
};

}  // namespace Orvix
