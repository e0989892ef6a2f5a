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

// Shrinks an 8-bit picture of 1 to 4 channels to `size` (no larger either way) by area
// averaging, as cv::resize with INTER_AREA does within one level, in a pass over the rows
// and one over the columns (960 x 540 to 256 x 144: under a third of OpenCV's time for
// factors that are not whole). Other pictures go to cv::resize.
void AreaShrink(const cv::Mat& in, cv::Mat& out, const cv::Size& size);

// Shrinks `in` to `size` by area averaging. A fractional area resize of a whole frame is
// slow (1920 x 1080 to 256 x 144: about 4.3 ms through OpenCV), so a picture at least four
// times `size` both ways is first halved by exact 2 x 2 averages until it is not, then
// shrunk once with AreaShrink (about 0.6 ms in all); the result keeps within a few levels
// of one resize. Whole factors (1280 x 720 to 256 x 144) go through OpenCV's exact area
// resize, smaller pictures through AreaShrink, as they are. `work` holds the halves
// between calls.
void ShrinkByArea(const cv::Mat& in, cv::Mat& out, const cv::Size& size, cv::Mat (&work)[2]);

// ShrinkByArea of an RGBA picture (CV_8UC4) into RGB (CV_8UC3), with the colour
// conversion folded in: exactly what converting and then shrinking gives, in less time.
// Whole factors other than 2 average the blocks in one pass over the picture (1280 x 720
// to 256 x 144: 0.9 to 0.6 ms); a picture with even sides that is halved first is halved
// in RGBA and converted at a quarter of the size.
void ShrinkRgbaToRgb(const cv::Mat& rgba, cv::Mat& rgb, const cv::Size& size, cv::Mat (&work)[2]);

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
