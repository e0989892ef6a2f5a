#pragma once
// SVFilterStrokeField: outlines around the person drawn from the distance to the
// person's edge (MaskDistanceField), all layers in one pass over the frame. The cost does
// not depend on the layers' widths; the frame is copied into the output (a texel copy)
// and the layers are laid on it by the blend, so per pixel drawn the pass reads the
// pictures of the layers that have one and either one texture of the mask and the
// coverages (up to three layers) or the mask and the distance, never the frame.
//
// Inputs:  source 0, the frame (sets the pass size); source 1, the person mask
//          ("s_textureMask", unit 1); the distance texture ("s_textureField", unit 2,
//          SetField); per layer i its width r_i ("u_range[i]", a fraction of the frame's
//          shorter side) and its fill: colour "u_color[i]", or the picture
//          "s_textureMaterial[i]" on unit 3 + i ("u_useColor[i]" = 0).
// Output:  the frame with the layers laid from the last to the first (layer 0 on top),
//          layer i where the distance is below r_i (a soft edge of half width `edge`),
//          weighted by the fill's alpha, and the person (source 1) on top of them; alpha
//          of the frame (OVFilter_StrokeField.fs). The blend state is left as found.
// Roads:   colour layers laid beforehand (SetComposite: one texture read per pixel, the
//          fastest road on the software renderer); up to three layers with a coverage
//          texture given (SetCoverage), or up to the packed limit (SetPackedLimit; none by
//          default): the person mask and the layers' coverages in one texture (m, s_0,
//          s_1, s_2; without one given, drawn first at the mask's size, SetMaskSize), so
//          the frame pass reads that texture and the pictures; otherwise the frame pass
//          reads the mask, the distance and the pictures.
// Regions: with SetRegions the pass draws only inside the given rectangles (texture
//          coordinates), where the caller knows the layers can show; elsewhere the output
//          is the frame's copy. ClearRegions goes back to the whole frame.
// Program: its own, type 114, built with "LAYER_NUM <n>", "WITH_MATERIAL" when a layer has a
//          picture and "PACKED" on the packed road, rebuilt only when those change; the
//          coverage pass has its own ("LAYER_NUM 3;COVERAGE"), built once, and so has the
//          composite road ("COMPOSITE").
// Limits:  at most MaxLayers() = texture units - 3 layers are drawn; the layers beyond (the
//          outer ones) are dropped, logged once per pass.
// Errors:  count <= 0 draws nothing and returns 0; no source 0 ("No texture"), no
//          distance texture, a program that does not build, or "bin fbo fail" return 0.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "filters/StrokeLayer.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterStrokeField : public SVFilterBase {
public:
    static constexpr int kProgramType = 114;
    static constexpr const char* kVertexShader = "Shaders/OVFilter_FabbyStroke2.vs";
    static constexpr const char* kFragmentShader = "Shaders/OVFilter_StrokeField.fs";
    static constexpr int kFirstMaterialUnit = 3;
    static constexpr int kPackedLayers = 3;

    SVFilterStrokeField();
    ~SVFilterStrokeField() override;
    // The own program is built at draw time.
    void Initialize() override {}

    // The distance texture and the half width of the layers' soft edge (same units).
    void SetField(GLuint texture, float edge) {
        mField = texture;
        mEdge = edge;
    }
    // layers and ranges: count entries each (a null layer is transparent). Returns the
    // output texture (the target texture when a target is set) or 0.
    GLuint DrawStroke(const StrokeLayer* const* layers, const float* ranges, int count);

    // Size of the person mask (source 1), the size of the coverage texture; 480 x 480 unless set.
    void SetMaskSize(int width, int height) {
        mMaskWidth = width;
        mMaskHeight = height;
    }
    GLuint CoverageTexture() const { return mCoverageTexture; }
    // A coverage texture made by the caller (as the coverage pass draws it, at any size;
    // MaskDistanceField::UpdateCoverage): up to three layers take the packed road with it
    // and no coverage pass is drawn. 0 (the default) forgets it.
    void SetCoverage(GLuint texture) { mGivenCoverage = texture; }
    // The layers already laid over black under the mask (MaskDistanceField::UpdateComposite,
    // made from these layers' colours): while given (not 0), DrawStroke lays it over the
    // frame as it is, reading neither the layers nor the coverage (composite road).
    void SetComposite(GLuint texture) { mComposite = texture; }
    // Layer counts up to this go the packed road (kPackedLayers at most). 0, the default:
    // never; on the software renderer, drawing the band's tiles only, the direct road
    // measured faster (the coverage pass costs more than the one read it spares).
    void SetPackedLimit(int layers) { mPackedLimit = std::min(std::max(layers, 0), kPackedLayers); }

    // Rectangles u0, v0, u1, v1 (4 floats each) to draw in; the rest is the frame.
    void SetRegions(std::vector<float> rects) {
        mRegions = std::move(rects);
        mUseRegions = true;
    }
    void ClearRegions() {
        mRegions.clear();
        mUseRegions = false;
    }

    static int MaxLayers();
    int LayerCount() const { return mLayerCount; }
    bool WithMaterial() const { return mWithMaterial; }

private:
    bool DrawCoverage(const float* ranges, int count);
    GLuint DrawComposite();
    // The frame pass around its inputs: the target bound and the program (mProgram) in use,
    // false (logged, unbound) when the target cannot be bound; then the frame copied into
    // the target and the pass laid over it. Returns the output texture.
    bool BeginFramePass();
    GLuint EndFramePass();
    void CopyFrame();
    void DrawOverFrame();
    void DrawRegions();
    void BindMaskAndField(CGLProgram* program);
    void SetLayerUniforms(CGLProgram* program, const StrokeLayer* const* layers, int count, bool withMaterial);

    std::unique_ptr<CGLProgram> mOwnProgram;
    std::unique_ptr<CGLProgram> mCoverageProgram;
    bool mPacked = false;
    int mPackedLimit = 0;
    int mMaskWidth = 480;
    int mMaskHeight = 480;
    int mCoverageWidth = 0;
    int mCoverageHeight = 0;
    GLuint mCoverageTexture = 0;      // owned
    GLuint mCoverageFramebuffer = 0;  // owned
    GLuint mReadFramebuffer = 0;      // owned
    std::vector<float> mRegions;
    bool mUseRegions = false;
    int mLayerCount = 0;
    bool mWithMaterial = false;
    bool mDropLogged = false;
    GLuint mField = 0;
    float mEdge = 0.0f;
    GLuint mGivenCoverage = 0;
    GLuint mComposite = 0;
    std::unique_ptr<CGLProgram> mCompositeProgram;
};

}  // namespace Orvix
