#pragma once
// COVMaskClear: the clear brush, a COVMask (see COVMask.h for inputs, output and
// use) that removes the brush from the mask: out = base x (1 - k),
// k = red x alpha of the brush image, in every channel.
// Program: type 66 from "Shaders/Mask/MaskClear/MaskClear.vs" and ".fs", owned by the pass.
#include "filters/COVMask.h"

namespace Orvix {

class COVMaskClear : public COVMask {
public:
    static constexpr int kProgramType = 66;

    bool InitMaskProgram() override;
};

}  // namespace Orvix
