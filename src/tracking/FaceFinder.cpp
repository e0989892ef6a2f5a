#include "tracking/FaceFinder.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/Log.h"

namespace Orvix {
namespace {

constexpr float kDetectionCropScale = 1.5f;
constexpr float kEyeAgreement = 0.6f;     // of the detector's eye distance
constexpr float kDuplicateMeshIou = 0.5f;
constexpr int kMinTileSide = 96;
constexpr int kConfirmSide = 512;
constexpr float kSecondLookScale = 3.0f;
// A confident face at least this large (pixels of the network input) gains nothing from a
// second look.
constexpr float kSeenLargeSide = 40.0f;
// The full-range detector's faces are small and score lower; the mesh checks what it finds.
constexpr float kFullRangeScoreThreshold = 0.35f;
// Roll of a first mesh (radians, 15 degrees) within which the given detector's own find
// of the face stands for the upright check: the check would look at the face turned by no
// more than that from the way the detector saw it.
constexpr float kLevelRoll = 0.2617994f;

// Squares of side x the long side, evenly spread with a step of at most step x it.
std::vector<cv::Rect> Tiles(const cv::Size& size, float side, float step) {
    std::vector<cv::Rect> tiles;
    const int longSide = std::max(size.width, size.height);
    const int t = static_cast<int>(std::lround(side * static_cast<float>(longSide)));
    if (t < kMinTileSide) return tiles;
    const float stride = step * static_cast<float>(longSide);
    const int tw = std::min(t, size.width), th = std::min(t, size.height);
    const auto count = [&](int extent, int tile) {
        return extent <= tile ? 1 : static_cast<int>(std::ceil(static_cast<float>(extent - tile) / stride)) + 1;
    };
    const int nx = count(size.width, tw), ny = count(size.height, th);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const int x = nx == 1 ? 0 : static_cast<int>(std::lround(static_cast<double>(i) * (size.width - tw) / (nx - 1)));
            const int y = ny == 1 ? 0 : static_cast<int>(std::lround(static_cast<double>(j) * (size.height - th) / (ny - 1)));
            tiles.emplace_back(x, y, tw, th);
        }
    }
    return tiles;
}

cv::Point2f Mid(const float* p, int a, int b) {
    return cv::Point2f((p[2 * a] + p[2 * b]) / 2, (p[2 * a + 1] + p[2 * b + 1]) / 2);
}

// The eyes a and b (subject's right, left) lie near the detector's eyes.
bool EyesAgree(const cv::Point2f& a, const cv::Point2f& b, const FaceDetection& d) {
    const float eyeDistance = static_cast<float>(cv::norm(d.keypoints[1] - d.keypoints[0]));
    const float limit = kEyeAgreement * std::max(eyeDistance, 1.0f);
    return cv::norm(a - d.keypoints[0]) < limit && cv::norm(b - d.keypoints[1]) < limit;
}

cv::Point2f EyeA(const MeshResult& mesh) { return Mid(mesh.points.data(), 33, 133); }
cv::Point2f EyeB(const MeshResult& mesh) { return Mid(mesh.points.data(), 263, 362); }

cv::Point2f Apply(const cv::Matx23d& m, const cv::Point2f& p) {
    return cv::Point2f(static_cast<float>(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2)),
                       static_cast<float>(m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)));
}

// Merges detections of several passes: best score first, one per face.
std::vector<FaceDetection> Merge(std::vector<FaceDetection> all) {
    return SuppressOverlaps(std::move(all), FaceDetector::kNmsThreshold, true);
}

// The eye line from a to b lies within kLevelRoll of level in the picture turned clockwise
// by quarterTurns quarter turns.
bool LevelIn(const cv::Point2f& a, const cv::Point2f& b, int quarterTurns) {
    const float pi = static_cast<float>(CV_PI);
    const float angle = std::atan2(b.y - a.y, b.x - a.x);
    return std::fabs(std::remainder(angle + static_cast<float>(quarterTurns) * pi / 2, 2 * pi)) < kLevelRoll;
}

// Index of the entry of list that is a copy of d (-1 when none is).
int IndexOf(const std::vector<FaceDetection>& list, const FaceDetection& d) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].score == d.score && list[i].box == d.box) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

