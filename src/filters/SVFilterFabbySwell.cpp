/*
 * Sets the tap spacing of each swell pass to a quarter of the reach, so the outermost of the four
 * taps per side lands on it: a reach of 0.02 gives 0.005, and 4 x 0.005 = 0.02.
 */
#include "filters/SVFilterFabbySwell.h"

#include "render/GLProgram.h"

namespace Orvix {

// First horizontally, then vertically.
void SVFilterFabbySwell::SetFirstPassUniforms(CGLProgram* program) {
    program->SetUniform1f("u_singleStepOffset", horizontalStep * kTapScale);
}

void SVFilterFabbySwell::SetSecondPassUniforms(CGLProgram* program) {
    program->SetUniform1f("u_singleStepOffset", verticalStep * kTapScale);
}

}  // namespace Orvix
