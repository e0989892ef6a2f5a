#pragma once
// SVFilterReverse: the inverse of a mask.
//
// Input:   source 0 ("s_texture" on unit 0).
// Output:  1 - red, green and blue of the source; alpha kept (OVFilter_Reverse.fs).
// Program: pool type 118 ("a_position", "a_texcoord", "u_MVPMatrix").
// Errors:  "SVFilterReverse::No texture" without source 0, "SVFilterReverse::bin fbo
//          fail" when the target cannot be bound; both return 0, as does a missing or
//          unbuilt program.
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterReverse : public SVFilterBase {
public:
    static constexpr int kProgramType = 118;

    // Takes pool program 118; keeps the sources and output (no Release first).
    void Initialize() override;
    GLuint FilterToFBO() override;
};

}  // namespace Orvix
