#include "tracking/MeshFaceTracker.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "face/FaceReferenceData.h"
#include "platform/Log.h"
#include "platform/Processors.h"
#include "platform/RoadWork.h"

namespace Orvix {
namespace {

constexpr float kDuplicateIou = 0.5f;
// A tracked face is blanked out of the search's copy over its mesh box grown by this.
constexpr float kBlankScale = 1.2f;

// Thrown by the step runner when the search it runs is cancelled (a Reset, shutdown).
struct SearchCancelled {};
// Thrown by the worker's step runner when the step it offered threw on the caller's thread.
struct StepFailed {
    std::string what;
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The processor time a clock counts (a thread's), in milliseconds; -1 where the clock
// cannot be read (its thread has ended).
double CpuMs(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return -1.0;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The processor time the calling thread has used, in milliseconds.
double ThreadCpuMs() { return CpuMs(CLOCK_THREAD_CPUTIME_ID); }

// Runs `run` on this thread: the processor time it took there and its wall time.
void RunTimed(const std::function<void()>& run, double& cpuMs, double& wallMs) {
    const double start = ThreadCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    run();
    cpuMs = ThreadCpuMs() - start;
    wallMs = Ms(std::chrono::steady_clock::now() - wallStart);
}

// How the road's share of its processor is smoothed frame by frame, and how fast the share
// a road step measured gives way to it.
constexpr double kShareSmoothing = 0.3;
constexpr double kStepShareDecay = 0.9;
// On the only processor a step below the road is judged starved against no less than this
// share of the processor left to it by the road.
constexpr double kLeastLeftShare = 0.1;

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

cv::Point2f Centre(const cv::Rect2f& r) { return cv::Point2f(r.x + r.width / 2, r.y + r.height / 2); }

// The two boxes belong to one face: either holds the other's centre, or they overlap
// as much as two detections of one face.
bool Overlapping(const cv::Rect2f& a, const cv::Rect2f& b) {
    return a.contains(Centre(b)) || b.contains(Centre(a)) || BoxIou(a, b) > FaceDetector::kNmsThreshold;
}

// Maps the points of a mesh found in the frame turned clockwise by turns quarter turns
// back into the frame (width x height as given).
void MapFromUpright(MeshResult& mesh, int turns, int width, int height) {
    if (turns == 0) return;
    for (int k = 0; k < kMeshPointCount; ++k) {
        const float u = mesh.points[2 * k], v = mesh.points[2 * k + 1];
        float x = u, y = v;
        if (turns == 1) {
            x = v;
            y = static_cast<float>(height - 1) - u;
        } else if (turns == 2) {
            x = static_cast<float>(width - 1) - u;
            y = static_cast<float>(height - 1) - v;
        } else {
            x = static_cast<float>(width - 1) - v;
            y = u;
        }
        mesh.points[2 * k] = x;
        mesh.points[2 * k + 1] = y;
    }
}

}  // namespace

SceneCells CoarseScene(const cv::Mat& rgba, int columns) {
    SceneCells scene;
    if (rgba.empty() || rgba.type() != CV_8UC4 || columns <= 0) return scene;
    scene.columns = std::min(columns, rgba.cols);
    scene.rows = std::clamp(static_cast<int>(std::lround(static_cast<double>(scene.columns) * rgba.rows / rgba.cols)), 1,
                            rgba.rows);
    scene.means.resize(static_cast<size_t>(scene.columns) * static_cast<size_t>(scene.rows));
    constexpr int kSide = 4;  // pixels sampled across and down a cell
    for (int cy = 0; cy < scene.rows; ++cy) {
        const int y0 = cy * rgba.rows / scene.rows, y1 = (cy + 1) * rgba.rows / scene.rows;
        for (int cx = 0; cx < scene.columns; ++cx) {
            const int x0 = cx * rgba.cols / scene.columns, x1 = (cx + 1) * rgba.cols / scene.columns;
            int sum = 0;
            for (int j = 0; j < kSide; ++j) {
                const cv::Vec4b* row = rgba.ptr<cv::Vec4b>(y0 + (2 * j + 1) * (y1 - y0) / (2 * kSide));
                for (int i = 0; i < kSide; ++i) {
                    const cv::Vec4b& p = row[x0 + (2 * i + 1) * (x1 - x0) / (2 * kSide)];
                    sum += (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8;
                }
            }
            scene.means[static_cast<size_t>(cy * scene.columns + cx)] = static_cast<uint8_t>(sum / (kSide * kSide));
        }
    }
    return scene;
}

int ChangedCells(const SceneCells& a, const SceneCells& b, int level) {
    if (a.columns != b.columns || a.rows != b.rows || a.means.size() != b.means.size())
        return static_cast<int>(std::max(a.means.size(), b.means.size()));
    int changed = 0;
    for (size_t i = 0; i < a.means.size(); ++i) changed += std::abs(a.means[i] - b.means[i]) > level ? 1 : 0;
    return changed;
}

cv::Rect TurnedRect(const cv::Rect& r, int turns, int width, int height) {
    switch (turns) {
        case 1: return cv::Rect(height - r.y - r.height, r.x, r.height, r.width);
        case 2: return cv::Rect(width - r.x - r.width, height - r.y - r.height, r.width, r.height);
        case 3: return cv::Rect(r.y, width - r.x - r.width, r.height, r.width);
        default: return r;
    }
}

namespace {

// Workers whose step was still in flight when their tracker was destroyed: each ends on its
// own (and frees its tracker's state) and is joined when the next is added once it is gone,
// or at the program's end (this list is made after OpenCV's own state, so it is gone before
// that is).
class EndingWorkers {
public:
    static EndingWorkers& All() {
        static EndingWorkers workers;
        return workers;
    }
    void Add(std::thread worker, std::shared_ptr<std::atomic<bool>> ended) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& w : mWorkers) {
            if (w.second->load() && w.first.joinable()) w.first.join();
        }
        mWorkers.erase(std::remove_if(mWorkers.begin(), mWorkers.end(), [](const auto& w) { return !w.first.joinable(); }),
                       mWorkers.end());
        mWorkers.emplace_back(std::move(worker), std::move(ended));
    }
    ~EndingWorkers() {
        for (auto& w : mWorkers) {
            if (w.first.joinable()) w.first.join();
        }
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> mWorkers;
};

}  // namespace

MeshFaceTracker::MeshFaceTracker() : mCore(std::make_shared<Core>()) {}
MeshFaceTracker::~MeshFaceTracker() { mCore->StopWorker(); }
bool MeshFaceTracker::Load(const std::string& detectorPath, const std::string& meshPath, const char* caller) {
    return mCore->Load(detectorPath, meshPath, caller);
}
void MeshFaceTracker::Track(const unsigned char* rgba, int width, int height, int orientation,
                            std::vector<TrackedFace>& faces) {
    mCore->Track(rgba, width, height, orientation, faces);
}
void MeshFaceTracker::Reset() { mCore->Reset(); }
void MeshFaceTracker::SetDetectInterval(int frames) { mCore->SetDetectInterval(frames); }
void MeshFaceTracker::FrameShown() { mCore->FrameShown(); }
void MeshFaceTracker::WaitForSearch() { mCore->WaitForSearch(); }
void MeshFaceTracker::SetSearchInStep(int frames, int spacing) { mCore->SetSearchInStep(frames, spacing); }
void MeshFaceTracker::SetBackgroundSearch(bool on) { mCore->SetBackgroundSearch(on); }
long long MeshFaceTracker::SearchesQueued() const { return mCore->SearchesQueued(); }
long long MeshFaceTracker::StaleResultsDropped() const { return mCore->StaleResultsDropped(); }
long long MeshFaceTracker::SearchStepsStarted() const { return mCore->SearchStepsStarted(); }
long long MeshFaceTracker::StepsRunByRoad() const { return mCore->StepsRunByRoad(); }
long long MeshFaceTracker::FramesMeetingAStep() const { return mCore->FramesMeetingAStep(); }
long long MeshFaceTracker::StarvedSteps() const { return mCore->StarvedSteps(); }
void MeshFaceTracker::SetStepHook(std::function<void()> hook) { mCore->SetStepHook(std::move(hook)); }

bool MeshFaceTracker::Core::Load(const std::string& detectorPath, const std::string& meshPath, const char* caller) {
    // A search in flight is cancelled, and its step in flight waited for (it uses the
    // networks): waiting for the whole search would take seconds beside busy programs.
    Reset();
    WaitForSearch();
    if (!mFinder.Load(detectorPath, "", meshPath, caller)) return false;
    // The search's own networks, with the full-range detector when it is present.
    const std::string fullRange = FolderOf(detectorPath) + "/" + kFullRangeFile;
    const bool haveFullRange = IsFile(fullRange);
    if (!haveFullRange)
        OV_LOGW("%s: %s is missing: faces smaller than about 6 %% of the frame are not found", caller, fullRange.c_str());
    if (!mSearchFinder.Load(detectorPath, haveFullRange ? fullRange : "", meshPath, caller)) return false;
    // The networks' first runs (their buffers allocated) here, not on the first frames and
    // the first search's steps.
    mFinder.WarmUp();
    mSearchFinder.WarmUp();
    std::lock_guard<std::mutex> lock(mMutex);
    mQueued = mDropped = mStepsByRoad = mFramesMeetingAStep = mStarvedSteps = 0;
    mManyProcessors = UsableProcessors() > 1;
    cpu_set_t affinity;
    CPU_ZERO(&affinity);
    const int quota = QuotaProcessors();
    mQuotaHost = quota > 0 && sched_getaffinity(0, sizeof(affinity), &affinity) == 0 && quota < CPU_COUNT(&affinity);
    mQuotaMsPerPeriod = quota * kQuotaPeriodMs;
    return true;
}

void MeshFaceTracker::Core::Reset() {
    mTracks.clear();
    mFrame = 0;
    mLastQueued = -1;
    mLastSearchEnd = -1;
    mNextId = 0;
    std::lock_guard<std::mutex> lock(mMutex);
    ++mGeneration;
    mPendingFrame = -1;
    mHasResult = false;
    mResult.clear();
    mFrameOnRoad = false;
    mQuiet = false;
    mEmptySearches = 0;
    mNoFaceTracked = true;
    mSearchedScene = SceneCells();
    mSceneMoved = mSearchForMove = false;
    mIdle.notify_all();
    mWake.notify_all();  // a search in flight stops at its next step
}

void MeshFaceTracker::Core::SetStepHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mStepHook = std::move(hook);
}

void MeshFaceTracker::Core::SetSearchInStep(int frames, int spacing) {
    std::lock_guard<std::mutex> lock(mMutex);
    mInStep = std::max(frames, 0);
    mInStepSpacing = std::max(spacing, 1);
    mWake.notify_all();  // a worker waiting for a step's turn looks again
}

double MeshFaceTracker::Core::StepCostMs(int kind) const {
    // One step far longer than the others of its kind (the machine took the processor, a
    // first touch of memory) does not hold back the next ones: the longest but one.
    if (kind >= 0) {
        const LastTimes<kStepsKept>& steps = mSteps[static_cast<size_t>(kind)];
        return steps.Empty() ? kFirstStepMs : steps.LongestButOne();
    }
    // A buffer: the dearest kind's cost.
    double cost = 0;
    for (const LastTimes<kStepsKept>& steps : mSteps) {
        if (!steps.Empty()) cost = std::max(cost, steps.LongestButOne());
    }
    return cost > 0 ? cost : kFirstStepMs;
}

bool MeshFaceTracker::Core::StepCostKnown(int kind) const {
    return kind >= 0 && !mSteps[static_cast<size_t>(kind)].Empty();
}

double MeshFaceTracker::Core::StarvedStepMs(double costMs, double stepWallMs) const {
    // On the only processor a step may wait for a whole frame: it gives way to the road.
    const double frame = mManyProcessors || mIntervals.Empty() ? 0.0 : mIntervals.Longest();
    // There a step has the time the road leaves: where the frames take most of it, a step
    // spans several frames without any other program taking the processor. What the road's
    // thread ran while the step did tells that best (a frame whose Track runs long, which no
    // interval counts yet, included); else the road's share of recent frames.
    double left = mManyProcessors || mRoadDuty < 0 ? 1.0 : std::max(1.0 - mRoadDuty, kLeastLeftShare);
    if (!mManyProcessors && stepWallMs >= 1.0 && mStepRoadCpuMs >= 0) {
        const double roadMs = CpuMs(mStepRoadClock) - mStepRoadCpuMs;
        if (roadMs >= 0) left = std::max(1.0 - roadMs / stepWallMs, kLeastLeftShare);
    }
    return kStarvedFactor * (costMs > 0 ? costMs : StepCostMs(mWorkerStepKind)) / left + kStepMarginMs + frame;
}

double MeshFaceTracker::Core::StepBesideTrackMs() const {
    return Ms(Clock::now() - std::max(mTrackStart, mWorkerStepStart));
}

double MeshFaceTracker::Core::WorkerShare() const { return std::clamp(mWorkerShare, 0.05, 1.0); }

double MeshFaceTracker::Core::RoadShare() const { return std::clamp(std::max(mRoadShare, mStepShare), 0.05, 1.0); }

void MeshFaceTracker::Core::WakeWorker() {
    { const std::unique_lock<std::mutex> lock = RoadLock(); }  // a worker between its look and its wait has waited
    mWake.notify_all();
}

void MeshFaceTracker::Core::FollowRoadNice(int roadNice) {
    if (roadNice == mRoadNice && mWorkerNice == std::min(kWorkerNice, roadNice + mWorkerNiceAbove)) return;
    mRoadNice = roadNice;
    mLiftNice = roadNice;
    mWorkerNice = std::min(kWorkerNice, roadNice + mWorkerNiceAbove);
    if (mWorkerThread != 0) SetThreadNice(mWorkerThread, WorkerNiceNow());
}

int MeshFaceTracker::Core::WorkerNiceNow() const {
    return mWorkerRaised ? mRoadNice : mWorkerNear ? std::min(kWorkerNice, mRoadNice + NearNiceAbove()) : mWorkerNice;
}

std::unique_lock<std::mutex> MeshFaceTracker::Core::RoadLock() {
    std::unique_lock<std::mutex> lock(mMutex, std::defer_lock);
    RoadRelock(lock);
    return lock;
}

void MeshFaceTracker::Core::RoadRelock(std::unique_lock<std::mutex>& lock) {
    if (lock.try_lock()) return;
    // Held, most often by the worker between its steps: at its low priority, a program that
    // takes its processor would keep it there, and the road waiting, for as long as that
    // program runs (tens of milliseconds beside one busy program). Where the process may
    // bring it back down, the worker runs at the road's priority until the road has the lock.
    const long worker = mLiftThread.load();
    const bool lifted = worker != 0 && SetThreadNice(worker, mLiftNice.load());
    lock.lock();
    if (lifted && mWorkerThread == worker) SetThreadNice(worker, WorkerNiceNow());
}

void MeshFaceTracker::Core::SetWorkerProcessors(WorkerPlace place) {
    if (mWorkerThread == 0 || !mRoadSetKnown) return;
    if (place != WorkerPlace::kAll && (mRoadProcessor < 0 || !CPU_ISSET(mRoadProcessor, &mRoadSet))) place = WorkerPlace::kAll;
    if (place == WorkerPlace::kOffRoad && CPU_COUNT(&mRoadSet) < 2) place = WorkerPlace::kAll;
    if (place == mWorkerPlace && (place == WorkerPlace::kAll || mRoadProcessor == mWorkerPlaceProcessor)) return;
    cpu_set_t set = mRoadSet;  // the road's affinity
    if (place == WorkerPlace::kOffRoad) CPU_CLR(mRoadProcessor, &set);
    if (place == WorkerPlace::kOnRoad) {
        CPU_ZERO(&set);
        CPU_SET(mRoadProcessor, &set);
    }
    if (sched_setaffinity(static_cast<pid_t>(mWorkerThread), sizeof(set), &set) == 0) {
        mWorkerPlace = place;
        mWorkerPlaceProcessor = mRoadProcessor;
    }
}

double MeshFaceTracker::Core::TimeLeftMs() const {
    const double interval = mIntervals.Empty() ? 0.0 : mIntervals.Shortest();
    return std::chrono::duration<double, std::milli>(mTrackStart - Clock::now()).count() + interval;
}

void MeshFaceTracker::Core::FrameShown() {
    std::unique_lock<std::mutex> lock = RoadLock();
    mHeldByFrames = true;
    mFrameOnRoad = false;
    ++mFramesShown;
    ReadProcessTime();
    const Clock::time_point now = Clock::now();
    mLastShownEnd = now;  // and again when this returns
    // The road's share of its processor over this frame: its thread's processor time since
    // Track started over the wall time (less where other programs take part of it; a road
    // thread that waits for other work counts as having less, which only asks less of it).
    const double frameWallMs = mTrackStarted ? Ms(now - mTrackStart) : 0.0;
    if (mRoadClockKnown && frameWallMs >= 1.0) {
        const double sample = std::clamp((CpuMs(mRoadClock) - mTrackCpuMs) / frameWallMs, 0.0, 1.0);
        mRoadShare += kShareSmoothing * (sample - mRoadShare);
        mRoadShareLast = sample;
    }
    mStepShare *= kStepShareDecay;
    // The frame is off the road: the worker may use every processor again.
    PlaceWorker();
    // A worker's step that has waited for the processor far longer than it costs, or a
    // worker that waited for a step's turn and has not once woken (it looks every few
    // milliseconds) since the last frame was shown, although the road then left the
    // processors idle for a while: other programs keep the worker from the processors. For
    // the next kStarvedFrames frames it runs at the road's priority where it may come back,
    // or the road runs the steps; then the worker has its turn again (a bar is not renewed
    // while it lasts).
    // A worker that may not come back to the road's priority, judged kept from the
    // processors, starts its steps as soon as the road's work has ended, whether or not
    // they end before the next frame: there the first step of a kind, whose cost is a
    // guess, is judged by the dearer of the guess and the processor time it has had so far
    // (one that runs on while it has the processor is not kept from it). So is every step
    // on the only processor, where a raised step that meets the next frame takes part of it
    // (one that costs more than its kind did, as in a slower build or beside a build that
    // shares the memory, had the processor all along). Elsewhere the verdict only raises the
    // worker, off the road's processor while the frame is on the road.
    const double stepWallMs = mWorkerInStep ? Ms(now - mWorkerStepStart) : 0.0;
    const bool judgedByTimeHad = !mManyProcessors || (!mWorkerMayReturn && !StepCostKnown(mWorkerStepKind));
    const double stepRanMs =
        mWorkerInStep && mWorkerStepCpuMs >= 0 && judgedByTimeHad ? CpuMs(mWorkerClock) - mWorkerStepCpuMs : 0.0;
    const bool slowStep =
        mWorkerInStep && stepWallMs > StarvedStepMs(std::max(stepRanMs, StepCostMs(mWorkerStepKind)), stepWallMs);
    const bool asleep = mWorkerWaitingAtShown && mWorkerWaiting && mWorkerLooks == mWorkerLooksAtShown &&
                        mLastGapMs >= kAwakeGapMs;
    if ((slowStep || asleep) && mFramesShown >= mWorkerStarvedUntil) mWorkerStarvedUntil = mFramesShown + kStarvedFrames;
    // Between frames a starved worker runs raised (where it may), also a step that Track
    // lowered on the only processor.
    if (mFramesShown < mWorkerStarvedUntil) RaiseWorker(true);
    mWorkerWaitingAtShown = mWorkerWaiting;
    mWorkerLooksAtShown = mWorkerLooks;
    // The search's share of the frames' time, which the worker's steps that meet a frame draw
    // on where it counts (BudgetCounts): it grows with their time, up to the dearest step's
    // cost (and a little more, below), or the offered one's where that is dearer (a kind not
    // seen yet is costed at kFirstStepMs, which may be more than any kind seen costs: capped
    // below it, the share would never let that step start).
    const double frameMs = mLastShown == Clock::time_point{} ? 0.0 : Ms(now - mLastShown);
    mLastShown = now;
    const double roadStep = StepCostMs(mOffered != nullptr ? mOfferKind : kNoKind) / RoadShare();
    const double rate = RoomAtRest() ? kEmptyRoomShare : kOneProcessorShare;  // (as after empty searches)
    const double most = std::max(StepCostMs(kNoKind), mOffered != nullptr ? StepCostMs(mOfferKind) : 0.0);
    // The cap holds this frame's part over the dearest step (the part that passes the step's
    // cost is not lost to the search while the step waits for the frame to be shown), and a
    // step in flight that will draw on the share when it ends (in full, at its processor
    // time) lifts it by what it has had so far: beside busy programs the worker's step runs
    // over several frames, and a cap on the share alone would lose their time to the search
    // (it would move on at half its share or less).
    double inFlightMs = 0.0;
    if (mWorkerInStep && mHeldByFrames && mStepMetFrame && BudgetCounts())
        inFlightMs = mWorkerStepCpuMs >= 0 ? std::max(CpuMs(mWorkerClock) - mWorkerStepCpuMs, 0.0)
                                           : StepCostMs(mWorkerStepKind);
    mShareCreditMs = std::min(mShareCreditMs + rate * frameMs, most + rate * frameMs + inFlightMs);
    mShownSinceTrack = true;
    // The step offered now was offered when the last frame was shown too: the worker had a
    // whole frame and did not start it.
    const bool offerWaited = mOffered != nullptr && mOfferSerial == mOfferSerialAtShown;
    mOfferSerialAtShown = mOffered != nullptr ? mOfferSerial : -1;
    lock.unlock();
    mWake.notify_all();
    if (mInStep > 0) return;
    // Here the road is idle until the next frame: a step that fits before it runs on this
    // thread. Nothing here waits for the worker.
    RoadRelock(lock);
    const double left = mIntervals.Empty() ? 0.0 : TimeLeftMs();
    bool run = false;
    // A step the worker is kept from (other programs take the processors and it may not come
    // back to the road's priority, or it left the step waiting for a whole frame) runs here
    // where it fits before the next frame; on the only processor so does every step of a
    // worker that may not come back (it runs a little below the road, and its steps beside
    // the frames count against the search's share). The worker has the search's share of
    // frames that leave no time: run here, such a step would hold the next frame.
    // (Where it may not come back; on the only processor, not where the far thread takes them.)
    // A kind of step not measured yet is left to the worker (but under a quota): its cost is a
    // guess, and the first of a kind may cost several times that, all of it holding the next
    // frame here.
    const bool userStepHere = (!mManyProcessors && !FarStepNow()) || mFramesShown < mWorkerStarvedUntil;
    if (mOffered != nullptr && !mOfferTaken && !mIntervals.Empty() && (mQuotaHost || StepCostKnown(mOfferKind)))
        run = ((!mWorkerMayReturn && userStepHere) || offerWaited || mQuotaHost) && left >= roadStep + kStepMarginMs;
    // Under a CPU quota every step runs here: a worker's step beside the road (which other
    // programs may move to another processor of its affinity, or keep from its own for a
    // while) would use the quota twice over at times, and the throttle would then stop the
    // road. One that does not fit before the next frame runs within the search's share of
    // the frames' time (which it draws on in full): on this thread alone the process never
    // uses more than one processor, so the frames pay the share in time, never in a
    // throttled period.
    if (!run && mQuotaHost && mOffered != nullptr && !mOfferTaken) {
        const double cost = StepCostMs(mOfferKind);
        run = mShareCreditMs >= cost;
        if (run) mShareCreditMs -= cost;
    }
    lock.unlock();
    if (run) RunOfferedStep(true);
    RoadRelock(lock);
    mLastShownEnd = Clock::now();
    lock.unlock();
    mWake.notify_all();
}

void MeshFaceTracker::Core::WaitForSearch() {
    std::unique_lock<std::mutex> lock(mMutex);
    mFrameOnRoad = false;  // a held search runs now: it is waited for
    ++mWaiters;
    // The caller waits: the search runs at the road's priority where the worker may come
    // back from it (other programs would keep it from the processors meanwhile).
    RaiseWorker(true);
    mWake.notify_all();
    mIdle.wait(lock, [this] { return mPendingFrame < 0 && !mSearching; });
    --mWaiters;
    if (mWaiters == 0 && mFramesShown >= mWorkerStarvedUntil) RaiseWorker(false);
}

long long MeshFaceTracker::Core::SearchesQueued() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueued;
}

long long MeshFaceTracker::Core::SearchStepsStarted() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSearchSteps;
}

long long MeshFaceTracker::Core::StepsRunByRoad() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mStepsByRoad;
}

