#pragma once
// FaceBeautyMakeupV3_1: the CPU beautification of one opened photo.
//
// Run(pixels, w, h, faces) works in place on RGBA pixels (rows of w x 4 bytes):
//   1. BeautyWithPreProcess: working size (longer side fitted into 800), skin mask,
//      per-face masks and skin levels at working size, then on the full photo: thin face
//      and big eyes, flash table, fleck removal, tone table, teeth whitening, bright
//      eyes, and in the overseas style the skin-tune table and the face highlight;
//   2. Retouch: skin lightening, dark circles, automatic contrast, skin refinement
//      (blemish-weighted curve, edge-preserving smoothing inside the skin mask, detail
//      overlay, selective colour, brightening curve, unsharp mask; smoothness estimate and
//      suggested level; photos above the working size are smoothed at the working size
//      and rebuilt), mouth tone, the blend of the result with the retouch input by
//      retouchBlend, the tone adjustment and the nose shading;
//   3. per-face skin colours sampled in five cheek and forehead triangles.
// After Run the buffer holds the retouched photo, `preProcessed` the photo after step 1.
// Resource images are read relative to the resource root (SetResourceRoot; default the
// working directory): "BeautyResource/flash.png", "BeautyResource/7+tone.png",
// "BeautyResource/skinBeautyTune1..3.png", "BeautyResource/mouthzr.png" (512 x 512
// 64-level tables), "BeautyResource/TeethWhiteLut.png" (a colour curve in its first
// row) and "Overlay/PSOverlay.png" (256 x 256 overlay table). A missing image makes its
// stage do nothing; the missing overlay table logs "FaceBeautify file miss!".
#include <cstdint>
#include <string>
#include <vector>

#include "photo/algorithms/StillImageFaceInfo.h"

namespace Orvix {

class FaceBeautyMakeupV3_1 {
public:
    FaceBeautyMakeupV3_1();
    ~FaceBeautyMakeupV3_1();
    FaceBeautyMakeupV3_1(const FaceBeautyMakeupV3_1&) = delete;
    FaceBeautyMakeupV3_1& operator=(const FaceBeautyMakeupV3_1&) = delete;

    static void SetDefaults(BeautyParams* params, bool preset) { SetBeautyDefaults(params, preset); }
    void SetResourceRoot(const std::string& root) { mResourceRoot = root; }

    bool Run(uint8_t* pixels, int width, int height, StillImageFaceInfo* faces);

    void ComputeWorkingSize(int width, int height);
    static void ScaleFaceInfo(StillImageFaceInfo* destination, const StillImageFaceInfo* source, float scale);

    // Pre-process pipeline.
    void BeautyWithPreProcess(uint8_t* pixels, int width, int height, StillImageFaceInfo* faces);
    void DetectSkinMask(const uint8_t* pixels, int width, int height, const StillImageFaceInfo* faces);
    void BuildFaceMasks(const StillImageFaceInfo* faces);
    static void GrowRegions(const uint8_t* copy, uint8_t* mask, int width, int height);
    void EstimateFaceSkinLevels(const uint8_t* pixels, int width, int height, const StillImageFaceInfo* faces);

    // Retouch.
    void Retouch(uint8_t* pixels, int width, int height, StillImageFaceInfo faces);
    bool RefineSkin(uint8_t* pixels, int width, int height, StillImageFaceInfo* faces);
    bool SmoothSkinFull(uint8_t* pixels, int width, int height, StillImageFaceInfo* faces, const uint8_t* skin);
    // Photos above the working size: smoothing, keep-detail mask and blemish detail at the
    // working size, rebuilt at full size by bilinear interpolation.
    bool SmoothSkinScaled(uint8_t* pixels, int width, int height, int workW, int workH, float scale,
                          StillImageFaceInfo* faces);
    void AdjustSkinSelectiveColour(uint8_t* pixels, int width, int height, const uint8_t* mask, uint8_t r, uint8_t g,
                                   uint8_t b);
    void EstimateSmoothLevel(const uint8_t* detail, const uint8_t* skin, int width, int height,
                             const StillImageFaceInfo* faces);

    void SampleFaceSkinColours(const uint8_t* pixels, const StillImageFaceInfo* faces);

    // Results (see the header comment); buffers are owned by the object.
    uint8_t skinColour[3] = {0, 0, 0};
    uint8_t skinLuma = 0;
    uint8_t* faceMasks[kStillImageMaxFaces] = {};
    uint8_t* skinMask = nullptr;
    uint8_t* skinMaskBlurred = nullptr;
    uint8_t* skinMaskFull = nullptr;
    uint8_t* preProcessed = nullptr;
    uint8_t* retouched = nullptr;
    int width = 0;
    int height = 0;
    int workWidth = 0;
    int workHeight = 0;
    float workScale = 0.0f;
    bool resized = false;
    int currentLevel = 70;
    int suggestLevel = 100;
    int faceSkinLevel[kStillImageMaxFaces];
    uint8_t faceSkinR[kStillImageMaxFaces];
    uint8_t faceSkinG[kStillImageMaxFaces];
    uint8_t faceSkinB[kStillImageMaxFaces];

private:
    std::string ResourcePath(const char* name) const;
    // RGBA pixels of a resource image with its size; empty when it does not load.
    bool LoadResource(const char* name, std::vector<uint8_t>& rgba, int& w, int& h) const;
    void ApplyLutStage(uint8_t* pixels, int w, int h, const char* name, const uint8_t* mask = nullptr) const;
    void ApplyMouthTone(uint8_t* pixels, int w, int h, const float* dense, float strength) const;
    void BlendOverlayDetail(uint8_t* pixels, int w, int h, const uint8_t* detail, const uint8_t* skin, float alpha,
                            const std::vector<uint8_t>& overlay) const;

    std::string mResourceRoot;
};

// Mean of an image over a triangle (1 or 4 channels); false when a corner is missing.
bool TriangleMean(const uint8_t* image, int width, int height, const float* a, const float* b, const float* c,
                  uint8_t out[4], int channels);

}  // namespace Orvix
