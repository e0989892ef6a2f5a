#pragma once
// FrameRecordingWorker: a FrameRecorder fed from another thread. The caller (the render
// thread) hands RGBA or BGRA frames over; a worker thread converts and encodes them in order.
//
//   FrameRecordingWorker worker;
//   worker.Open("out.mp4", w, h, quality);       // container, encoder and header, then the thread
//   uint8_t* pixels = worker.BeginFrame();       // a free buffer of w * h * 4 bytes
//   ... fill it ...
//   worker.EndFrame(timeSeconds);                // queued for the worker
//   worker.Finish();                             // every queued frame written, file completed
//
// A caller whose frame already lies in memory it owns (a mapped pixel buffer) lends it
// instead of copying it: EndBorrowedFrame(pixels, time) queues the pointer and returns a
// ticket; the memory stays untouched and valid until WaitReturned(ticket) has returned
// (the worker converts from it, then gives it back).
//
// Queue:   at most `depth` frames wait; BeginFrame blocks until a buffer is free, so no
//          frame is ever dropped (a slow encoder slows the caller instead).
// Time:    the recorder keeps ticks of 1/500 s; a frame whose tick is not after the last
//          written one moves to the next tick, so two frames in the same slot are both
//          written.
// Threads: Open, BeginFrame, EndFrame, Finish and the queries from one caller thread.
//          The worker runs below the caller's priority (nice + kWorkerNice) and opens the
//          encoder itself, so the encoder's own threads (at most kEncoderThreads) inherit
//          it: on a machine with few cores the encoding takes the time the drawing leaves
//          idle instead of sharing the cores with it. But the caller must never wait on an
//          encoder starved by other busy programs: while the queue is full (or the caller
//          waits for the worker: a lent frame, Finish) the worker and the encoder's threads
//          are raised back to the caller's nice, and lowered again once the queue has
//          drained. Where this process may not raise a thread's priority back (no
//          CAP_SYS_NICE, RLIMIT_NICE 0) the worker is not lowered at all: it runs at the
//          caller's nice. Where the kernel lets a thread choose
//          its time slice (EEVDF), the worker's is kWorkerSliceNs, also inherited: a drawing
//          thread that wakes takes the processor back within that time instead of waiting
//          out the default slice (a few ms). The encoder is set for real time
//          (FrameRecorder::SetRealTime).
// Lending: a lent frame is given back as soon as it is converted into the encoder's
//          picture, before it is encoded.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/FrameRecorder.h"

namespace Orvix {

class FrameRecordingWorker {
public:
    static constexpr int kDefaultDepth = 3;
    static constexpr int kWorkerNice = 10;      // above the caller's nice value (at most 19)
    static constexpr int kEncoderThreads = 2;   // at most; fewer on a machine with fewer cores
    static constexpr uint64_t kWorkerSliceNs = 100000;  // 0.1 ms, the kernel's shortest

    // How the encoding's priority follows the queue.
    enum class PriorityPolicy {
        kRaisedWhenFull,  // lowered, raised back to the caller's while the caller would wait (above)
        kFixed,           // lowered for the whole recording, whatever the queue (for comparison)
    };

    explicit FrameRecordingWorker(int depth = kDefaultDepth);
    // Finishes a running recording.
    ~FrameRecordingWorker();
    FrameRecordingWorker(const FrameRecordingWorker&) = delete;
    FrameRecordingWorker& operator=(const FrameRecordingWorker&) = delete;

    // 0, or the recorder's negative code (nothing is left open). A running recording is
    // finished first.
    int Open(const std::string& path, int width, int height, int quality);
    bool IsOpen() const { return mOpen; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // A buffer for the next frame (width * height * 4 bytes); null when nothing is open.
    uint8_t* BeginFrame();
    // Queues the frame BeginFrame gave out, recorded at timeSeconds.
    void EndFrame(double timeSeconds);
    // Queues a lent frame of width * height * 4 bytes in the given order (waiting, like
    // BeginFrame, while the queue is full); 0 when nothing is open (the memory is not kept),
    // else its ticket.
    uint64_t EndBorrowedFrame(const uint8_t* pixels, double timeSeconds, PixelOrder order = PixelOrder::kRgba);
    // Blocks until the worker no longer reads the lent frame of the ticket (at once for 0,
    // for a ticket already given back, and after Finish).
    void WaitReturned(uint64_t ticket);

    // Waits until the worker wrote every queued frame, completes the file and stops the
    // thread. 1 when the file was completed, -1 when nothing was open, or the recorder's
    // code. endSeconds: when the last frame ends (FrameRecorder::Finish).
    int Finish(double endSeconds = FrameRecorder::kNoEnd);

    // Frames written into the current (or last) file; read after Finish for the total.
    int FramesWritten() const;

    // Applies from the next Open.
    void SetPriorityPolicy(PriorityPolicy policy) { mPolicy = policy; }
    PriorityPolicy Policy() const { return mPolicy; }
    // The nice values of the current recording: the caller's, and the one the worker and the
    // encoder's threads run at while the queue is not full (the caller's when they may not be
    // lowered and raised back).
    int CallerNice() const { return mCallerNice; }
    int LoweredNice() const { return mLoweredNice; }
    // Times the encoding was raised to the caller's priority in the current (or last) recording.
    int PriorityRaises() const;
    // Called on the worker thread before each frame is converted (none: nothing is called).
    // Set it before Open.
    void SetBeforeFrame(std::function<void()> hook) { mBeforeFrame = std::move(hook); }

private:
    struct Frame {
        std::vector<uint8_t> rgba;
        const uint8_t* borrowed = nullptr;  // a lent frame (rgba unused)
        PixelOrder order = PixelOrder::kRgba;
        uint64_t ticket = 0;
        double time = 0.0;
    };
    void Run(std::string path, int quality);
    // The frames loop of the worker thread.
    void Encode();
    // The worker and the encoder's threads to the caller's nice / back to the lowered one
    // (mMutex held).
    void RaiseLocked();
    void LowerLocked();

    const size_t mDepth;
    FrameRecorder mRecorder;
    bool mOpen = false;
    int mWidth = 0;
    int mHeight = 0;
    int mLastTick = -1;
    std::thread mThread;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Frame> mQueue;          // filled, waiting for the worker (guarded)
    std::vector<Frame> mFree;          // buffers to fill (guarded)
    Frame mFilling;                    // the buffer BeginFrame gave out (caller's)
    bool mHaveFilling = false;
    bool mStopping = false;            // guarded
    bool mOpened = false;              // guarded: the worker answered the opening
    int mOpenResult = 0;               // guarded: its answer
    int mWritten = 0;                  // guarded
    uint64_t mNextTicket = 0;          // caller's
    uint64_t mReturnedTicket = 0;      // guarded: lent frames up to this one are given back

    PriorityPolicy mPolicy = PriorityPolicy::kRaisedWhenFull;
    int mCallerNice = 0;
    int mLoweredNice = 0;
    bool mRaisable = false;            // lowered, and may be raised back
    bool mScheduled = false;           // the caller's nice is known: the worker is scheduled
    std::vector<long> mEncodingThreads;  // guarded: the worker's and the encoder's thread ids
    bool mRaised = false;              // guarded
    int mRaises = 0;                   // guarded
    std::function<void()> mBeforeFrame;
};

}  // namespace Orvix
