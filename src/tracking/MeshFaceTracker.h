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
// found upright) runs on a worker thread of its own with its own networks. While fewer
// than 10 faces are tracked, Track hands the worker a copy of the frame, turned upright,
// with the tracked faces blanked out (they are not searched again), scaled down to
// kSearchLongSide pixels on its long side when larger: on the first frame,
// and then kSearchSpacing frames after the one that took the last search's result. A
// newer frame replaces one the worker has not started. The search runs in steps
// (FindInStill with a step runner: a network pass or two each, about 10 ms of processor
// time at 1280 x 720).
// The worker runs below the road: the road's nice value + kWorkerNiceAbove (at most 19, the
// lowest priority; read again on each Track, the worker's following it) where it may come
// back to the road's priority (CAP_SYS_NICE, or an RLIMIT_NICE that allows it), else the
// road's + kUnraisedNiceAbove (a thread at nice 19 that may not be raised would be kept
// from the processors by any other program; on the only processor kAloneNiceAbove: there
// its steps beside the frames are held to the search's share of their time, and further
// below, a step takes less from each frame it meets, over more of them), with the shortest
// time slice where the kernel lets a thread choose one. It runs its steps in place (inside
// a one-item parallel loop, so their layers run on its thread: OpenCV lets one parallel
// loop at a time use its shared threads). It never starts a step while the road's own
// parallel work runs (Track, the person mask: RoadWorkRunning). A step's cost is the
// processor time the thread that ran it spent in it (a step the machine pre-empted costs no
// more; the worker's and the road's steps alike, so every run refreshes it), the longest
// but one of the last kStepsKept of its kind (FaceFinder::StepKind: the kinds' costs differ
// by two or three times; a kind not seen yet, kFirstStepMs). Its wall time on a thread is
// foreseen as its cost over the share of a processor that thread had lately: the road's,
// its processor time over the wall time from Track to FrameShown (or in its last step), the
// worker's, that of its last steps.
//  - A host that does not say when its frames are shown (no FrameShown) has the steps run
//    one after another beside its frames (the first frame is held until the next comes).
//  - A host that says when each frame is on screen (FrameShown, called after it is shown)
//    has the next Track's start predicted from the shortest of the last kIntervalsKept
//    frame intervals (before the second frame no step starts, unless none comes for a
//    second). On a machine with more than one processor the worker starts a step,
//    also while the frame is painted (unless the last search found nothing new: a paint
//    may use every processor), when its cost fits the time left before the next
//    Track with kStepMarginShare of it and kStepMarginMs to spare (so no step meets the
//    next Track; after
//    kProbeFrames frames without one, a step whose cost fits no frame starts as the frame
//    is painted, and its cost is measured again; where the frames leave no time a step
//    fits, one that waited a frame starts as Track ends, its part beside the next Track
//    drawing on the search's share of the frames' time, with nobody in view only where
//    the host leaves kGapShare of the interval between a shown frame and the next). On one processor (or a CPU quota of
//    one) a step starts between a shown frame and the next Track when it ends before the
//    next comes (at the lowest priority, one that overruns takes next to nothing from the
//    frame; a worker that may not come back runs only a little below the road, so its
//    cost over its share of the processor must fit, unless its far thread takes it: a
//    second thread of the worker's, at the lowest priority (the road's + kWorkerNiceAbove,
//    at most 19), runs the search's steps that start between frames while the road has
//    its processor (kQuietRoadShare of it over the recent frames and the last one), the
//    frames leave it kGapShare of their time and the worker is not kept from it, as a
//    worker that may come back does; beside busy programs a thread at the lowest
//    priority would be kept from the processor for seconds, so there the worker runs
//    them itself); else, also while the frame is
//    painted (frames back to back, or beside busy programs), within the search's share of
//    the frames' time: kOneProcessorShare of their wall time (kEmptyRoomShare while no
//    face is tracked and the picture is still, from the first search on, below), against
//    which each step that met a frame is
//    counted at its processor time (measured with the worker's thread clock). When no frame has come for three times the longest of the last
//    intervals, the host has stopped: the steps run. The worker is in the batch class:
//    waking, it never takes the processor from a running thread (the road that has just
//    shown its frame would wait behind other programs' turns). FrameShown never waits
//    for the worker, and runs a step on the caller's thread (its layers on that thread
//    alone, so that its cost and wall time are as foreseen) only where the worker is kept
//    from the processors (below), may not come back to the road's priority (on one
//    processor), or left the step waiting for a whole frame, and the
//    step's cost on the caller's thread fits the time left before the next Track: run
//    there, a step would hold the next frame.
//  - After a search that found no new face beside tracked ones (and while none is lost), the next
//    search waits kQuietSpacing frames instead of kSearchSpacing. With no face tracked,
//    each search that found nothing makes the next wait longer (kSearchSpacing more frames
//    each time, up to kEmptySpacing), until a face is tracked (the detector on the whole
//    frame in Track still finds a near one at once) or the scene changes
//    (kSceneChangedCells cells of a coarse picture, kSceneColumns across, whose brightness
//    moved by more than kSceneChangeLevel since the frame last queued; a camera's noise
//    moves none): then the frame is searched at once (a search of the still room in
//    flight ends at its next step), and every kSearchSpacing frames while the scene keeps
//    changing; a search of a changed scene has the share and rules of one beside a
//    tracked face (a face may have come in: beside busy programs the empty room's share
//    would keep it from the frames for seconds). In a still room, on more than one
//    processor with frames back to back, a worker
//    near the road's priority (one that may not come back, or one raised because other
//    programs keep it from the processors, below) takes kEmptyRoomShare of the frames'
//    time too: it would share a processor with the road's parallel work. Where the host
//    leaves gaps between its frames (kGapShare of their interval), its steps run as they
//    do with a face tracked.
//  - A worker's step that takes more than kStarvedFactor times its cost in wall time (on
//    the only processor, its cost over the share of the step's wall time the road's thread
//    left, and a frame more) is pre-empted (other programs keep the low-priority worker
//    from the processors), as is
//    a worker waiting for its step's turn that has not looked again (every 5 ms) from one
//    shown frame to the next, with a gap of kAwakeGapMs or more between them: for
//    the next kStarvedFrames frames (not renewed while they last) the worker runs at the
//    road's priority where it may come back to it, a step still running when a frame is
//    shown raised at once; where it may not, it starts a step as soon as the road's work
//    has ended (on one processor, between frames only). Either way, the road runs an
//    offered step at FrameShown when it fits the time left (and one the worker left
//    waiting for a whole frame). A step still running when the next Track starts (more
//    than one processor) is raised in the same way until it ends: it holds OpenCV's
//    parallel loops, which the road runs whole meanwhile. On one processor a raised
//    worker is lowered when Track starts, to the road's + kAloneNiceAbove while it is
//    starved (so the search still moves on where frames leave no gap).
//  - A worker near the road's priority (raised, or one that may not come back) is kept
//    off the processor the road runs Track on while the frame is on the road (more than
//    one processor). Where a CPU quota grants fewer processors than the affinity holds,
//    the search's steps run on the road's thread at FrameShown, where they fit before the
//    next frame, else within the search's share of the frames' time: the process never
//    uses more than one processor at a time, so the throttle never stops the road (a
//    worker's step beside the road would use the quota twice over, other programs
//    moving the road to another processor of its affinity). The worker runs on the
//    road's processor and makes buffers only where what the process used over the last
//    kQuotaPeriodMs and the buffer's cost stay within kQuotaUse of the quota.
//  - A step that throws (on either thread, whatever it throws) ends its search: logged
//    once, no result, and the worker back at its own priority.
//  - Buffers (below) are made on the worker only, never offered to the road.
//  - In step with the frames (SetSearchInStep(k), the headless renderer): the steps run
//    beside the frames (never during the road's work), the search of frame N is taken by
//    frame N + k and never earlier, its remaining steps run on the caller's thread at that
//    frame when it has not ended, the next search is of the frame the given spacing
//    later, and a frame waiting for the worker is never replaced: the same frames give
//    the same faces on every run.
// WaitForSearch lets the steps run at once (raised, where the worker may come back). Reset
// and shutdown cancel a search in flight
// (its remaining steps do not run). Destruction does not wait for a step in flight (a
// network pass cannot stop half-way): the worker's state is shared with its thread, which
// ends the step on its own, frees that state and is joined later (at the latest when the
// program ends).
// Fresh memory is slow to touch, so the road does not: the copies go into buffers the
// worker has made ready (kSpareBuffers of the frame's size, between searches; only the
// first copy makes its own), and Load runs every network once (FaceFinder::WarmUp). The faces a search
// found on frame N are taken by the next Track however old (from before a Reset they are
// dropped): as many as there is room for, best first, are followed (FaceFinder::Follow)
// from their found meshes on the current frame, which drops a face that is no longer
// there, and each that overlaps no tracked face starts a new face with the next id. The
// missing full-range detector is logged as a warning naming its file; the search then
// runs with the given detector alone.
// Output per face: the bounding box of its mesh and the mesh mapped to the 77 points by
// MeshToLandmarks77, in the pixels of the frame as given.
#include <algorithm>
#include <cstdint>
#include <array>
#include <deque>
#include <exception>
#include <atomic>
#include <chrono>
#include <ctime>

