#include "tracking/MeshFaceTracker.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "face/FaceReferenceData.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

constexpr float kDuplicateIou = 0.5f;
// A tracked face is blanked out of the search's copy over its mesh box grown by this.
constexpr float kBlankScale = 1.2f;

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

cv::Rect TurnedRect(const cv::Rect& r, int turns, int width, int height) {
    switch (turns) {
        case 1: return cv::Rect(height - r.y - r.height, r.x, r.height, r.width);
        case 2: return cv::Rect(width - r.x - r.width, height - r.y - r.height, r.width, r.height);
        case 3: return cv::Rect(r.y, width - r.x - r.width, r.height, r.width);
        default: return r;
    }
}

MeshFaceTracker::~MeshFaceTracker() { StopWorker(); }

bool MeshFaceTracker::Load(const std::string& detectorPath, const std::string& meshPath, const char* caller) {
    WaitForSearch();
    Reset();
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
    mQueued = mDropped = mStepsBesideFrames = mFramesMeetingAStep = 0;
    return true;
}

void MeshFaceTracker::Reset() {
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
    mIdle.notify_all();
}

void MeshFaceTracker::FrameShown() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHeldByFrames = true;
        mFrameOnRoad = false;
        ++mFramesShown;
    }
    mWake.notify_all();
}

void MeshFaceTracker::WaitForSearch() {
    std::unique_lock<std::mutex> lock(mMutex);
    mFrameOnRoad = false;  // a held search runs now: it is waited for
    ++mWaiters;
    mWake.notify_all();
    mIdle.wait(lock, [this] { return mPendingFrame < 0 && !mSearching; });
    --mWaiters;
}

long long MeshFaceTracker::SearchesQueued() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueued;
}

long long MeshFaceTracker::StepsStartedBesideFrames() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mStepsBesideFrames;
}

long long MeshFaceTracker::FramesMeetingAStep() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFramesMeetingAStep;
}

long long MeshFaceTracker::StaleResultsDropped() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDropped;
}

void MeshFaceTracker::StopWorker() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    if (mWorker.joinable()) mWorker.join();
}

bool MeshFaceTracker::SpareWanted() const {
    if (mSpareType < 0) return false;
    int ready = mPending.size() == mSpareSize && mPending.type() == mSpareType ? 1 : 0;
    for (const cv::Mat& spare : mSpares) ready += spare.size() == mSpareSize && spare.type() == mSpareType ? 1 : 0;
    return ready + (mSearching ? 1 : 0) < kSpareBuffers;
}

bool MeshFaceTracker::StepMayStart() const {
    if (mStop || mWaiters > 0) return true;
    if (mFrameOnRoad) return false;
    if (!mHeldByFrames) return true;
    if (mFramesShown - mShownAtLastStep >= kStarvedFrames) return true;
    if (mIntervals == 0) return mFramesShown != mShownAtLastStep;  // no interval seen yet: one step a frame
    const double interval = *std::min_element(mIntervalMs.begin(), mIntervalMs.begin() + std::min(mIntervals, kIntervalsKept));
    const double step = mSteps == 0 ? kFirstStepMs
                                    : *std::max_element(mStepMs.begin(), mStepMs.begin() + std::min(mSteps, kStepsKept));
    const double left = std::chrono::duration<double, std::milli>(mTrackStart - Clock::now()).count() + interval;
    if (left < -2 * interval) return true;  // no frame for two intervals: the host has stopped
    return left >= step + kStepMarginMs;
}

void MeshFaceTracker::RunStep(const std::function<void()>& step) {
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // A frame's end wakes the worker; the short waits see a host that has stopped.
        while (!StepMayStart()) mWake.wait_for(lock, std::chrono::milliseconds(10));
        mShownAtLastStep = mFramesShown;
        if (mFrameOnRoad) ++mStepsBesideFrames;
        mInStep = true;
    }
    // In place: the step's layers run on this thread at its priority, and OpenCV's
    // parallel loops are free again as soon as the step ends.
    const Clock::time_point start = Clock::now();
    cv::parallel_for_(cv::Range(0, 1), [&step](const cv::Range&) { step(); });
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::lock_guard<std::mutex> lock(mMutex);
    mInStep = false;
    mStepMs[static_cast<size_t>(mSteps++ % kStepsKept)] = ms;
}

void MeshFaceTracker::WorkerLoop() {
    // Below the frame road: on a machine with few cores a running search takes the cores
    // the road leaves idle instead of sharing them with it.
    const id_t self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);  // the road's, inherited
    if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(nice + kWorkerNice, 19));
    std::unique_lock<std::mutex> lock(mMutex);
    cv::Mat frame;
    for (;;) {
        mWake.wait(lock, [this] { return mStop || (mPendingFrame >= 0 && !mFrameOnRoad) || SpareWanted(); });
        if (mStop) return;
        if (mPendingFrame < 0 || mFrameOnRoad) {
            // A buffer for the road's next copy, its pages touched here, between frames.
            const cv::Size size = mSpareSize;
            const int type = mSpareType;
            lock.unlock();
            cv::Mat spare;
            RunStep([&] {
                spare.create(size, type);
                spare.setTo(cv::Scalar::all(0));
            });
            lock.lock();
            mSpares.push_back(spare);
            continue;
        }
        cv::swap(frame, mPending);
        const long long searched = mPendingFrame;
        const long long generation = mPendingGeneration;
        const int turns = mPendingTurns;
        const int room = mPendingRoom;
        mPendingFrame = -1;
        mSearching = true;
        lock.unlock();
        std::vector<MeshResult> found =
            mSearchFinder.FindInStill(frame, room, [this](const std::function<void()>& step) { RunStep(step); });
        // Back into the frame as given (the copy was turned upright).
        const bool sideways = turns % 2 == 1;
        const int width = sideways ? frame.rows : frame.cols, height = sideways ? frame.cols : frame.rows;
        for (MeshResult& mesh : found) MapFromUpright(mesh, turns, width, height);
        lock.lock();
        mSpares.push_back(frame);
        frame = cv::Mat();
        mResult = std::move(found);
        mResultFrame = searched;
        mResultGeneration = generation;
        mHasResult = true;
        mSearching = false;
        if (mPendingFrame < 0) mIdle.notify_all();
    }
}