cv::Rect2f MeshBox(const MeshResult& mesh) {
    float minX = mesh.points[0], maxX = mesh.points[0], minY = mesh.points[1], maxY = mesh.points[1];
    for (int k = 1; k < kMeshPointCount; ++k) {
        minX = std::min(minX, mesh.points[2 * k]);
        maxX = std::max(maxX, mesh.points[2 * k]);
        minY = std::min(minY, mesh.points[2 * k + 1]);
        maxY = std::max(maxY, mesh.points[2 * k + 1]);
    }
    return cv::Rect2f(minX, minY, maxX - minX, maxY - minY);
}

bool FaceFinder::Load(const std::string& detectorPath, const std::string& fullRangePath, const std::string& meshPath,
                      const char* caller) {
    // Both workers' copies load side by side, the largest network first, without a word;
    // a file that does not load is then read once more on the calling thread to report
    // why (so the caller's error collectors receive it, once).
    enum Network { kMeshNetwork, kFullRangeNetwork, kDetectorNetwork };
    struct Job {
        Network network;
        int worker;
    };
    std::vector<Job> jobs;
    for (Network n : {kMeshNetwork, kFullRangeNetwork, kDetectorNetwork}) {
        if (n == kFullRangeNetwork && fullRangePath.empty()) continue;
        for (int w = 0; w < kWorkers; ++w) jobs.push_back({n, w});
    }
    RunTasks(static_cast<int>(jobs.size()), [&](int i, int) {
        const Job& job = jobs[static_cast<size_t>(i)];
        switch (job.network) {
            case kMeshNetwork: mMesh[job.worker].Load(meshPath, nullptr); break;
            case kFullRangeNetwork: mFullRange[job.worker].Load(fullRangePath, nullptr); break;
            case kDetectorNetwork: mDetector[job.worker].Load(detectorPath, nullptr); break;
        }
    });
    if (!mDetector[0].IsLoaded()) mDetector[0].Load(detectorPath, caller);
    if (!mMesh[0].IsLoaded()) mMesh[0].Load(meshPath, caller);
    if (!fullRangePath.empty() && !mFullRange[0].IsLoaded()) mFullRange[0].Load(fullRangePath, caller);
    bool ok = true;
    for (int w = 0; w < kWorkers; ++w) ok = ok && mDetector[w].IsLoaded() && mMesh[w].IsLoaded();
    mLoaded = ok;
    if (!fullRangePath.empty()) {
        bool full = true;
        for (int w = 0; w < kWorkers; ++w) full = full && mFullRange[w].IsLoaded() && mFullRange[w].IsFullRange();
        if (mFullRange[0].IsLoaded() && !mFullRange[0].IsFullRange()) {
            OV_LOGE("%s: %s: not the full-range detector", caller, fullRangePath.c_str());
        }
        for (int w = 0; w < kWorkers; ++w) {
            if (!full) mFullRange[w] = FaceDetector();
            mFullRange[w].SetScoreThreshold(kFullRangeScoreThreshold);
        }
    }
    return mLoaded;
}