#include <sched.h>
#include <condition_variable>
#include <functional>
#include <memory>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/RoadWork.h"
#include "tracking/FaceFinder.h"
#include "tracking/FaceTrackerBackend.h"

namespace Orvix {

// The last N times of a kind, in milliseconds (counted without overflow for as long as
// the program may run).
template <int N>
struct RecentTimes {
    std::array<double, N> ms{};
    long long count = 0;
    void Add(double value) {
        ms[static_cast<size_t>(count % N)] = value;
        count = count == std::numeric_limits<long long>::max() ? N + (count % N + 1) % N : count + 1;
    }
    bool Empty() const { return count == 0; }
    int Size() const { return static_cast<int>(std::min<long long>(count, N)); }
    double Longest() const { return *std::max_element(ms.begin(), ms.begin() + Size()); }
    double Shortest() const { return *std::min_element(ms.begin(), ms.begin() + Size()); }
    // The longest but one (the one value when there is one).
    double LongestButOne() const {
        const int n = Size();
        if (n < 2) return ms[0];
        std::array<double, N> sorted = ms;
        std::partial_sort(sorted.begin(), sorted.begin() + 2, sorted.begin() + n, std::greater<double>());
        return sorted[1];
    }
};

// A coarse picture of a frame: the mean brightness of each cell of a grid (`columns` across,
// rows to the frame's aspect), from 16 pixels a cell. Cheap enough for every frame; two of
// them tell whether a scene has changed where a face may have come into it.
struct SceneCells {
    int columns = 0, rows = 0;
    std::vector<uint8_t> means;
    bool Empty() const { return means.empty(); }
};
SceneCells CoarseScene(const cv::Mat& rgba, int columns);
// The cells whose mean moved by more than `level` from one coarse picture to the other (all
// of them where the grids differ).
int ChangedCells(const SceneCells& a, const SceneCells& b, int level);

// The rectangle r of a width x height picture in that picture turned clockwise by turns
// quarter turns (as cv::rotate turns it).
cv::Rect TurnedRect(const cv::Rect& r, int turns, int width, int height);

class MeshFaceTracker : public FaceTrackerBackend {
public:
    static constexpr int kSearchSpacing = 5;      // frames free of the search between two, at least
    static constexpr int kQuietSpacing = 10;      // the same after a search that found no new face
    static constexpr int kWorkerNice = 19;        // the worker's nice value at most (the lowest priority)
    static constexpr int kWorkerNiceAbove = 19;   // the worker's nice over the road's (up to kWorkerNice)
    static constexpr int kUnraisedNiceAbove = 6;  // the same where it may not come back to the road's
    static constexpr int kAloneNiceAbove = 8;     // the same on the only processor
    static constexpr int kEmptySpacing = 12;      // frames between searches at most with nobody in view, after fruitless ones
    static constexpr int kSceneColumns = 32;      // cells across the coarse picture a room's stillness is judged on
    static constexpr int kSceneChangeLevel = 16;  // a cell whose mean brightness moved more (of 255) has changed
    static constexpr int kSceneChangedCells = 2;  // cells that change a scene (a face's size at the search's smallest)
    static constexpr uint64_t kWorkerSliceNs = 100000;  // its time slice, 0.1 ms, where the kernel lets it choose
    static constexpr int kIntervalsKept = 8;      // frame intervals the next frame is predicted from
    static constexpr int kStepsKept = 6;          // costs of a kind of step its next cost is predicted from
    static constexpr int kNoKind = -1;            // a step that makes a buffer ready (no search step)
    static constexpr double kStepMarginMs = 2.0;  // left free before the predicted next frame
    static constexpr double kStepMarginShare = 0.25;  // and this share of the step's cost (more processors)
    static constexpr double kFirstStepMs = 10.0;  // a step's cost before one of its kind has been seen
    static constexpr double kStarvedFactor = 2.0; // a worker's step this much longer than its cost was pre-empted
    static constexpr int kStarvedFrames = 25;     // frames a pre-empted worker runs at the road's priority
    static constexpr double kAwakeGapMs = 8.0;    // a gap in which a worker not kept from the processors looks
    static constexpr int kProbeFrames = 10;       // frames without a step after which one runs however long it was
    static constexpr double kOneProcessorShare = 0.05;  // on the only processor, the search's most of the frames' time
    static constexpr double kEmptyRoomShare = 0.015;    // the same with nobody in view (any processors)
    static constexpr double kQuietRoadShare = 0.8;      // the road's share of its processor on a quiet one (at least)
    static constexpr double kGapShare = 0.1;            // the frames' time left idle (by the road thread, or between frames) where frames leave gaps (at least)
    static constexpr int kSpareBuffers = 2;       // frame copies kept for the search
    static constexpr double kQuotaPeriodMs = 100.0;  // a CPU quota's period (the kernel's default)
    static constexpr int kQuotaLookMs = 25;          // under a quota, how often the worker looks to make a buffer
    static constexpr double kQuotaUse = 0.85;        // the quota's share a buffer made may fill up to
    static constexpr int kSearchLongSide = 1280;  // a larger frame is searched scaled down to this
    // The full-range detector is looked for beside the given detector under this name; the
    // search runs without it (faces from about 6 % of the long side) when it is missing.
    static constexpr const char* kFullRangeFile = "face_detection_full_range.onnx";

