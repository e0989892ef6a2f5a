#pragma once
// SVFilterLipstickTeethWhiten: colours the lips, adds gloss, shimmer and metal light, and
// whitens the teeth of an open mouth, inside the mouth box or through a caller mesh.
//
// Inputs:  source 0 the frame ("srcImage", unit 0). Material slots, each on its unit
//          and bound every pass, also when 0:
//            slot 0 "combineTexture" unit 1  r lip mask, g gloss mask, b gloss image,
//                                            a inner-mouth mask (box-sized work image)
//            slot 1 "smoothTexture"  unit 2  r blurred luma, g toned luma
//            slot 2 "glitterTexture" unit 3  shimmer patch
//            slot 3 "weight1"        unit 4  whitening curve (uploaded by Initialize)
//            slot 4 "weight2"        unit 5  gloss tone curve (Initialize; owners replace it)
//            slot 5 "combineTable"   unit 6  RGBA table (uploaded by Initialize)
//            slot 7 "lightTexture"   unit 7  light mask
// Output:  the target texture (SetTargetFrameBuffer + SetTargetTexture) or the pass's own
//          texture of the source-0 size; only the box (or mesh) is drawn, the rest of the
//          output keeps what it held.
// Program: pool type 32 ("OVFilter_LipstickAndTeehWhite"); the formula is written at the
//          top of its fragment shader.
// Parameters: the mouth box (x, y, width, height in pixels of the pass target; y counts
//          texture rows, so row 0 of a frame uploaded from memory is y 0), the tone
//          factors, whiten degree, the flags, gloss alpha, light colour and modes, metal
//          light alpha; "mouthColor" is the base colour with its alpha times the opacity.
//
//   SVFilterLipstickTeethWhiten pass;
//   pass.Initialize();                        // tables, light colour (1,1,1,1)
//   pass.LoadMaterialData(combined, w, h, 0, GL_RGBA); ...
//   pass.SetMouthRect(x, y, w, h); pass.SetColor(r, g, b, a); pass.SetOpacity(o);
//   pass.BindSource(frame, W, H, 0);
//   GLuint out = pass.FilterToFBO();
#include <array>
#include <cstdint>

#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterLipstickTeethWhiten : public SVFilterBase {
public:
    static constexpr int kProgramType = 32;
    static constexpr int kSlotCombine = 0;
    static constexpr int kSlotSmooth = 1;
    static constexpr int kSlotGlitter = 2;
    static constexpr int kSlotWeight1 = 3;
    static constexpr int kSlotWeight2 = 4;
    static constexpr int kSlotCombineTable = 5;
    static constexpr int kSlotLight = 7;

    // The three tables uploaded by Initialize (256 entries; the combine table 4 bytes each).
    static const uint8_t kWeight1[256];
    static const uint8_t kWeight2[256];
    static const uint8_t kCombineTable[256 * 4];

    SVFilterLipstickTeethWhiten();

    // Base Release, pool program 32, the three tables, light colour (1, 1, 1, 1), light
    // colour mode 0, metal light alpha 1.
    void Initialize() override;
    // Binds the eight units (source 0 and the material slots) and sets the samplers.
    void BindTexture() override;
    // Draws the mouth box; returns the output texture, or 0 after a logged failure (no
    // program, no source, empty box, frame buffer).
    GLuint FilterToFBO() override;
    // Draws a caller mesh: positions in clip space, texture coordinates into the frame and
    // the work images, mask coordinates into the light mask; the fourth array is ignored.
    GLuint FilterToFBOMesh(const float* positions, const float* texcoords,
                           const float* maskcoords, const float* ignored, int indexCount,
                           const GLushort* indices) override;

    // Fills a material slot like LoadMaterialData, but keeps the slot's texture and only
    // replaces its pixels while the size and format stay the same (per-frame uploads).
    void UploadMaterial(const uint8_t* pixels, int width, int height, int slot, GLenum format);

    void SetMouthRect(int x, int y, int width, int height) { mMouthRect = {x, y, width, height}; }
    const std::array<int32_t, 4>& MouthRect() const { return mMouthRect; }
    void SetFactors(float scale, float shift, float shrink, float threshold) {
        mFactorScale = scale;
        mFactorShift = shift;
        mFactorShrink = shrink;
        mFactorThreshold = threshold;
    }
    float FactorScale() const { return mFactorScale; }
    float FactorShift() const { return mFactorShift; }
    float FactorShrink() const { return mFactorShrink; }
    float FactorThreshold() const { return mFactorThreshold; }
    void SetWhitenDegree(float degree) { mWhitenDegree = degree; }
    float WhitenDegree() const { return mWhitenDegree; }
    void SetFlags(int openSmooth, int openMouthColor, int openWhiten) {
        mOpenSmooth = openSmooth;
        mOpenMouthColor = openMouthColor;
        mOpenWhiten = openWhiten;
    }
    int OpenSmooth() const { return mOpenSmooth; }
    int OpenMouthColor() const { return mOpenMouthColor; }
    int OpenWhiten() const { return mOpenWhiten; }
    void SetGlossAlpha(float alpha) { mGlossAlpha = alpha; }
    float GlossAlpha() const { return mGlossAlpha; }
    void SetLightColor(float r, float g, float b, float a) { mLightColor = {r, g, b, a}; }
    const std::array<float, 4>& LightColor() const { return mLightColor; }
    void SetLightColorMode(uint8_t mode) { mLightColorMode = mode; }
    uint8_t LightColorMode() const { return mLightColorMode; }
    void SetShimmerColorMode(uint8_t mode) { mShimmerColorMode = mode; }
    uint8_t ShimmerColorMode() const { return mShimmerColorMode; }
    void SetMetalLightAlpha(float alpha) { mMetalLightAlpha = alpha; }
    float MetalLightAlpha() const { return mMetalLightAlpha; }

private:
    // Checks, target, viewport, program, units and uniforms, then draw(); returns the
    // output texture or 0.
    template <typename Draw>
    GLuint Run(const char* caller, Draw draw);
    void SetUniforms();

    struct Upload {
        GLuint texture = 0;
        int width = 0;
        int height = 0;
        GLenum format = 0;
    };
    std::array<Upload, kMaterialCount> mUploads{};
    std::array<int32_t, 4> mMouthRect{};
    float mFactorScale = 0.0f;
    float mFactorShift = 0.5f;
    float mFactorShrink = 1.0f;
    float mFactorThreshold = 1.0f;
    float mWhitenDegree = 0.5f;
    int32_t mOpenSmooth = 0;
    int32_t mOpenMouthColor = 1;
    int32_t mOpenWhiten = 0;
    float mGlossAlpha = 0.0f;
    std::array<float, 4> mLightColor{};
    uint8_t mLightColorMode = 0;
    uint8_t mShimmerColorMode = 0;
    float mMetalLightAlpha = 1.0f;
};

}  // namespace Orvix
