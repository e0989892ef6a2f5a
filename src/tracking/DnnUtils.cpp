#include "tracking/DnnUtils.h"

#include <sys/stat.h>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"
#include "tracking/DepthwiseConvLayer.h"

namespace Orvix {

bool LoadOnnxNetwork(const std::string& path, cv::dnn::Net& net, std::string* reason) {
    const auto fail = [reason](const std::string& why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail("network file missing (run scripts/fetch)");
    RegisterDepthwiseConvLayer();  // the converted networks' larger depthwise convolutions
    try {
        net = cv::dnn::readNetFromONNX(path);
    } catch (const cv::Exception& e) {
        return fail(std::string("not a network OpenCV can read: ") + e.what());
    }
    if (net.empty()) return fail("empty network");
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return true;
}

bool LoadOnnxNetwork(const std::string& path, const char* caller, cv::dnn::Net& net) {
    std::string reason;
    if (LoadOnnxNetwork(path, net, &reason)) return true;
    if (caller != nullptr) OV_LOGE("%s: %s: %s", caller, path.c_str(), reason.c_str());
    return false;
}

cv::Mat NhwcBlob(const cv::Mat& image) {
    const int sizes[4] = {1, image.rows, image.cols, 3};
    return cv::Mat(4, sizes, CV_32F, const_cast<uchar*>(image.data));
}

bool RunNetwork(cv::dnn::Net& net, const cv::Mat& blob, const std::vector<std::string>& outputs,
                std::vector<cv::Mat>& results, const char* caller) {
    try {
        net.setInput(blob);
        net.forward(results, outputs);
    } catch (const cv::Exception& e) {
        if (caller != nullptr) OV_LOGE("%s: network run failed: %s", caller, e.what());
        return false;
    }
    return results.size() == outputs.size();
}

void ShrinkByArea(const cv::Mat& in, cv::Mat& out, const cv::Size& size, cv::Mat (&work)[2]) {
    const cv::Mat* picture = &in;
    int next = 0;
    // Whole factors have OpenCV's own fast, exact road; a last step of at least 2 keeps
    // the boxes close to those of one resize.
    const bool wholeFactors = size.width > 0 && size.height > 0 && in.cols % size.width == 0 &&
                              in.rows % size.height == 0;
    while (!wholeFactors && picture->cols >= 4 * size.width && picture->rows >= 4 * size.height) {
        cv::resize(*picture, work[next], cv::Size(picture->cols / 2, picture->rows / 2), 0, 0, cv::INTER_AREA);
        picture = &work[next];
        next ^= 1;
    }
    cv::resize(*picture, out, size, 0, 0, cv::INTER_AREA);
}

}  // namespace Orvix
