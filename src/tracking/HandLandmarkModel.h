#pragma once
// HandLandmarkModel: the 21-point hand model (MediaPipe hand_landmark_lite, 224 x 224,
// converted to ONNX) run with OpenCV DNN on a rotated square crop of the frame.
//
// Input:  an RGB image (CV_8UC3) and a crop (centre, side, angle: the crop is turned so
//         the fingers point up), warped to 224 x 224 and fed as RGB in [0, 1] (NHWC).
// Output: 21 points (x, y in image pixels) and the hand presence (0 to 1).
// Network: "Identity" [1,63] = 21 x (x, y, z) in crop pixels; "Identity_1" presence.
// Crops: from a palm (turned by the wrist -> middle-knuckle line, 2.6 x the palm box,
//         shifted half a box towards the fingers) or from the previous 21 points (2 x
//         their box in the turned frame, shifted a tenth towards the fingers).
#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "tracking/HandGestures.h"
#include "tracking/PalmDetector.h"

namespace Orvix {

struct HandCrop {
    cv::Point2f centre;
    float side = 0.0f;
    float angle = 0.0f;  // radians: the crop is turned by this so the fingers point up
};

class HandLandmarkModel {
public:
    static constexpr int kInputSize = 224;

    bool Load(const std::string& path, const char* caller);
    // points: 21 x (x, y) image pixels; presence 0 to 1.
    bool Run(const cv::Mat& rgb, const HandCrop& crop, std::array<float, 2 * kHandLandmarkCount>& points,
             float& presence);
    static HandCrop CropFromPalm(const PalmDetection& palm);
    static HandCrop CropFromLandmarks(const float* points);

private:
    cv::dnn::Net mNet;
    bool mLoaded = false;
    bool mRunErrorLogged = false;
    cv::Mat mCrop, mCropFloat;
    std::vector<cv::Mat> mOutputs;
};

}  // namespace Orvix
