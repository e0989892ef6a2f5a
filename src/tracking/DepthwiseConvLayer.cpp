/*
 * Runs a per-channel 2-D convolution on float planes as a custom OpenCV DNN layer. The type has to
 * be registered before a network that uses it is read; OpenCV then builds the layer through
 * Create, sizes its output with getMemoryShapes and calls forward. For each plane, forward makes a
 * zero-padded copy whose columns are split by stride phase, so that Row and RowTaps can read
 * neighbouring floats for either stride. Planes are spread over threads that share only read-only
 * data and write separate output planes.
 */
#include "tracking/DepthwiseConvLayer.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/shape_utils.hpp>

namespace Orvix {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be local to this source file.
const char* const kDepthwiseConvLayerType = "OrvixDepthwiseConv";

namespace {

// One output row: out[x] (+)= sum over the K taps of w[k] * in[x + k] (in read with unit
// stride; stride-2 rows are read from a de-interleaved copy).
template <int K>
void RowTaps(float* __restrict out, const float* __restrict in, const float* __restrict w, int width) {
    // Adds to what out already holds, so the caller must set the row first. Reads in[0] to
    // in[width + K - 2], and out must not overlap the inputs. K is a compile-time constant, which
    // lets the compiler unroll the inner loop.
    for (int x = 0; x < width; ++x) {
        float acc = out[x];
        for (int k = 0; k < K; ++k) acc += w[k] * in[x + k];
        out[x] = acc;
    }
}

// Picks the fixed-size loop for a run-time tap count. With stride 2 a kernel 5 wide arrives here
// as 3 and 2 taps, one 7 wide as 4 and 3, and the 4 takes the default road.
void Row(float* out, const float* in, const float* w, int taps, int width) {
    switch (taps) {
        case 1: RowTaps<1>(out, in, w, width); break;
        case 2: RowTaps<2>(out, in, w, width); break;
        case 3: RowTaps<3>(out, in, w, width); break;
        case 5: RowTaps<5>(out, in, w, width); break;
        case 7: RowTaps<7>(out, in, w, width); break;
        default:  // tap by tap: the same sums in the same order
            for (int k = 0; k < taps; ++k) RowTaps<1>(out, in + k, w + k, width);
            break;
    }
}

// blobs[0] holds the weights, one kh x kw kernel per channel; blobs[1], when present, holds one
// bias per channel. The constructor checks what forward relies on, since forward walks the weights
// through raw pointers.
class DepthwiseConvLayer : public cv::dnn::Layer {
public:
    explicit DepthwiseConvLayer(const cv::dnn::LayerParams& params) : Layer(params) {
        // get without a default throws when the attribute is missing, so a node lacking one of the
        // three cannot be built.
        const cv::dnn::DictValue kernel = params.get("ov_kernel");
        const cv::dnn::DictValue stride = params.get("ov_stride");
        const cv::dnn::DictValue pads = params.get("ov_pads");
        CV_Assert(kernel.size() == 2 && stride.size() == 2 && pads.size() == 4);
        mKh = kernel.get<int>(0);
        mKw = kernel.get<int>(1);
        mSh = stride.get<int>(0);
        mSw = stride.get<int>(1);
        mPadTop = pads.get<int>(0);
        mPadLeft = pads.get<int>(1);
        mPadBottom = pads.get<int>(2);
        mPadRight = pads.get<int>(3);
        // forward handles exactly one or two column phases, so a larger stride needs new code
        // there before this check may be relaxed.
        CV_Assert(mKh >= 1 && mKw >= 1 && (mSh == 1 || mSh == 2) && (mSw == 1 || mSw == 2));
        CV_Assert(mPadTop >= 0 && mPadLeft >= 0 && mPadBottom >= 0 && mPadRight >= 0);
        CV_Assert(!blobs.empty() && blobs[0].dims == 4 && blobs[0].size[1] == 1 && blobs[0].size[2] == mKh &&
                  blobs[0].size[3] == mKw && blobs[0].type() == CV_32F && blobs[0].isContinuous());
        if (blobs.size() > 1) CV_Assert(blobs[1].total() == static_cast<size_t>(blobs[0].size[0]) && blobs[1].type() == CV_32F);
    }

    static cv::Ptr<cv::dnn::Layer> Create(cv::dnn::LayerParams& params) {
        return cv::Ptr<cv::dnn::Layer>(new DepthwiseConvLayer(params));
    }

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int, std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>&) const override {
        // One kernel per channel: the input's channel count must equal the number of kernels, or
        // forward would index past the weights.
        CV_Assert(inputs.size() == 1 && inputs[0].size() == 4 && inputs[0][1] == blobs[0].size[0]);
        cv::dnn::MatShape out = inputs[0];
        // Division rounds down. Height 64 with pads 1 and 2, kernel 5 and stride 2 gives (64 + 3 -
        // 5) / 2 + 1 = 32.
        out[2] = (inputs[0][2] + mPadTop + mPadBottom - mKh) / mSh + 1;
        out[3] = (inputs[0][3] + mPadLeft + mPadRight - mKw) / mSw + 1;
        CV_Assert(out[2] >= 1 && out[3] >= 1);
        outputs.assign(1, out);
        // False tells OpenCV that the layer does not compute in place.
        return false;
    }

