/*
 * Finds the faces of one photo through the face library, then corrects their landmarks with its
 * own geometry and pupil search. Init has to come before Detect, which works with whatever handles
 * exist and keeps no face when there is no aligner. Detect packs its results into the member
 * arrays, where the first mFaceCount entries count. RefineEyeCentres then changes those landmarks
 * in place and fills the eye radii, which Detect leaves alone. Release gives up the library
 * handles but keeps the results readable.
 */
#include "photo/algorithms/StillImageFaceDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "face/EyeBrowRefinement.h"
#include "photo/algorithms/PhotoModelFiles.h"
#include "photo/algorithms/PupilLocator.h"

namespace Orvix {
namespace {

float Distance(const float* l, int a, int b) { return std::hypot(l[2 * a] - l[2 * b], l[2 * a + 1] - l[2 * b + 1]); }

// Moves both points of the pair (a, b) along their line to half the given length from
// their midpoint. A pair whose points coincide has no direction and stays.
void SetPairLength(float* l, int a, int b, float length) {
    // The midpoint is taken before the loop, so moving the first point does not shift the
    // reference of the second. Points (0, 0) and (10, 0) with length 20 have their midpoint at (5,
    // 0) and end at (-5, 0) and (15, 0).
    const float cx = (l[2 * a] + l[2 * b]) * 0.5f, cy = (l[2 * a + 1] + l[2 * b + 1]) * 0.5f;
    for (int p : {a, b}) {
        const float dx = l[2 * p] - cx, dy = l[2 * p + 1] - cy;
        const float d = std::hypot(dx, dy);
        if (d <= 0.0f) continue;
        l[2 * p] = cx + dx / d * length * 0.5f;
        l[2 * p + 1] = cy + dy / d * length * 0.5f;
    }
}

struct EyeLayout {
    int box[5];  // search-box points, centre last
    int corner1, corner2, lid1, lid2, centre;
};

// Entry 0 supplies the first eye's centre and radius, entry 1 the second's; RefineEyeCentres picks
// the entry by the parity of its work item.
const EyeLayout kEyes[2] = {
    {{57, 51, 53, 55, 59}, 51, 55, 53, 57, 59},
    {{67, 61, 63, 65, 69}, 61, 65, 63, 67, 69},
};

// Searches one eye; true with the centre (image pixels) and radius when located.
bool SearchEye(const float* l, const uint8_t* bgra, int width, int height, const EyeLayout& eye, float& cx,
               float& cy, int& radius) {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!EyeSearchBox(l, eye.box, width, height, left, top, right, bottom)) return false;
    // The aligned centre is handed to the pupil search in crop coordinates. The negated test also
    // turns away NaN, which a plain "less than zero" test would let through.
    const float sx = l[2 * eye.centre] - static_cast<float>(left);
    const float sy = l[2 * eye.centre + 1] - static_cast<float>(top);
    if (!(sx >= 0.0f && sy >= 0.0f)) return false;
    // The box includes its right and bottom edges, hence the + 1: columns 10 to 14 make a crop 5
    // wide.
    const int w = right - left + 1, h = bottom - top + 1;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bgra + (static_cast<size_t>(top + y) * width + left) * 4;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + 4 * x;
            // The weights add up to 65536, so the shift by 16 keeps the result within 0 to 255:
            // three bytes of 200 give 200.
            grey[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((19595u * p[0] + 38469u * p[1] + 7472u * p[2]) >> 16);
        }
    }
    float centre[2] = {0.0f, 0.0f};
    if (!LocatePupil(grey.data(), w, h, Distance(l, eye.corner1, eye.corner2), Distance(l, eye.lid1, eye.lid2), centre,
                     radius, sx, sy)) {
        return false;
    }
    cx = centre[0] + static_cast<float>(left);
    cy = centre[1] + static_cast<float>(top);
    return true;
}

}  // namespace

StillImageFaceDetector::StillImageFaceDetector() = default;

StillImageFaceDetector::~StillImageFaceDetector() { Release(); }

std::string StillImageFaceDetector::ModelPath(const char* relative) const {
    return PhotoModelFile(mModelRoot, relative);
}

std::vector<std::string> StillImageFaceDetector::MissingNetworks(const std::string& root) {
    std::vector<std::string> missing;
    // The full-range network is not listed because the detector can run without it, finding only
    // no small faces.
    for (const char* network : {kDetectorModel, kAlignerModel}) {
        const std::string path = PhotoModelFile(root, network);
        // With the error_code form a path that cannot be examined does not throw; it is reported
        // as missing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) missing.push_back(path);
    }
    return missing;
}

void StillImageFaceDetector::Init() {
    // An existing cell is left alone, so a second Init loads nothing. A new model root takes
    // effect only when set before Init, or after Release and another Init.
    if (mDetectorCell == nullptr) {
        mDetectorCell = new StillFaceDetectorHandle(FaceDetectorCreate());
        if (*mDetectorCell != nullptr) {
            FaceDetectorLoadModel(*mDetectorCell, ModelPath(kDetectorModel).c_str());
            FaceDetectorLoadNetworks(*mDetectorCell, ModelPath(kFullRangeModel).c_str(),
                                     ModelPath(kAlignerModel).c_str());
            FaceDetectorLoadModel(*mDetectorCell, nullptr);
            FaceDetectorSetOption1(*mDetectorCell, 0);
            FaceDetectorLoadModel(*mDetectorCell, nullptr);
            FaceDetectorSetOption2(*mDetectorCell, 1);
        }
    }
    if (mAlignerCell == nullptr) {
        mAlignerCell = new StillFaceAlignerHandle(FaceAlignerCreate());
        if (*mAlignerCell != nullptr) {
            FaceAlignerLoadModel(*mAlignerCell, ModelPath(kAlignerModel).c_str());
            FaceAlignerLoadDetector(*mAlignerCell, ModelPath(kDetectorModel).c_str());
        }
    }
}

