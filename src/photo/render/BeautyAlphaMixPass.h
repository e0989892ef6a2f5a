#pragma once
// BeautyAlphaMixPass: the beauty slider's mix of two photos by a weight.
//
// Inputs:  source 0 "texture" (unit 0, sets the pass size), source 1 "texture2" (unit 1);
//          the weight of source 1, SetWeight (0..1, default 0).
// Output:  the pass's own texture (or the borrowed target): out = mix(s0, s1, weight) in
//          all four channels (shader OVFilter_BeautyAlphaMix.fs, uniform "s_value").
// Program: its own, from "Shaders/OVFilter_Base.vs" and "Shaders/OVFilter_BeautyAlphaMix.fs".
#include <memory>

#include "render/GLProgram.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class BeautyAlphaMixPass : public SVFilterBase {
public:
    ~BeautyAlphaMixPass() override;
    void Initialize() override;
    void BindTexture() override;
    GLuint FilterToFBO() override;
    void SetWeight(float weight) { mWeight = weight; }

private:
    std::unique_ptr<CGLProgram> mOwnProgram;
    float mWeight = 0.0f;
};

}  // namespace Orvix
