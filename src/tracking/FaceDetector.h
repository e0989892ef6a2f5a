#pragma once
// FaceDetector: BlazeFace (front camera, 128 x 128) run with OpenCV DNN.
//
// Input:  an RGB image (CV_8UC3). It is letterboxed to a square (padding right and
//         bottom), scaled to 128 x 128 and fed as RGB in [-1, 1] (NHWC).
// Output: faces with score >= kScoreThreshold after non-maximum suppression (IoU 0.3),
//         best first: box and six key points (subject's right eye, left eye, nose tip,
//         mouth centre, right ear, left ear) in image pixels.
// Network: either export of the 896-anchor BlazeFace (16 x 16 grid with 2 anchors a cell,
//         then 8 x 8 with 6): split by grid ("Identity:0"/"Identity_1:0" scores,
//         "Identity_2:0"/"Identity_3:0" regressors) or joined ("classificators",
//         "regressors", e.g. the converted short-range network). Regressors: box centre
//         and size, then the key points, in 128-pixel units from the anchor.
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace Orvix {

struct FaceDetection {
    cv::Rect2f box;
    float score = 0.0f;
    cv::Point2f keypoints[6];
};

class FaceDetector {
public:
    static constexpr int kInputSize = 128;
    static constexpr float kScoreThreshold = 0.75f;
    static constexpr float kNmsThreshold = 0.3f;

    bool Load(const std::string& path, const char* caller);
    bool IsLoaded() const { return mLoaded; }
    std::vector<FaceDetection> Detect(const cv::Mat& rgb);

private:
    cv::dnn::Net mNet;
    bool mLoaded = false;
    bool mSplitGrids = true;
    bool mRunErrorLogged = false;
    cv::Mat mSquare;
    cv::Mat mInput;
    cv::Mat mInputFloat;
    std::vector<cv::Mat> mOutputs;
};

// Intersection over union of two boxes (0 when either is empty).
float BoxIou(const cv::Rect2f& a, const cv::Rect2f& b);

}  // namespace Orvix
