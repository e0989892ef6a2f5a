/*
 * Sets the shader values for a lens over one disc of the frame. The owner fills the public fields
 * after Initialize, and each draw reads them afresh.
 */
#include "reshape/COVFilterEyesBulge.h"

#include "render/GLProgram.h"

namespace Orvix {

void COVFilterEyesBulge::Initialize() {
    Release();
    mProgram = TakeProgram(95);
    center[0] = 0.5f;
    center[1] = 0.5f;
    radius = 0.0f;
    scale = 0.2f;
}

bool COVFilterEyesBulge::IsReady() const {
    return mProgram != nullptr && mProgram->Program() != 0;
}

void COVFilterEyesBulge::SetEffectUniforms() {
    aspectRatio = mWidth > 0 ? float(mHeight) / float(mWidth) : 1.0f;
    mProgram->SetUniform1f("aspectRatio", aspectRatio);
    mProgram->SetUniform1f("scale", scale);
    mProgram->SetUniform2f("center", center[0], center[1]);
    mProgram->SetUniform1f("radius", radius);
    // The radius must be above 0 by now; Initialize leaves it at 0.
    mProgram->SetUniform1f("inv_radius", 1.0f / radius);
}

}  // namespace Orvix
