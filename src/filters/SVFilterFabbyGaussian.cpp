#include "filters/SVFilterFabbyGaussian.h"

#include "render/GLProgram.h"

namespace Orvix {

// First vertically, then horizontally, one texel a tap.
void SVFilterFabbyGaussian::SetFirstPassUniforms(CGLProgram* program) {
    program->SetUniform1i("u_radius", radius);
    program->SetUniform1f("u_singleStepOffset", 1.0f / float(mHeight));
}

void SVFilterFabbyGaussian::SetSecondPassUniforms(CGLProgram* program) {
    program->SetUniform1i("u_radius", radius);
    program->SetUniform1f("u_singleStepOffset", 1.0f / float(mWidth));
}

}  // namespace Orvix
