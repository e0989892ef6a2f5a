#pragma once
// Driving sdm::FaceTracker in the tracking tests: starting it on the fetched networks, one
// frame's results, frames on the live host's road (nothing waits for the background
// search), and a frame followed by a wait for the search it started.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "support/RoadSchedule.h"

#include "tracking/FaceTracker.h"
#include "tracking/MeshFaceTracker.h"
#include "tracking/TrackingMedia.h"

namespace Orvix::Test {

inline bool StartNetworks(sdm::FaceTracker& tracker) {
    return tracker.LoadModel(RepoPath(sdm::FaceTracker::kDetectorModel).c_str(),
                             RepoPath(sdm::FaceTracker::kMeshModel).c_str(), nullptr) &&
           tracker.StartTracking();
}

// The results of one Track: rectangles (x, y, width, height), 77 landmarks and the id of
// each face.
struct Faces {
    int count = 0;
    float rects[40] = {};
    float landmarks[1540] = {};
    int ids[10] = {};

    cv::Point2f Centre(int k) const {
        return cv::Point2f(rects[4 * k] + rects[4 * k + 2] / 2, rects[4 * k + 1] + rects[4 * k + 3] / 2);
    }
};

inline Faces Track(sdm::FaceTracker& tracker, const uint8_t* rgba, int width, int height, int orientation = 0) {
    Faces f;
    f.count = tracker.Track(rgba, nullptr, width, height, orientation, nullptr);
    tracker.GetListRect(f.rects);
    tracker.GetListLandmark(f.landmarks);
    tracker.GetListId(f.ids);
    return f;
}

// The same of the networks' tracker itself (its counters are the tests' to read).
inline Faces Track(Orvix::MeshFaceTracker& tracker, const uint8_t* rgba, int width, int height, int orientation = 0) {
    std::vector<Orvix::TrackedFace> found;
    tracker.Track(rgba, width, height, orientation, found);
    Faces f;
    f.count = static_cast<int>(std::min<size_t>(found.size(), std::size(f.ids)));
    for (int k = 0; k < f.count; ++k) {
        const Orvix::TrackedFace& face = found[static_cast<size_t>(k)];
        std::copy(std::begin(face.rect), std::end(face.rect), f.rects + 4 * k);
        std::copy(face.landmarks.begin(), face.landmarks.end(), f.landmarks + face.landmarks.size() * k);
        f.ids[k] = face.id;
    }
    return f;
}

// Frames as the live host runs them: Track, a paint that keeps the processor busy for
// paintMs, FrameShown, then the next frame on its tick (intervalMs after the last one; 0:
// back to back). The search gets only what the road leaves it. Held() tells how long
// FrameShown held the next frame (its own part leaves out the time other programs kept
// its thread from the processor). The paint is timed by the wall clock unless
// PaintKind::FixedWork is given: then it is paintMs of processor work (on a quiet
// processor), which takes longer where the search (or anything) takes part of the
// processor, and Paints() has its wall times (StretchOf compares two roads').
class LiveRoad {
public:
    explicit LiveRoad(double intervalMs = 40.0, double paintMs = 25.0, PaintKind paint = PaintKind::WallClock)
        : mIntervalMs(intervalMs), mPaintMs(paintMs), mPaint(paint) {}
    template <class Tracker>  // sdm::FaceTracker or Orvix::MeshFaceTracker
    Faces Frame(Tracker& tracker, const cv::Mat& frame, int orientation = 0) {
        if (mStarted) std::this_thread::sleep_until(mTick);
        mTick = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double, std::milli>(mIntervalMs));
        if (!mStarted) {
            mProcessStartMs = ProcessCpuMs();
            mThreadStartMs = ThreadCpuMs();
        }
        mStarted = true;
        const Faces f = Track(tracker, frame.data, frame.cols, frame.rows, orientation);
        const PaintTime painted = RoadPaint(mPaint, mPaintMs);
        mPaints.Add(painted);
        mPaintedMs += mPaint == PaintKind::FixedWork ? painted.wallMs : mPaintMs;
        mHadMs += painted.cpuMs;
        const double waited = ThreadRunDelayMs(), process = ProcessCpuMs(), own = ThreadCpuMs();
        const auto shown = std::chrono::steady_clock::now();
        tracker.FrameShown();
        const auto returned = std::chrono::steady_clock::now();
        mShownCpuMs += ThreadCpuMs() - own;
        // The time this thread waited for its processor, less what the process's other
        // threads (the search's) ran meanwhile: that is the tracker's own.
        // (Where the kernel does not say, none.)
        const double waitedMs = waited < 0 ? 0.0 : ThreadRunDelayMs() - waited;
        const double searchRanMs = (ProcessCpuMs() - process) - (ThreadCpuMs() - own);
        mHeld.Add(shown, mTick, returned, std::max(waitedMs - searchRanMs, 0.0));
        return f;
    }
    const HeldFrames& Held() const { return mHeld; }
    // The wall and processor times of the paints.
    const PaintTimes& Paints() const { return mPaints; }
    // The share of its processor the road had while painting: about 1 on a quiet machine,
    // less where other programs (or, with a fixed-work paint, the search) take part of it.
    double Share() const { return mPaintedMs > 0 ? std::min(1.0, mHadMs / mPaintedMs) : 1.0; }
    // Whether other programs took a noticeable part of the road's processor: time bounds
    // given for a quiet machine do not hold then.
    bool Busy() const { return Share() < 0.9; }
    // The processor time the tracker's other threads (the search's) took since the first
    // frame, and this thread in FrameShown (the steps it ran there). Called on the road's
    // thread.
    double SearchMs() const {
        if (!mStarted) return 0.0;
        return (ProcessCpuMs() - mProcessStartMs) - (ThreadCpuMs() - mThreadStartMs) + mShownCpuMs;
    }

private:
    HeldFrames mHeld;
    PaintTimes mPaints;
    double mPaintedMs = 0, mHadMs = 0;
    double mProcessStartMs = 0, mThreadStartMs = 0, mShownCpuMs = 0;
    double mIntervalMs, mPaintMs;
    PaintKind mPaint;
    std::chrono::steady_clock::time_point mTick{};
    bool mStarted = false;
};

// How much longer the fixed-work paints of `on` (the search on) took than those of `off`
// (the search off), mean and 95th percentile.
inline Stretch PaintStretch(const LiveRoad& on, const LiveRoad& off) { return StretchOf(on.Paints(), off.Paints()); }

// Track, then wait for the background search the frame started, so that what it finds is
// taken by the next frame whatever the speed of the machine.
inline Faces TrackAndWait(sdm::FaceTracker& tracker, const cv::Mat& frame, int orientation = 0) {
    const Faces f = Track(tracker, frame.data, frame.cols, frame.rows, orientation);
    tracker.WaitForSearch();
    return f;
}

}  // namespace Orvix::Test
