/*
 * Follows hands from frame to frame with the landmark model while a worker thread looks for new
 * palms. Track refines the hands it has, takes over a finished search, adopts its palms, may queue
 * the frame for another search, and then writes the records. The hands, the records and the frame
 * counter belong to the caller's thread; the queued frame, the result and the flags are shared
 * under mMutex. The worker drops that lock while it searches, so Load and SetPalmSearch first wait
 * until it is idle.
 */
#include "tracking/HandTracker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "tracking/FaceDetector.h"

namespace Orvix {
namespace {

// Two 100 x 100 boxes shifted by 50 pixels share 5000 of 15000, about 0.33, and count as one hand;
// shifted by 60 they share 4000 of 16000, 0.25, and stay two.
constexpr float kDuplicateIou = 0.3f;  // two hands overlapping this much are one hand

// Starts from point 0 instead of zeros, which would stretch the box to the frame's corner.
cv::Rect2f PointsBox(const float* points) {
    float minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (int k = 1; k < kHandLandmarkCount; ++k) {
        minX = std::min(minX, points[2 * k]);
        maxX = std::max(maxX, points[2 * k]);
        minY = std::min(minY, points[2 * k + 1]);
        maxY = std::max(maxY, points[2 * k + 1]);
    }
    return cv::Rect2f(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

HandTracker::~HandTracker() { StopWorker(); }

bool HandTracker::Load(const std::string& modelFolder, const char* caller) {
    WaitForPalmSearch();
    const bool palm = mPalm.Load(modelFolder + "/" + kPalmModel, caller);
    const bool landmarks = mLandmarks.Load(modelFolder + "/" + kLandmarkModel, caller);
    mHands.clear();
    mFrame = 0;
    mNextId = 0;
    std::lock_guard<std::mutex> lock(mMutex);
    mHasResult = false;
    mResult.clear();
    mQueued = mDropped = 0;
    return palm && landmarks;
}

void HandTracker::SetPalmSearch(PalmSearch search) {
    WaitForPalmSearch();
    std::lock_guard<std::mutex> lock(mMutex);
    mSearch = std::move(search);
}

void HandTracker::WaitForPalmSearch() {
    std::unique_lock<std::mutex> lock(mMutex);
    mFrameOnRoad = false;  // a held search runs now: it is waited for
    mWake.notify_one();
    mIdle.wait(lock, [this] { return mPendingFrame < 0 && !mSearching; });
}

long long HandTracker::PalmSearchesQueued() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueued;
}

long long HandTracker::StaleResultsDropped() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDropped;
}

void HandTracker::StopWorker() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    if (mWorker.joinable()) mWorker.join();
}

// Hands the current frame (RGBA; the worker converts it) to the worker; a frame it has
// not started yet is replaced.
void HandTracker::StartPalmSearch(const cv::Mat& rgba) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A deep copy, because the pixels belong to the caller and may change once Track returns.
        rgba.copyTo(mPending);
        mPendingFrame = mFrame;
        ++mQueued;
        if (!mWorker.joinable()) mWorker = std::thread([this] { WorkerLoop(); });
    }
    mWake.notify_one();
}

void HandTracker::FrameShown() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Stays set from the first call on: Track then holds the worker in each frame, so a host
        // that has called this once must keep calling it or queued searches stop starting.
        mHeldByFrames = true;
        mFrameOnRoad = false;
    }
    mWake.notify_one();
}

void HandTracker::WorkerLoop() {
    // Below the frame road: on a machine with few cores a running search takes the cores
    // the road leaves idle instead of sharing them with it.
    const id_t self = static_cast<id_t>(syscall(SYS_gettid));
    // getpriority can return -1 as a real nice value, so errno, cleared first, tells an error from
    // it.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);  // the road's, inherited
    // From nice 0 the worker goes to 10; from 12 it would be 22 and is capped at 19.
    if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(nice + kWorkerNice, 19));
    std::unique_lock<std::mutex> lock(mMutex);
    cv::Mat frame, rgb;
    for (;;) {
        mWake.wait(lock, [this] { return mStop || (mPendingFrame >= 0 && !mFrameOnRoad); });
        if (mStop) return;
        cv::swap(frame, mPending);
        const long long searched = mPendingFrame;
        mPendingFrame = -1;
        mSearching = true;
        const PalmSearch search = mSearch;
        lock.unlock();
        cv::cvtColor(frame, rgb, cv::COLOR_RGBA2RGB);
        std::vector<PalmDetection> palms = search ? search(rgb) : mPalm.Detect(rgb);
        lock.lock();
        mResult = std::move(palms);
        mResultFrame = searched;
        mHasResult = true;
        mSearching = false;
        // A frame queued during the search keeps waiters asleep until that one is searched too.
        if (mPendingFrame < 0) mIdle.notify_all();
    }
}

