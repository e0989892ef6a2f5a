/*
 * Finds palms in an RGB image and returns them in image pixels, best first. Load has to succeed
 * before Detect, which otherwise returns an empty list. Detect pads the image to a square, runs
 * the network, pairs output row i with anchor i to decode boxes and key points, and then drops
 * overlapping candidates. The intermediate images and outputs are members reused between calls.
 */
#include "tracking/PalmDetector.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "tracking/DnnUtils.h"
#include "tracking/FaceDetector.h"

namespace Orvix {
namespace {

constexpr float kNmsThreshold = 0.3f;

struct Anchor {
    float x;
    float y;
};

// 24 x 24 cells with 2 anchors, then 12 x 12 cells with 6 anchors (2016 in all).
const std::vector<Anchor>& PalmAnchors() {
    // The order must match the network's rows: indices 0 to 1151 are the 24 x 24 grid (24 x 24 x
    // 2), 1152 to 2015 the 12 x 12 grid. Anchors of one cell share its centre.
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
    // Placing the image at the top left keeps its origin, so decoding needs only one factor, the
    // square's side, and no offset.
    rgb.copyTo(mSquare(cv::Rect(0, 0, rgb.cols, rgb.rows)));
    cv::resize(mSquare, mInput, cv::Size(kInputSize, kInputSize), 0, 0, cv::INTER_AREA);
    mInput.convertTo(mInputFloat, CV_32FC3, 1.0 / 255.0);
    // The order fixes the indices below: regressors in mOutputs[0], scores in mOutputs[1].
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
        // For example, an offset of 19.2 at an anchor x of 0.5 gives 0.1 + 0.5 = 0.6, which is
        // pixel 768 in a 1280-wide square.
        const float cx = v[0] / kInputSize + anchors[i].x;
        const float cy = v[1] / kInputSize + anchors[i].y;
        const float w = v[2] / kInputSize;
        const float h = v[3] / kInputSize;
        // Written as a negated comparison so that a NaN size is skipped too.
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
    // Going from best to worst, a candidate is compared only with palms already kept, so a dropped
    // one cannot suppress others.
    for (const PalmDetection& c : candidates) {
        bool keep = true;
        for (const PalmDetection& p : palms) {
            if (BoxIou(c.box, p.box) > kNmsThreshold) keep = false;
        }
        if (keep) palms.push_back(c);
    }
    return palms;
}

}  // namespace Orvix
