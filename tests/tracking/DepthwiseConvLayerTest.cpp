// The larger depthwise convolutions of the converted networks run on a layer of our own
// (OrvixDepthwiseConv). Each case builds a one-layer OpenCV network and compares it with
// the convolution written out tap by tap here.
#include <gtest/gtest.h>

#include <opencv2/dnn.hpp>

#include "tracking/DepthwiseConvLayer.h"

namespace {

using namespace Orvix;

// Cases are filled by position, so the field order matters: the pads run top, left, bottom, right,
// the same order Params hands on as ov_pads. The name becomes part of the GoogleTest test name, so
// it must be unique and hold only letters, digits or underscores.
struct DepthwiseCase {
    const char* name;
    int batch, channels, height, width;
    int kh, kw, sh, sw;
    int top, left, bottom, right;
};

// arrayInt copies the values, so the local vector may end with this function.
cv::dnn::DictValue Ints(std::initializer_list<int> values) {
    const std::vector<int> v(values);
    return cv::dnn::DictValue::arrayInt(v.data(), static_cast<int>(v.size()));
}

// Kernel size and weights are passed separately, so a case can make them disagree, as the refusal
// test below does. The blobs go in the order weights, bias.
cv::dnn::LayerParams Params(const DepthwiseCase& c, const cv::Mat& weights, const cv::Mat& bias) {
    cv::dnn::LayerParams params;
    params.name = "dw";
    params.type = kDepthwiseConvLayerType;
    params.set("ov_kernel", Ints({c.kh, c.kw}));
    params.set("ov_stride", Ints({c.sh, c.sw}));
    params.set("ov_pads", Ints({c.top, c.left, c.bottom, c.right}));
    params.blobs = {weights, bias};
    return params;
}

class DepthwiseConvLayerCases : public ::testing::TestWithParam<DepthwiseCase> {};

TEST_P(DepthwiseConvLayerCases, MatchesTheConvolutionTapByTap) {
    // The layer's type must be known to OpenCV's factory before a network or createLayerInstance
    // asks for it by name.
    RegisterDepthwiseConvLayer();
    const DepthwiseCase& c = GetParam();
    const int inSizes[4] = {c.batch, c.channels, c.height, c.width};
    cv::Mat input(4, inSizes, CV_32F);
    const int wSizes[4] = {c.channels, 1, c.kh, c.kw};
    cv::Mat weights(4, wSizes, CV_32F);
    cv::Mat bias(1, c.channels, CV_32F);
    // A fixed seed gives the same numbers on every run. With all values within -1 to 1, even a 7 x
    // 7 kernel sums to at most 50 with its bias, which leaves the 1e-4 tolerance room for float
    // rounding.
    cv::RNG rng(7);
    rng.fill(input, cv::RNG::UNIFORM, -1.0, 1.0);
    rng.fill(weights, cv::RNG::UNIFORM, -1.0, 1.0);
    rng.fill(bias, cv::RNG::UNIFORM, -1.0, 1.0);

    cv::dnn::Net net;
    cv::dnn::LayerParams params = Params(c, weights, bias);
    net.addLayerToPrev(params.name, params.type, params);
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setInput(input);
    const cv::Mat out = net.forward();

    // For Same5x5Stride2 this is (24 + 1 + 2 - 5) / 2 + 1 = 12 rows.
    const int outH = (c.height + c.top + c.bottom - c.kh) / c.sh + 1;
    const int outW = (c.width + c.left + c.right - c.kw) / c.sw + 1;
    // The shape is asserted first because the loops below index the output by the computed sizes.
    ASSERT_EQ(out.dims, 4);
    ASSERT_EQ(out.size[0], c.batch);
    ASSERT_EQ(out.size[1], c.channels);
    ASSERT_EQ(out.size[2], outH);
    ASSERT_EQ(out.size[3], outW);
    for (int n = 0; n < c.batch; ++n)
        for (int ch = 0; ch < c.channels; ++ch)
            for (int y = 0; y < outH; ++y)
                for (int x = 0; x < outW; ++x) {
                    double expected = bias.at<float>(ch);
                    for (int ky = 0; ky < c.kh; ++ky)
                        for (int kx = 0; kx < c.kw; ++kx) {
                            // With stride 2 and a top pad of 1, output row 0 starts at input row
                            // -1, and row 11 reaches from row 21 to 25 of a 24-row plane.
                            const int iy = y * c.sh + ky - c.top, ix = x * c.sw + kx - c.left;
                            // A tap outside the plane adds nothing, which equals padding with
                            // zeros.
                            if (iy < 0 || iy >= c.height || ix < 0 || ix >= c.width) continue;
                            const int in[4] = {n, ch, iy, ix};
                            // The second weight index stays 0: each channel has one kernel of its
                            // own and takes no input from the other channels.
                            const int w[4] = {ch, 0, ky, kx};
                            expected += static_cast<double>(input.at<float>(in)) * weights.at<float>(w);
                        }
                    const int at[4] = {n, ch, y, x};
                    ASSERT_NEAR(out.at<float>(at), expected, 1e-4)
                        << "batch " << n << " channel " << ch << " at " << x << "," << y;
                }
}

// In PlaneSmallerThanKernel the window overhangs both sides at once: at x = 0 it covers columns -2
// to 2 of a plane with columns 0 and 1 only.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DepthwiseConvLayerCases,
    ::testing::Values(
        // The networks' own shapes: SAME 5 x 5 at stride 1, and at stride 2 with the larger pad after.
        DepthwiseCase{"Same5x5Stride1", 1, 6, 24, 24, 5, 5, 1, 1, 2, 2, 2, 2},
        DepthwiseCase{"Same5x5Stride2", 1, 5, 24, 24, 5, 5, 2, 2, 1, 1, 2, 2},
        // Odd planes, pads only on some sides, a stride per axis, no pads, a wide kernel,
        // two images of a batch.
        DepthwiseCase{"OddPlaneOneSidedPads", 1, 3, 9, 13, 5, 5, 1, 1, 0, 2, 3, 1},
        DepthwiseCase{"StrideAcrossOnly", 1, 4, 11, 10, 5, 5, 1, 2, 2, 1, 2, 2},
        DepthwiseCase{"NoPadsOddStride2", 1, 2, 15, 17, 5, 5, 2, 2, 0, 0, 0, 0},
        DepthwiseCase{"Wide7x7", 2, 3, 12, 12, 7, 7, 1, 1, 3, 3, 3, 3},
        DepthwiseCase{"Wide7x7Stride2", 1, 2, 14, 14, 7, 7, 2, 2, 2, 2, 3, 3},
        DepthwiseCase{"Rectangular3x5", 1, 2, 8, 8, 3, 5, 1, 1, 1, 2, 1, 2},
        DepthwiseCase{"PlaneSmallerThanKernel", 1, 2, 3, 2, 5, 5, 1, 1, 2, 2, 2, 2}),
    [](const ::testing::TestParamInfo<DepthwiseCase>& info) { return std::string(info.param.name); });

