#pragma once
// The passes of the hair-colour pipeline (CHairColor). Each owns a program made from
// its own shader pair (not lent by the pool) and deletes it.
//
//   pass                          program  shaders (Shaders/...)                    inputs
//   CHairColorFilterBase (copy)   0        OVFilter_Base.vs / .fs                   unit 0 "texture" = source 0
//   HairColorFilterEraser         63       OVFilter_MaskMix.vs / .fs                0 "texture" = source 0,
//                                                                                   3 "texture2" = extra 1,
//                                                                                   4 "maskTex" = extra 2
//   CHairColorFilterDyeHairNormal 13       OVFilter_TextureMapy_4x4.vs / .fs        0 "srcMap" = source 0,
//     (filter type 52)                                                              3 "additionalMap" = extra 1
//   CHairColorFilterDyeHairColor  9        OVFilter_TextureOverlay.vs,              0 "srcMap" = source 0,
//     (filter type 20)                     OVFilter_TextureColor.fs                 1 "materialMap" = extra 0
//   CHairColorFilterMaskMix       27       OVFilter_HairMaskMix.vs / .fs            0 "texturesrc" = source 0,
//                                                                                   1 "textureblack" = extra 0
// The quad passes (copy, eraser, mask mix) draw the whole frame; the dye passes draw an
// indexed mesh (positions in pixels, source and material coordinates) with "vMixColor" =
// (r, g, b, a x opacity). Failures log "No texture" (no source 0) or "bin fbo fail" and
// draw nothing (0 returned).
#include <GL/glew.h>

#include <memory>

#include "render/GLProgram.h"
#include "render/SVFilterBase.h"

namespace Orvix {

// Common part: an own program from a shader pair.
class HairColorPass : public SVFilterBase {
public:
    ~HairColorPass() override;
    void Initialize() override;
    GLuint FilterToFBO() override;

protected:
    HairColorPass(int type, const char* vertex, const char* fragment)
        : mType(type), mVertex(vertex), mFragment(fragment) {}
    // Binds the textures with the class's names and units.
    void BindTexture() override = 0;
    std::unique_ptr<CGLProgram> mOwnProgram;

private:
    int mType;
    const char* mVertex;
    const char* mFragment;
};

class CHairColorFilterBase : public HairColorPass {
public:
    CHairColorFilterBase() : HairColorPass(0, "Shaders/OVFilter_Base.vs", "Shaders/OVFilter_Base.fs") {}
    void BindTexture() override;
    // Draws source 0 (nothing when it is 0) with the caller's matrix (not transposed),
    // corners and texture coordinates as a strip of four into the current frame buffer.
    void RenderSourceToScreen(const float* mvp, const float* positions, const float* texcoords,
                              int viewWidth, int viewHeight) override;
};

class HairColorFilterEraser : public HairColorPass {
public:
    HairColorFilterEraser()
        : HairColorPass(63, "Shaders/OVFilter_MaskMix.vs", "Shaders/OVFilter_MaskMix.fs") {}
    void BindTexture() override;
};

class CHairColorFilterMaskMix : public HairColorPass {
public:
    CHairColorFilterMaskMix()
        : HairColorPass(27, "Shaders/OVFilter_HairMaskMix.vs", "Shaders/OVFilter_HairMaskMix.fs") {}
    void BindTexture() override;
};

// The dye passes: an indexed mesh.
class CHairColorDyePass : public HairColorPass {
public:
    GLuint FilterToFBOMesh(const float* positions, const float* sourceCoords,
                           const float* materialCoords, const float* maskCoords, int indexCount,
                           const GLushort* indices) override;
    // Whether the pass reads a 4x4 lookup map (extra input 1), which the caller checks
    // before drawing.
    virtual bool ReadsLookupMap() const { return false; }

protected:
    CHairColorDyePass(int type, const char* vertex, const char* fragment, bool material)
        : HairColorPass(type, vertex, fragment), mMaterial(material) {}

private:
    bool mMaterial;
};

class CHairColorFilterDyeHairNormal : public CHairColorDyePass {
public:
    CHairColorFilterDyeHairNormal()
        : CHairColorDyePass(13, "Shaders/OVFilter_TextureMapy_4x4.vs",
                            "Shaders/OVFilter_TextureMapy_4x4.fs", false) {}
    int GetFilterType() const override { return 52; }
    bool ReadsLookupMap() const override { return true; }
    void BindTexture() override;
};

class CHairColorFilterDyeHairColor : public CHairColorDyePass {
public:
    CHairColorFilterDyeHairColor()
        : CHairColorDyePass(9, "Shaders/OVFilter_TextureOverlay.vs",
                            "Shaders/OVFilter_TextureColor.fs", true) {}
    int GetFilterType() const override { return 20; }
    void BindTexture() override;
};

}  // namespace Orvix