int StillImageFaceDetector::Detect(const uint8_t* pixels, int width, int height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return -1;
    StillFaceDetectorHandle detector = mDetectorCell != nullptr ? *mDetectorCell : nullptr;
    StillFaceAlignerHandle aligner = mAlignerCell != nullptr ? *mAlignerCell : nullptr;
    int n = 0;
    if (detector != nullptr) {
        FaceDetectorDetect(detector, pixels, width, height);
        n = FaceDetectorGetFaceCount(detector);
    }
    // The count is held to the rows of mBoxes before the library writes rectangles into them.
    mFaceCount = std::clamp(n, 0, kMaxFaces);
    if (detector != nullptr && mFaceCount > 0) FaceDetectorGetFaceRects(detector, &mBoxes[0][0], mFaceCount);

    float points[kMaxFaces][kPointCount * 2] = {};
    const StillFaceScore* scores = nullptr;
    int k = 0;
    if (aligner != nullptr) {
        // The link lets the aligner start from the meshes the detector has just fitted to these
        // same pixels. It is undone right after the call because the aligner does not keep the
        // detector alive, and Release destroys the detector first.
        FaceAlignerUseDetector(aligner, detector);
        FaceAlignerAlign(aligner, pixels, width, height, mFaceCount, &mBoxes[0][0], 4);
        FaceAlignerUseDetector(aligner, nullptr);
        FaceAlignerLoadModel(aligner, nullptr);
        k = std::clamp(FaceAlignerGetPointCount(aligner), 0, kPointCount);
        if (mFaceCount > 0 && k > 0) FaceAlignerGetLandmarks(aligner, &points[0][0], mFaceCount * k);
        scores = FaceAlignerGetFaceScores(aligner);
    }
    // Without scores (no aligner) there are no landmarks to trust: no face is kept.
    int kept = 0;
    for (int f = 0; f < mFaceCount && scores != nullptr; ++f) {
        // Kept faces close the gaps in order: scores 0.1, 0.7 and 0.2 keep faces 0 and 2, and face
        // 2 moves to slot 1. Since kept never passes f, no box is overwritten before it has been
        // read.
        if (scores[f].score > kDropScore) continue;
        std::memcpy(mLandmarks[kept], points[f], sizeof(points[f]));
        if (kept != f) std::memcpy(mBoxes[kept], mBoxes[f], sizeof(mBoxes[f]));
        ++kept;
    }
    mFaceCount = kept;
    EqualizeLandmarkPairs();
    return 1;
}

void StillImageFaceDetector::EqualizeLandmarkPairs() {
    for (int f = 0; f < mFaceCount; ++f) {
        float* l = mLandmarks[f];
        // The mean is taken before either pair moves; lengths 20 and 30 make both pairs 25 long,
        // each about its own midpoint.
        const float length = (Distance(l, 44, 48) + Distance(l, 35, 40)) * 0.5f;
        SetPairLength(l, 35, 40, length);
        SetPairLength(l, 44, 48, length);
    }
}

bool StillImageFaceDetector::RefineEyeCentres(const uint8_t* pixels, int width, int height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return false;
    // Each eye reads its own outline and writes only its own centre and radius: the eyes
    // are searched side by side.
    cv::parallel_for_(cv::Range(0, 2 * mFaceCount), [&](const cv::Range& range) {
        for (int item = range.start; item < range.end; ++item) {
            // Two items per face: item 5 is the second eye of face 2. With no faces the range is
            // empty and the call still returns true.
            const int f = item / 2, e = item % 2;
            float* l = mLandmarks[f];
            float* radius = e == 0 ? &mFirstEyeRadius[f] : &mSecondEyeRadius[f];
            const EyeLayout& eye = kEyes[e];
            float cx = 0.0f, cy = 0.0f;
            int found = 0;
            if (SearchEye(l, pixels, width, height, eye, cx, cy, found)) {
                l[2 * eye.centre] = cx;
                l[2 * eye.centre + 1] = cy;
                *radius = static_cast<float>(found);
            } else {
                *radius = Distance(l, eye.lid1, eye.lid2) * 0.5f;
            }
        }
    });
    return true;
}

void StillImageFaceDetector::Release() {
    // Clearing the cells makes a repeated Release, or the destructor after it, do nothing, and
    // lets Init load again.
    if (mDetectorCell != nullptr) {
        FaceDetectorDestroy(*mDetectorCell);
        delete mDetectorCell;
        mDetectorCell = nullptr;
    }
    if (mAlignerCell != nullptr) {
        FaceAlignerDestroy(*mAlignerCell);
        delete mAlignerCell;
        mAlignerCell = nullptr;
    }
}

void StillImageFaceDetector::SetFaces(int count, const float* boxes, const float* landmarks) {
    // A null array leaves the stored values of that kind as they are, and the eye radii are not
    // changed at all.
    mFaceCount = std::clamp(count, 0, kMaxFaces);
    for (int f = 0; f < mFaceCount; ++f) {
        if (boxes != nullptr) std::memcpy(mBoxes[f], boxes + 4 * f, sizeof(mBoxes[f]));
        if (landmarks != nullptr) std::memcpy(mLandmarks[f], landmarks + f * kPointCount * 2, sizeof(mLandmarks[f]));
    }
}

}  // namespace Orvix