std::vector<MeshResult> MeshFaceTracker::TakeSearchResult() {
    std::vector<MeshResult> found;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mHasResult) return found;
    mHasResult = false;
    mLastSearchEnd = mFrame;
    if (mResultGeneration != mGeneration) return found;
    if (mFrame - mResultFrame > kMaxResultAge) {
        ++mDropped;
        return found;
    }
    found.swap(mResult);
    return found;
}

void MeshFaceTracker::QueueSearch(const cv::Mat& frame, int turns) {
    const int room = kMaxTrackedFaces - static_cast<int>(mTracks.size());
    if (room <= 0 || !mSearchOn) return;
    const cv::Size size = turns % 2 == 1 ? cv::Size(frame.rows, frame.cols) : frame.size();
    cv::Mat copy;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mSearching || mHasResult) return;  // the frames after the result is taken
        // A frame not started yet is replaced; else the road has kSearchSpacing frames
        // free of the search after each one.
        if (mLastQueued >= 0 && mPendingFrame < 0 && (mLastSearchEnd < 0 || mFrame - mLastSearchEnd < kSearchSpacing))
            return;
        // The buffer of the frame it replaces, or one the worker has made ready: touching
        // fresh memory costs the road more than the copy itself. Only the first copy (or
        // one of a new size) is made in a new buffer here.
        mSpareSize = size;
        mSpareType = frame.type();
        if (mPendingFrame >= 0) {
            cv::swap(copy, mPending);
            mPendingFrame = -1;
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
    // The copy: turned upright, then the tracked faces blanked out.
    if (turns == 0)
        frame.copyTo(copy);
    else
        cv::rotate(frame, copy, turns == 1 ? cv::ROTATE_90_CLOCKWISE : turns == 2 ? cv::ROTATE_180 : cv::ROTATE_90_COUNTERCLOCKWISE);
    const cv::Rect whole(0, 0, frame.cols, frame.rows);
    for (const FaceTrack& t : mTracks) {
        const cv::Rect2f box = MeshBox(t.mesh);
        const cv::Point2f c = Centre(box);
        const float w = box.width * kBlankScale, h = box.height * kBlankScale;
        const cv::Rect blank = cv::Rect(cv::Point(cvFloor(c.x - w / 2), cvFloor(c.y - h / 2)),
                                        cv::Point(cvCeil(c.x + w / 2), cvCeil(c.y + h / 2))) &
                               whole;
        if (!blank.empty()) copy(TurnedRect(blank, turns, frame.cols, frame.rows)).setTo(cv::Scalar(128, 128, 128, 255));
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        cv::swap(mPending, copy);
        if (!copy.empty()) mSpares.push_back(copy);
        mPendingFrame = mFrame;
        mPendingGeneration = mGeneration;
        mPendingTurns = turns;
        // A few more than the room: a face blanked only in part may be found again.
        mPendingRoom = std::min(kMaxTrackedFaces, room + 2);
        mLastQueued = mFrame;
        ++mQueued;
        if (!mWorker.joinable()) mWorker = std::thread([this] { WorkerLoop(); });
    }
    mWake.notify_all();
}

void MeshFaceTracker::Track(const unsigned char* rgba, int width, int height, int orientation,
                            std::vector<TrackedFace>& faces) {
    faces.clear();
    if (rgba == nullptr || width <= 0 || height <= 0 || !mFinder.IsLoaded()) return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The first frame is held until it is shown or the next one comes: the host may
        // be one that says when its frames are shown.
        mFrameOnRoad = mHeldByFrames || !mTrackStarted;
        if (mInStep) ++mFramesMeetingAStep;
        const Clock::time_point now = Clock::now();
        if (mTrackStarted) {
            mIntervalMs[static_cast<size_t>(mIntervals++ % kIntervalsKept)] =
                std::chrono::duration<double, std::milli>(now - mTrackStart).count();
        }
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
    for (int i = follows; i < follows + joins; ++i) {
        if (!followed[i] || static_cast<int>(mTracks.size()) >= kMaxTrackedFaces) continue;
        const cv::Rect2f box = MeshBox(next[i]);
        bool known = false;
        for (const FaceTrack& t : mTracks) known = known || Overlapping(MeshBox(t.mesh), box);
        if (!known) mTracks.push_back({mNextId++, next[i]});
    }

    QueueSearch(frame, turns);
    ++mFrame;
    Output(faces);
}

void MeshFaceTracker::Output(std::vector<TrackedFace>& faces) const {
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
