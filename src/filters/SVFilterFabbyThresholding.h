#pragma once
// SVFilterFabbyThresholding: the person mask cut at a fixed level.
//
// Input:   source 0, the mask ("s_texture" on unit 0; its red channel is read).
// Output:  1 where red > 80/255, else 0, in red, green and blue; alpha 1 (shader
//          OVFilter_FabbyThresholding.fs). The level is always "u_Threshold" = 80/255.
// Program: pool type 105 ("a_position", "a_texcoord", "u_MVPMatrix").
// Errors:  "SVFilterFabbyThresholding::FilterToFBO: No texture ." without source 0,
//          "SVFilterFabbyThresholding::FilterToFBO: bin fbo fail !" when the target
//          cannot be bound; both return 0, as does a missing or unbuilt program.
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterFabbyThresholding : public SVFilterBase {
public:
    static constexpr int kProgramType = 105;
    static constexpr float kThreshold = 80.0f / 255.0f;

    // Takes pool program 105; keeps the sources and output (no Release first).
    void Initialize() override;
    GLuint FilterToFBO() override;
};

}  // namespace Orvix
