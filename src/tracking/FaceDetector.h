#pragma once
// FaceDetector: BlazeFace run with OpenCV DNN, in one of three exports:
//  - front camera, 128 x 128, split by grid ("Identity:0"/"Identity_1:0" scores,
//    "Identity_2:0"/"Identity_3:0" regressors; 16 x 16 grid with 2 anchors a cell, then
//    8 x 8 with 6);
//  - short range, 128 x 128, joined ("classificators", "regressors"; same anchors);
//  - full range, 192 x 192 ("reshaped_classifier_face_4", "reshaped_regressor_face_4";
//    a 48 x 48 grid with one anchor a cell), made for small and distant faces.
// Regressors: box centre and size, then the key points, in input pixels from the anchor.
//
// Input:  an 8-bit image of 3 or 4 channels (RGB(A); BGR(A) after SetBlueFirst(true)), a
//         region of it and a number of clockwise quarter turns. Only the region is read:
//         it is scaled down to fit the network input first (never converted at full
//         size), turned, padded right and bottom to a square and fed as RGB in [-1, 1].
// Output: faces with score >= kScoreThreshold after non-maximum suppression (IoU 0.3),
//         best first: box and six key points (subject's right eye, left eye, nose tip,
//         mouth centre, right ear, left ear) in image pixels (mapped back through the
//         turn, so the key points say how the face stands in the image).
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
    static constexpr float kScoreThreshold = 0.75f;
    static constexpr float kNmsThreshold = 0.3f;

    // False when the file does not load (logged "<caller>: <file>: ..." unless caller is null).
    bool Load(const std::string& path, const char* caller);
    bool IsLoaded() const { return mLoaded; }
    // Side of the network input (128 or 192; 0 before a successful Load).
    int InputSize() const { return mInputSize; }
    // True for the full-range export.
    bool IsFullRange() const { return mKind == Kind::kFullRange; }
    void SetBlueFirst(bool blueFirst) { mBlueFirst = blueFirst; }
    // Lowest score kept (kScoreThreshold unless set).
    void SetScoreThreshold(float threshold) { mScoreThreshold = threshold; }

    std::vector<FaceDetection> Detect(const cv::Mat& image);
    // quarterTurns: the region is turned clockwise by 90 degrees this many times before
    // the network sees it (0 to 3).
    std::vector<FaceDetection> Detect(const cv::Mat& image, const cv::Rect& region, int quarterTurns);

private:
    enum class Kind { kSplit, kJoined, kFullRange };
    cv::dnn::Net mNet;
    bool mLoaded = false;
    bool mBlueFirst = false;
    bool mRunErrorLogged = false;
    Kind mKind = Kind::kSplit;
    int mInputSize = 0;
    float mScoreThreshold = kScoreThreshold;
    cv::Mat mSmall;
    cv::Mat mTurned;
    cv::Mat mInput;
    cv::Mat mInputFloat;
    std::vector<cv::Mat> mOutputs;
};

// Intersection over union of two boxes (0 when either is empty).
float BoxIou(const cv::Rect2f& a, const cv::Rect2f& b);

// Same face: the boxes overlap by more than iou, or (mergeContained) most (60 %) of the
// smaller lies in the larger.
bool SameFace(const cv::Rect2f& a, const cv::Rect2f& b, float iou, bool mergeContained = true);

// Keeps the best of overlapping detections (SameFace), best first.
std::vector<FaceDetection> SuppressOverlaps(std::vector<FaceDetection> candidates, float threshold,
                                            bool mergeContained = false);

// Scales an 8-bit image down to the given size: a fast linear pass to about twice the
// size, then area averaging (the cost follows the output, not the input).
void ScaleDown(const cv::Mat& in, cv::Mat& out, const cv::Size& size);

// Converts 3- or 4-channel pixels to 3-channel RGB (blueFirst: the input is BGR(A)).
void ToRgb3(const cv::Mat& in, bool blueFirst, cv::Mat& out);

}  // namespace Orvix
