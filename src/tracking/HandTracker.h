#pragma once
// HandTracker: hands of RGBA frames from the palm detector and the 21-point hand model
// (MediaPipe palm_detection_lite and hand_landmark_lite, converted to ONNX), run with
// OpenCV DNN. The ht_mobile_* functions (HtMobile.h) wrap it.
//
// Per frame: every tracked hand is re-cropped from its previous 21 points and the hand
// model runs again; a hand whose presence drops below kPresenceThreshold is lost. While
// fewer than kMaxHands hands are tracked, the palm detector (the slow network) runs on
// the first frame and then every kPalmInterval-th frame; a palm that overlaps no tracked
// hand starts a new hand.
// Output per hand (Orvix::HandRecord): the bounding box of its 21 points (left, top,
// right, bottom, clamped to the frame), the presence as hand score, the hand's id in the
// first tracker word, the gesture bits and score of ClassifyHandGesture.
#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "engine/HandRecord.h"
#include "tracking/HandGestures.h"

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

class HandTracker {
public:
    static constexpr int kMaxHands = 2;
    static constexpr int kPalmInterval = 5;
    static constexpr float kPresenceThreshold = 0.5f;
    static constexpr const char* kPalmModel = "palm_detection_lite.onnx";
    static constexpr const char* kLandmarkModel = "hand_landmark_lite.onnx";

    // modelFolder holds kPalmModel and kLandmarkModel.
    bool Load(const std::string& modelFolder, const char* caller);
    // RGBA rows of stride bytes. The returned records stay valid until the next call.
    const std::vector<HandRecord>& Track(const uint8_t* rgba, int width, int height, int stride);

private:
    struct Hand {
        int id = 0;
        std::array<float, 2 * kHandLandmarkCount> points{};
        float presence = 0.0f;
    };

    PalmDetector mPalm;
    HandLandmarkModel mLandmarks;
    std::vector<Hand> mHands;
    std::vector<HandRecord> mRecords;
    cv::Mat mRgb;
    long long mFrame = 0;
    int mNextId = 0;
};

}  // namespace Orvix
