/*
 * Supplies the uniforms of the two blur passes, which share the radius and weights and differ only
 * in the texel step.
 */
#include "filters/SVFilterFabbyGaussian.h"

#include "nuvik/GaussianWeights.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterFabbyGaussian::SetWeightUniforms(CGLProgram* program) {
    // The remembered radius starts at -1, so a first run with radius 0 or more computes the
    // weights; the second pass of that run reuses them.
    if (mWeightsRadius != radius) {
        mWeights = nuvik::GaussianTapWeights(radius);
        mWeightsRadius = radius;
    }
    program->SetUniform1i("u_radius", radius);
    program->SetUniform1fv("u_weights", kMaxRadius + 1, mWeights.data());
}

// First vertically, then horizontally, one texel a tap.
void SVFilterFabbyGaussian::SetFirstPassUniforms(CGLProgram* program) {
    SetWeightUniforms(program);
    program->SetUniform1f("u_singleStepOffset", 1.0f / float(mHeight));
}

void SVFilterFabbyGaussian::SetSecondPassUniforms(CGLProgram* program) {
    SetWeightUniforms(program);
    program->SetUniform1f("u_singleStepOffset", 1.0f / float(mWidth));
}

}  // namespace Orvix