    MeshFaceTracker();
    ~MeshFaceTracker() override;
    MeshFaceTracker(const MeshFaceTracker&) = delete;
    MeshFaceTracker& operator=(const MeshFaceTracker&) = delete;

    bool Load(const std::string& detectorPath, const std::string& meshPath, const char* caller);

    void Track(const unsigned char* rgba, int width, int height, int orientation,
               std::vector<TrackedFace>& faces) override;
    void Reset() override;
    void SetDetectInterval(int frames) override;
    void FrameShown() override;
    void WaitForSearch() override;
    // k > 0: the search runs in step with the frames (see above), its result taken k frames
    // after the searched one and the next search `spacing` frames after that; 0 (the
    // default): on the frames' gaps and shares.
    void SetSearchInStep(int frames, int spacing) override;
    // Switches the background search on (the default) or off (benchmarks compare the frame
    // road with and without it); the detector's runs on the frame road stay.
    void SetBackgroundSearch(bool on) override;

    // Searches handed to the worker, and results dropped (from before a Reset), since Load.
    long long SearchesQueued() const;
    long long StaleResultsDropped() const;
    // Steps of searches started (by the worker or the caller's thread), since Load.
    long long SearchStepsStarted() const;
    // Search steps run on the caller's thread (a frame's share, or a search ended in step
    // with the frames), since Load.
    long long StepsRunByRoad() const;
    // Frames whose Track met a search step (one that ran at some moment of it: a step
    // that took longer than foreseen), since Load.
    long long FramesMeetingAStep() const;
    // Worker's steps that other programs kept from the processors (their wall time far
    // longer than their processor time), since Load.
    long long StarvedSteps() const;
    // Runs before each search step on the thread that runs it (tests inject faults).
    void SetStepHook(std::function<void()> hook);

private:
    template <int N>
    using LastTimes = RecentTimes<N>;
    // The tracker's state and its search worker: shared with the worker's thread, so that a
    // step in flight when the tracker is destroyed ends on its own (see above).
    class Core;
    std::shared_ptr<Core> mCore;
};

class MeshFaceTracker::Core : public std::enable_shared_from_this<MeshFaceTracker::Core> {
public:
    Core() = default;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    // Stops the worker: joins it when it has ended, else returns at once (a step in flight
    // then ends on its own).
    void StopWorker();

