#pragma once
// MeshFaceTracker: the network face-tracker back end (detector + 468-point mesh, through
// FaceFinder).
//
// Per frame (Track, on the caller's thread): every tracked face is re-cropped from its
// previous mesh (rolled by its eye line) and the mesh is run again; a face whose presence
// drops below the threshold or whose mesh loses the shape of a face is lost. The given
// detector runs on the whole frame (turned upright by the orientation first) when no face
// is tracked, so a near face is found on the first frame; while faces are tracked, new
// ones come from the background search below (with that search switched off, from the
// detector every DetectInterval-th frame), so a frame with tracked faces carries no
// search of its own. A detection that overlaps no tracked face is fitted and starts a new face
// with the next id (ids count from 0 after Reset). Two tracks that converge on one face
// keep the older one. At most 10 faces. The meshes of the tracked faces and the detector
// are spread over two workers (FaceFinder::RunTasks). The frame is read in place (RGBA),
// never converted whole.
//
// Search for new faces (the still-image search, FaceFinder::FindInStill: the given and the
// full-range detector over the whole frame and overlapping tiles, a second look, the mesh
// fit and its checks, and the frame turned by 90, 180 and 270 degrees when nothing is
// found upright) runs on a worker thread of its own with its own networks, and never
// holds Track up. While fewer than 10 faces are tracked, Track hands the worker a copy of
// the frame, turned upright, with the tracked faces blanked out (they are not searched
// again): on the first frame, and then kSearchSpacing frames after the one that took the
// last search's result. A newer frame replaces one the worker has not started. The worker
// runs kWorkerNice below the caller's priority and keeps the whole search on its own
// thread (while it runs, OpenCV's parallel loops run in place, the frame road's too: its
// shared threads run at the road's priority and would share the road's cores with the
// search); a host that says when each frame has been shown (FrameShown) has each search
// held until the end of the frame it was queued in, so it starts between frames. The
// faces a search found on frame N are taken by the next Track (dropped when more than
// kMaxResultAge frames old or from before a Reset): as many as there is room for, best
// first, are followed (FaceFinder::Follow) from their found meshes on the current frame,
// and each that overlaps no tracked face starts a new face with the next id. The missing
// full-range detector is logged as a warning naming its file; the search then runs with
// the given detector alone.
// Output per face: the bounding box of its mesh and the mesh mapped to the 77 points by
// MeshToLandmarks77, in the pixels of the frame as given.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "tracking/FaceFinder.h"
#include "tracking/FaceTrackerBackend.h"

namespace Orvix {

class MeshFaceTracker : public FaceTrackerBackend {
public:
    static constexpr int kSearchSpacing = 5;        // frames free of the search between two, at least
    static constexpr long long kMaxResultAge = 25;  // frames
    static constexpr int kWorkerNice = 10;         // the worker's nice value above the caller's (at most 19)
    // The full-range detector is looked for beside the given detector under this name; the
    // search runs without it (faces from about 6 % of the long side) when it is missing.
    static constexpr const char* kFullRangeFile = "face_detection_full_range.onnx";

    MeshFaceTracker() = default;
    ~MeshFaceTracker() override;
    MeshFaceTracker(const MeshFaceTracker&) = delete;
    MeshFaceTracker& operator=(const MeshFaceTracker&) = delete;

    bool Load(const std::string& detectorPath, const std::string& meshPath, const char* caller);

    void Track(const unsigned char* rgba, int width, int height, int orientation,
               std::vector<TrackedFace>& faces) override;
    void Reset() override;
    void SetDetectInterval(int frames) override { mDetectInterval = frames < 1 ? 1 : frames; }
    void FrameShown() override;
    void WaitForSearch() override;
    // Switches the background search on (the default) or off (benchmarks compare the frame
    // road with and without it); the detector's runs on the frame road stay.
    void SetBackgroundSearch(bool on) override { mSearchOn = on; }

    // Searches handed to the worker and results dropped as too old, since Load.
    long long SearchesQueued() const;
    long long StaleResultsDropped() const;

private:
    struct FaceTrack {
        int id = 0;
        MeshResult mesh;
    };
    void Output(std::vector<TrackedFace>& faces) const;
    // The faces of the last finished search when it is recent (empty otherwise).
    std::vector<MeshResult> TakeSearchResult();
    // Hands the frame to the worker when the schedule says so (see above).
    void QueueSearch(const cv::Mat& frame, int turns);
    void WorkerLoop();
    void StopWorker();

    FaceFinder mFinder;
    std::vector<FaceTrack> mTracks;
    int mDetectInterval = 5;
    long long mFrame = 0;
    long long mLastQueued = -1;     // frame last handed to the worker
    long long mLastSearchEnd = -1;  // frame that took the last search's result
    bool mSearchOn = true;
    int mNextId = 0;

    // The worker's own networks and its state, guarded by mMutex. The pending frame waits
    // for the worker; the result waits for the next Track.
    FaceFinder mSearchFinder;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::thread mWorker;
    cv::Mat mPending;  // upright RGBA copy with the tracked faces blanked out
    int mPendingTurns = 0;
    int mPendingRoom = 0;
    long long mPendingFrame = -1;
    long long mPendingGeneration = 0;
    bool mSearching = false;
    bool mHeldByFrames = false;
    bool mFrameOnRoad = false;
    bool mHasResult = false;
    std::vector<MeshResult> mResult;
    long long mResultFrame = -1;
    long long mResultGeneration = 0;
    long long mGeneration = 0;  // counts Resets: a search from before one is dropped
    bool mStop = false;
    long long mQueued = 0;
    long long mDropped = 0;
};

}  // namespace Orvix
