#pragma once
// SVFilterFabbyStroke2: outlines around the person, all layers in one full-frame pass.
//
// Inputs:  source 0, the frame ("s_texture", unit 0; sets the pass size); source 1, the
//          person mask ("s_textureMask", unit 1); per layer i, on units u = 2 + 2i and
//          u + 1: the fill (colour "u_color[i]" with "u_useColor[i]" = 1, or the material
//          texture "s_textureMaterial[i]" on unit u with "u_useColor[i]" = 0) and the
//          swollen mask "s_textureMaskSwell[i]" on unit u + 1 (bound for colour layers too).
// Output:  the frame with the layers laid from the last to the first (layer 0 on top),
//          each where its swollen mask covers weighted by the fill's alpha, and the person
//          (source 1) on top of them; alpha of the frame (OVFilter_FabbyStroke2.fs).
// Program: its own, type 111 from "Shaders/OVFilter_FabbyStroke2.vs"/".fs" with the define
//          "LAYER_NUM <n>", rebuilt only when the layer count changes.
// Limits:  at most MaxLayers() = (texture units - 2) / 2 layers are drawn; the layers
//          beyond (the outer ones) are dropped, logged once per pass.
// Errors:  count <= 0 draws nothing and returns 0; no source 0 ("No texture"), a program
//          that does not build, or "bin fbo fail" return 0.
#include <memory>

#include "filters/StrokeLayer.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterFabbyStroke2 : public SVFilterBase {
public:
    static constexpr int kProgramType = 111;
    static constexpr const char* kVertexShader = "Shaders/OVFilter_FabbyStroke2.vs";
    static constexpr const char* kFragmentShader = "Shaders/OVFilter_FabbyStroke2.fs";

    SVFilterFabbyStroke2();
    ~SVFilterFabbyStroke2() override;
    // The own program is built at draw time.
    void Initialize() override {}
    // layers: count pointers (a null pointer is a transparent layer without a mask).
    // Returns the output texture (the target texture when a target is set) or 0.
    virtual GLuint DrawStroke(const StrokeLayer* const* layers, int count);

    // The largest layer count the texture units of the current context allow.
    static int MaxLayers();
    // The layer count the own program was built for (0 before the first draw).
    int LayerCount() const { return mLayerCount; }
    const CGLProgram* OwnProgram() const { return mOwnProgram.get(); }

private:
    std::unique_ptr<CGLProgram> mOwnProgram;
    int mLayerCount = 0;
    bool mDropLogged = false;
};

}  // namespace Orvix
