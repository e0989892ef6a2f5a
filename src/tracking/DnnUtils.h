#pragma once
// Small helpers shared by the network wrappers of the trackers (OpenCV DNN).
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace Orvix {

// Reads an ONNX network; false (logged "<caller>: <file>: <reason>" unless caller is
// null) when the file is missing or OpenCV cannot read it.
bool LoadOnnxNetwork(const std::string& path, const char* caller, cv::dnn::Net& net);
// The same without logging: on failure *reason (when given) says why ("network file
// missing (run scripts/fetch)", ...), for callers that report it their own way.
bool LoadOnnxNetwork(const std::string& path, cv::dnn::Net& net, std::string* reason);

// Wraps a continuous H x W x 3 float image as the NHWC blob [1, H, W, 3] (no copy).
cv::Mat NhwcBlob(const cv::Mat& image);

// Runs the network on the blob and fetches the named outputs; false when OpenCV throws
// (logged as "<caller>: ..." unless caller is null).
bool RunNetwork(cv::dnn::Net& net, const cv::Mat& blob, const std::vector<std::string>& outputs,
                std::vector<cv::Mat>& results, const char* caller);

inline float Sigmoid(float x) {
    if (x < -80.0f) x = -80.0f;
    if (x > 80.0f) x = 80.0f;
    return 1.0f / (1.0f + std::exp(-x));
}

}  // namespace Orvix