void MeshFaceTracker::Core::RaiseWorker(bool raise) {
    if (mWorkerThread == 0) return;  // not started yet (0 would name the calling thread)
    if ((raise != mWorkerRaised || mWorkerNear) && !(raise && !mWorkerMayReturn) &&
        SetThreadNice(mWorkerThread, raise ? mRoadNice : mWorkerNice)) {
        mWorkerRaised = raise;
        mWorkerNear = false;
    }
    PlaceWorker();
}

void MeshFaceTracker::Core::LowerWorkerNear() {
    // Where it may come back: a little below the road (as a worker that may not), so that a
    // starved search still moves on while the frame is on the only processor.
    const int near = std::min(kWorkerNice, mRoadNice + NearNiceAbove());
    if (mWorkerNear) return PlaceWorker();  // already there
    if (!mWorkerMayReturn || near >= mWorkerNice) return RaiseWorker(false);
    if (SetThreadNice(mWorkerThread, near)) {
        mWorkerRaised = false;
        mWorkerNear = true;
    }
    PlaceWorker();
}

void MeshFaceTracker::Core::PlaceWorker() {
    // A worker near the road's priority (raised, or one that may not come back to it) keeps
    // off the road's processor while the frame is on the road (more than one processor).
    // Where a CPU quota grants fewer processors than the affinity holds, the worker stays on
    // the road's processor: the two never use the quota at once, and the one-processor
    // rules keep the worker's steps between the frames.
    if (mQuotaHost) SetWorkerProcessors(WorkerPlace::kOnRoad);
    else if (mFrameOnRoad && mManyProcessors && (mWorkerRaised || mWorkerNear || !mWorkerMayReturn))
        SetWorkerProcessors(WorkerPlace::kOffRoad);
    else SetWorkerProcessors(WorkerPlace::kAll);
}

