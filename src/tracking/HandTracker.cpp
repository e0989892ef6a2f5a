#include "tracking/HandTracker.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"
#include "tracking/DnnUtils.h"
#include "tracking/FaceDetector.h"

namespace Orvix {
namespace {

constexpr float kHalfPi = 1.57079633f;
constexpr float kNmsThreshold = 0.3f;
constexpr float kDuplicateIou = 0.3f;  // two hands overlapping this much are one hand
constexpr float kPalmCropScale = 2.6f;
constexpr float kPalmCropShift = -0.5f;     // towards the fingers, in box heights
constexpr float kLandmarkCropScale = 2.0f;
constexpr float kLandmarkCropShift = -0.1f;

struct Anchor {
    float x;
    float y;
};

// 24 x 24 cells with 2 anchors, then 12 x 12 cells with 6 anchors (2016 in all).
const std::vector<Anchor>& PalmAnchors() {
    static const std::vector<Anchor> sAnchors = [] {
        std::vector<Anchor> a;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                for (int k = 0; k < 2; ++k) a.push_back({(x + 0.5f) / 24.0f, (y + 0.5f) / 24.0f});
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                for (int k = 0; k < 6; ++k) a.push_back({(x + 0.5f) / 12.0f, (y + 0.5f) / 12.0f});
        return a;
    }();
    return sAnchors;
}

// Rotation that turns the direction from a to b upright (the crop's up axis in the image
// is (sin r, -cos r)).
float UprightRotation(cv::Point2f a, cv::Point2f b) {
    float r = kHalfPi - std::atan2(-(b.y - a.y), b.x - a.x);
    while (r > 2 * kHalfPi) r -= 4 * kHalfPi;
    while (r < -2 * kHalfPi) r += 4 * kHalfPi;
    return r;
}

cv::Matx23d CropTransform(const HandCrop& crop, int size) {
    const double s = size / static_cast<double>(crop.side);
    const double c = std::cos(crop.angle) * s;
    const double n = std::sin(crop.angle) * s;
    const double half = size / 2.0;
    return cv::Matx23d(c, n, half - (c * crop.centre.x + n * crop.centre.y),
                       -n, c, half - (-n * crop.centre.x + c * crop.centre.y));
}

bool CropIsUsable(const HandCrop& crop) {
    return crop.side > 4.0f && std::isfinite(crop.side) && std::isfinite(crop.angle) &&
           std::isfinite(crop.centre.x) && std::isfinite(crop.centre.y);
}

cv::Rect2f PointsBox(const float* points) {
    float minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (int k = 1; k < kHandLandmarkCount; ++k) {
        minX = std::min(minX, points[2 * k]);
        maxX = std::max(maxX, points[2 * k]);
        minY = std::min(minY, points[2 * k + 1]);
        maxY = std::max(maxY, points[2 * k + 1]);
    }
    return cv::Rect2f(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

bool PalmDetector::Load(const std::string& path, const char* caller) {
    mLoaded = LoadOnnxNetwork(path, caller, mNet);
    return mLoaded;
}

std::vector<PalmDetection> PalmDetector::Detect(const cv::Mat& rgb) {
    std::vector<PalmDetection> palms;
    if (!mLoaded || rgb.empty() || rgb.type() != CV_8UC3) return palms;
    const int side = std::max(rgb.cols, rgb.rows);
    mSquare.create(side, side, CV_8UC3);
    mSquare.setTo(cv::Scalar::all(0));
    rgb.copyTo(mSquare(cv::Rect(0, 0, rgb.cols, rgb.rows)));
    cv::resize(mSquare, mInput, cv::Size(kInputSize, kInputSize), 0, 0, cv::INTER_AREA);
    mInput.convertTo(mInputFloat, CV_32FC3, 1.0 / 255.0);
    static const std::vector<std::string> kOutputs = {"Identity", "Identity_1"};
    if (!RunNetwork(mNet, NhwcBlob(mInputFloat), kOutputs, mOutputs, mRunErrorLogged ? nullptr : "PalmDetector::Detect()")) {
        mRunErrorLogged = true;
        return palms;
    }
    const std::vector<Anchor>& anchors = PalmAnchors();
    if (mOutputs[0].total() != anchors.size() * 18 || mOutputs[1].total() != anchors.size()) return palms;
    const float* r = mOutputs[0].ptr<float>();
    const float* s = mOutputs[1].ptr<float>();
    const float scale = static_cast<float>(side);
    std::vector<PalmDetection> candidates;
    for (size_t i = 0; i < anchors.size(); ++i) {
        const float score = Sigmoid(s[i]);
        if (score < kScoreThreshold) continue;
        const float* v = r + 18 * i;
        const float cx = v[0] / kInputSize + anchors[i].x;
        const float cy = v[1] / kInputSize + anchors[i].y;
        const float w = v[2] / kInputSize;
        const float h = v[3] / kInputSize;
        if (!(w > 0.0f) || !(h > 0.0f)) continue;
        PalmDetection d;
        d.score = score;
        d.box = cv::Rect2f((cx - w / 2) * scale, (cy - h / 2) * scale, w * scale, h * scale);
        for (int k = 0; k < 7; ++k) {
            d.keypoints[k] = cv::Point2f((v[4 + 2 * k] / kInputSize + anchors[i].x) * scale,
                                         (v[5 + 2 * k] / kInputSize + anchors[i].y) * scale);
        }
        candidates.push_back(d);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const PalmDetection& a, const PalmDetection& b) { return a.score > b.score; });
    for (const PalmDetection& c : candidates) {
        bool keep = true;
        for (const PalmDetection& p : palms) {
            if (BoxIou(c.box, p.box) > kNmsThreshold) keep = false;
        }
        if (keep) palms.push_back(c);
    }
    return palms;
}

bool HandLandmarkModel::Load(const std::string& path, const char* caller) {
    mLoaded = LoadOnnxNetwork(path, caller, mNet);
    return mLoaded;
}

HandCrop HandLandmarkModel::CropFromPalm(const PalmDetection& palm) {
    HandCrop crop;
    crop.angle = UprightRotation(palm.keypoints[0], palm.keypoints[2]);
    const float h = palm.box.height;
    const cv::Point2f up(std::sin(crop.angle), -std::cos(crop.angle));
    crop.centre = cv::Point2f(palm.box.x + palm.box.width / 2, palm.box.y + palm.box.height / 2) -
                  up * (kPalmCropShift * h);
    crop.side = kPalmCropScale * std::max(palm.box.width, palm.box.height);
    return crop;
}

HandCrop HandLandmarkModel::CropFromLandmarks(const float* points) {
    HandCrop crop;
    crop.angle = UprightRotation({points[0], points[1]}, {points[18], points[19]});  // wrist -> middle knuckle
    const cv::Point2f xAxis(std::cos(crop.angle), std::sin(crop.angle));
    const cv::Point2f yAxis(-std::sin(crop.angle), std::cos(crop.angle));
    float minU = 1e30f, maxU = -1e30f, minV = 1e30f, maxV = -1e30f;
    for (int k = 0; k < kHandLandmarkCount; ++k) {
        const cv::Point2f p(points[2 * k], points[2 * k + 1]);
        const float u = p.dot(xAxis);
        const float v = p.dot(yAxis);
        minU = std::min(minU, u);
        maxU = std::max(maxU, u);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    const float h = maxV - minV;
    crop.centre = xAxis * ((minU + maxU) / 2) + yAxis * ((minV + maxV) / 2) + yAxis * (kLandmarkCropShift * h);
    crop.side = kLandmarkCropScale * std::max(maxU - minU, h);
    return crop;
}

bool HandLandmarkModel::Run(const cv::Mat& rgb, const HandCrop& crop,
                            std::array<float, 2 * kHandLandmarkCount>& points, float& presence) {
    if (!mLoaded || rgb.empty() || rgb.type() != CV_8UC3 || !CropIsUsable(crop)) return false;
    const cv::Matx23d toCrop = CropTransform(crop, kInputSize);
    cv::warpAffine(rgb, mCrop, toCrop, cv::Size(kInputSize, kInputSize), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    mCrop.convertTo(mCropFloat, CV_32FC3, 1.0 / 255.0);
    static const std::vector<std::string> kOutputs = {"Identity", "Identity_1"};
    if (!RunNetwork(mNet, NhwcBlob(mCropFloat), kOutputs, mOutputs,
                    mRunErrorLogged ? nullptr : "HandLandmarkModel::Run()")) {
        mRunErrorLogged = true;
        return false;
    }
    if (mOutputs[0].total() != 3 * kHandLandmarkCount || mOutputs[1].total() != 1) return false;
    cv::Matx23d toImage;
    cv::invertAffineTransform(toCrop, toImage);
    const float* p = mOutputs[0].ptr<float>();
    for (int k = 0; k < kHandLandmarkCount; ++k) {
        const double x = p[3 * k];
        const double y = p[3 * k + 1];
        points[2 * k] = static_cast<float>(toImage(0, 0) * x + toImage(0, 1) * y + toImage(0, 2));
        points[2 * k + 1] = static_cast<float>(toImage(1, 0) * x + toImage(1, 1) * y + toImage(1, 2));
        if (!std::isfinite(points[2 * k]) || !std::isfinite(points[2 * k + 1])) return false;
    }
    presence = mOutputs[1].ptr<float>()[0];  // the network ends in a logistic
    if (!std::isfinite(presence)) return false;
    return true;
}

bool HandTracker::Load(const std::string& modelFolder, const char* caller) {
    const bool palm = mPalm.Load(modelFolder + "/" + kPalmModel, caller);
    const bool landmarks = mLandmarks.Load(modelFolder + "/" + kLandmarkModel, caller);
    mHands.clear();
    mFrame = 0;
    mNextId = 0;
    return palm && landmarks;
}

const std::vector<HandRecord>& HandTracker::Track(const uint8_t* rgba, int width, int height, int stride) {
    mRecords.clear();
    if (rgba == nullptr || width <= 0 || height <= 0 || stride < width * 4) return mRecords;
    const cv::Mat frame(height, width, CV_8UC4, const_cast<uint8_t*>(rgba), static_cast<size_t>(stride));
    cv::cvtColor(frame, mRgb, cv::COLOR_RGBA2RGB);

    std::vector<Hand> kept;
    for (const Hand& hand : mHands) {
        Hand next = hand;
        if (mLandmarks.Run(mRgb, HandLandmarkModel::CropFromLandmarks(hand.points.data()), next.points, next.presence) &&
            next.presence >= kPresenceThreshold) {
            bool duplicate = false;
            for (const Hand& k : kept) {
                if (BoxIou(PointsBox(k.points.data()), PointsBox(next.points.data())) > kDuplicateIou) duplicate = true;
            }
            if (!duplicate) kept.push_back(next);
        }
    }
    mHands.swap(kept);

    if (mHands.size() < static_cast<size_t>(kMaxHands) && mFrame % kPalmInterval == 0) {
        for (const PalmDetection& palm : mPalm.Detect(mRgb)) {
            if (mHands.size() >= static_cast<size_t>(kMaxHands)) break;
            const cv::Point2f centre(palm.box.x + palm.box.width / 2, palm.box.y + palm.box.height / 2);
            bool known = false;
            for (const Hand& h : mHands) {
                if (PointsBox(h.points.data()).contains(centre)) known = true;
            }
            if (known) continue;
            Hand hand;
            if (mLandmarks.Run(mRgb, HandLandmarkModel::CropFromPalm(palm), hand.points, hand.presence) &&
                hand.presence >= kPresenceThreshold) {
                for (const Hand& h : mHands) {
                    if (BoxIou(PointsBox(h.points.data()), PointsBox(hand.points.data())) > kDuplicateIou) known = true;
                }
                if (known) continue;
                hand.id = mNextId++;
                mHands.push_back(hand);
            }
        }
    }
    ++mFrame;

    for (const Hand& hand : mHands) {
        const cv::Rect2f box = PointsBox(hand.points.data());
        HandRecord r;
        const auto clampX = [&](float v) { return static_cast<int32_t>(std::lround(std::min(std::max(v, 0.0f), width - 1.0f))); };
        const auto clampY = [&](float v) { return static_cast<int32_t>(std::lround(std::min(std::max(v, 0.0f), height - 1.0f))); };
        r.left = clampX(box.x);
        r.top = clampY(box.y);
        r.right = clampX(box.x + box.width);
        r.bottom = clampY(box.y + box.height);
        r.score = hand.presence;
        r.trackerWords[0] = static_cast<uint32_t>(hand.id);
        const GestureResult g = ClassifyHandGesture(hand.points.data());
        r.gesture = g.gesture;
        r.gestureScore = g.score;
        mRecords.push_back(r);
    }
    return mRecords;
}

}  // namespace Orvix
