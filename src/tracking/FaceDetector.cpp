/*
 * Finds faces in an 8-bit colour image and returns boxes, scores and six keypoints in image
 * pixels. Load tells three kinds of network apart by their output names and fixes the input size;
 * Detect returns nothing until a Load has succeeded. Detect scales and turns the region into the
 * top left of a black square, runs the network, decodes each output entry against the anchor of
 * the same index and maps the points back, after which SuppressOverlaps keeps the best of the
 * overlapping boxes. The working images are members reused between calls, so calls on one detector
 * must not run at the same time.
 */
#include "tracking/FaceDetector.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"
#include "tracking/DnnUtils.h"

namespace Orvix {
namespace {

// Cell centre as a fraction (0 to 1) of the input square's side.
struct Anchor {
    float x;
    float y;
};

// Anchors of one grid: perCell anchors at the centre of every cell, row by row.
std::vector<Anchor> GridAnchors(int grid, int perCell) {
    std::vector<Anchor> a;
    a.reserve(static_cast<size_t>(grid) * grid * perCell);
    // The order must match the network's output, since only the index links an anchor to its
    // scores and boxes. For grid 16 the first two anchors are both at 0.5 / 16 = 0.03125.
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x)
            for (int k = 0; k < perCell; ++k) a.push_back({(x + 0.5f) / grid, (y + 0.5f) / grid});
    return a;
}

// 16 x 16 x 2 = 512 anchors. Like the other tables it is built on first use and then shared;
// initialisation of a local static is thread-safe.
const std::vector<Anchor>& FineAnchors() {
    static const std::vector<Anchor> sFine = GridAnchors(16, 2);
    return sFine;
}

// 8 x 8 x 6 = 384 anchors.
const std::vector<Anchor>& CoarseAnchors() {
    static const std::vector<Anchor> sCoarse = GridAnchors(8, 6);
    return sCoarse;
}

// 512 fine anchors followed by 384 coarse ones, 896 in all; swapping the two parts would shift
// every decoded box.
const std::vector<Anchor>& JoinedAnchors() {
    static const std::vector<Anchor> sAll = [] {
        std::vector<Anchor> a = FineAnchors();
        a.insert(a.end(), CoarseAnchors().begin(), CoarseAnchors().end());
        return a;
    }();
    return sAll;
}

const std::vector<Anchor>& FullRangeAnchors() {
    static const std::vector<Anchor> sAnchors = GridAnchors(48, 1);
    return sAnchors;
}

const char* const kCaller = "FaceDetector::Detect()";
// Share of the smaller box's area that must lie inside the other box for the two to count as one
// face.
constexpr float kContainedShare = 0.6f;

// A point of the turned square input (pixels) back in the unturned scaled region of
// width w and height h.
cv::Point2f Unturn(cv::Point2f p, int quarterTurns, float w, float h) {
    // Here w and h are the sizes before the turn. With w = 128, h = 72 and one clockwise turn, the
    // turned picture's top right corner (72, 0) goes back to (0, 0).
    switch (quarterTurns) {
        case 1: return {p.y, h - p.x};      // clockwise: x' = h - y, y' = x
        case 2: return {w - p.x, h - p.y};
        case 3: return {w - p.y, p.x};      // counter-clockwise: x' = y, y' = w - x
        default: return p;
    }
}

}  // namespace

// Boxes that do not meet have an empty intersection, giving 0, and two empty boxes give 0 instead
// of dividing by zero. Two 10 x 10 boxes shifted by 5 give 50 / 150, a third.
float BoxIou(const cv::Rect2f& a, const cv::Rect2f& b) {
    const float inter = (a & b).area();
    const float uni = a.area() + b.area() - inter;
    return uni > 0.0f ? inter / uni : 0.0f;
}

// The containment test catches what IoU misses: a 10 x 10 box inside a 40 x 40 one has an IoU of
// only 100 / 1600, yet lies wholly inside.
bool SameFace(const cv::Rect2f& a, const cv::Rect2f& b, float iou, bool mergeContained) {
    if (BoxIou(a, b) > iou) return true;
    const float smaller = std::min(a.area(), b.area());
    return mergeContained && smaller > 0.0f && (a & b).area() > kContainedShare * smaller;
}

std::vector<FaceDetection> SuppressOverlaps(std::vector<FaceDetection> candidates, float threshold,
                                            bool mergeContained) {
    // Best score first, so that a box can only be dropped in favour of one at least as good; the
    // stable sort keeps equal scores in their given order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const FaceDetection& a, const FaceDetection& b) { return a.score > b.score; });
    std::vector<FaceDetection> faces;
    for (const FaceDetection& c : candidates) {
        bool keep = true;
        // Compared with kept faces only: a candidate that overlaps nothing but a dropped one
        // stays.
        for (const FaceDetection& f : faces) keep = keep && !SameFace(c.box, f.box, threshold, mergeContained);
        if (keep) faces.push_back(c);
    }
    return faces;
}

