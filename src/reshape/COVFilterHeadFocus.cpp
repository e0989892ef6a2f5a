/*
 * Sets the shader values for a lens over a disc of the frame. Initialize leaves radius, degree and
 * edge at 0, so the owner sets them before drawing.
 */
#include "reshape/COVFilterHeadFocus.h"

#include "render/GLProgram.h"

namespace Orvix {

void COVFilterHeadFocus::Initialize() {
    Release();
    mProgram = TakeProgram(97);
    center[0] = 0.5f;
    center[1] = 0.5f;
    radius = 0.0f;
    degree = 0.0f;
    edge = 0.0f;
}

bool COVFilterHeadFocus::IsReady() const {
    return mProgram != nullptr && mProgram->Program() != 0;
}

void COVFilterHeadFocus::SetEffectUniforms() {
    const float w = float(mWidth), h = float(mHeight);
    mProgram->SetUniform2f("center", center[0], center[1]);
    // The same centre in pixels, matching the pixel radius: 0.5 of a 720 wide frame gives 360.
    mProgram->SetUniform2f("centerOri", w * center[0], h * center[1]);
    mProgram->SetUniform1f("radius", radius);
    mProgram->SetUniform1f("width", w);
    mProgram->SetUniform1f("height", h);
    mProgram->SetUniform1f("degree", degree);
    mProgram->SetUniform1f("edge", edge);
}

}  // namespace Orvix
