#include "tracking/FaceDetector.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"
#include "tracking/DnnUtils.h"

namespace Orvix {
namespace {

struct Anchor {
    float x;
    float y;
};

// The two anchor grids, in the order of the network's outputs.
const std::vector<Anchor>& AnchorsOfGrid(int grid) {
    static const std::vector<Anchor> sFine = [] {
        std::vector<Anchor> a;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 2; ++k) a.push_back({(x + 0.5f) / 16.0f, (y + 0.5f) / 16.0f});
        return a;
    }();
    static const std::vector<Anchor> sCoarse = [] {
        std::vector<Anchor> a;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (int k = 0; k < 6; ++k) a.push_back({(x + 0.5f) / 8.0f, (y + 0.5f) / 8.0f});
        return a;
    }();
    return grid == 16 ? sFine : sCoarse;
}

const std::vector<Anchor>& AllAnchors() {
    static const std::vector<Anchor> sAll = [] {
        std::vector<Anchor> a = AnchorsOfGrid(16);
        const std::vector<Anchor>& coarse = AnchorsOfGrid(8);
        a.insert(a.end(), coarse.begin(), coarse.end());
        return a;
    }();
    return sAll;
}

const char* const kCaller = "FaceDetector::Detect()";

}  // namespace

float BoxIou(const cv::Rect2f& a, const cv::Rect2f& b) {
    const float inter = (a & b).area();
    const float uni = a.area() + b.area() - inter;
    return uni > 0.0f ? inter / uni : 0.0f;
}

bool FaceDetector::Load(const std::string& path, const char* caller) {
    mLoaded = LoadOnnxNetwork(path, caller, mNet);
    if (!mLoaded) return false;
    const std::vector<std::string> names = mNet.getUnconnectedOutLayersNames();
    const auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    if (has("classificators") && has("regressors")) {
        mSplitGrids = false;
    } else if (has("Identity:0") && has("Identity_3:0")) {
        mSplitGrids = true;
    } else {
        OV_LOGE("%s: %s: not a BlazeFace detector (unexpected outputs)", caller, path.c_str());
        mLoaded = false;
    }
    return mLoaded;
}

std::vector<FaceDetection> FaceDetector::Detect(const cv::Mat& rgb) {
    std::vector<FaceDetection> faces;
    if (!mLoaded || rgb.empty() || rgb.type() != CV_8UC3) return faces;
    const int side = std::max(rgb.cols, rgb.rows);
    mSquare.create(side, side, CV_8UC3);
    mSquare.setTo(cv::Scalar::all(0));
    rgb.copyTo(mSquare(cv::Rect(0, 0, rgb.cols, rgb.rows)));
    cv::resize(mSquare, mInput, cv::Size(kInputSize, kInputSize), 0, 0, cv::INTER_AREA);
    mInput.convertTo(mInputFloat, CV_32FC3, 2.0 / 255.0, -1.0);
    static const std::vector<std::string> kSplitOutputs = {"Identity:0", "Identity_1:0", "Identity_2:0",
                                                           "Identity_3:0"};
    static const std::vector<std::string> kJoinedOutputs = {"classificators", "regressors"};
    if (!RunNetwork(mNet, NhwcBlob(mInputFloat), mSplitGrids ? kSplitOutputs : kJoinedOutputs, mOutputs,
                    mRunErrorLogged ? nullptr : kCaller)) {
        mRunErrorLogged = true;
        return faces;
    }

    const float scale = static_cast<float>(side);
    std::vector<FaceDetection> candidates;
    // Split export: scores and regressors per grid; joined export: both grids in one
    // tensor each, fine grid first.
    const int parts = mSplitGrids ? 2 : 1;
    for (int g = 0; g < parts; ++g) {
        const std::vector<Anchor>& anchors = mSplitGrids ? AnchorsOfGrid(g == 0 ? 16 : 8) : AllAnchors();
        const cv::Mat& scores = mOutputs[g];
        const cv::Mat& boxes = mOutputs[parts + g];
        if (scores.total() != anchors.size() || boxes.total() != anchors.size() * 16) return faces;
        const float* s = scores.ptr<float>();
        const float* r = boxes.ptr<float>();
        for (size_t i = 0; i < anchors.size(); ++i) {
            const float score = Sigmoid(s[i]);
            if (score < kScoreThreshold) continue;
            const float* v = r + 16 * i;
            const float cx = v[0] / kInputSize + anchors[i].x;
            const float cy = v[1] / kInputSize + anchors[i].y;
            const float w = v[2] / kInputSize;
            const float h = v[3] / kInputSize;
            FaceDetection d;
            d.score = score;
            d.box = cv::Rect2f((cx - w / 2) * scale, (cy - h / 2) * scale, w * scale, h * scale);
            for (int k = 0; k < 6; ++k) {
                d.keypoints[k] = cv::Point2f((v[4 + 2 * k] / kInputSize + anchors[i].x) * scale,
                                             (v[5 + 2 * k] / kInputSize + anchors[i].y) * scale);
            }
            if (d.box.width > 0 && d.box.height > 0) candidates.push_back(d);
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const FaceDetection& a, const FaceDetection& b) { return a.score > b.score; });
    for (const FaceDetection& c : candidates) {
        bool keep = true;
        for (const FaceDetection& f : faces) {
            if (BoxIou(c.box, f.box) > kNmsThreshold) {
                keep = false;
                break;
            }
        }
        if (keep) faces.push_back(c);
    }
    return faces;
}

}  // namespace Orvix
