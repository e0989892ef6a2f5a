#pragma once
// SVFilterEraser: the mask mix of the still-image eraser: source 1 ("texture2", unit 1)
// mixed into source 0 ("texture", unit 0) by the mask ("maskTex", unit 2); the shader
// pair and formula are those of SVFilterMaskMix (pool type 63, a pool entry of its own).
//
// The creator calls InitProgram instead of Initialize (the base Initialize would take
// the plain copy program). Draw with the base FilterToFBO.
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterEraser : public SVFilterBase {
public:
    static constexpr int kMaskUnit = 2;

    // Takes pool program 63 as the pass program.
    virtual void InitProgram();
    // "Not initialized!" without a program. A missing input leaves its unit empty.
    void BindTexture() override;
};

}  // namespace Orvix