void ScaleDown(const cv::Mat& in, cv::Mat& out, const cv::Size& size) {
    // Far larger pictures go to twice the target by bilinear sampling, which skips source pixels
    // and so costs less, then are averaged 2 x 2. For example 1920 x 1080 to 128 x 72 goes through
    // 256 x 144.
    if (in.cols > 4 * size.width && in.rows > 4 * size.height) {
        cv::Mat half;
        cv::resize(in, half, cv::Size(2 * size.width, 2 * size.height), 0, 0, cv::INTER_LINEAR);
        cv::resize(half, out, size, 0, 0, cv::INTER_AREA);
    } else {
        cv::resize(in, out, size, 0, 0, in.cols >= size.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
}

// When out already has the right size and three 8-bit channels, the pixels are written into its
// existing memory. Detect relies on this to write through a view.
void ToRgb3(const cv::Mat& in, bool blueFirst, cv::Mat& out) {
    if (in.channels() == 4) {
        cv::cvtColor(in, out, blueFirst ? cv::COLOR_BGRA2RGB : cv::COLOR_RGBA2RGB);
    } else if (blueFirst) {
        cv::cvtColor(in, out, cv::COLOR_BGR2RGB);
    } else {
        in.copyTo(out);
    }
}

bool FaceDetector::Load(const std::string& path, const char* caller) {
    mLoaded = LoadOnnxNetwork(path, caller, mNet);
    // Cleared first, so a failed load leaves no size from an earlier network.
    mInputSize = 0;
    if (!mLoaded) return false;
    const std::vector<std::string> names = mNet.getUnconnectedOutLayersNames();
    const auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    if (has("classificators") && has("regressors")) {
        mKind = Kind::kJoined;
        mInputSize = 128;
    } else if (has("Identity:0") && has("Identity_3:0")) {
        mKind = Kind::kSplit;
        mInputSize = 128;
    } else if (has("reshaped_classifier_face_4") && has("reshaped_regressor_face_4")) {
        mKind = Kind::kFullRange;
        mInputSize = 192;
    } else {
        if (caller != nullptr) OV_LOGE("%s: %s: not a BlazeFace detector (unexpected outputs)", caller, path.c_str());
        mLoaded = false;
    }
    return mLoaded;
}

std::vector<FaceDetection> FaceDetector::Detect(const cv::Mat& image) {
    return Detect(image, cv::Rect(0, 0, image.cols, image.rows), 0);
}

std::vector<FaceDetection> FaceDetector::Detect(const cv::Mat& image, const cv::Rect& region, int quarterTurns) {
    std::vector<FaceDetection> faces;
    if (!mLoaded || image.empty() || image.depth() != CV_8U || (image.channels() != 3 && image.channels() != 4)) {
        return faces;
    }
    const cv::Rect r = region & cv::Rect(0, 0, image.cols, image.rows);
    // A region outside the image becomes empty when clipped and ends here too.
    if (r.width < 4 || r.height < 4) return faces;
    // Brings any count into 0 to 3, negative ones included: -1 becomes 3 and 5 becomes 1.
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    const int n = mInputSize;
    // Region -> scaled region (fits the input) -> turned -> top left of the input square.
    const float scale = static_cast<float>(n) / static_cast<float>(std::max(r.width, r.height));
    // The lower bound matters for very thin regions: 2000 x 4 into 128 would round to a height of
    // 0, which cannot be resized to.
    const cv::Size scaled(std::clamp(static_cast<int>(std::lround(r.width * scale)), 1, n),
                          std::clamp(static_cast<int>(std::lround(r.height * scale)), 1, n));
    ScaleDown(image(r), mSmall, scaled);
    static const cv::RotateFlags kTurns[3] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180,
                                              cv::ROTATE_90_COUNTERCLOCKWISE};
    const cv::Mat* turned = &mSmall;
    if (quarterTurns != 0) {
        cv::rotate(mSmall, mTurned, kTurns[quarterTurns - 1]);
        turned = &mTurned;
    }
    mInput.create(n, n, CV_8UC3);
    // mInput is reused, so without this the margin would show remains of an earlier, larger
    // picture.
    mInput.setTo(cv::Scalar::all(0));
    // A view into mInput, not a copy. Its size must equal that of the turned picture, or ToRgb3
    // would allocate new memory and leave the network input black.
    cv::Mat inside = mInput(cv::Rect(0, 0, turned->cols, turned->rows));
    ToRgb3(*turned, mBlueFirst, inside);
    // Maps 0 to -1 and 255 to 1, so the black margin becomes -1.
    mInput.convertTo(mInputFloat, CV_32FC3, 2.0 / 255.0, -1.0);

    // The order of these names sets the indices in mOutputs: all score tensors first, then the box
    // tensors in the same grid order.
    static const std::vector<std::string> kSplitOutputs = {"Identity:0", "Identity_1:0", "Identity_2:0",
                                                           "Identity_3:0"};
    static const std::vector<std::string> kJoinedOutputs = {"classificators", "regressors"};
    static const std::vector<std::string> kFullRangeOutputs = {"reshaped_classifier_face_4",
                                                               "reshaped_regressor_face_4"};
    const std::vector<std::string>& outputs =
        mKind == Kind::kSplit ? kSplitOutputs : mKind == Kind::kJoined ? kJoinedOutputs : kFullRangeOutputs;
    // The blob shares mInputFloat's memory, which must stay unchanged during the run. Only the
    // first failure is logged, so a network failing on every frame does not flood the log.
    if (!RunNetwork(mNet, NhwcBlob(mInputFloat), outputs, mOutputs, mRunErrorLogged ? nullptr : kCaller)) {
        mRunErrorLogged = true;
        return faces;
    }

    const float side = static_cast<float>(n);
    const float w = static_cast<float>(scaled.width), h = static_cast<float>(scaled.height);
    // From fractions of the input square to image pixels, undoing the steps in reverse. With a 640
    // x 360 region at (100, 50), side 128 and no turn, scale is 0.2 and (0.25, 0.25) becomes 32 /
    // 0.2 = 160 plus the origin: (260, 210).
    const auto toImage = [&](float u, float v) {
        const cv::Point2f p = Unturn(cv::Point2f(u * side, v * side), quarterTurns, w, h);
        return cv::Point2f(p.x / scale + static_cast<float>(r.x), p.y / scale + static_cast<float>(r.y));
    };
    std::vector<FaceDetection> candidates;
    // Split export: scores and regressors per grid; the others: all anchors in one tensor
    // each (fine grid first).
    const int parts = mKind == Kind::kSplit ? 2 : 1;
    for (int g = 0; g < parts; ++g) {
        const std::vector<Anchor>& anchors = mKind == Kind::kSplit ? (g == 0 ? FineAnchors() : CoarseAnchors())
                                             : mKind == Kind::kJoined ? JoinedAnchors()
                                                                      : FullRangeAnchors();
        const cv::Mat& scores = mOutputs[g];
        const cv::Mat& boxes = mOutputs[parts + g];
        // Guards the raw reads below, which take one score and 16 box values per anchor. A
        // mismatch in either grid gives an empty result, even if the first grid had candidates.
        if (scores.total() != anchors.size() || boxes.total() != anchors.size() * 16) return faces;
        const float* s = scores.ptr<float>();
        const float* v0 = boxes.ptr<float>();
        for (size_t i = 0; i < anchors.size(); ++i) {
            const float score = Sigmoid(s[i]);
            if (score < mScoreThreshold) continue;
            const float* v = v0 + 16 * i;
            // The network gives offsets from the anchor in input pixels; the width and height
            // below are plain sizes with no anchor added.
            const float cx = v[0] / side + anchors[i].x;
            const float cy = v[1] / side + anchors[i].y;
            const float bw = v[2] / side;
            const float bh = v[3] / side;
            // Written as a negation so that NaN sizes are dropped as well.
            if (!(bw > 0.0f && bh > 0.0f)) continue;
            FaceDetection d;
            d.score = score;
            const cv::Point2f a = toImage(cx - bw / 2, cy - bh / 2);
            const cv::Point2f b = toImage(cx + bw / 2, cy + bh / 2);
            // After a turn, a need not be the top left corner any more, hence the minimum and the
            // absolute differences. The box is not clipped and may reach past the image.
            d.box = cv::Rect2f(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
            for (int k = 0; k < 6; ++k) {
                // Values 4 to 15 are six x, y pairs, relative to the anchor like the box centre.
                d.keypoints[k] = toImage(v[4 + 2 * k] / side + anchors[i].x, v[5 + 2 * k] / side + anchors[i].y);
            }
            candidates.push_back(d);
        }
    }
    // Judging overlaps in image pixels changes nothing: even scaling, quarter turns and shifts
    // keep the area ratios.
    return SuppressOverlaps(std::move(candidates), kNmsThreshold);
}

}  // namespace Orvix
