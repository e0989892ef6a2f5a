#pragma once
// sdm::FaceTracker: the live face tracker of the view. Each Track call finds the faces of
// one RGBA frame and keeps, per face, a rectangle, the 77 landmarks of the live layout
// (docs/face_points_77.png) and an id that stays the same while the face is tracked.
//
// Back ends, chosen by LoadModel:
//  - scripted: when the first file is a face script (ScriptedFaceTracker.h documents the
//    text format), faces are played from it, one frame per Track call;
//  - networks: otherwise the first file is the face detector (BlazeFace, ONNX) and the
//    second the 468-point face mesh (ONNX), run with OpenCV DNN; the mesh is mapped to
//    the 77 points by the fixed table of the face model. The third file is not needed
//    by this back end (pass null or any path).
// The leading integer setting (SetDetectInterval; the view sets 5) is the number of
// frames between detector runs while faces are tracked: faces already tracked follow
// their own landmarks every frame, the detector looks for new faces on the whole frame
// every N-th frame and on every frame without a face.
//
// Lifecycle: LoadModel -> StartTracking -> Track ... -> StopTracking. Track before a
// successful LoadModel and StartTracking reports no face. A missing or unreadable model
// is logged as "sdm::FaceTracker::LoadModel(): <file>: <reason>" and the tracker stays
// off (no faces); the frame goes on. Results stay valid until the next Track.
// One thread calls every method; the network back end spreads each frame's work over
// two of OpenCV's threads (cv::setNumThreads) when it has them.
// Tracked: the network back end also searches every frame it is given for new faces in
// the background, the way still pictures are searched (tracking/MeshFaceTracker.h): with
// the full-range detector beside the given one ("face_detection_full_range.onnx" in the
// same folder) faces from about 3 % of the frame's long side up, with the given detector
// alone from about 6 %; a search of a 1280 x 720 frame takes a few frames on two cores,
// and what it finds is tracked from the frame after it ends. Heads at any roll (the
// search turns the frame by 90, 180 and 270 degrees when it finds nothing upright), any
// roll once a face is tracked, and frames turned by 90, 180 or 270 degrees when the
// orientation says so.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tracking/FaceTrackerBackend.h"

namespace sdm {

class FaceTracker {
public:
    static constexpr int kPointCount = Orvix::kTrackedLandmarkCount;  // 77
    static constexpr int kMaxFaces = Orvix::kMaxTrackedFaces;         // 10

    // Default network files under the repository (fetched by scripts/fetch).
    static constexpr const char* kDetectorModel = "models/face_detection_front_128x128.onnx";
    static constexpr const char* kMeshModel = "models/face_landmark.onnx";

    FaceTracker();
    ~FaceTracker();
    FaceTracker(const FaceTracker&) = delete;
    FaceTracker& operator=(const FaceTracker&) = delete;

    // True when a back end is ready (see above). A new LoadModel replaces the old one.
    bool LoadModel(const char* detectorModel, const char* meshModel, const char* trackerModel);
    bool StartTracking();
    void StopTracking();

    // The leading integer setting: frames between detector runs while faces are tracked
    // and the background search is off (values below 1 count as 1).
    void SetDetectInterval(int frames);
    int DetectInterval() const { return mDetectInterval; }
    // The background search for new faces (on by default); kept across LoadModel.
    void SetBackgroundSearch(bool on);

    // Tracks one frame: rgba rows of width x 4 bytes. gray and reserved must be null;
    // orientation is the frame's rotation, how far its picture is turned clockwise from
    // upright: 0, 90, 180 or 270 (the tracker turns its search back; results are in the
    // pixels of the frame as given). Anything else is logged and reports no face.
    // Returns the number of faces (0 to 10).
    int Track(const uint8_t* rgba, const uint8_t* gray, int width, int height, int orientation,
              void* reserved);

    // The frame of the last Track has been shown: a background search held for it may
    // start (hosts that call this have the search run between frames).
    void FrameShown();
    // Blocks until the background search has no frame left to search (tests and
    // benchmarks use it to make the hand-over deterministic; the frame road never calls it).
    void WaitForSearch();
    // frames > 0: the background search runs in step with the frames, so the same frames
    // give the same faces on every run (a frame's search is taken that many frames later,
    // the next search is of the frame `spacing` frames after that; the headless renderer);
    // 0 (the default): it runs when the host leaves room. Kept across LoadModel.
    void SetSearchInStep(int frames, int spacing);

    int GetNumPoint() const { return kPointCount; }
    // Copy the last Track's results into caller buffers sized for the returned count:
    // rectangles 4 floats a face (x, y, width, height), landmarks 154 floats a face,
    // ids one int a face. Each returns the face count.
    int GetListRect(float* rects) const;
    int GetListLandmark(float* landmarks) const;
    int GetListId(int* ids) const;

    bool IsLoaded() const { return mBackend != nullptr; }
    bool IsTracking() const { return mTracking; }

private:
    std::unique_ptr<Orvix::FaceTrackerBackend> mBackend;
    std::vector<Orvix::TrackedFace> mFaces;
    int mDetectInterval = 5;
    bool mBackgroundSearch = true;
    int mSearchInStep = 0;
    int mSearchInStepSpacing = 5;
    bool mTracking = false;
};

}  // namespace sdm