    void forward(cv::InputArrayOfArrays inputsArr, cv::OutputArrayOfArrays outputsArr, cv::OutputArrayOfArrays) override {
        std::vector<cv::Mat> inputs, outputs;
        inputsArr.getMatVector(inputs);
        outputsArr.getMatVector(outputs);
        const cv::Mat& src = inputs[0];
        cv::Mat& dst = outputs[0];
        // Planes are reached by pointer arithmetic from the first element, which needs both arrays
        // without gaps.
        CV_Assert(src.type() == CV_32F && dst.type() == CV_32F && src.isContinuous() && dst.isContinuous());
        const int channels = src.size[1], height = src.size[2], width = src.size[3];
        const int outH = dst.size[2], outW = dst.size[3];
        // Batch and channels are flattened into one index, p = n * channels + c, so p % channels
        // gives back the kernel to use.
        const int planes = src.size[0] * channels;
        // The padded plane as this layer reads it: rows (outH - 1) * sh + kh, and per column
        // phase (one for stride 1, even and odd columns for stride 2) outW + (kw - 1) / sw.
        const int padH = (outH - 1) * mSh + mKh;
        // For outW 32, kernel width 5 and stride 2 this is 32 + 4 / 2 = 34: the three even taps at
        // x = 31 read up to index 33.
        const int phaseW = outW + (mKw - 1) / mSw;
        const float* weights = blobs[0].ptr<float>();
        const float* bias = blobs.size() > 1 ? blobs[1].ptr<float>() : nullptr;
        cv::parallel_for_(cv::Range(0, planes), [&](const cv::Range& range) {
            // Allocated inside the lambda, so that concurrent ranges never share a buffer; the
            // planes of one range reuse it.
            std::vector<float> padded(static_cast<size_t>(padH) * mSw * phaseW);
            std::vector<float> taps(mKw);
            for (int p = range.start; p < range.end; ++p) {
                const int c = p % channels;
                const float* in = src.ptr<float>() + static_cast<size_t>(p) * height * width;
                float* out = dst.ptr<float>() + static_cast<size_t>(p) * outH * outW;
                for (int r = 0; r < padH; ++r) {
                    float* phases = padded.data() + static_cast<size_t>(r) * mSw * phaseW;
                    const int y = r - mPadTop;
                    if (y < 0 || y >= height) {
                        // The buffer still holds the previous plane, so padding rows have to be
                        // zeroed for each plane.
                        std::fill(phases, phases + mSw * phaseW, 0.0f);
                        continue;
                    }
                    const float* row = in + static_cast<size_t>(y) * width;
                    // Phase ph holds the padded columns ph, ph + sw, ph + 2 sw, ...
                    for (int ph = 0; ph < mSw; ++ph) {
                        float* to = phases + ph * phaseW;
                        for (int i = 0; i < phaseW; ++i) {
                            // Back to the source column. With stride 2 and left pad 1, phase 0
                            // starts at x = -1 (a zero), then 1, 3; phase 1 starts at 0, then 2.
                            const int x = i * mSw + ph - mPadLeft;
                            to[i] = x >= 0 && x < width ? row[x] : 0.0f;
                        }
                    }
                }
                const float* kernel = weights + static_cast<size_t>(c) * mKh * mKw;
                const float b = bias != nullptr ? bias[c] : 0.0f;
                for (int y = 0; y < outH; ++y) {
                    float* o = out + static_cast<size_t>(y) * outW;
                    // The row starts at the bias because Row only adds to it.
                    std::fill(o, o + outW, b);
                    for (int ky = 0; ky < mKh; ++ky) {
                        // The largest row index is (outH - 1) * mSh + mKh - 1, which is padH - 1,
                        // the last row filled above.
                        const float* phases = padded.data() + static_cast<size_t>(y * mSh + ky) * mSw * phaseW;
                        const float* w = kernel + ky * mKw;
                        if (mSw == 1) {
                            Row(o, phases, w, mKw, outW);
                            continue;
                        }
                        // Stride 2: the even taps read the even phase, the odd taps the odd one.
                        for (int ph = 0; ph < 2; ++ph) {
                            int n = 0;
                            // Padded column 2 * x + kx lies in phase kx % 2 at index x + kx / 2,
                            // so packing every second weight leaves an ordinary unit-stride sum.
                            for (int kx = ph; kx < mKw; kx += 2) taps[n++] = w[kx];
                            // A kernel one column wide has no odd taps.
                            if (n > 0) Row(o, phases + ph * phaseW, taps.data(), n, outW);
                        }
                    }
                }
            }
        });
    }

private:
    int mKh = 0, mKw = 0, mSh = 1, mSw = 1;
    int mPadTop = 0, mPadLeft = 0, mPadBottom = 0, mPadRight = 0;
};

}  // namespace

void RegisterDepthwiseConvLayer() {
    static std::once_flag sOnce;
    // Concurrent first calls wait until the registration is done; later calls do nothing.
    std::call_once(sOnce, [] { cv::dnn::LayerFactory::registerLayer(kDepthwiseConvLayerType, DepthwiseConvLayer::Create); });
}

}  // namespace Orvix
