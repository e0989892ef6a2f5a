#pragma once
// HandTracker: hands of RGBA frames from the palm detector and the 21-point hand model
// (MediaPipe palm_detection_lite and hand_landmark_lite, converted to ONNX), run with
// OpenCV DNN. The ht_mobile_* functions (HtMobile.h) wrap it.
//
// Per frame (Track, on the caller's thread): every tracked hand is re-cropped from its
// previous 21 points and the hand model runs again; a hand whose presence drops below
// kPresenceThreshold is lost.
// Palm search (the slow network) runs on a worker thread and never holds Track up:
// while fewer than kMaxHands hands are tracked, the first frame, every kPalmInterval-th
// frame and a frame that lost a hand go to the worker, a newer frame replacing one the
// worker has not started yet (it always searches the latest frame). A search result
// carries the number of the frame it searched; the next Track takes it, drops it when it
// is more than kMaxResultAge frames old, and otherwise runs the hand model on the current
// frame from each palm that overlaps no tracked hand, starting a new hand. So a palm
// found while frame N was on the road is tracked from the next frame on. The worker runs
// kWorkerNice below the priority of the thread that started it, so on a machine with few
// cores a search takes the time the frame road leaves idle rather than the road's share.
// The niceness does not reach OpenCV's shared threads, which the search's layers also use;
// so a host that says when each frame has been shown (FrameShown) has its searches held
// until the end of the frame they were queued in: they run between frames, not beside the
// face tracking and the painting.
// Output per hand (Orvix::HandRecord): the bounding box of its 21 points (left, top,
// right, bottom, clamped to the frame), the presence as hand score, the hand's id in the
// first tracker word, the gesture bits and score of ClassifyHandGesture.
#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/HandRecord.h"
#include "tracking/HandGestures.h"
#include "tracking/HandLandmarkModel.h"
#include "tracking/PalmDetector.h"

namespace Orvix {

class HandTracker {
public:
    static constexpr int kMaxHands = 2;
    static constexpr int kPalmInterval = 5;
    static constexpr long long kMaxResultAge = 2;
    static constexpr float kPresenceThreshold = 0.5f;
    static constexpr int kWorkerNice = 10;  // the worker's nice value above the road's (at most 19)
    static constexpr const char* kPalmModel = "palm_detection_lite.onnx";
    static constexpr const char* kLandmarkModel = "hand_landmark_lite.onnx";

    // The palm search run on the worker: palms of an RGB frame, best first.
    using PalmSearch = std::function<std::vector<PalmDetection>(const cv::Mat& rgb)>;

    HandTracker() = default;
    ~HandTracker();
    HandTracker(const HandTracker&) = delete;
    HandTracker& operator=(const HandTracker&) = delete;

    // modelFolder holds kPalmModel and kLandmarkModel. Forgets hands and pending searches.
    bool Load(const std::string& modelFolder, const char* caller);
    // RGBA rows of stride bytes. The returned records stay valid until the next call.
    const std::vector<HandRecord>& Track(const uint8_t* rgba, int width, int height, int stride);
    // The frame of the last Track has been drawn: a held palm search may start.
    void FrameShown();

    // Replaces the palm detector as the worker's search (tests script it); empty restores
    // the detector. Waits for a running search first.
    void SetPalmSearch(PalmSearch search);
    // Blocks until the worker has no frame left to search (tests and benchmarks use it
    // to make the hand-off deterministic; the frame road never calls it).
    void WaitForPalmSearch();
    // Frames handed to the worker and results dropped as too old, since Load.
    long long PalmSearchesQueued() const;
    long long StaleResultsDropped() const;

private:
    struct Hand {
        int id = 0;
        std::array<float, 2 * kHandLandmarkCount> points{};
        float presence = 0.0f;
    };

    void StartPalmSearch(const cv::Mat& rgba);
    void AdoptPalms(const std::vector<PalmDetection>& palms);
    void WorkerLoop();
    void StopWorker();

    PalmDetector mPalm;
    HandLandmarkModel mLandmarks;
    std::vector<Hand> mHands;
    std::vector<HandRecord> mRecords;
    cv::Mat mRgb;
    long long mFrame = 0;
    int mNextId = 0;

    // Worker state, guarded by mMutex. The pending frame waits for the worker; the
    // result waits for the next Track.
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::thread mWorker;
    PalmSearch mSearch;
    cv::Mat mPending;  // the frame queued for the worker (RGBA)
    long long mPendingFrame = -1;
    bool mSearching = false;
    bool mHeldByFrames = false;  // FrameShown has been called: searches wait for it
    bool mFrameOnRoad = false;   // between Track and FrameShown
    bool mHasResult = false;
    std::vector<PalmDetection> mResult;
    long long mResultFrame = -1;
    bool mStop = false;
    long long mQueued = 0;
    long long mDropped = 0;
};

}  // namespace Orvix
