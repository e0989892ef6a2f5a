#pragma once
// SVFilterFabbySwell: the two-pass swell (dilation) of a mask, which the stroke layers
// use to grow the person mask by their width.
//
// Input:   source 0 ("s_texture" on unit 0); the pass size is the source-0 size.
// Output:  the channel-wise largest of nine taps k = -4..4 at k x step x 0.25 (texture
//          coordinates), first horizontally into the intermediate texture (pool type
//          110, "u_singleStepOffset" = horizontalStep x 0.25), then vertically into the
//          output (pool type 109, verticalStep x 0.25): the mask grows by
//          horizontalStep across and verticalStep up and down. Edges clamp.
// Programs: fetched from the installed pool at each run.
// State:   the intermediate texture lives until the source size changes (BindSource
//          drops it with the output and logs "SVFilterFabbySwell::BindSource swap") or
//          the pass is destroyed.
// Errors:  no source 0, no program, or a target that cannot be made ("m_GaussTexture =0",
//          "m_FrameBuffer == 0", "Create FrameBuffer error. ID = %d") return 0 and draw
//          nothing further.
#include "filters/SVFilterFabbyTwoPass.h"

namespace Orvix {

class SVFilterFabbySwell : public SVFilterFabbyTwoPass {
public:
    static constexpr int kVerticalProgramType = 109;
    static constexpr int kHorizontalProgramType = 110;
    static constexpr float kTapScale = 0.25f;

    SVFilterFabbySwell() : SVFilterFabbyTwoPass("SVFilterFabbySwell", kHorizontalProgramType, kVerticalProgramType) {}

    // Reach of the swell in texture coordinates, written by the owner before a run.
    float horizontalStep = 0.0f;
    float verticalStep = 0.0f;

protected:
    void SetFirstPassUniforms(CGLProgram* program) override;
    void SetSecondPassUniforms(CGLProgram* program) override;
};

}  // namespace Orvix
