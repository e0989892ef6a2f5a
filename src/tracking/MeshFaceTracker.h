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
// runs kWorkerNice below the caller's priority and runs the search in steps
// (FindInStill with a step runner: a network pass or two each), each on the worker's
// thread (inside a one-item parallel loop, so its layers run in place: OpenCV lets one
// parallel loop at a time use its shared threads, and those run at the road's priority).
// Without FrameShown the steps run one after another (the first frame is held until it
// is shown or the next one comes).
// A host that says when each frame has been shown (FrameShown) has the steps run between
// frames only: never from the start of Track to FrameShown, and a step starts only when
// the time left before the next frame (its start predicted from the shortest of the last
// kIntervalsKept frame intervals) holds the longest of the last kStepsKept steps and
// kStepMarginMs more; when that leaves no step for kStarvedFrames frames, one runs right
// after the frame is shown, so each search ends (and when the next frame is overdue by
// two intervals, the host has stopped: the steps run). So OpenCV's parallel loops are
// free for the road whenever a frame runs. WaitForSearch lets the steps run at once.
// Fresh memory is slow to touch, so the road does not: the copies go into buffers the
// worker has made ready (kSpareBuffers of the frame's size; only the first copy makes
// its own), and Load runs every network once (FaceFinder::WarmUp). The
// faces a search found on frame N are taken by the next Track (dropped when more than
// kMaxResultAge frames old or from before a Reset): as many as there is room for, best
// first, are followed (FaceFinder::Follow) from their found meshes on the current frame,
// and each that overlaps no tracked face starts a new face with the next id. The missing
// full-range detector is logged as a warning naming its file; the search then runs with
// the given detector alone.
// Output per face: the bounding box of its mesh and the mesh mapped to the 77 points by
// MeshToLandmarks77, in the pixels of the frame as given.
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "tracking/FaceFinder.h"
#include "tracking/FaceTrackerBackend.h"

namespace Orvix {

// The rectangle r of a width x height picture in that picture turned clockwise by turns
// quarter turns (as cv::rotate turns it).
cv::Rect TurnedRect(const cv::Rect& r, int turns, int width, int height);

class MeshFaceTracker : public FaceTrackerBackend {
public:
    static constexpr int kSearchSpacing = 5;        // frames free of the search between two, at least
    static constexpr long long kMaxResultAge = 25;  // frames
    static constexpr int kWorkerNice = 10;         // the worker's nice value above the caller's (at most 19)
    static constexpr int kIntervalsKept = 8;        // frame intervals the next frame is predicted from
    static constexpr int kStepsKept = 16;           // step times a step's time is predicted from
    static constexpr double kStepMarginMs = 2.0;    // left free before the predicted next frame
    static constexpr int kStarvedFrames = 2;        // frames without a step before one runs regardless
    static constexpr double kFirstStepMs = 10.0;    // a step's time before one has been seen
    static constexpr int kSpareBuffers = 2;         // frame copies kept for the search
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
    // Search steps started while a frame was on the road (from Track to FrameShown), since
    // Load: none unless the search is waited for.
    long long StepsStartedBesideFrames() const;
    // Frames whose Track started while a search step ran (one that took longer than
    // foreseen), since Load.
    long long FramesMeetingAStep() const;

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
    // The worker's step runner: waits until a step may start (see above), then runs it.
    void RunStep(const std::function<void()>& step);
    bool StepMayStart() const;  // under mMutex
    // Fewer than kSpareBuffers buffers of the copies' size are ready or in use (under mMutex).
    bool SpareWanted() const;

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
    // Buffers for those copies that the worker has made ready (their pages touched), of
    // the size and type last copied; a searched copy comes back here.
    std::vector<cv::Mat> mSpares;
    cv::Size mSpareSize;
    int mSpareType = -1;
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
    // The steps' schedule: when the frames start and end and how long steps take.
    using Clock = std::chrono::steady_clock;
    Clock::time_point mTrackStart{};
    bool mTrackStarted = false;
    std::array<double, kIntervalsKept> mIntervalMs{};  // between Track starts, last ones
    int mIntervals = 0;
    std::array<double, kStepsKept> mStepMs{};
    int mSteps = 0;
    long long mFramesShown = 0;
    long long mShownAtLastStep = 0;
    int mWaiters = 0;  // WaitForSearch calls waiting
    long long mQueued = 0;
    long long mDropped = 0;
    long long mStepsBesideFrames = 0;
    long long mFramesMeetingAStep = 0;
    bool mInStep = false;
};

}  // namespace Orvix
