#pragma once
// PalmDetector: the palm detector (MediaPipe palm_detection_lite, 192 x 192, converted to
// ONNX) run with OpenCV DNN.
//
// Input:  an RGB image (CV_8UC3), letterboxed to a square (padding right and bottom),
//         scaled to 192 x 192 and fed as RGB in [0, 1] (NHWC).
// Output: palms with score >= kScoreThreshold after non-maximum suppression (IoU 0.3),
//         best first: box and seven key points in image pixels.
// Network: "Identity" [1,2016,18] regressors (box centre and size, then the key points,
//         in 192-pixel units from the anchor) and "Identity_1" [1,2016,1] score logits;
//         anchors: 24 x 24 cells with 2 anchors, then 12 x 12 cells with 6.
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace Orvix {

struct PalmDetection {
    cv::Rect2f box;
    float score = 0.0f;
    cv::Point2f keypoints[7];  // 0 wrist, 2 middle-finger knuckle, ...
};

class PalmDetector {
public:
    static constexpr int kInputSize = 192;
    static constexpr float kScoreThreshold = 0.5f;

    bool Load(const std::string& path, const char* caller);
    std::vector<PalmDetection> Detect(const cv::Mat& rgb);

private:
    cv::dnn::Net mNet;
    bool mLoaded = false;
    bool mRunErrorLogged = false;
    cv::Mat mSquare, mInput, mInputFloat;
    std::vector<cv::Mat> mOutputs;
};

}  // namespace Orvix
