#pragma once
// PackedMaskChain: the person-mask chain of CFabbyProcessing (blur, threshold at a level,
// blur, and on request the inverse, all at the square work size) in six draws whose
// intermediate textures hold four rows of the work size in each texel, so the blurs fetch
// a quarter of the texels and the threshold and the inverse need no draw of their own
// (sample the input, blur rows, blur columns and cut, blur rows, blur columns, unpack to
// full size). Radii: first at most 12, second at most 8.
//
// Results equal the pass-by-pass chain's within one level (each blur adds its taps in the
// same order with the same weights; the threshold sees the blur stored to 8 bits as the
// plain threshold pass does; the inverse is exactly 255 minus the mask).
//
// Initialize() builds the programs (shader "OVFilter_FabbyMaskChain.fs") with the context
// current and returns false when one does not build; the owner then keeps to the plain
// passes. The results are the object's own textures (linear, clamped), made on the first
// run and kept, valid until the object goes (destroy it with the context current).
#include <GL/glew.h>

#include <array>
#include <memory>

#include "nuvik/GaussianWeights.h"
#include "render/GLObjects.h"

namespace Orvix {

class CGLProgram;

class PackedMaskChain {
public:
    PackedMaskChain(int workSize, int firstRadius, int secondRadius, float threshold);
    ~PackedMaskChain();
    PackedMaskChain(const PackedMaskChain&) = delete;
    PackedMaskChain& operator=(const PackedMaskChain&) = delete;

    bool Initialize();
    bool Ready() const { return mReady; }
    // Runs the chain on the red channel of `mask` (any size, sampled through texture
    // coordinates); writes the inverse only when asked. False without programs, input or
    // targets, or when a draw fails (the results are then not to be used).
    bool Process(GLuint mask, bool wantInverted);

    GLuint MaskTexture() const { return mMask.get(); }
    GLuint InvertedMaskTexture() const { return mInverse.get(); }

private:
    bool MakeTargets();
    using Weights = std::array<float, nuvik::kMaxGaussianRadius + 1>;
    bool Draw(CGLProgram* program, GLuint source, GLuint target, GLuint secondTarget, int width, int height,
              const Weights& weights);

    int mSize;
    int mFirstRadius;
    int mSecondRadius;
    float mThreshold;
    Weights mFirstWeights;   // the blurs' tap weights, computed once
    Weights mSecondWeights;
    bool mReady = false;
    std::unique_ptr<CGLProgram> mSample, mFirstRows, mCut, mSecondRows, mColumns, mUnpack, mUnpackInverse;
    ScopedTexture mSamples, mRows, mCutRows, mSecond, mBlurred, mMask, mInverse;
    ScopedFramebuffer mFramebuffer;
};

}  // namespace Orvix