// The refusal must come when the layer is created, before any input is given. Both cases share the
// same 2 x 1 x 5 x 5 weights.
TEST(DepthwiseConvLayer, RefusesStridesAndShapesItCannotRun) {
    RegisterDepthwiseConvLayer();
    const int wSizes[4] = {2, 1, 5, 5};
    const cv::Mat weights(4, wSizes, CV_32F, cv::Scalar(0.0f));
    const cv::Mat bias(1, 2, CV_32F, cv::Scalar(0.0f));
    // The kernel and channels agree with the weights here, so the stride of 3 is what is left to
    // refuse.
    DepthwiseCase stride3{"Stride3", 1, 2, 8, 8, 5, 5, 3, 3, 2, 2, 2, 2};
    cv::dnn::LayerParams params = Params(stride3, weights, bias);
    EXPECT_THROW(cv::dnn::LayerFactory::createLayerInstance(params.type, params), cv::Exception);
    // Stride 1 with a 3 x 3 kernel and pads of 1 is consistent in itself; it only contradicts the
    // 5 x 5 weights.
    DepthwiseCase wrongKernel{"KernelNotTheWeights", 1, 2, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1};
    params = Params(wrongKernel, weights, bias);
    EXPECT_THROW(cv::dnn::LayerFactory::createLayerInstance(params.type, params), cv::Exception);
}

}  // namespace