long long MeshFaceTracker::Core::StarvedSteps() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mStarvedSteps;
}

long long MeshFaceTracker::Core::FramesMeetingAStep() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFramesMeetingAStep;
}

long long MeshFaceTracker::Core::StaleResultsDropped() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDropped;
}

void MeshFaceTracker::Core::StopWorker() {
    std::unique_lock<std::mutex> lock(mMutex);
    mStop = true;
    // A step in flight ends at the road's priority, where the worker may come back to it.
    if (mWorkerInStep) RaiseWorker(true);
    mWake.notify_all();
    if (!mWorker.joinable()) return;
    mIdle.wait(lock, [this] { return !mInHook; });
    // A step in flight (a network pass cannot stop half-way; other programs may keep it
    // from the processors for long) is not waited for: it ends on its own, with this state,
    // which the worker's thread shares (and then frees, when it holds it last).
    const bool ended = mWorkerEnded->load();
    lock.unlock();
    if (ended)
        mWorker.join();
    else
        EndingWorkers::All().Add(std::move(mWorker), mWorkerGone);
}

void MeshFaceTracker::Core::MarkWorkerEnded() {
    std::lock_guard<std::mutex> lock(mMutex);
    mLiftThread = 0;
    mWorkerEnded->store(true);
    mIdle.notify_all();
}