    bool Load(const std::string& detectorPath, const std::string& meshPath, const char* caller);

    void Track(const unsigned char* rgba, int width, int height, int orientation,
               std::vector<TrackedFace>& faces);
    void Reset();
    void SetDetectInterval(int frames) { mDetectInterval = frames < 1 ? 1 : frames; }
    void FrameShown();
    void WaitForSearch();
    // k > 0: the search runs in step with the frames (see above), its result taken k frames
    // after the searched one and the next search `spacing` frames after that; 0 (the
    // default): on the frames' gaps and shares.
    void SetSearchInStep(int frames, int spacing);
    // Switches the background search on (the default) or off (benchmarks compare the frame
    // road with and without it); the detector's runs on the frame road stay.
    void SetBackgroundSearch(bool on) { mSearchOn = on; }

    // Searches handed to the worker, and results dropped (from before a Reset), since Load.
    long long SearchesQueued() const;
    long long StaleResultsDropped() const;
    // Steps of searches started (by the worker or the caller's thread), since Load.
    long long SearchStepsStarted() const;
    // Search steps run on the caller's thread (a frame's share, or a search ended in step
    // with the frames), since Load.
    long long StepsRunByRoad() const;
    // Frames whose Track met a search step (one that ran at some moment of it: a step
    // that took longer than foreseen), since Load.
    long long FramesMeetingAStep() const;
    // Worker's steps that other programs kept from the processors (their wall time far
    // longer than their processor time), since Load.
    long long StarvedSteps() const;
    // Runs before each search step on the thread that runs it (tests inject faults).
    void SetStepHook(std::function<void()> hook);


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
    void MarkWorkerEnded();
    // The far thread (see above): on the worker's thread, runs the step there and waits for
    // it (what the step throws is thrown here), giving its processor time and wall time;
    // the far thread's loop; its end (the worker's, once its last step has ended).
    void RunOnFar(const std::function<void()>& run, double& cpuMs, double& wallMs);
    void FarLoop(int nice);
    void StopFar();
    // Under mMutex: the worker's next search step runs on the far thread.
    bool FarStepNow() const;
    // The worker's step runner: offers the step to the caller's thread and waits until the
    // worker may start it (see above) or the caller has run it; throws SearchCancelled when
    // the search is cancelled.
    void RunStep(const std::function<void()>& step, long long generation, int kind);
    bool StepMayStart() const;  // under mMutex
    // The frames pace the steps: nobody waits for the search, the steps do not run in step
    // with the frames, and frames have come (under mMutex).
    bool FramesPaceSteps() const { return mHeldByFrames && mInStep == 0 && mWaiters == 0; }
    bool OneProcessorStepMayStart() const;  // the same on the only processor
    // Under mMutex: between a shown frame and the next, a step of that cost ends before the next comes.
    bool StepFitsGap(double costMs) const;
    // Under mMutex, quota hosts: reads the process's processor time; whether the quota's
    // last period leaves room for a step of the given cost beside what the process used.
    void ReadProcessTime();
    bool QuotaLeaves(double costMs) const;
    // Under mMutex: the worker at the road's priority (where it may come back from it) or
    // at its own again.
    void RaiseWorker(bool raise);
    // Under mMutex, on the only processor while a starved worker's frame is on the road:
    // the worker at the road's + NearNiceAbove() (where it was raised).
    void LowerWorkerNear();
    // On the caller's thread: runs the step the worker offers, if any (one step, with all
    // of OpenCV's threads; inPlace: beside the frames, its cost and time counted), or every
    // step until the search of frame `searched` has ended.
    void RunOfferedStep(bool inPlace);
    void FinishSearchOnRoad(long long searched);
    bool SearchOf(long long frame) const;  // that frame's search is waiting or running (under mMutex)
    // Under mMutex: a worker's step's cost by its kind (processor time), a step's wall time on the
    // road, and the time left before the next Track is predicted to start (and the interval
    // it is predicted from; 0 before one has been seen).
    double StepCostMs(int kind) const;
    // Whether a step of that kind has been measured (else StepCostMs is a guess).
    bool StepCostKnown(int kind) const;
    // The time before the next frame a step costing `costMs` needs on more than one
    // processor: its cost with a share to spare (a step of a kind may cost more than the last ones).
    static double ManyProcessorStepMs(double costMs) { return (1.0 + kStepMarginShare) * costMs + kStepMarginMs; }
    // Under mMutex, while a Track runs beside the worker's step: how long they have run together so far.
    double StepBesideTrackMs() const;
    // Under mMutex: the road thread left kGapShare of the time from one Track to the next idle.
    bool RoadLeavesIdle() const { return mRoadDuty >= 0 && 1.0 - mRoadDuty >= kGapShare; }
    // Under mMutex: the host left kGapShare of the shortest frame interval or more between
    // the last shown frame and the next Track (not frames back to back, whatever painted them).
    bool FramesLeaveGaps() const { return !mIntervals.Empty() && mLastGapMs >= kGapShare * mIntervals.Shortest(); }
    // Under mMutex: no step of the worker's ran for kProbeFrames shown frames.
    bool RestedForFrames() const { return mFramesShown - mFramesShownAtStep >= kProbeFrames; }
    // Under mMutex: a worker's nice over the road's where it may not come back to it (or a
    // starved one's on the only processor, LowerWorkerNear).
    int NearNiceAbove() const { return mManyProcessors ? kUnraisedNiceAbove : kAloneNiceAbove; }
    // Under mMutex: nobody in view and the search (in flight, or the last) is of a still
    // room: the empty room's share and rules. A changed scene is searched as a room with a
    // face in view is: a face may have come in.
    bool RoomAtRest() const { return mNoFaceTracked && !mSearchForMove; }
    // Under mMutex: the road thread's share of its processor (see mRoadShare), at least 0.05.
    double RoadShare() const;
    // Under mMutex: the worker's steps that meet a frame take from the road, and draw on the
    // search's share of the frames' time: on the only processor, or with nobody in view
    // and frames back to back where the worker runs near the road's priority (see above).
    bool BudgetCounts() const {
        return !mManyProcessors || (mEmptySearches > 0 && RoomAtRest() && !FramesLeaveGaps() &&
                                    (!mWorkerMayReturn || mFramesShown < mWorkerStarvedUntil));
    }
    void WakeWorker();
    // Under mMutex: the worker's nice value follows the road's (read again on each Track).
    void FollowRoadNice(int roadNice);
    // Under mMutex: the nice value the worker's state gives it (raised, near the road, or its own).
    int WorkerNiceNow() const;
    // mMutex for the road's thread: where it is held, the worker (which may be holding it at
    // its low priority) runs at the road's priority until the road has it.
    std::unique_lock<std::mutex> RoadLock();
    void RoadRelock(std::unique_lock<std::mutex>& lock);  // the same for a lock let go
    // Under mMutex: the worker on the road's processors (kAll), off the one it runs on
    // (a raised worker, or one that may not come back, while the frame is on the road on
    // more than one processor), or on that one alone (a CPU quota below the affinity).
    enum class WorkerPlace { kAll, kOffRoad, kOnRoad };
    void SetWorkerProcessors(WorkerPlace place);
    void PlaceWorker();
    // Under mMutex: the share of a processor the worker's steps had (processor time over
    // wall time, smoothed), at least 0.05.
    double WorkerShare() const;
    // A worker's step (of the given cost; 0: the predicted one) that runs longer than this
    // was kept from the processors by other programs. On the only processor, given the
    // step's wall time so far, the road's share is what its thread ran meanwhile.
    double StarvedStepMs(double costMs = 0, double stepWallMs = 0) const;
    // Milliseconds from now to the next Track (the last one's start and the shortest interval).
    double TimeLeftMs() const;
    // Fewer than kSpareBuffers buffers of the copies' size are ready or in use (under mMutex).
    bool SpareWanted() const;
    // A frame waits for the search and may be searched now (under mMutex).
    bool SearchReady() const;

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
    // The end of the road's work (Track, the person mask) wakes a worker waiting for it.
    RoadWorkListener mRoadEnded{[this] { WakeWorker(); }};
    std::thread mWorker;
    cv::Mat mPending;  // upright RGBA copy with the tracked faces blanked out
    // Buffers for those copies that the worker has made ready (their pages touched), of
    // the size and type last copied; a searched copy comes back here.
    std::vector<cv::Mat> mSpares;
    cv::Size mSpareSize;
    int mSpareType = -1;
    int mPendingTurns = 0;
    double mPendingScale = 1.0;  // the copy's size over the frame's
    cv::Mat mScaledFrame;        // the frame scaled for a turned copy (the road's)
    int mPendingRoom = 0;
    long long mPendingFrame = -1;
    long long mPendingGeneration = 0;
    bool mSearching = false;
    long long mSearchingFrame = -1;
    bool mHeldByFrames = false;
    bool mFrameOnRoad = false;  // from Track to FrameShown (the first frame: to the next Track)
    bool mTrackRunning = false;
    bool mHasResult = false;
    std::vector<MeshResult> mResult;
    long long mResultFrame = -1;
    long long mResultGeneration = 0;
    long long mGeneration = 0;  // counts Resets: a search from before one is dropped
    std::atomic<bool> mStop{false};  // also read by a step while it runs
    std::shared_ptr<std::atomic<bool>> mWorkerEnded = std::make_shared<std::atomic<bool>>(false);
    // Set as the worker's thread returns, after it let go of this state (and freed it, where
    // it held it last).
    std::shared_ptr<std::atomic<bool>> mWorkerGone = std::make_shared<std::atomic<bool>>(false);
    int mInStep = 0;          // frames from a searched frame to the one that takes its result
    int mInStepSpacing = kSearchSpacing;
    bool mManyProcessors = false;
    // The step the worker offers to the caller's thread, and its hand-over.
    const std::function<void()>* mOffered = nullptr;
    bool mOfferTaken = false;
    bool mOfferDone = false;
    int mOfferKind = kNoKind;
    int mRoadTaking = 0;  // the caller's thread runs the steps: the worker only offers them
    // The steps' schedule: when the frames start and end and what steps cost.
    using Clock = std::chrono::steady_clock;
    Clock::time_point mTrackStart{};
    bool mTrackStarted = false;
    LastTimes<kIntervalsKept> mIntervals;  // between Track starts
    std::array<LastTimes<kStepsKept>, FaceFinder::kStepKinds> mSteps;  // the worker's steps by kind, processor time
    // The share of its processor the road thread had from Track to FrameShown (its
    // processor time over the wall time, smoothed), and in the last step it ran (decaying
    // towards the former frame by frame): a step of cost c takes about c / share there.
    double mRoadShare = 1.0;
    double mStepShare = 0.0;
    double mWorkerShare = 1.0;
    clockid_t mRoadClock{};
    bool mRoadClockKnown = false;
    // The road thread's clock and processor time when the worker's step started (-1: not known).
    clockid_t mStepRoadClock{};
    double mStepRoadCpuMs = -1.0;
    double mTrackCpuMs = 0.0;     // the road thread's processor time when Track started
    // The share of the wall time from one Track to the next the road thread used its
    // processor (smoothed; -1 before the first): on the only processor a step below the
    // road has the rest.
    double mRoadDuty = -1.0;
    int mEmptySearches = 0;       // searches in a row that found nothing while no face was tracked
    bool mNoFaceTracked = true;   // the last Track left no face tracked
    long long mOfferSerial = 0;   // counts the steps offered to the caller's thread
    long long mOfferSerialAtShown = -1;  // the one offered when the last frame was shown
    int mRoadProcessor = -1;      // the processor the road ran Track on
    cpu_set_t mRoadSet{};         // the road thread's affinity
    bool mRoadSetKnown = false;
    WorkerPlace mWorkerPlace = WorkerPlace::kAll;
    int mWorkerPlaceProcessor = -1;
    bool mQuotaHost = false;      // a CPU quota grants fewer processors than the affinity holds
    double mQuotaMsPerPeriod = 0; // what it grants in a period of kQuotaPeriodMs
    // The process's processor time lately (quota hosts): when each was read, and it.
    std::deque<std::pair<Clock::time_point, double>> mProcessTimes;
    long long mFramesShown = 0;
    long long mStepsStarted = 0;  // a buffer made ready counts as a step
    long long mSearchSteps = 0;
    long long mStepsEnded = 0;
    long long mWorkerStarvedUntil = 0;     // frames shown
    Clock::time_point mWorkerStepStart{};
    // The worker thread's clock, and its processor time when its step started (-1: the
    // step runs on another thread, or the clock is not known).
    clockid_t mWorkerClock{};
    bool mWorkerClockKnown = false;
    double mWorkerStepCpuMs = -1.0;
    int mWorkerStepKind = kNoKind;
    // The worker's thread and priorities: raised to the road's while a step is starved,
    // where it may come back.
    long mWorkerThread = 0;
    int mRoadNice = 0;
    int mWorkerNice = 0;
    int mWorkerNiceAbove = kWorkerNiceAbove;
    bool mWorkerMayReturn = false;
    bool mWorkerRaised = false;
    bool mWorkerNear = false;  // at the road's + NearNiceAbove() (LowerWorkerNear)
    // Read by the road without mMutex (RoadLock): the worker where the road may lift it to
    // its own priority (one that may come back; else 0), and the road's nice value.
    std::atomic<long> mLiftThread{0};
    std::atomic<int> mLiftNice{0};
    int mWaiters = 0;  // WaitForSearch calls waiting
    long long mQueued = 0;
    long long mDropped = 0;
    long long mStepsByRoad = 0;
    long long mFramesMeetingAStep = 0;
    long long mStarvedSteps = 0;
    bool mWorkerInStep = false;
    bool mShareStep = false;      // the worker's step in flight is one of the search's share of the frames (one processor)
    bool mSpillStep = false;      // the same on more processors: foreseen to meet the next Track
    double mStepSpillMs = 0.0;    // the time such a step has run beside a Track
    bool mStepMetFrame = false;   // the worker's step in flight started or ran while a frame was on the road
    bool mFarFailed = false;      // the far thread could not be started: the worker runs every step
    double mRoadShareLast = 1.0;  // the road's share of its processor over the last frame
    // The far thread and its hand-over, guarded by mFarMutex (which the road never takes).
    std::thread mFar;
    std::mutex mFarMutex;
    std::condition_variable mFarWake;
    const std::function<void()>* mFarJob = nullptr;
    bool mFarDone = false;
    bool mFarStop = false;
    double mFarCpuMs = 0.0;
    double mFarWallMs = 0.0;
    std::exception_ptr mFarError;
    bool mInHook = false;         // the worker runs the step hook
    bool mMetStep = false;        // a step ran during the current Track
    long long mWorkerLooks = 0;   // the worker's looks at whether its step may start
    long long mWorkerLooksAtShown = 0;
    bool mWorkerWaiting = false;  // between two looks
    bool mWorkerWaitingAtShown = false;
    double mLastGapMs = 0.0;      // the last gap from FrameShown to the next Track
    long long mFramesShownAtStep = 0;  // frames shown when the worker's last step ended
    bool mQuiet = false;          // faces tracked, the last search found no new one, and none was lost since
    // With nobody in view: the coarse picture of the frame last queued for a search, whether
    // the scene has changed since, and whether that search was queued for a change (the
    // road's). A search the worker should leave at its next step (under mMutex).
    SceneCells mSearchedScene;
    bool mSceneMoved = false;
    bool mSearchForMove = false;
    bool mCancelSearch = false;
    double mShareCreditMs = 0.0;  // what the search's share may still take of the frames' time
    Clock::time_point mLastShown{};
    Clock::time_point mLastShownEnd{};  // FrameShown returned
    bool mShownSinceTrack = false;
    bool mOfferFailed = false;    // the offered step threw on the caller's thread
    std::string mOfferError;
    std::function<void()> mStepHook;
};

}  // namespace Orvix
