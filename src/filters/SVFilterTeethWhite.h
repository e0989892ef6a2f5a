#pragma once
// SVFilterTeethWhite: whitens the teeth of a still picture through a caller mesh.
//
// Inputs:  source 0 the picture ("srcMap", unit 0); material slot 0 the whitening curve
//          ("materialMap", unit 1: a 256 x 1 picture, "Overlay/TeethWhiteLut.png" under the
//          resource root, loaded by the owner); the mask input (SetMaskTexture, "maskMap",
//          unit 4: the blurred teeth mask, red channel). A missing mask binds no texture on
//          unit 4, which reads as 0: nothing is whitened.
// Output:  the target texture or the pass's own texture of the source-0 size; the mesh
//          overwrites what it covers (never blended; GL_BLEND is off after the pass), the
//          rest keeps its content.
// Program: pool type 21 ("OVFilter_TeethWhite"); formula at the top of its fragment shader:
//          out = mix(picture, curve(picture) x colour, mask x colour alpha x opacity).
//
//   SVFilterTeethWhite teeth;
//   teeth.Initialize();
//   teeth.LoadMaterialFile(FilterResources::ResolveResourcePath(kTeethWhiteLut).c_str(), 0);
//   teeth.SetColor(1, 1, 1, 1); teeth.SetOpacity(0.3f);
//   teeth.BindSource(picture, w, h, 0); teeth.SetMaskTexture(mask);
//   teeth.FilterToFBOMesh(positions, sourceUV, nullptr, maskUV, count, indices);
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterTeethWhite : public SVFilterBase {
public:
    static constexpr int kProgramType = 21;
    static constexpr const char* kTeethWhiteLut = "Overlay/TeethWhiteLut.png";

    // Base Release, pool program 21.
    void Initialize() override;
    // Unit 0 source 0 "srcMap", unit 1 material 0 "materialMap", unit 4 the mask "maskMap".
    void BindTexture() override;
    // positions in target pixels, source coordinates, an array this pass ignores, mask
    // coordinates (2 floats a vertex), 16-bit triangle indices. Returns the output texture
    // or 0 ("No texture", "bin fbo fail", no program, no mesh).
    GLuint FilterToFBOMesh(const float* positions, const float* sourceCoords,
                           const float* ignored, const float* maskCoords, int indexCount,
                           const GLushort* indices) override;
};

}  // namespace Orvix
