#pragma once
// COVMaskSelect: the select brush, a COVMask (see COVMask.h for inputs, output and
// use) that adds the brush to the mask: out = base + (1 - base) x k,
// k = red x alpha of the brush image, in every channel.
// Program: type 65 from "Shaders/Mask/MaskSelect/MaskSelect.vs" and ".fs", owned by the pass.
#include "filters/COVMask.h"

namespace Orvix {

class COVMaskSelect : public COVMask {
public:
    static constexpr int kProgramType = 65;

    bool InitMaskProgram() override;
};

}  // namespace Orvix