bool MeshFaceTracker::Core::SearchReady() const {
    // A frame is waiting; the first is held until it is shown or the next comes.
    return mPendingFrame >= 0 && !(mFrameOnRoad && !mHeldByFrames && mInStep == 0);
}

bool MeshFaceTracker::Core::SpareWanted() const {
    if (mSpareType < 0) return false;
    int ready = mPending.size() == mSpareSize && mPending.type() == mSpareType ? 1 : 0;
    for (const cv::Mat& spare : mSpares) ready += spare.size() == mSpareSize && spare.type() == mSpareType ? 1 : 0;
    return ready + (mSearching ? 1 : 0) < kSpareBuffers;
}

bool MeshFaceTracker::Core::StepMayStart() const {
    if (mRoadTaking > 0) return false;  // the caller's thread runs them
    if (mWaiters > 0) return true;
    if (mTrackRunning || RoadWorkRunning()) return false;  // the road's parallel loops
    if (mInStep > 0) return true;
    if (!mHeldByFrames) return !mFrameOnRoad;  // the first frame is held
    // Under a CPU quota the search's steps run on the road's thread (FrameShown): the
    // worker makes buffers only, where the quota leaves room.
    if (mQuotaHost && (mOfferKind != kNoKind || !QuotaLeaves(StepCostMs(mOfferKind)))) return false;
    if (!mManyProcessors) return OneProcessorStepMayStart();
    // With nobody in view, a worker near the road's priority takes its share of the frames' time.
    if (BudgetCounts() && mShareCreditMs < StepCostMs(mOfferKind)) return false;
    // Other programs keep the worker from the processors and it may not come back to the
    // road's priority: it takes what it gets (a step as soon as the road's work has ended,
    // off the road's processor while the frame is on the road), and the road runs the
    // steps that fit between its frames.
    if (!mWorkerMayReturn && mFramesShown < mWorkerStarvedUntil) return true;
    // No interval seen yet: when the next frame comes is unknown, so steps wait for it,
    // unless none comes for a second after the shown one (a host showing a still).
    if (mIntervals.Empty()) return !mFrameOnRoad && Clock::now() - mLastShownEnd > std::chrono::seconds(1);
    const double left = TimeLeftMs();
    // No frame for three of the longest intervals: the host has stopped (the shortest one
    // may be a frame that came soon after a late one).
    if (Ms(Clock::now() - mTrackStart) > 3 * mIntervals.Longest()) return true;
    // A cost that fits no frame any more (one step far longer than the others) is measured
    // again once in a while, with the frame's whole time ahead.
    if (RestedForFrames() && mFrameOnRoad) return true;
    // Once a search found nothing new, a paint that may use every processor (a software
    // rasteriser) is left alone.
    if (mFrameOnRoad && mQuiet) return false;
    // A step that fits before the next frame.
    const double cost = StepCostMs(mOfferKind);
    if (left >= ManyProcessorStepMs(cost)) return true;
    // Frames that leave no gap it fits (frames back to back, or a step dearer than the
    // road's paint): once it has waited for a shown frame, the step starts as the frame's
    // Track ends, with the most time ahead, where the search's share of the frames' time
    // covers the part of it foreseen to meet the next Track (the part that does draws on it).
    // With nobody in view, only where the host leaves gaps between its frames (the share is
    // then the empty room's): with frames back to back the search rests, such a step waits
    // for its probe.
    const bool waited = mOfferKind == kNoKind || mOfferSerialAtShown == mOfferSerial;
    return waited && mFrameOnRoad && (!RoomAtRest() || FramesLeaveGaps()) && mShareCreditMs >= cost - left;
}

void MeshFaceTracker::Core::ReadProcessTime() {
    if (!mQuotaHost) return;
    const Clock::time_point now = Clock::now();
    mProcessTimes.emplace_back(now, CpuMs(CLOCK_PROCESS_CPUTIME_ID));
    // Kept: one read at least a period old, and the ones since.
    while (mProcessTimes.size() > 2 && Ms(now - mProcessTimes[1].first) >= kQuotaPeriodMs) mProcessTimes.pop_front();
}

bool MeshFaceTracker::Core::QuotaLeaves(double costMs) const {
    if (mProcessTimes.empty()) return true;
    // What the process used over the last period (from the read nearest a period ago).
    const Clock::time_point now = Clock::now();
    const auto& [when, cpu] = mProcessTimes.front();
    const double wall = std::max(Ms(now - when), kQuotaPeriodMs);
    const double used = (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu) * kQuotaPeriodMs / wall;
    return used + costMs <= kQuotaUse * mQuotaMsPerPeriod;
}

bool MeshFaceTracker::Core::StepFitsGap(double costMs) const {
    return !mFrameOnRoad && !mIntervals.Empty() &&
           TimeLeftMs() >= kStepMarginMs + (mWorkerMayReturn || FarStepNow() ? 0.0 : costMs / WorkerShare());
}

bool MeshFaceTracker::Core::FarStepNow() const {
    // A worker that may not come back to the road's priority, on the only processor, while
    // the road has its processor (no other program takes it), the frames leave time between
    // them (there a step at the lowest priority runs; frames back to back would hold it for
    // seconds) and the worker is not kept from it: its steps run at the lowest priority, as
    // those of a worker that may come back do.
    return !mWorkerMayReturn && !mFarFailed && !mManyProcessors && !mQuotaHost && FramesPaceSteps() &&
           mFramesShown >= mWorkerStarvedUntil && std::min(mRoadShare, mRoadShareLast) >= kQuietRoadShare &&
           RoadLeavesIdle();
}

