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

#include "engine/HandRecord.h"
#include "tracking/HandGestures.h"
#include "tracking/HandLandmarkModel.h"
#include "tracking/PalmDetector.h"

namespace Orvix {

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