// Starts a hand from each palm that overlaps no tracked hand (hand model on this frame).
void HandTracker::AdoptPalms(const std::vector<PalmDetection>& palms) {
    for (const PalmDetection& palm : palms) {
        if (mHands.size() >= static_cast<size_t>(kMaxHands)) break;
        const cv::Point2f centre(palm.box.x + palm.box.width / 2, palm.box.y + palm.box.height / 2);
        bool known = false;
        for (const Hand& h : mHands) {
            // Cheap test before the network runs: a palm whose centre lies in a tracked hand's box
            // is taken to be that hand.
            if (PointsBox(h.points.data()).contains(centre)) known = true;
        }
        if (known) continue;
        Hand hand;
        if (mLandmarks.Run(mRgb, HandLandmarkModel::CropFromPalm(palm), hand.points, hand.presence) &&
            hand.presence >= kPresenceThreshold) {
            for (const Hand& h : mHands) {
                // The fitted points may land on a tracked hand although the palm's centre lay
                // outside it, so the boxes are compared as well. Hands adopted earlier in this
                // loop count too.
                if (BoxIou(PointsBox(h.points.data()), PointsBox(hand.points.data())) > kDuplicateIou) known = true;
            }
            if (known) continue;
            hand.id = mNextId++;
            mHands.push_back(hand);
        }
    }
}

const std::vector<HandRecord>& HandTracker::Track(const uint8_t* rgba, int width, int height, int stride) {
    mRecords.clear();
    // A refused frame gives an empty list but leaves the tracked hands and the frame number as
    // they were.
    if (rgba == nullptr || width <= 0 || height <= 0 || stride < width * 4) return mRecords;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFrameOnRoad = mHeldByFrames;
    }
    const cv::Mat frame(height, width, CV_8UC4, const_cast<uint8_t*>(rgba), static_cast<size_t>(stride));
    // The hand model reads RGB; a frame with no hand to follow or adopt is not converted.
    const bool converted = !mHands.empty();
    if (converted) cv::cvtColor(frame, mRgb, cv::COLOR_RGBA2RGB);

    std::vector<Hand> kept;
    for (const Hand& hand : mHands) {
        Hand next = hand;
        if (mLandmarks.Run(mRgb, HandLandmarkModel::CropFromLandmarks(hand.points.data()), next.points, next.presence) &&
            next.presence >= kPresenceThreshold) {
            bool duplicate = false;
            for (const Hand& k : kept) {
                if (BoxIou(PointsBox(k.points.data()), PointsBox(next.points.data())) > kDuplicateIou) duplicate = true;
            }
            if (!duplicate) kept.push_back(next);
        }
    }
    // Also true when a hand was dropped as a duplicate, so that too asks for a search.
    const bool lostHand = kept.size() < mHands.size();
    mHands.swap(kept);

    // A finished search of a recent frame.
    std::vector<PalmDetection> found;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mHasResult) {
            mHasResult = false;
            // A search of frame 10 is still used at frame 12 (age 2) and dropped at 13.
            if (mFrame - mResultFrame > kMaxResultAge)
                ++mDropped;
            else
                found.swap(mResult);
        }
    }
    if (!found.empty() && !converted) cv::cvtColor(frame, mRgb, cv::COLOR_RGBA2RGB);
    AdoptPalms(found);

    // Tested after adoption, so no search is queued once both places are filled. With an interval
    // of 5, frames 0, 5 and 10 qualify.
    if (mHands.size() < static_cast<size_t>(kMaxHands) && (mFrame % kPalmInterval == 0 || lostHand))
        StartPalmSearch(frame);
    ++mFrame;

    for (const Hand& hand : mHands) {
        const cv::Rect2f box = PointsBox(hand.points.data());
        HandRecord r;
        // Clamped before rounding: at width 640, -3 becomes 0 and 652.3 becomes 639, the last
        // column.
        const auto clampX = [&](float v) { return static_cast<int32_t>(std::lround(std::min(std::max(v, 0.0f), width - 1.0f))); };
        const auto clampY = [&](float v) { return static_cast<int32_t>(std::lround(std::min(std::max(v, 0.0f), height - 1.0f))); };
        r.left = clampX(box.x);
        r.top = clampY(box.y);
        r.right = clampX(box.x + box.width);
        r.bottom = clampY(box.y + box.height);
        r.score = hand.presence;
        r.trackerWords[0] = static_cast<uint32_t>(hand.id);
        const GestureResult g = ClassifyHandGesture(hand.points.data());
        r.gesture = g.gesture;
        r.gestureScore = g.score;
        mRecords.push_back(r);
    }
    return mRecords;
}

}  // namespace Orvix
