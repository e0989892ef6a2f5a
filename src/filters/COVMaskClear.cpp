/*
 * Supplies the clear brush's shader pair; the inherited COVMask code does the stamping.
 */
#include "filters/COVMaskClear.h"

namespace Orvix {

bool COVMaskClear::InitMaskProgram() {
    return MakeMaskProgram(kProgramType, "Shaders/Mask/MaskClear/MaskClear.vs", "Shaders/Mask/MaskClear/MaskClear.fs");
}

}  // namespace Orvix