bool MeshFaceTracker::Core::OneProcessorStepMayStart() const {
    if (mIntervals.Empty()) return !mFrameOnRoad && Clock::now() - mLastShownEnd > std::chrono::seconds(1);
    if (Ms(Clock::now() - mTrackStart) > 3 * mIntervals.Longest()) return true;  // the host has stopped
    const double cost = StepCostMs(mOfferKind);
    // Between a shown frame and the next, a step that ends before the next comes costs the
    // frames nothing: at the lowest priority it gives the processor up as the frame comes; a
    // worker that may not come back runs only a little below the road, so its step must fit
    // (its cost over its share of the processor).
    if (StepFitsGap(cost)) return true;
    // Else, once the step has waited for a shown frame (frames that leave no gap it fits),
    // within the search's share of the frames' time, which a step that meets a frame is
    // counted against (its processor time).
    const bool waited = mOfferKind == kNoKind || mOfferSerialAtShown == mOfferSerial;  // (a buffer is not offered)
    return waited && mShareCreditMs >= cost;
}

void MeshFaceTracker::Core::RunStep(const std::function<void()>& step, long long generation, int kind) {
    const bool search = kind != kNoKind;
    std::unique_lock<std::mutex> lock(mMutex);
    // A search step is offered to the caller's thread while the worker waits for its turn;
    // a buffer is made on the worker only (the road never touches fresh memory).
    mOffered = search ? &step : nullptr;
    mOfferTaken = false;
    mOfferDone = false;
    mOfferKind = kind;
    if (search) ++mOfferSerial;
    mWake.notify_all();
    for (;;) {
        if (mOfferTaken) {
            mWake.wait(lock, [this] { return mOfferDone; });
            mOffered = nullptr;
            mOfferTaken = false;
            if (mOfferFailed) {
                mOfferFailed = false;
                throw StepFailed{mOfferError};
            }
            return;
        }
        // A buffer is not made while the road waits for a search to end, or while a search
        // may start (where no buffer's cost fits, as under a quota the road nearly fills, a
        // buffer the worker waits to make would keep every search waiting): it is made later.
        if (mStop || generation != mGeneration || (search && mCancelSearch) ||
            (!search && (mRoadTaking > 0 || SearchReady()))) {
            mOffered = nullptr;
            throw SearchCancelled();
        }
        ++mWorkerLooks;
        if (StepMayStart()) break;
        // A frame's end or start wakes the worker; the short waits follow the predicted gap.
        mWorkerWaiting = true;
        if (mQuotaHost && FramesPaceSteps()) {
            // Under a CPU quota the road runs the search's steps: the worker waits for that
            // without looking (each look costs the quota too); for a buffer it looks now
            // and then.
            if (search) mWake.wait(lock);
            else mWake.wait_for(lock, std::chrono::milliseconds(kQuotaLookMs));
        } else {
            mWake.wait_for(lock, std::chrono::milliseconds(5));
        }
        mWorkerWaiting = false;
    }
    mOffered = nullptr;
    // Kept from the processors by other programs: the steps run at the road's priority for
    // a while, where the worker may come back to it.
    // On the only processor, while the frame is on the road, a little below it at most; a
    // step of the search's share of the frames (one that does not fit the gap before the
    // next) a little below the road too, so that it has that share.
    const bool raise = mFramesShown < mWorkerStarvedUntil || mWaiters > 0;
    mShareStep = !mManyProcessors && FramesPaceSteps() && !StepFitsGap(StepCostMs(kind));
    // A search step between the frames, where the far thread takes them, runs there (a
    // buffer is made here).
    const bool far = search && !mShareStep && FarStepNow();
    mSpillStep = mManyProcessors && FramesPaceSteps() && !mIntervals.Empty() &&
                 TimeLeftMs() < ManyProcessorStepMs(StepCostMs(kind));
    mStepSpillMs = 0.0;
    if ((raise && !mManyProcessors && mFrameOnRoad && mWaiters == 0) || (mShareStep && !raise)) LowerWorkerNear();
    else RaiseWorker(raise);
    PlaceWorker();
    ++mStepsStarted;
    if (search) ++mSearchSteps;
    if (mTrackRunning) mMetStep = true;
    mStepMetFrame = mFrameOnRoad || mTrackRunning;
    mWorkerInStep = true;
    mWorkerStepStart = Clock::now();
    mWorkerStepCpuMs = far || !mWorkerClockKnown ? -1.0 : ThreadCpuMs();
    mWorkerStepKind = kind;
    mStepRoadClock = mRoadClock;
    mStepRoadCpuMs = mRoadClockKnown ? CpuMs(mRoadClock) : -1.0;
    const std::function<void()> hook = search ? mStepHook : nullptr;
    mInHook = static_cast<bool>(hook);  // a stop waits for the hook (it is the caller's code)
    lock.unlock();
    const auto hookEnded = [this] {
        std::lock_guard<std::mutex> guard(mMutex);
        if (!mInHook) return;
        mInHook = false;
        mIdle.notify_all();
    };
    // In place: the step's layers run on the thread that runs it, at its priority, and
    // OpenCV's parallel loops are free again as soon as the step ends.
    const std::function<void()> run = [&] {
        if (hook) {
            hook();
            hookEnded();
        }
        cv::parallel_for_(cv::Range(0, 1), [&step](const cv::Range&) { step(); });
    };
    double ms = 0.0, wallMs = 0.0;
    try {
        if (far) RunOnFar(run, ms, wallMs);
        else RunTimed(run, ms, wallMs);
    } catch (...) {
        hookEnded();
        lock.lock();
        mWorkerInStep = false;
        ++mStepsEnded;
        if (mTrackRunning) mMetStep = true;
        // The search ends here: the worker is back at its own priority.
        RaiseWorker(false);
        lock.unlock();
        mWake.notify_all();
        throw;
    }
    lock.lock();
    mWorkerInStep = false;
    if (mTrackRunning) mMetStep = true;
    ++mStepsEnded;
    if (search) mSteps[static_cast<size_t>(kind)].Add(ms);  // a buffer made ready is no search step
    // A step that met a frame took its processor time from the frames (or from other
    // programs: counted in full all the same).
    if (BudgetCounts() && mHeldByFrames && mStepMetFrame) {
        mShareCreditMs = std::max(mShareCreditMs - ms, -ms);
    } else if (mSpillStep && mHeldByFrames) {
        if (mTrackRunning) mStepSpillMs += StepBesideTrackMs();
        mShareCreditMs = std::max(mShareCreditMs - mStepSpillMs, -mStepSpillMs);
    }
    // (the share the worker's own steps had: the far thread's run at the lowest priority)
    if (wallMs >= 1.0 && !far) mWorkerShare += kShareSmoothing * (std::clamp(ms / wallMs, 0.0, 1.0) - mWorkerShare);
    mFramesShownAtStep = mFramesShown;
    ReadProcessTime();
    // A step that waited for the processor longer than it ran: the worker's priority loses
    // to other programs, and its steps would hold the search up for frames.
    if (mHeldByFrames && wallMs > StarvedStepMs(ms, wallMs)) {
        if (mFramesShown >= mWorkerStarvedUntil) mWorkerStarvedUntil = mFramesShown + kStarvedFrames;
        ++mStarvedSteps;
    }
    if (mFramesShown >= mWorkerStarvedUntil && mWaiters == 0) RaiseWorker(false);
    lock.unlock();
    mWake.notify_all();
}

void MeshFaceTracker::Core::RunOnFar(const std::function<void()>& run, double& cpuMs, double& wallMs) {
    std::unique_lock<std::mutex> lock(mFarMutex);
    if (!mFar.joinable()) {
        // Started by the worker (a thread has its maker's priority), it lowers itself.
        int nice = 0;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            nice = std::min(kWorkerNice, mRoadNice + kWorkerNiceAbove);
        }
        try {
            mFar = std::thread([this, nice] { FarLoop(nice); });
        } catch (const std::system_error& e) {
            OV_LOGW("MeshFaceTracker: the search's low-priority thread could not be started: %s", e.what());
            lock.unlock();
            {
                std::lock_guard<std::mutex> guard(mMutex);
                mFarFailed = true;
            }
            return RunTimed(run, cpuMs, wallMs);
        }
    }
    mFarJob = &run;
    mFarDone = false;
    mFarError = nullptr;
    mFarWake.notify_all();
    mFarWake.wait(lock, [this] { return mFarDone; });
    mFarJob = nullptr;
    cpuMs = mFarCpuMs;
    wallMs = mFarWallMs;
    if (mFarError) std::rethrow_exception(std::exchange(mFarError, nullptr));
}

