#pragma once
// SVFilterSkinTransfer: shifts the skin colour of a face toward a target skin colour.
//
// Inputs:  source 0 the frame (its size sets the pass size); the target frame buffer and
//          texture the caller sets (the frame is read back from that attachment: keep it
//          equal to source 0, as the suit's double buffer does); the face's dense points
//          (310 (x, y) pairs, frame pixels) and its two iris radii.
// Output:  the target texture (or the own output texture): every pixel of source 0
//          mapped per channel by a tone curve that takes the measured skin mean m to the
//          target t and keeps 0 and 1: v <= m: v t / m; v > m: t + (v - m)(1 - t)/(1 - m).
// Skin:    the face inside its outline, less eyes and brows (CCalFaceMask flags 47);
//          pixels whose mask byte is above 128. No skin pixel: logged, mean 0.
// Program: pool type 101 ("OVFilter_SkinTransfer": "a_position" in clip coordinates,
//          "a_texcoord", sampler "s_texture", uniforms "u_fDiff*", "u_fMean*",
//          "u_fRecMean*", "u_fRecOneMinusMean*" for R, G, B).
// CPU work per run: one read-back, the hull mask and the mean, all over the bounding box of
// the face outline (no skin lies outside it); buffers are made once per frame size.
//
//   SVFilterSkinTransfer skin;
//   skin.Initialize();
//   skin.BindSource(front, w, h, 0);
//   skin.SetTargetFrameBuffer(fbo); skin.SetTargetTexture(back);
//   skin.FilterSkinTransferToFBO(dense, 0, radius1, radius2, 200.0f, 160.0f, 140.0f);
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "face/CalFaceMask.h"
#include "render/SVFilterBase.h"

namespace Orvix {

// The box (x, y, width, height) in whole pixels inside width x height around `count` points
// (x, y pairs, each scaled by scaleX and scaleY), two pixels to spare; the whole frame when a
// point is not a number or the box is empty.
std::array<int, 4> PointsPixelBox(const float* xy, int count, float scaleX, float scaleY, int width,
                                  int height);

// The box a transfer measures the skin in (GetOrigData reads it from the target): around the
// face outline (dense points 80 to 107), as PointsPixelBox gives it.
std::array<int, 4> SkinTransferRegion(const float* dense, int width, int height);

class SVFilterSkinTransfer : public SVFilterBase {
public:
    static constexpr int kProgramType = 101;

    SVFilterSkinTransfer();
    ~SVFilterSkinTransfer() override;

    // Release, landmark table cleared, a new face-mask builder. No program is taken here.
    void Initialize() override;
    // Drops the builder and both buffers (buffer size 0), then the base resources.
    void Release() override;

    // Runs the whole transfer; targets on the 0..255 scale. The texture argument is not
    // read. Returns the texture drawn into, 0 after a logged failure.
    GLuint FilterSkinTransferToFBO(const float* dense, GLuint unusedTexture, const int* radius1,
                                   const int* radius2, float targetR, float targetG, float targetB);

    // The three steps of the measure, over the region (x, y, width, height in frame pixels;
    // the whole frame unless a run set the outline's box): read back, mask, mean.
    bool GetOrigData();
    bool BuildSkinMask(const float* dense, const float* landmarks, const int* radius1,
                       const int* radius2);
    bool CalcSkinMean();
    const std::array<int, 4>& Region() const { return mRegion; }

    // Measured skin mean (0..255 after CalcSkinMean; 0..1 after a run) and the buffers (the
    // region's pixels and mask, rows of the region's width).
    const std::array<float, 3>& SkinMean() const { return mSkinMean; }
    int BufferWidth() const { return mBufferWidth; }
    int BufferHeight() const { return mBufferHeight; }
    const uint8_t* MaskBuffer() const { return mMask.get(); }
    const uint8_t* PixelBuffer() const { return mPixels.get(); }
    int AllocationCount() const { return mAllocations; }

private:
    std::array<float, 2 * 106> mLandmarks{};
    std::array<int, 4> mRegion{};
    std::unique_ptr<CCalFaceMask> mFaceMask;
    std::unique_ptr<uint8_t[]> mMask;
    std::unique_ptr<uint8_t[]> mPixels;
    int mBufferWidth = 0;
    int mBufferHeight = 0;
    std::array<float, 3> mSkinMean{};
    int mAllocations = 0;
};

}  // namespace Orvix
