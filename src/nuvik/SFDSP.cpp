/*
 * Blurs single-channel images in place and resamples images of 1 to 4 channels, using OpenCV. Each
 * function wraps the caller's tightly packed memory in a cv::Mat without copying, so results land
 * directly in that memory. The functions share no state.
 */
#include "nuvik/SFDSP.h"

#include <opencv2/imgproc.hpp>

#include <vector>

namespace nuvik {

void SFDSP::BlurOneChannel(uint8_t* mask, int width, int height, int radius) {
    if (mask == nullptr || width < 1 || height < 1 || radius < 1) return;
    cv::Mat m(height, width, CV_8UC1, mask);
    // The odd side keeps the window centred on its pixel.
    cv::blur(m, m, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
}

void SFDSP::stackBlurOneChannel(uint8_t* mask, int width, int height, int radius) {
    if (mask == nullptr || width < 1 || height < 1 || radius < 1) return;
    cv::Mat kernel(1, 2 * radius + 1, CV_32F);
    // The weights add up to (radius + 1) squared, so dividing by it preserves brightness: radius 2
    // gives 1 + 2 + 3 + 2 + 1 = 9.
    const float sum = static_cast<float>((radius + 1) * (radius + 1));
    for (int i = -radius; i <= radius; ++i)
        kernel.at<float>(0, i + radius) = static_cast<float>(radius + 1 - std::abs(i)) / sum;
    cv::Mat m(height, width, CV_8UC1, mask);
    cv::sepFilter2D(m, m, -1, kernel, kernel.t(), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
}

bool SFDSP::BilinearReSample(const uint8_t* source, int sourceWidth, int sourceHeight,
                             uint8_t* destination, int destinationWidth, int destinationHeight,
                             int channels) {
    if (source == nullptr || destination == nullptr || sourceWidth < 1 || sourceHeight < 1 ||
        destinationWidth < 1 || destinationHeight < 1 || channels < 1 || channels > 4)
        return false;
    const cv::Mat in(sourceHeight, sourceWidth, CV_8UC(channels), const_cast<uint8_t*>(source));
    cv::Mat out(destinationHeight, destinationWidth, CV_8UC(channels), destination);
    // The destination already has the requested size and type, so resize writes into it instead of
    // allocating a new buffer.
    cv::resize(in, out, out.size(), 0, 0, cv::INTER_LINEAR);
    return true;
}

}  // namespace nuvik