void MeshFaceTracker::Core::FarLoop(int nice) {
    // At the lowest priority, in the batch class, with the shortest time slice (as the worker).
    ScheduleThisThread(nice, kWorkerSliceNs, true);
    std::unique_lock<std::mutex> lock(mFarMutex);
    for (;;) {
        mFarWake.wait(lock, [this] { return mFarStop || (mFarJob != nullptr && !mFarDone); });
        if (mFarJob == nullptr || mFarDone) return;  // stopped
        const std::function<void()>* job = mFarJob;
        lock.unlock();
        double cpuMs = 0.0, wallMs = 0.0;
        std::exception_ptr error;
        try {
            RunTimed(*job, cpuMs, wallMs);
        } catch (...) {
            error = std::current_exception();  // (its times are not read)
        }
        lock.lock();
        mFarCpuMs = cpuMs;
        mFarWallMs = wallMs;
        mFarError = error;
        mFarDone = true;
        mFarWake.notify_all();
    }
}

void MeshFaceTracker::Core::StopFar() {
    {
        std::lock_guard<std::mutex> lock(mFarMutex);
        mFarStop = true;
    }
    mFarWake.notify_all();
    if (mFar.joinable()) mFar.join();
}

void MeshFaceTracker::Core::RunOfferedStep(bool inPlace) {
    const std::function<void()>* step = nullptr;
    std::function<void()> hook;
    int kind = kNoKind;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mOffered == nullptr || mOfferTaken) return;
        mOfferTaken = true;
        step = mOffered;
        kind = mOfferKind;
        ++mStepsStarted;
        ++mStepsByRoad;
        ++mSearchSteps;
        hook = mStepHook;
    }
    // On the caller's thread (the worker waits for it). Beside the frames (inPlace) its layers
    // run on this thread alone, as on the worker's, so that its cost (this thread's processor
    // time) and its wall time (that over the road's share) are as foreseen: OpenCV's other
    // threads may be kept from their processors by other programs. Else (the road waits for
    // the search) with all of OpenCV's threads, its cost the process's processor time. What
    // it throws goes to the worker, whose search it ends.
    const clockid_t clock = inPlace ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID;
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuMs(clock);
    bool failed = false;
    std::string error;
    try {
        if (hook) hook();
        if (inPlace) cv::parallel_for_(cv::Range(0, 1), [step](const cv::Range&) { (*step)(); });
        else (*step)();
    } catch (const std::exception& e) {
        failed = true;
        error = e.what();
    } catch (...) {
        failed = true;
        error = "unknown error";
    }
    const double wallMs = Ms(Clock::now() - start);
    const double cpuMs = CpuMs(clock) - cpuStart;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOfferDone = true;
        mOfferFailed = failed;
        mOfferError = error;
        ++mStepsEnded;
        if (inPlace) {
            // What the step took of the frames' allowance, and what it says of its kind's
            // cost and of the road's share of its processor.
            if (!failed && kind >= 0) mSteps[static_cast<size_t>(kind)].Add(cpuMs);
            // (more than one thread ran it: a share of 1 at most)
            if (!failed && wallMs >= 1.0) mStepShare = std::clamp(cpuMs / wallMs, 0.0, 1.0);
        }
    }
    mWake.notify_all();
}

bool MeshFaceTracker::Core::SearchOf(long long frame) const {
    return mPendingFrame == frame || (mSearching && mSearchingFrame == frame);
}

void MeshFaceTracker::Core::FinishSearchOnRoad(long long searched) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (!SearchOf(searched)) return;
    ++mRoadTaking;
    mWake.notify_all();
    while (SearchOf(searched) && !mStop) {
        if (mOffered != nullptr && !mOfferTaken) {
            lock.unlock();
            RunOfferedStep(false);
            lock.lock();
            continue;
        }
        mWake.wait(lock);  // the worker's step ends, it offers the next, or the search ends
    }
    --mRoadTaking;
}

void MeshFaceTracker::Core::WorkerLoop() {
    // Below the frame road: on a machine with few cores a running search takes the cores
    // the road leaves idle instead of sharing them with it. Where it may come back to the
    // road's priority, a step that other programs keep from the processor is raised.
    const long self = CurrentThreadId();
    int nice = 0;
    const bool known = ThreadNice(self, &nice);  // the road's, inherited
    const bool mayReturn = known && ThreadNiceCanReturn(std::min(kWorkerNice, nice + kWorkerNiceAbove), nice);
    // A worker that may not come back runs a little below the road instead: at the lowest
    // priority other programs would keep it, and the search with it, from the processors.
    int above = kWorkerNiceAbove;
    if (!mayReturn) {
        std::lock_guard<std::mutex> guard(mMutex);
        above = NearNiceAbove();
    }
    const int lowered = std::min(kWorkerNice, nice + above);
    // A short time slice where the kernel lets a thread choose one: a frame's thread that
    // wakes the worker, or is woken, takes the processor back within it.
    // In the batch class: waking (a frame shown, the road's work ended) it never takes the
    // processor from the road, which would hold the frame behind other programs' turns.
    if (known) ScheduleThisThread(lowered, kWorkerSliceNs, true);
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mWorkerThread = self;
        mWorkerClockKnown = pthread_getcpuclockid(pthread_self(), &mWorkerClock) == 0;
        mRoadNice = nice;
        mWorkerNice = lowered;
        mWorkerNiceAbove = above;
        mWorkerMayReturn = mayReturn;
        mLiftNice = nice;
        if (mayReturn) mLiftThread = self;
    }
    std::unique_lock<std::mutex> lock(mMutex);
    cv::Mat frame;
    for (;;) {
        mWake.wait(lock, [&] { return mStop || SearchReady() || SpareWanted(); });
        if (mStop) return;
        if (!SearchReady()) {
            // A buffer for the road's next copy, its pages touched here, between frames.
            const cv::Size size = mSpareSize;
            const int type = mSpareType;
            const long long generation = mGeneration;
            lock.unlock();
            cv::Mat spare;
            try {
                RunStep(
                    [&] {
                        spare.create(size, type);
                        // Row by row: shutting down does not wait for the whole buffer.
                        for (int y = 0; y < spare.rows && !mStop.load(); ++y) spare.row(y).setTo(cv::Scalar::all(0));
                    },
                    generation, kNoKind);
            } catch (const SearchCancelled&) {
            } catch (const std::exception& e) {
                OV_LOGE("MeshFaceTracker: a buffer for the face search could not be made: %s", e.what());
                spare = cv::Mat();
            } catch (const StepFailed&) {
                spare = cv::Mat();
            } catch (...) {
                OV_LOGE("MeshFaceTracker: a buffer for the face search could not be made");
                spare = cv::Mat();
            }
            lock.lock();
            if (!spare.empty()) mSpares.push_back(spare);
            continue;
        }
        cv::swap(frame, mPending);
        const long long searched = mPendingFrame;
        const long long generation = mPendingGeneration;
        const int turns = mPendingTurns;
        const int room = mPendingRoom;
        const double scale = mPendingScale;
        mPendingFrame = -1;
        mSearching = true;
        mSearchingFrame = searched;
        lock.unlock();
        std::vector<MeshResult> found;
        bool cancelled = false;
        try {
            found = mSearchFinder.FindInStill(
                frame, room, [this, generation](FaceFinder::StepKind kind, const std::function<void()>& step) {
                    RunStep(step, generation, static_cast<int>(kind));
                });
        } catch (const SearchCancelled&) {
            cancelled = true;
        } catch (const StepFailed& e) {
            OV_LOGE("MeshFaceTracker: the face search stopped: a step failed: %s", e.what.c_str());
            found.clear();  // taken as a search that found nothing: the next one comes in its time
        } catch (const std::exception& e) {
            OV_LOGE("MeshFaceTracker: the face search stopped: a step failed: %s", e.what());
            found.clear();
        } catch (...) {
            OV_LOGE("MeshFaceTracker: the face search stopped: a step failed: unknown error");
            found.clear();
        }
        // Back into the frame as given (the copy was turned upright).
        const bool sideways = turns % 2 == 1;
        const int width = sideways ? frame.rows : frame.cols, height = sideways ? frame.cols : frame.rows;
        for (MeshResult& mesh : found) {
            MapFromUpright(mesh, turns, width, height);
            if (scale < 1.0) {
                // Back to the frame's pixels (pixel centres map onto pixel centres).
                for (float& v : mesh.points) v = static_cast<float>((v + 0.5) / scale - 0.5);
            }
        }
        lock.lock();
        mSpares.push_back(frame);
        frame = cv::Mat();
        if (!cancelled) {
            mResult = std::move(found);
            mResultFrame = searched;
            mResultGeneration = generation;
            mHasResult = true;
        }
        mSearching = false;
        mSearchingFrame = -1;
        mCancelSearch = false;
        if (mPendingFrame < 0) mIdle.notify_all();
        mWake.notify_all();
    }
}

