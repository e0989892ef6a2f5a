#include "filters/MaskChainCPU.h"

#include <opencv2/imgproc.hpp>

#include "nuvik/GaussianWeights.h"

namespace Orvix {
namespace {

// The 2 * radius + 1 taps of the blur as a column kernel.
cv::Mat Kernel(int radius) {
    const auto weights = nuvik::GaussianTapWeights(radius);
    cv::Mat kernel(2 * radius + 1, 1, CV_32F);
    for (int k = -radius; k <= radius; ++k) kernel.at<float>(k + radius) = weights[static_cast<size_t>(k < 0 ? -k : k)];
    return kernel;
}

}  // namespace

MaskChainCPU::MaskChainCPU()
    : mFirstKernel(Kernel(kFirstRadius)), mSecondKernel(Kernel(kSecondRadius)), mOne(cv::Mat::ones(1, 1, CV_32F)) {}

bool MaskChainCPU::Process(const uint8_t* maskRgba, int width, int height, uint8_t* outRgba) {
    if (maskRgba == nullptr || outRgba == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    const cv::Mat mask(height, width, CV_8UC4, const_cast<uint8_t*>(maskRgba));
    cv::extractChannel(mask, mRed, 0);
    cv::resize(mRed, mSamples, cv::Size(kWorkSize, kWorkSize), 0, 0, cv::INTER_LINEAR);
    // One direction of a blur, stored to bytes (rounded) as an 8-bit target stores it;
    // the GL chain blurs down the columns first. Outside the rectangle of the picture's
    // non-zero pixels grown by the blur's reach the blur is 0: only the rest is filtered,
    // reading its neighbours outside as a filter of the whole picture reads them.
    const auto blur = [this](const cv::Mat& in, cv::Mat& out, const cv::Mat& kernel, bool vertical) {
        out.create(in.size(), CV_8U);
        const cv::Rect nonZero = cv::boundingRect(in);
        const int reach = kernel.rows / 2;
        const cv::Rect live = (vertical ? nonZero + cv::Point(0, -reach) + cv::Size(0, 2 * reach)
                                        : nonZero + cv::Point(-reach, 0) + cv::Size(2 * reach, 0)) &
                              cv::Rect(0, 0, in.cols, in.rows);
        if (live.area() < in.cols * in.rows) out.setTo(0);
        if (live.empty()) return;
        cv::sepFilter2D(in(live), mSum, CV_32F, vertical ? mOne : kernel, vertical ? kernel : mOne, cv::Point(-1, -1),
                        0.0, cv::BORDER_REPLICATE);
        cv::Mat target = out(live);
        mSum.convertTo(target, CV_8U);
    };
    blur(mSamples, mBytes, mFirstKernel, true);
    blur(mBytes, mSamples, mFirstKernel, false);
    cv::threshold(mSamples, mCut, kLevel, 255, cv::THRESH_BINARY);
    blur(mCut, mBytes, mSecondKernel, true);
    blur(mBytes, mSamples, mSecondKernel, false);
    cv::Mat out(kWorkSize, kWorkSize, CV_8UC4, outRgba);
    cv::cvtColor(mSamples, out, cv::COLOR_GRAY2RGBA);
    return true;
}

}  // namespace Orvix
