#pragma once
// MaskChainCPU: the person-mask chain of CFabbyProcessing (blur, threshold, blur at the
// square work size) computed on the processor, so that a worker can smooth a frame's mask
// next to the network that made it and the renderer only uploads the result.
//
// Process(mask, width, height, out): reads the red channel of the RGBA mask (width x
// height, any size), samples it bilinearly at the centres of the kWorkSize x kWorkSize
// pixels (edges clamped, as a linear texture is sampled through texture coordinates),
// blurs it (radius kFirstRadius, columns then rows), cuts it above kLevel (255 above, 0
// otherwise) and blurs again (kSecondRadius); every stage is stored as bytes, as the GL
// chain's 8-bit targets store it, and the blurs use the GL chain's tap weights
// (nuvik::GaussianTapWeights). Each blur filters only the rectangle of its picture's
// non-zero pixels grown by its reach (the rest stays 0): the bytes of a whole-picture
// filter, in less time where the background is 0. out receives kWorkSize x kWorkSize grey
// RGBA pixels (alpha 255). Equal to the GL chain within 2 levels except next to threshold
// decisions that the two roundings may take differently (the filter tests state the bound).
// False (out untouched) for bad arguments. Not thread-safe: one call at a time.
#include <cstdint>

#include <opencv2/core.hpp>

namespace Orvix {

class MaskChainCPU {
public:
    static constexpr int kWorkSize = 480;
    static constexpr int kFirstRadius = 9;
    static constexpr int kSecondRadius = 7;
    static constexpr int kLevel = 80;  // the cut, in 8-bit levels

    MaskChainCPU();
    bool Process(const uint8_t* maskRgba, int width, int height, uint8_t* outRgba);

private:
    cv::Mat mFirstKernel, mSecondKernel, mOne;
    cv::Mat mRed, mSamples, mSum, mBytes, mCut;
};

}  // namespace Orvix
