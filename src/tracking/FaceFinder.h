#pragma once
// FaceFinder: the search and fitting road shared by the live tracker and the still-image
// detector: the face detectors, the 468-point mesh and the rules that turn a detection
// into a fitted face.
//
//  - Networks: the detector given to Load (any BlazeFace export FaceDetector reads), the
//    full-range detector when its file is given and present (small faces in stills), and
//    the mesh. Each is loaded once per worker (two workers; the copies load side by side
//    on the threads OpenCV is given, a file that fails is reported once, on the calling
//    thread), so two searches or two
//    meshes can run at once on the two threads OpenCV is given (cv::setNumThreads);
//    with one thread everything runs in turn on worker 0.
//  - Fitting a detection: a crop of 1.5 x the box's longer side, rolled by the eye line
//    of the detector's key points, then once more from the mesh's own crop. A fit is
//    kept only when its presence is at least kPresenceThreshold, the mesh has the
//    shape of an upright face in its crop (FaceMesh::HasFaceShape) with its eyes near
//    the detector's eyes, and the given detector, run on the first mesh's own crop
//    turned upright, finds a face there with its eyes on the mesh's eyes (Confirm): the
//    mesh network gives a face-shaped mesh even on an upside-down face, the detector
//    does not find one. The second mesh pass and that check run side by side.
//  - Stills (FindInStill): the whole picture with the given detector and with the
//    full-range one, plus full-range tiles of 0.42 x the long side overlapping by 0.07 x
//    it, each scaled down to the network input (never the whole picture at full size);
//    faces down to about 3 % of the long side. The full-range passes keep scores from
//    0.35 (small faces score low). Overlapping detections are merged (best score first);
//    each gets a second look through the given detector on a region of 3 x its size,
//    which gives small faces a good box and key points (a face scoring 0.75 or more that
//    was at least 40 pixels in its pass's network input is kept as found); one scoring
//    below 0.75 that the second look does not find is dropped. Each second look is
//    followed by the first mesh pass in the same task. A face whose detection is the
//    given detector's (its second look or the whole-picture pass), whose first mesh has
//    its eyes on the detection's eyes and its eye line within 15 degrees of level in the
//    orientation searched, skips the upright check of the crop: the detector has already
//    found it upright there, seen nearly as the check would see it. When no face is found, the
//    picture is searched again turned by 90, 180 and 270 degrees (whole-picture passes
//    only).
// Pixels: 8-bit, 3 or 4 channels, RGB(A) unless SetBlueFirst(true).
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tracking/FaceDetector.h"
#include "tracking/FaceMesh.h"

namespace Orvix {

class FaceFinder {
public:
    static constexpr int kWorkers = 2;
    static constexpr float kPresenceThreshold = 0.5f;

    // False when the detector or the mesh does not load (logged "<caller>: <file>: ...").
    // A missing full-range file is logged and only switches the small-face still search off.
    bool Load(const std::string& detectorPath, const std::string& fullRangePath, const std::string& meshPath,
              const char* caller);
    bool IsLoaded() const { return mLoaded; }
    // Runs each loaded network of each worker once on a blank picture: a network allocates
    // its buffers on its first run, which a caller with a deadline per frame (the live
    // tracker) has done at load instead of on its first frames.
    void WarmUp();
    bool HasFullRange() const { return mFullRange[0].IsLoaded(); }
    void SetBlueFirst(bool blueFirst);

    // A worker's copy of the given detector and of the mesh (for fits the caller runs
    // itself on that worker, e.g. in a task of RunTasks).
    FaceDetector& Detector(int worker) { return mDetector[worker]; }
    FaceMesh& Mesh(int worker) { return mMesh[worker]; }

    // One detector run of the given detector (worker's copy) on a region, turned.
    std::vector<FaceDetection> Detect(const cv::Mat& image, const cv::Rect& region, int quarterTurns, int worker);
    // Fits the mesh to each detection (see above), spread over the workers; entry i of the
    // result is 0 when detection i gives no face kept. Not to be called from a task.
    std::vector<char> FitDetections(const cv::Mat& image, const std::vector<FaceDetection>& detections,
                                    std::vector<MeshResult>& meshes);
    // The check of a new fit described above.
    bool Confirm(const cv::Mat& image, const MeshResult& mesh, int worker);
    // Follows a face from its previous mesh; false when it is lost (presence or shape).
    bool Follow(const cv::Mat& image, const MeshResult& previous, MeshResult& next, int worker);

    // What a search step runs: steps of one kind cost about the same (a network pass of
    // the full-range or the given detector, a second look at a face with its first mesh
    // pass, a mesh pass that settles a fit, an upright check).
    enum class StepKind { kFullRangePass, kFrontPass, kLookAndFit, kSettle, kConfirm };
    static constexpr int kStepKinds = 5;
    // Runs one step of a search before it returns (on the calling thread, in any way it
    // likes, e.g. after waiting for a moment when the step may run).
    using StepRunner = std::function<void(StepKind kind, const std::function<void()>& step)>;

    // Every face of a still, best first, at most maxFaces. With a step runner the search
    // runs as steps through it (see above); without one, at once over the workers.
    std::vector<MeshResult> FindInStill(const cv::Mat& image, int maxFaces, const StepRunner& runStep = nullptr);

    static std::vector<cv::Rect> StillTiles(const cv::Size& size);

    // Runs count tasks, task i as run(i, worker), spread over the workers when OpenCV has
    // two or more threads (each worker's networks then run single-threaded); the last
    // count % 2 tasks run after the others on worker 0 with all of OpenCV's threads.
    static void RunTasks(int count, const std::function<void(int index, int worker)>& run);

private:
    // RunTasks, or each task as one step on worker 0 when a runner is given.
    static void RunSteps(int count, const std::function<void(int index, int worker)>& run, const StepRunner* runStep,
                         const std::function<StepKind(int index)>& kindOf);
    std::vector<MeshResult> StillFaces(const cv::Mat& image, bool withTiles, int quarterTurns, int maxFaces,
                                       const StepRunner* runStep);
    // The first mesh pass of a fit; false when its mesh is not kept.
    bool FitFirst(const cv::Mat& image, const FaceDetection& detection, MeshResult& first, int worker);
    // The rest of the fits whose first pass was kept (fitted[i] != 0): meshes[i] holds the
    // first pass and becomes the final mesh; fitted[i] becomes 0 for a fit not kept.
    // seenUpright (optional): 1 where detections[i] is the given detector's own, found
    // in the orientation searched; a fit whose first mesh has its eyes on that detection's
    // eyes needs no upright check (the detector already found the face upright there).
    void FinishFits(const cv::Mat& image, const std::vector<FaceDetection>& detections, std::vector<MeshResult>& meshes,
                    std::vector<char>& fitted, const std::vector<char>* seenUpright = nullptr,
                    const StepRunner* runStep = nullptr);

    FaceDetector mDetector[kWorkers];
    FaceDetector mFullRange[kWorkers];
    FaceMesh mMesh[kWorkers];
    cv::Mat mConfirmCrop[kWorkers];
    bool mLoaded = false;
};

// True when the detector, run on the mesh's own crop turned upright (FaceMesh::CropFromMesh),
// finds a face whose eyes lie on the mesh's eyes. scratch holds the crop.
bool ConfirmUpright(FaceDetector& detector, const cv::Mat& image, const MeshResult& mesh, cv::Mat& scratch);

// Bounding box of a mesh's points.
cv::Rect2f MeshBox(const MeshResult& mesh);

}  // namespace Orvix