std::vector<MeshResult> MeshFaceTracker::Core::TakeSearchResult() {
    std::vector<MeshResult> found;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mHasResult) return found;
    // In step with the frames, the result waits for its frame.
    if (mInStep > 0 && mResultGeneration == mGeneration && mFrame - mResultFrame < mInStep) return found;
    mHasResult = false;
    mLastSearchEnd = mFrame;
    if (mResultGeneration != mGeneration) {
        ++mDropped;
        return found;
    }
    // However old: following the found meshes on this frame places the faces still there.
    found.swap(mResult);
    return found;
}

void MeshFaceTracker::Core::QueueSearch(const cv::Mat& frame, int turns) {
    const int room = kMaxTrackedFaces - static_cast<int>(mTracks.size());
    if (room <= 0 || !mSearchOn) return;
    // With nobody in view (frames not in step with the search), whether the scene has changed
    // since the frame last queued: where it has, a face may have come in, and the rest of
    // searches that found nothing ends. Cells of the coarse picture, so that a camera's noise
    // changes nothing.
    SceneCells scene;
    if (mInStep == 0 && mTracks.empty()) {
        scene = CoarseScene(frame, kSceneColumns);
        if (!mSearchedScene.Empty() && ChangedCells(scene, mSearchedScene, kSceneChangeLevel) >= kSceneChangedCells)
            mSceneMoved = true;
    } else {
        mSearchedScene = SceneCells();
        mSceneMoved = mSearchForMove = false;
    }
    // Searched at most kSearchLongSide pixels long: its passes and tiles are parts of the
    // frame, so a face is as large in the networks' inputs either way.
    const double scale = std::min(1.0, static_cast<double>(kSearchLongSide) / std::max(frame.cols, frame.rows));
    const cv::Size scaled(std::max(1, static_cast<int>(std::lround(frame.cols * scale))),
                          std::max(1, static_cast<int>(std::lround(frame.rows * scale))));
    const cv::Size size = turns % 2 == 1 ? cv::Size(scaled.height, scaled.width) : scaled;
    cv::Mat copy;
    {
        const std::unique_lock<std::mutex> lock = RoadLock();
        if (mSearching || mHasResult) {
            // A search of the still room (queued for its rest) leaves the changed scene at its
            // next step: the scene is searched as soon as it has (a search queued for a
            // change runs to its end, so a scene that keeps changing is still searched).
            if (mSearching && mSceneMoved && !mSearchForMove && !mCancelSearch) {
                mCancelSearch = true;
                mWake.notify_all();
            }
            return;  // the frames after the result is taken
        }
        // A frame not started yet is replaced (not in step with the frames: its search is
        // the one due); else the road has kSearchSpacing frames free of the search after
        // each one.
        if (mPendingFrame >= 0 && mInStep > 0) return;
        // A changed scene is searched at once after a search of the still room, and every
        // kSearchSpacing frames while it keeps changing.
        const int spacing = mInStep > 0          ? mInStepSpacing
                            : mSceneMoved          ? (mSearchForMove ? kSearchSpacing : 0)
                            : mQuiet               ? kQuietSpacing
                            : mEmptySearches > 0   ? std::min(kSearchSpacing * (1 + mEmptySearches), kEmptySpacing)
                                                   : kSearchSpacing;
        // (A changed scene is due at once also where the search it left was the first: no
        // search has ended then, and none would be queued again.)
        if (spacing > 0 && mLastQueued >= 0 && mPendingFrame < 0 && (mLastSearchEnd < 0 || mFrame - mLastSearchEnd < spacing))
            return;
        // The buffer of the frame it replaces, or one the worker has made ready: touching
        // fresh memory costs the road more than the copy itself. Only the first copy (or
        // one of a new size) is made in a new buffer here.
        mSpareSize = size;
        mSpareType = frame.type();
        if (mPendingFrame >= 0) {
            cv::swap(copy, mPending);
            mPendingFrame = -1;
            // The frame replaced was queued for a changed scene: so is this one (its scene is
            // the same as that frame's, or has changed again). Else a face that came in would
            // be searched for at the still room's share.
            mSceneMoved = mSceneMoved || mSearchForMove;
        }
        for (cv::Mat& spare : mSpares) {
            if (!(copy.size() == size && copy.type() == frame.type()) && spare.size() == size && spare.type() == frame.type()) {
                cv::swap(copy, spare);
                break;
            }
        }
        mSpares.erase(std::remove_if(mSpares.begin(), mSpares.end(),
                                     [&](const cv::Mat& m) { return m.size() != size || m.type() != frame.type(); }),
                      mSpares.end());
    }
    // The copy: scaled, turned upright, then the tracked faces blanked out.
    const cv::Mat* source = &frame;
    if (scale < 1.0) {
        cv::resize(frame, turns == 0 ? copy : mScaledFrame, scaled, 0, 0, cv::INTER_AREA);
        source = &mScaledFrame;
    }
    if (turns != 0)
        cv::rotate(*source, copy, turns == 1 ? cv::ROTATE_90_CLOCKWISE : turns == 2 ? cv::ROTATE_180 : cv::ROTATE_90_COUNTERCLOCKWISE);
    else if (scale >= 1.0)
        frame.copyTo(copy);
    const cv::Rect whole(0, 0, scaled.width, scaled.height);
    const float s = static_cast<float>(scale);
    for (const FaceTrack& t : mTracks) {
        const cv::Rect2f box = MeshBox(t.mesh);
        const cv::Point2f c = Centre(box);
        const float w = box.width * kBlankScale, h = box.height * kBlankScale;
        const cv::Rect blank = cv::Rect(cv::Point(cvFloor((c.x - w / 2) * s), cvFloor((c.y - h / 2) * s)),
                                        cv::Point(cvCeil((c.x + w / 2) * s), cvCeil((c.y + h / 2) * s))) &
                               whole;
        if (!blank.empty())
            copy(TurnedRect(blank, turns, scaled.width, scaled.height)).setTo(cv::Scalar(128, 128, 128, 255));
    }
    {
        const std::unique_lock<std::mutex> lock = RoadLock();
        cv::swap(mPending, copy);
        if (!copy.empty()) mSpares.push_back(copy);
        mPendingFrame = mFrame;
        mPendingGeneration = mGeneration;
        mPendingTurns = turns;
        mPendingScale = scale;
        // A few more than the room: a face blanked only in part may be found again.
        mPendingRoom = std::min(kMaxTrackedFaces, room + 2);
        mLastQueued = mFrame;
        mSearchForMove = mSceneMoved;
        mSceneMoved = false;
        mSearchedScene = std::move(scene);
        ++mQueued;
        if (!mWorker.joinable()) {
            mWorker = std::thread([self = shared_from_this(), gone = mWorkerGone]() mutable {
                self->WorkerLoop();
                self->StopFar();
                self->MarkWorkerEnded();
                // Where this thread holds the state last (its tracker was destroyed while a
                // step was in flight), the state and its networks are freed here, at the
                // worker's priority: a join waits for that, so the thread is gone only now.
                self.reset();
                gone->store(true);
            });
        }
    }
    mWake.notify_all();
}

