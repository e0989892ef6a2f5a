#pragma once
// The common frame of the reshape preview filters: a pass that draws an indexed triangle
// mesh (16-bit indices) from source texture 0 into its target, and touches nothing else.
//
// Inputs:  source texture 0 (its size is the target size); positions in target pixels
//          (orthographic projection over 0..width, 0..height) and texture coordinates in
//          0..1, both tightly packed float pairs owned by the caller.
// Output:  the borrowed target (SetTargetFrameBuffer + SetTargetTexture) or the pass's
//          own texture; no blending, no clear: only the covered pixels change.
// Errors:  "No texture" without a source, "bin fbo fail" when no frame buffer can be
//          bound; both return 0 and draw nothing. An index count of 0 draws nothing and
//          still returns the texture drawn into.
// Derived filters set their own uniforms in SetEffectUniforms (program current).
#include <cstdint>

#include "render/SVFilterBase.h"

namespace Orvix {

class PreviewMeshFilter : public SVFilterBase {
public:
    // The mesh form with positions and texture coordinates.
    virtual GLuint DrawMesh(const float* positions, const float* texcoords, const uint16_t* indices,
                            int32_t indexCount);

protected:
    virtual void SetEffectUniforms() {}
    // The texture-coordinate form: vertices placed by their texture coordinates (the
    // program's vertex shader), only "texcoord" set. `indices` null draws the four-corner
    // strip (0, 1), (1, 1), (0, 0), (1, 0) over the whole frame. Effect filters call it
    // from their own DrawMesh; BeforeDraw may refuse the draw (logged by it).
    GLuint DrawTexcoordMesh(const float* texcoords, const uint16_t* indices, int32_t indexCount);
    virtual bool BeforeDraw() { return true; }
    // The program used for the draw (the pass program unless a filter owns another).
    virtual CGLProgram* DrawProgram() const { return mProgram; }
};

}  // namespace Orvix
