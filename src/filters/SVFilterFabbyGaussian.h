#pragma once
// SVFilterFabbyGaussian: the two-pass (separable) blur of the segmentation masks.
//
// Input:   source 0 ("s_texture" on unit 0); the pass size is the source-0 size.
// Output:  source 0 blurred with taps -radius..radius (at most 16) and Gaussian weights
//          of sigma max(radius, 1) / 2 (computed once per radius, sent as "u_weights"), first vertically into the pass's intermediate
//          texture (pool type 106, "u_singleStepOffset" = 1 / height), then
//          horizontally into the output (pool type 107, 1 / width); "u_radius" =
//          radius in both. Edges clamp.
// Programs: fetched from the installed pool at each run.
// State:   the intermediate texture lives until the source size changes (BindSource
//          drops it with the output and logs "SVFilterFabbyGaussian::BindSource swap")
//          or the pass is destroyed.
// Errors:  no source 0, no program, or a target that cannot be made ("m_GaussTexture =0",
//          "m_FrameBuffer == 0", "Create FrameBuffer error. ID = %d") return 0 and draw
//          nothing further.
#include <array>

#include "filters/SVFilterFabbyTwoPass.h"
#include "nuvik/GaussianWeights.h"

namespace Orvix {

class SVFilterFabbyGaussian : public SVFilterFabbyTwoPass {
public:
    static constexpr int kVerticalProgramType = 106;
    static constexpr int kHorizontalProgramType = 107;
    static constexpr int kDefaultRadius = 5;
    static constexpr int kMaxRadius = nuvik::kMaxGaussianRadius;

    SVFilterFabbyGaussian() : SVFilterFabbyTwoPass("SVFilterFabbyGaussian", kVerticalProgramType, kHorizontalProgramType) {}

    // Written by the owner before a run.
    int radius = kDefaultRadius;

protected:
    void SetFirstPassUniforms(CGLProgram* program) override;
    void SetSecondPassUniforms(CGLProgram* program) override;

private:
    void SetWeightUniforms(CGLProgram* program);
    std::array<float, kMaxRadius + 1> mWeights{};
    int mWeightsRadius = -1;
};

}  // namespace Orvix
