/*
 * Supplies the select brush's shader pair; the inherited COVMask code does the stamping.
 */
#include "filters/COVMaskSelect.h"

namespace Orvix {

bool COVMaskSelect::InitMaskProgram() {
    return MakeMaskProgram(kProgramType, "Shaders/Mask/MaskSelect/MaskSelect.vs", "Shaders/Mask/MaskSelect/MaskSelect.fs");
}

}  // namespace Orvix
