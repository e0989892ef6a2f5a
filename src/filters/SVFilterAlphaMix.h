#pragma once
// SVFilterAlphaMix: lays source 1 over source 0 by source 1's alpha:
// out.rgb = mix(s0.rgb, s1.rgb, s1.a), out.a = s1.a + s0.a (1 - s1.a)
// (OVFilter_AlphaMix.fs). Inputs: source 0 "texture" (unit 0), source 1 "texture2"
// (unit 1). Program: its own CGLProgram, type 67, from "Shaders/OVFilter_Base.vs" and
// "Shaders/OVFilter_AlphaMix.fs" (no pool needed); the pass owns and deletes it.
#include <memory>

#include "render/GLProgram.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterAlphaMix : public SVFilterBase {
public:
    ~SVFilterAlphaMix() override;
    // Releases the base state and builds the pass's own program.
    void Initialize() override;
    // "Not initialized!" without a program.
    void BindTexture() override;
    // The whole-frame quad with the pass's own program.
    GLuint FilterToFBO() override;

private:
    std::unique_ptr<CGLProgram> mOwnProgram;
};

}  // namespace Orvix
