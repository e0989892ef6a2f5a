#pragma once
// SVFilterFabbyTwoPass: the shared road of the separable mask passes (the mask blur and
// the swell). A run draws source 0 through the first program into the pass's
// intermediate texture, then the intermediate texture through the second program into
// the output (or the caller's target). The subclass names the two pool program types and
// sets each pass's uniforms; messages carry the subclass's class name.
//
// State:   the intermediate texture lives until the source size changes (BindSource drops
//          it with the output and logs "<Class>::BindSource swap") or the pass is destroyed.
// Errors:  no source 0 ("<Class>::FilterToFBO: No texture"), no program, or a target that
//          cannot be made return 0 and draw nothing further.
#include "render/SVFilterBase.h"

namespace Orvix {

class CGLProgram;

class SVFilterFabbyTwoPass : public SVFilterBase {
public:
    ~SVFilterFabbyTwoPass() override;
    // Programs are fetched from the installed pool at draw time.
    void Initialize() override {}
    void BindSource(GLuint texture, int width, int height, int slot) override;
    GLuint FilterToFBO() override;

    GLuint IntermediateTexture() const { return mGaussTexture; }

protected:
    SVFilterFabbyTwoPass(const char* className, int firstProgramType, int secondProgramType)
        : mClassName(className), mFirstType(firstProgramType), mSecondType(secondProgramType) {}

    // Uniforms of the first pass (into the intermediate texture) and the second (into the output).
    virtual void SetFirstPassUniforms(CGLProgram* program) = 0;
    virtual void SetSecondPassUniforms(CGLProgram* program) = 0;

private:
    const char* mClassName;
    int mFirstType;
    int mSecondType;
    GLuint mGaussTexture = 0;  // owned
};

}  // namespace Orvix