void FaceFinder::WarmUp() {
    if (!mLoaded) return;
    const cv::Mat blank(256, 256, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    const int fullRange = HasFullRange() ? kWorkers : 0;
    RunTasks(2 * kWorkers + fullRange, [&](int i, int) {
        const int w = i % kWorkers;
        if (i < kWorkers) {
            mDetector[w].Detect(blank);
        } else if (i < 2 * kWorkers) {
            FaceCrop crop;
            crop.centre = cv::Point2f(128, 128);
            crop.side = 160;
            MeshResult result;
            mMesh[w].Run(blank, crop, result);
        } else {
            mFullRange[w].Detect(blank);
        }
    });
}

void FaceFinder::SetBlueFirst(bool blueFirst) {
    for (int w = 0; w < kWorkers; ++w) {
        mDetector[w].SetBlueFirst(blueFirst);
        mFullRange[w].SetBlueFirst(blueFirst);
        mMesh[w].SetBlueFirst(blueFirst);
    }
}

void FaceFinder::RunTasks(int count, const std::function<void(int index, int worker)>& run) {
    if (count <= 0) return;
    const int workers = std::min({kWorkers, count, cv::getNumThreads()});
    // Tasks left over when the rest pair up run last, alone, on all of OpenCV's threads.
    const int shared = workers <= 1 ? 0 : count - count % workers;
    if (shared > 0) {
        std::atomic<int> next{0};
        cv::parallel_for_(
            cv::Range(0, workers),
            [&](const cv::Range& range) {
                for (int w = range.start; w < range.end; ++w) {
                    for (int i = next++; i < shared; i = next++) run(i, w);
                }
            },
            workers);
    }
    for (int i = shared; i < count; ++i) run(i, 0);
}

void FaceFinder::RunSteps(int count, const std::function<void(int index, int worker)>& run, const StepRunner* runStep,
                          const std::function<StepKind(int index)>& kindOf) {
    if (runStep == nullptr || !*runStep) {
        RunTasks(count, run);
        return;
    }
    for (int i = 0; i < count; ++i) (*runStep)(kindOf(i), [&run, i] { run(i, 0); });
}

std::vector<FaceDetection> FaceFinder::Detect(const cv::Mat& image, const cv::Rect& region, int quarterTurns,
                                              int worker) {
    return mDetector[worker].Detect(image, region, quarterTurns);
}

bool FaceFinder::FitFirst(const cv::Mat& image, const FaceDetection& d, MeshResult& first, int worker) {
    FaceCrop crop;
    crop.centre = cv::Point2f(d.box.x + d.box.width / 2, d.box.y + d.box.height / 2);
    crop.side = kDetectionCropScale * std::max(d.box.width, d.box.height);
    crop.angle = std::atan2(d.keypoints[1].y - d.keypoints[0].y, d.keypoints[1].x - d.keypoints[0].x);
    return mMesh[worker].Run(image, crop, first) && first.presence >= kPresenceThreshold &&
           FaceMesh::HasFaceShape(first.points.data(), crop);
}

void FaceFinder::FinishFits(const cv::Mat& image, const std::vector<FaceDetection>& detections,
                            std::vector<MeshResult>& meshes, std::vector<char>& fitted, const std::vector<char>* seenUpright,
                            const StepRunner* runStep) {
    std::vector<int> open;
    for (size_t i = 0; i < fitted.size(); ++i) {
        if (fitted[i]) open.push_back(static_cast<int>(i));
    }
    const int count = static_cast<int>(open.size());
    std::vector<MeshResult> refined(open.size());
    std::vector<char> settled(open.size(), 0), upright(open.size(), 0);
    // Per fit k: one more pass from the mesh's own crop settles its points, and the upright
    // check (its crop moves little in that pass) unless the given detector already found
    // the face upright with its eyes on the first mesh's eyes.
    struct Task {
        int k;
        bool check;
    };
    std::vector<Task> tasks;
    for (int k = 0; k < count; ++k) {
        const size_t i = static_cast<size_t>(open[k]);
        tasks.push_back({k, false});
        if (seenUpright != nullptr && (*seenUpright)[i] &&
            EyesAgree(EyeA(meshes[i]), EyeB(meshes[i]), detections[i])) {
            upright[k] = 1;
        } else {
            tasks.push_back({k, true});
        }
    }
    RunSteps(static_cast<int>(tasks.size()), [&](int t, int w) {
        const int k = tasks[t].k;
        const MeshResult& first = meshes[open[k]];
        if (!tasks[t].check) {
            const FaceCrop again = FaceMesh::CropFromMesh(first.points.data());
            const bool kept = mMesh[w].Run(image, again, refined[k]) && refined[k].presence >= kPresenceThreshold &&
                              FaceMesh::HasFaceShape(refined[k].points.data(), again);
            settled[k] = kept ? 1 : 0;
        } else {
            upright[k] = Confirm(image, first, w) ? 1 : 0;
        }
    }, runStep, [&tasks](int t) { return tasks[t].check ? StepKind::kConfirm : StepKind::kSettle; });
    for (int k = 0; k < count; ++k) {
        MeshResult& mesh = meshes[open[k]];
        if (settled[k]) mesh = refined[k];
        fitted[open[k]] = upright[k] && EyesAgree(EyeA(mesh), EyeB(mesh), detections[open[k]]) ? 1 : 0;
    }
}

std::vector<char> FaceFinder::FitDetections(const cv::Mat& image, const std::vector<FaceDetection>& detections,
                                            std::vector<MeshResult>& meshes) {
    const int count = static_cast<int>(detections.size());
    meshes.assign(detections.size(), MeshResult());
    std::vector<char> fitted(detections.size(), 0);
    RunTasks(count, [&](int i, int w) { fitted[i] = FitFirst(image, detections[i], meshes[i], w) ? 1 : 0; });
    FinishFits(image, detections, meshes, fitted);
    return fitted;
}

bool FaceFinder::Confirm(const cv::Mat& image, const MeshResult& mesh, int worker) {
    return ConfirmUpright(mDetector[worker], image, mesh, mConfirmCrop[worker]);
}

bool ConfirmUpright(FaceDetector& detector, const cv::Mat& image, const MeshResult& mesh, cv::Mat& scratch) {
    const FaceCrop crop = FaceMesh::CropFromMesh(mesh.points.data());
    const int n = detector.InputSize();
    if (n <= 0 || !(crop.side > 4.0f)) return false;
    // Warped at up to kConfirmSide pixels (the detector scales it down without aliasing).
    const int side = std::clamp(static_cast<int>(std::lround(crop.side)), n, kConfirmSide);
    const cv::Matx23d toCrop = CropTransform(crop, side);
    cv::warpAffine(image, scratch, toCrop, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    const cv::Point2f a = Apply(toCrop, EyeA(mesh)), b = Apply(toCrop, EyeB(mesh));
    for (const FaceDetection& d : detector.Detect(scratch)) {
        if (EyesAgree(a, b, d)) return true;
    }
    return false;
}

bool FaceFinder::Follow(const cv::Mat& image, const MeshResult& previous, MeshResult& next, int worker) {
    const FaceCrop crop = FaceMesh::CropFromMesh(previous.points.data());
    return mMesh[worker].Run(image, crop, next) && next.presence >= kPresenceThreshold &&
           FaceMesh::HasFaceShape(next.points.data(), crop);
}

std::vector<cv::Rect> FaceFinder::StillTiles(const cv::Size& size) { return Tiles(size, 0.42f, 0.35f); }

std::vector<MeshResult> FaceFinder::StillFaces(const cv::Mat& image, bool withTiles, int quarterTurns, int maxFaces,
                                               const StepRunner* runStep) {
    struct Pass {
        bool fullRange;
        cv::Rect region;
    };
    const cv::Rect whole(0, 0, image.cols, image.rows);
    std::vector<Pass> passes;
    if (HasFullRange()) {
        passes.push_back({true, whole});
        if (withTiles) {
            for (const cv::Rect& t : StillTiles(image.size())) passes.push_back({true, t});
        }
    }
    passes.push_back({false, whole});  // the cheapest last: the workers finish together
    std::vector<std::vector<FaceDetection>> found(passes.size());
    RunSteps(static_cast<int>(passes.size()), [&](int i, int w) {
        FaceDetector& d = passes[i].fullRange ? mFullRange[w] : mDetector[w];
        found[i] = d.Detect(image, passes[i].region, quarterTurns);
    }, runStep, [&passes](int i) { return passes[i].fullRange ? StepKind::kFullRangePass : StepKind::kFrontPass; });
    // Each face with its side in the network input of the pass that found it.
    std::vector<FaceDetection> all;
    std::vector<float> inputSide;
    std::vector<char> allFront;
    for (size_t i = 0; i < passes.size(); ++i) {
        const FaceDetector& d = passes[i].fullRange ? mFullRange[0] : mDetector[0];
        const float scale = static_cast<float>(d.InputSize()) /
                            static_cast<float>(std::max(passes[i].region.width, passes[i].region.height));
        for (const FaceDetection& f : found[i]) {
            all.push_back(f);
            inputSide.push_back(scale * std::max(f.box.width, f.box.height));
            allFront.push_back(passes[i].fullRange ? 0 : 1);
        }
    }
    std::vector<FaceDetection> merged = Merge(all);
    // A second look at each face through the given detector, on a region around it where
    // the face is large in the network input: a better box and better key points for
    // small faces (a confident face already seen large is kept as found). A face the
    // second look misses keeps the first result when it scored as high as the given
    // detector's threshold, else it is dropped (score 0). Then the first mesh pass.
    const int count = static_cast<int>(merged.size());
    std::vector<MeshResult> meshes(merged.size());
    std::vector<char> fitted(merged.size(), 0);
    // 1 where the face's detection is the given detector's (whole picture or second look).
    std::vector<char> front(merged.size(), 0);
    RunSteps(count, [&](int i, int w) {
        FaceDetection& d = merged[i];
        const int at = IndexOf(all, d);
        const bool seenLarge = at >= 0 && inputSide[static_cast<size_t>(at)] >= kSeenLargeSide;
        front[i] = at >= 0 && allFront[static_cast<size_t>(at)] ? 1 : 0;
        if (d.score < FaceDetector::kScoreThreshold) d.score = 0.0f;
        if (d.score <= 0.0f || !seenLarge) {
            const cv::Point2f centre(d.box.x + d.box.width / 2, d.box.y + d.box.height / 2);
            const float side = kSecondLookScale * std::max(d.box.width, d.box.height);
            const cv::Rect region(cv::Point(static_cast<int>(centre.x - side / 2), static_cast<int>(centre.y - side / 2)),
                                  cv::Size(static_cast<int>(side), static_cast<int>(side)));
            for (const FaceDetection& again : mDetector[w].Detect(image, region, quarterTurns)) {
                if (d.box.contains(cv::Point2f(again.box.x + again.box.width / 2, again.box.y + again.box.height / 2))) {
                    d = again;
                    front[i] = 1;
                    break;
                }
            }
        }
        fitted[i] = d.score > 0.0f && FitFirst(image, d, meshes[i], w) ? 1 : 0;
    }, runStep, [](int) { return StepKind::kLookAndFit; });
    // Best first, one per face, at most twice maxFaces fitted in full.
    std::vector<FaceDetection> looked;
    for (const FaceDetection& d : merged) {
        if (d.score > 0.0f) looked.push_back(d);
    }
    std::vector<FaceDetection> best = Merge(looked);
    if (static_cast<int>(best.size()) > 2 * maxFaces) best.resize(static_cast<size_t>(2 * maxFaces));
    std::vector<MeshResult> bestMeshes(best.size());
    std::vector<char> bestFitted(best.size(), 0), bestFront(best.size(), 0);
    for (size_t i = 0; i < best.size(); ++i) {
        const int at = IndexOf(merged, best[i]);
        if (at < 0) continue;
        bestMeshes[i] = meshes[static_cast<size_t>(at)];
        bestFitted[i] = fitted[static_cast<size_t>(at)];
        bestFront[i] = front[static_cast<size_t>(at)] && LevelIn(EyeA(bestMeshes[i]), EyeB(bestMeshes[i]), quarterTurns) ? 1 : 0;
    }
    FinishFits(image, best, bestMeshes, bestFitted, &bestFront, runStep);
    std::vector<MeshResult> faces;
    for (size_t i = 0; i < best.size() && static_cast<int>(faces.size()) < maxFaces; ++i) {
        if (!bestFitted[i]) continue;
        bool duplicate = false;
        for (const MeshResult& f : faces) duplicate = duplicate || BoxIou(MeshBox(f), MeshBox(bestMeshes[i])) > kDuplicateMeshIou;
        if (!duplicate) faces.push_back(bestMeshes[i]);
    }
    return faces;
}

std::vector<MeshResult> FaceFinder::FindInStill(const cv::Mat& image, int maxFaces, const StepRunner& runStep) {
    std::vector<MeshResult> faces;
    if (!mLoaded || image.empty() || maxFaces <= 0) return faces;
    const StepRunner* steps = runStep ? &runStep : nullptr;
    faces = StillFaces(image, true, 0, maxFaces, steps);
    for (int turns = 1; turns < 4 && faces.empty(); ++turns) faces = StillFaces(image, false, turns, maxFaces, steps);
    return faces;
}

}  // namespace Orvix
