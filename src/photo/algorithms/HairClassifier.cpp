/*
 * Marks the hair in an RGBA photo using a person mask, face landmarks and a colour model trained
 * on that same photo. The landmarks give each face a frame, from which ellipses, polygons and
 * rectangles are drawn as masks at a reduced size. Together with the person mask these choose the
 * candidate pixels and two sets of seeds; the model learns from the seeds and labels the
 * candidates. The labels are then cleaned, enlarged and softened. HairRegionOfFace stands apart:
 * it needs only landmarks, and tells which pixels belong to one head among several.
 */
#include "photo/algorithms/HairClassifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "nuvik/Gmm.h"
#include "photo/algorithms/PhotoModelFiles.h"
#include "platform/Log.h"
#include "tracking/OVSegmentCPU.h"

namespace Orvix {
namespace {

constexpr int kWorkSide = 400;     // classification size (longer side)
constexpr int kArcPoints = 16;     // forehead arc segments
constexpr double kPi = 3.14159265358979323846;

// Measures of one face in photo pixels, with y growing downwards, so the forehead has a smaller y
// than the chin.
struct FaceFrame {
    float cx = 0, halfWidth = 0, browY = 0, chinY = 0, eyeY = 0, foreheadY = 0, height = 0;
};

// Reads landmarks as x, y pairs. The forehead line is not a landmark but an estimate from the
// brow-to-chin height: with brows at 200 and chin at 400, height is 200 and the line lies at 110.
// The lower limit of 1 on both sizes keeps the shapes built from them from collapsing when points
// coincide.
FaceFrame FrameOf(const float* lm) {
    FaceFrame f;
    const auto x = [&](int i) { return lm[2 * i]; };
    const auto y = [&](int i) { return lm[2 * i + 1]; };
    f.cx = (x(0) + x(32)) * 0.5f;
    f.halfWidth = std::max(1.0f, std::abs(x(32) - x(0)) * 0.5f);
    for (int i = 33; i <= 50; ++i) f.browY += y(i) / 18.0f;
    f.chinY = y(16);
    f.eyeY = (y(55) + y(61)) * 0.5f;
    f.height = std::max(1.0f, f.chinY - f.browY);
    f.foreheadY = f.browY - 0.45f * f.height;
    return f;
}

// The head region of step 2: an ellipse round the face.
struct HeadEllipse {
    float cx = 0, cy = 0, rx = 1, ry = 1;
    // (x, y) in units of the ellipse: below 1 inside.
    float Distance(float x, float y) const {
        // The sum of squares is left without a root, which changes neither the comparison with 1
        // nor which of two heads is nearer.
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy;
    }
};

// With brows at 200, chin at 400 and a half width of 80, the ellipse runs from -20 to 480, so cy
// is 230, ry 250 and rx 136. It may reach beyond the photo; users must clip it.
HeadEllipse HeadOf(const FaceFrame& f) {
    const float top = f.browY - 1.1f * f.height, bottom = f.chinY + 0.4f * f.height;
    HeadEllipse e;
    e.cx = f.cx;
    e.cy = (top + bottom) * 0.5f;
    e.rx = std::max(1.0f, 1.7f * f.halfWidth);
    e.ry = std::max(1.0f, (bottom - top) * 0.5f);
    return e;
}

// Shrinks about (cx, cy) while still in photo pixels, then scales to the working size. With cx =
// 100, x = 200, shrink 0.7 and scale 0.5, the point moves to 170 and ends at 85.
std::vector<cv::Point> Scaled(const std::vector<float>& polygon, float scale, float shrink, float cx, float cy) {
    std::vector<cv::Point> points;
    for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
        const float px = cx + (polygon[i] - cx) * shrink, py = cy + (polygon[i + 1] - cy) * shrink;
        points.emplace_back(static_cast<int>(std::lround(px * scale)), static_cast<int>(std::lround(py * scale)));
    }
    return points;
}

// The person mask at w x h (255 person); empty when the network is not there.
cv::Mat PersonMask(const uint8_t* rgba, int width, int height, const std::string& modelRoot, int w, int h) {
    const std::string network = PhotoModelFile(modelRoot, OVSegmentCPU::kModel);
    OVSegmentCPU segment;
    if (!segment.Init(network.c_str(), nullptr)) return cv::Mat();
    std::vector<uint8_t> out(static_cast<size_t>(segment.OutputWidth()) * segment.OutputHeight() * 4);
    if (!segment.Forward(rgba, width, height, out.data())) {
        OV_LOGE("ClassifyPhotoHair(): %s: the segmentation did not run\n", network.c_str());
        return cv::Mat();
    }
    // This header only borrows the memory of out. Extracting the channel and resizing make new
    // images, so the returned mask does not depend on the local buffer.
    cv::Mat rgbaMask(segment.OutputHeight(), segment.OutputWidth(), CV_8UC4, out.data());
    cv::Mat channel, person;
    cv::extractChannel(rgbaMask, channel, 0);
    cv::resize(channel, person, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    return person;
}

}  // namespace

// Returns 48 points as x, y pairs: the 33 of the jaw, then 15 that close the outline over the
// forehead. The loop leaves out both ends of the arc, as points 32 and 0 are already in the
// contour.
std::vector<float> HairFacePolygon(const float* lm) {
    const FaceFrame f = FrameOf(lm);
    std::vector<float> polygon(lm, lm + 2 * 33);  // the jaw contour 0..32
    // The arc over the forehead from point 32 back to point 0.
    const float sideY = (lm[1] + lm[65]) * 0.5f;
    for (int k = 1; k < kArcPoints; ++k) {
        const float t = static_cast<float>(k) / kArcPoints;
        const float x = lm[64] + (lm[0] - lm[64]) * t;
        const float base = lm[65] + (lm[1] - lm[65]) * t;
        // The root makes the arc rise steeply at the temples and flatten on top: at t = 1/16 it
        // already has about 44 percent of its lift. At t = 0.5 the base equals sideY, so the arc
        // meets foreheadY exactly, even for a tilted face.
        const float lift = (f.foreheadY - sideY) * std::sqrt(static_cast<float>(std::sin(kPi * t)));
        polygon.push_back(x);
        polygon.push_back(base + lift);
    }
    return polygon;
}

// Gives 255 to pixels inside this face's head ellipse that lie no nearer to another head. The
// landmarks must hold 212 floats for each of the faceCount faces, since all heads are compared.
// Bad arguments give an empty vector, while a head wholly off the photo gives a mask of zeros.
std::vector<uint8_t> HairRegionOfFace(const float* landmarks, int faceCount, int face, int width, int height) {
    if (!landmarks || face < 0 || face >= faceCount || width < 1 || height < 1) return {};
    std::vector<HeadEllipse> heads;
    for (int n = 0; n < faceCount; ++n) heads.push_back(HeadOf(FrameOf(landmarks + 212 * n)));
    const HeadEllipse& own = heads[static_cast<size_t>(face)];
    std::vector<uint8_t> region(static_cast<size_t>(width) * height, 0);
    const int x0 = std::max(0, static_cast<int>(std::floor(own.cx - own.rx)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(own.cx + own.rx)));
    const int y0 = std::max(0, static_cast<int>(std::floor(own.cy - own.ry)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(own.cy + own.ry)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = own.Distance(px, py);
            if (d > 1.0f) continue;
            bool nearest = true;
            // Each distance is in units of its own ellipse, so a large head reaches further than a
            // small one. A pixel at 0.6 here and 0.5 for another head is dropped; an exact tie
            // stays in the regions of both.
            for (size_t n = 0; n < heads.size() && nearest; ++n)
                if (static_cast<int>(n) != face && heads[n].Distance(px, py) < d) nearest = false;
            if (nearest) region[static_cast<size_t>(y) * width + x] = 255;
        }
    return region;
}

// The result is filled only at the very end, so every failure returns it as constructed, and
// callers have to check for that. The work runs at a size of at most 400 pixels a side, and just
// the finished masks are brought back to photo size.
HairClassification ClassifyPhotoHair(const uint8_t* rgba, int width, int height, const float* landmarks,
                                     int faceCount, const std::string& modelRoot) {
    HairClassification result;
    if (!rgba || width < 1 || height < 1 || !landmarks || faceCount < 1) {
        OV_LOGE("ClassifyPhotoHair(): no photo or no face (%dx%d, %d faces)\n", width, height, faceCount);
        return result;
    }
    // Never enlarges: 4000 x 3000 gives 0.1 and 400 x 300, while a 300 x 200 photo stays as it is.
    const float scale = std::min(1.0f, static_cast<float>(kWorkSide) / static_cast<float>(std::max(width, height)));
    const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
    const cv::Mat person = PersonMask(rgba, width, height, modelRoot, w, h);
    if (person.empty()) return result;  // logged by the segmentation with the file

    cv::Mat photo;
    // The cast is needed because cv::Mat takes a non-const pointer; resize only reads from it.
    // INTER_AREA averages the pixels it merges, which steadies the colours used for training.
    cv::resize(cv::Mat(height, width, CV_8UC4, const_cast<uint8_t*>(rgba)), photo, cv::Size(w, h), 0, 0,
               cv::INTER_AREA);
    cv::Mat face = cv::Mat::zeros(h, w, CV_8U), inner = cv::Mat::zeros(h, w, CV_8U);
    cv::Mat head = cv::Mat::zeros(h, w, CV_8U), hairSeed = cv::Mat::zeros(h, w, CV_8U);
    cv::Mat neck = cv::Mat::zeros(h, w, CV_8U);
    // All faces draw into the same masks, so the face or neck of one person is also kept out of
    // the hair of another.
    for (int n = 0; n < faceCount; ++n) {
        const float* lm = landmarks + 212 * n;
        const FaceFrame f = FrameOf(lm);
        const std::vector<float> polygon = HairFacePolygon(lm);
        const float cy = (f.foreheadY + f.chinY) * 0.5f;
        cv::fillPoly(face, std::vector<std::vector<cv::Point>>{Scaled(polygon, scale, 1.0f, f.cx, cy)}, 255);
        // Shrinking to 0.7 keeps these seeds away from the outline, where hair may hang over the
        // skin.
        cv::fillPoly(inner, std::vector<std::vector<cv::Point>>{Scaled(polygon, scale, 0.7f, f.cx, cy)}, 255);
        const HeadEllipse e = HeadOf(f);
        cv::ellipse(head, cv::Point(static_cast<int>(e.cx * scale), static_cast<int>(e.cy * scale)),
                    cv::Size(static_cast<int>(e.rx * scale), static_cast<int>(e.ry * scale)), 0, 0, 360, 255,
                    cv::FILLED);
        // Neck and collar: the middle below the jaw is never hair.
        cv::rectangle(neck, cv::Point(static_cast<int>((f.cx - 0.8f * f.halfWidth) * scale), static_cast<int>((f.chinY - 0.1f * f.height) * scale)),
                      cv::Point(static_cast<int>((f.cx + 0.8f * f.halfWidth) * scale), h), 255, cv::FILLED);
        // Hair seeds: a band above the forehead line, and beside the temples.
        cv::rectangle(hairSeed, cv::Point(static_cast<int>((f.cx - f.halfWidth) * scale), static_cast<int>((f.foreheadY - 0.3f * f.height) * scale)),
                      cv::Point(static_cast<int>((f.cx + f.halfWidth) * scale), static_cast<int>(f.foreheadY * scale)), 255,
                      cv::FILLED);
        for (int side : {-1, 1}) {
            // On the left side x1 is smaller than x0, hence the min and max below. With a half
            // width of 80 the bands lie 84 to 104 pixels from the centre.
            const float x0 = f.cx + side * f.halfWidth * 1.05f, x1 = f.cx + side * f.halfWidth * 1.3f;
            cv::rectangle(hairSeed, cv::Point(static_cast<int>(std::min(x0, x1) * scale), static_cast<int>((f.browY - 0.3f * f.height) * scale)),
                          cv::Point(static_cast<int>(std::max(x0, x1) * scale), static_cast<int>(f.eyeY * scale)), 255,
                          cv::FILLED);
        }
    }

    // Candidates, seeds and the colour features (luma, red - blue).
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<float> features(2 * n);
    std::vector<uint8_t> labels(n, 0), candidate(n, 0);
    int hairSeeds = 0, otherSeeds = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = photo.ptr<uint8_t>(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const size_t i = static_cast<size_t>(y) * w + x;
            features[2 * i] = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
            // The difference is signed and lies between -1 and 1, whereas luma lies between 0 and
            // 1.
            features[2 * i + 1] = (p[0] - p[2]) / 255.0f;
            const bool isPerson = person.at<uint8_t>(y, x) >= 128;
            const bool inHead = head.at<uint8_t>(y, x) != 0, inFace = face.at<uint8_t>(y, x) != 0;
            // Hair seeds must pass this test too, so a band that falls on the background does not
            // teach the model background colours.
            candidate[i] = isPerson && inHead && !inFace && !neck.at<uint8_t>(y, x);
            if (candidate[i] && hairSeed.at<uint8_t>(y, x)) {
                // Label 2 is hair and 1 is the inner face; 0 marks pixels that are not used for
                // training.
                labels[i] = 2;
                ++hairSeeds;
            } else if (inner.at<uint8_t>(y, x)) {
                labels[i] = 1;
                ++otherSeeds;
            }
        }
    }
    if (hairSeeds < 20 || otherSeeds < 20) {
        OV_LOGE("ClassifyPhotoHair(): too few hair (%d) or other (%d) seeds for the colour model\n", hairSeeds,
                otherSeeds);
        return result;
    }
    // Trained on equal numbers of hair and skin seeds (the class weights are their shares),
    // the model then labels the candidates.
    const int per = std::min({hairSeeds, otherSeeds, 5000});
    std::vector<float> train;
    std::vector<uint8_t> trainLabels;
    for (uint8_t label : {uint8_t(1), uint8_t(2)}) {
        const int total = label == 2 ? hairSeeds : otherSeeds;
        int seen = 0, taken = 0;
        for (size_t i = 0; i < n && taken < per; ++i) {
            if (labels[i] != label) continue;
            // Spreads the picks evenly over the photo instead of taking the first ones from the
            // top. With total 10 and per 4, seeds 0, 3, 5 and 8 are taken. As per never exceeds
            // total, the quotient grows by at most one per seed, and exactly per seeds are found.
            if (static_cast<long long>(seen++) * per / total != taken) continue;
            train.push_back(features[2 * i]);
            train.push_back(features[2 * i + 1]);
            trainLabels.push_back(label);
            ++taken;
        }
    }
    // Packs the candidates in row order without gaps. The loop that reads the posteriors back
    // relies on this same order.
    std::vector<float> candidates;
    for (size_t i = 0; i < n; ++i)
        if (candidate[i]) candidates.insert(candidates.end(), {features[2 * i], features[2 * i + 1]});
    const int count = static_cast<int>(candidates.size() / 2);
    nuvik::GMM model(2, 2, 0, 2.0);
    std::vector<uint8_t> posterior(static_cast<size_t>(count), 0);
    // The zero count is tested first, so the model is neither trained nor asked when there is
    // nothing to label.
    if (count == 0 ||
        !model.getFeaturesAndTrain_TD(train.data(), trainLabels.data(), static_cast<int>(trainLabels.size()), 1, per) ||
        !model.getPosteriorMap_TD(candidates.data(), posterior.data(), count, 1, 0.5f)) {
        OV_LOGE("ClassifyPhotoHair(): the colour model could not be fitted\n");
        return result;
    }
    cv::Mat small(h, w, CV_8U);
    // k advances only at candidates, because && skips the right side for other pixels; this keeps
    // posterior[k] in step with pixel i. Moving the increment out of the condition would shift the
    // labels.
    for (size_t i = 0, k = 0; i < n; ++i) small.data[i] = candidate[i] && posterior[k++] >= 128 ? 255 : 0;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    // Opening goes first to remove single specks; closing first could join them into patches.
    // Closing then fills small holes in what is left.
    cv::morphologyEx(small, small, cv::MORPH_OPEN, kernel);
    cv::morphologyEx(small, small, cv::MORPH_CLOSE, kernel);

    cv::Mat full, personFull, faceFull;
    // Linear enlarging and the blur give the hair mask soft edges. The face mask uses nearest
    // neighbour instead and so keeps only 0 and 255.
    cv::resize(small, full, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    cv::GaussianBlur(full, full, cv::Size(11, 11), 0);
    cv::resize(person, personFull, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    cv::resize(face, faceFull, cv::Size(width, height), 0, 0, cv::INTER_NEAREST);
    // Copies each image as one block, which relies on rows without padding, as in these newly
    // allocated images. The result then owns its data and outlives them.
    result.mask.reset(new uint8_t[static_cast<size_t>(width) * height]);
    std::memcpy(result.mask.get(), full.data, static_cast<size_t>(width) * height);
    result.person.assign(personFull.data, personFull.data + personFull.total());
    result.face.assign(faceFull.data, faceFull.data + faceFull.total());
    return result;
}

}  // namespace Orvix