void MeshFaceTracker::Core::Track(const unsigned char* rgba, int width, int height, int orientation,
                            std::vector<TrackedFace>& faces) {
    faces.clear();
    if (rgba == nullptr || width <= 0 || height <= 0 || !mFinder.IsLoaded()) return;
    const RoadWorkScope road;  // no search step starts meanwhile
    // In step with the frames, the search due on this frame ends here.
    if (mInStep > 0 && mLastQueued >= 0 && mFrame - mLastQueued >= mInStep) FinishSearchOnRoad(mLastQueued);
    {
        const std::unique_lock<std::mutex> lock = RoadLock();
        // The first frame is held until it is shown or the next one comes: the host may
        // be one that says when its frames are shown.
        mFrameOnRoad = mInStep == 0 && (mHeldByFrames || !mTrackStarted);
        mTrackRunning = true;
        mMetStep = mWorkerInStep;
        if (mWorkerInStep) mStepMetFrame = true;
        ReadProcessTime();
        // A worker's step still running was foreseen to end before this frame: other programs
        // keep it from the processors while it holds OpenCV's parallel loops, which the road
        // now runs whole. It ends at the road's priority where the worker may come back.
        // The road's nice value, which the worker's follows, its processor time and where it runs.
        int roadNice = 0;
        if (ThreadNice(CurrentThreadId(), &roadNice)) FollowRoadNice(roadNice);
        clockid_t roadClock{};
        const bool clockKnown = pthread_getcpuclockid(pthread_self(), &roadClock) == 0;
        if (clockKnown) {
            const double cpuMs = CpuMs(roadClock);
            const double sinceMs = Ms(Clock::now() - mTrackStart);
            if (mTrackStarted && mRoadClockKnown && roadClock == mRoadClock && sinceMs >= 1.0) {
                const double sample = std::clamp((cpuMs - mTrackCpuMs) / sinceMs, 0.0, 1.0);
                mRoadDuty = mRoadDuty < 0 ? sample : mRoadDuty + kShareSmoothing * (sample - mRoadDuty);
            }
            mTrackCpuMs = cpuMs;
        }
        mRoadClock = roadClock;
        mRoadClockKnown = clockKnown;
        mRoadProcessor = sched_getcpu();
        mRoadSetKnown = sched_getaffinity(0, sizeof(mRoadSet), &mRoadSet) == 0;
        // On more than one processor a step in flight holds OpenCV's parallel loops: it ends
        // raised, off the road's processor. On the only one the road's frame comes first.
        if (mWorkerInStep && mManyProcessors) RaiseWorker(true);
        else if (!mManyProcessors && (mFramesShown < mWorkerStarvedUntil || (mWorkerInStep && mShareStep))) LowerWorkerNear();
        else if (!mManyProcessors) RaiseWorker(false);
        PlaceWorker();
        const Clock::time_point now = Clock::now();
        if (mShownSinceTrack) {
            mLastGapMs = Ms(now - mLastShownEnd);
        }
        mShownSinceTrack = false;
        if (mTrackStarted) mIntervals.Add(Ms(now - mTrackStart));
        mTrackStart = now;
        mTrackStarted = true;
    }
    const cv::Mat frame(height, width, CV_8UC4, const_cast<unsigned char*>(rgba));
    const int turns = (4 - ((orientation / 90) % 4 + 4) % 4) % 4;

    // The detector on the whole frame when no face is tracked; while faces are tracked the
    // background search finds new ones off the road (without it, the detector every interval).
    std::vector<cv::Rect> regions;
    if (mTracks.empty() || (!mSearchOn && mFrame % mDetectInterval == 0)) regions.emplace_back(0, 0, width, height);
    // Faces the search found on an earlier frame, followed on this one from their meshes.
    std::vector<MeshResult> searched = TakeSearchResult();
    const bool searchEnded = mLastSearchEnd == mFrame;
    const size_t free = static_cast<size_t>(std::max(kMaxTrackedFaces - static_cast<int>(mTracks.size()), 0));
    if (searched.size() > free) searched.resize(free);  // best first

    // Follow the tracked faces and the searched ones while the detector runs.
    const int follows = static_cast<int>(mTracks.size());
    const int joins = static_cast<int>(searched.size());
    std::vector<MeshResult> next(static_cast<size_t>(follows + joins));
    std::vector<char> followed(static_cast<size_t>(follows + joins), 0);
    std::vector<std::vector<FaceDetection>> found(regions.size());
    FaceFinder::RunTasks(follows + joins + static_cast<int>(regions.size()), [&](int i, int w) {
        if (i < follows) {
            followed[i] = mFinder.Follow(frame, mTracks[i].mesh, next[i], w) ? 1 : 0;
        } else if (i < follows + joins) {
            followed[i] = mFinder.Follow(frame, searched[static_cast<size_t>(i - follows)], next[i], w) ? 1 : 0;
        } else {
            found[i - follows - joins] = mFinder.Detect(frame, regions[i - follows - joins], turns, w);
        }
    });
    std::vector<FaceTrack> kept;
    kept.reserve(mTracks.size());
    for (int i = 0; i < follows; ++i) {
        if (!followed[i]) continue;
        bool duplicate = false;
        for (const FaceTrack& k : kept) duplicate = duplicate || BoxIou(MeshBox(k.mesh), MeshBox(next[i])) > kDuplicateIou;
        if (!duplicate) kept.push_back({mTracks[i].id, next[i]});
    }
    const bool lost = static_cast<int>(kept.size()) < follows;
    mTracks.swap(kept);

    // New faces of this frame's detector: detections that overlap no tracked face.
    std::vector<FaceDetection> fresh;
    for (const auto& list : found) {
        for (const FaceDetection& d : list) {
            const cv::Point2f centre(d.box.x + d.box.width / 2, d.box.y + d.box.height / 2);
            bool known = false;
            for (const FaceTrack& t : mTracks) {
                const cv::Rect2f box = MeshBox(t.mesh);
                known = known || box.contains(centre) || BoxIou(box, d.box) > FaceDetector::kNmsThreshold;
            }
            for (const FaceDetection& f : fresh) known = known || SameFace(f.box, d.box, FaceDetector::kNmsThreshold);
            if (!known) fresh.push_back(d);
        }
    }
    const int room = kMaxTrackedFaces - static_cast<int>(mTracks.size());
    if (static_cast<int>(fresh.size()) > room) fresh.resize(static_cast<size_t>(std::max(room, 0)));
    std::vector<MeshResult> meshes;
    const std::vector<char> fitted = mFinder.FitDetections(frame, fresh, meshes);
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (!fitted[i]) continue;
        bool duplicate = false;
        for (const FaceTrack& t : mTracks) duplicate = duplicate || BoxIou(MeshBox(t.mesh), MeshBox(meshes[i])) > kDuplicateIou;
        if (!duplicate) mTracks.push_back({mNextId++, meshes[i]});
    }
    // Then the searched faces still found on this frame that overlap no tracked face.
    bool joined = false;
    for (int i = follows; i < follows + joins; ++i) {
        if (!followed[i] || static_cast<int>(mTracks.size()) >= kMaxTrackedFaces) continue;
        const cv::Rect2f box = MeshBox(next[i]);
        bool known = false;
        for (const FaceTrack& t : mTracks) known = known || Overlapping(MeshBox(t.mesh), box);
        if (!known) {
            mTracks.push_back({mNextId++, next[i]});
            joined = true;
        }
    }
    // The search rests longer after one that found no new face beside the tracked ones,
    // until a face is lost; with none tracked, after searches that found nothing, the
    // spacing grows with each (up to kEmptySpacing) and the share is the quiet one, until
    // a face is tracked.
    {
        const std::unique_lock<std::mutex> lock = RoadLock();
        if (lost || mTracks.empty()) mQuiet = false;
        if (searchEnded) mQuiet = !joined && !lost && !mTracks.empty();
        if (!mTracks.empty()) mEmptySearches = 0;
        else if (searchEnded && !joined) ++mEmptySearches;
        mNoFaceTracked = mTracks.empty();
    }

    QueueSearch(frame, turns);
    ++mFrame;
    Output(faces);
    {
        const std::unique_lock<std::mutex> lock = RoadLock();
        mTrackRunning = false;
        if (mMetStep || mWorkerInStep) ++mFramesMeetingAStep;
        // The part of a step beside this Track (a step that may meet it, see StepMayStart).
        if (mWorkerInStep && mSpillStep) mStepSpillMs += StepBesideTrackMs();
    }
    mWake.notify_all();
}

void MeshFaceTracker::Core::Output(std::vector<TrackedFace>& faces) const {
    faces.resize(mTracks.size());
    for (size_t i = 0; i < mTracks.size(); ++i) {
        TrackedFace& f = faces[i];
        f.id = mTracks[i].id;
        const cv::Rect2f box = MeshBox(mTracks[i].mesh);
        f.rect[0] = box.x;
        f.rect[1] = box.y;
        f.rect[2] = box.width;
        f.rect[3] = box.height;
        MapMeshToLandmarks(mTracks[i].mesh.points.data(), MeshToLandmarks77, kLandmarkCount77, f.landmarks.data());
    }
}

}  // namespace Orvix
