#include "media/FrameRecordingWorker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/Processors.h"

namespace Orvix {

FrameRecordingWorker::FrameRecordingWorker(int depth) : mDepth(static_cast<size_t>(std::max(depth, 1))) {}

FrameRecordingWorker::~FrameRecordingWorker() {
    if (mOpen) Finish();
}

int FrameRecordingWorker::Open(const std::string& path, int width, int height, int quality) {
    if (mOpen) Finish();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.clear();
        mFree.clear();
        mStopping = false;
        mWritten = 0;
        mReturnedTicket = mNextTicket;
        mOpened = false;
        mOpenResult = 0;
    }
    mWidth = width;
    mHeight = height;
    mLastTick = -1;
    mHaveFilling = false;
    // The encoding runs below the caller when its priority can be raised back for the
    // times the caller would wait on it (or when asked to stay below whatever comes).
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
    const bool niceKnown = errno == 0;
    mCallerNice = niceKnown ? nice : 0;
    const int lowered = std::min(mCallerNice + kWorkerNice, 19);
    mRaisable = niceKnown && mPolicy == PriorityPolicy::kRaisedWhenFull && lowered > mCallerNice &&
                ThreadNiceCanReturn(lowered, mCallerNice);
    mLoweredNice = mRaisable || mPolicy == PriorityPolicy::kFixed ? lowered : mCallerNice;
    mScheduled = niceKnown;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEncodingThreads.clear();
        mRaised = false;
        mRaises = 0;
    }
    // The worker opens the file and the encoder (see Run); its answer is awaited here.
    mThread = std::thread(&FrameRecordingWorker::Run, this, path, quality);
    int rc = 0;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mOpened; });
        rc = mOpenResult;
    }
    if (rc != 0) {
        mThread.join();
        mWidth = mHeight = 0;
        return rc < 0 ? rc : -1;
    }
    mOpen = true;
    return 0;
}

uint8_t* FrameRecordingWorker::BeginFrame() {
    if (!mOpen) return nullptr;
    if (!mHaveFilling) {
        std::unique_lock<std::mutex> lock(mMutex);
        // Buffers in use: the queued ones and the one the worker holds (counted by the
        // queue depth); wait while the queue is full.
        if (mQueue.size() >= mDepth) RaiseLocked();
        mChanged.wait(lock, [this] { return mQueue.size() < mDepth; });
        if (!mFree.empty()) {
            mFilling = std::move(mFree.back());
            mFree.pop_back();
        }
        mHaveFilling = true;
    }
    mFilling.rgba.resize(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 4);
    return mFilling.rgba.data();
}

void FrameRecordingWorker::EndFrame(double timeSeconds) {
    if (!mOpen || !mHaveFilling) return;
    mFilling.time = timeSeconds;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.push_back(std::move(mFilling));
        if (mQueue.size() >= mDepth) RaiseLocked();  // the next frame would wait
    }
    mFilling = Frame();
    mHaveFilling = false;
    mChanged.notify_all();
}

uint64_t FrameRecordingWorker::EndBorrowedFrame(const uint8_t* pixels, double timeSeconds, PixelOrder order) {
    if (!mOpen || pixels == nullptr) return 0;
    Frame frame;
    frame.borrowed = pixels;
    frame.order = order;
    frame.ticket = ++mNextTicket;
    frame.time = timeSeconds;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mQueue.size() >= mDepth) RaiseLocked();
        mChanged.wait(lock, [this] { return mQueue.size() < mDepth; });
        mQueue.push_back(std::move(frame));
        if (mQueue.size() >= mDepth) RaiseLocked();  // the next frame would wait
    }
    mChanged.notify_all();
    return mNextTicket;
}

void FrameRecordingWorker::WaitReturned(uint64_t ticket) {
    std::unique_lock<std::mutex> lock(mMutex);
    // Lent frames are taken in order, so a ticket at or below the last given back is free.
    if (ticket > mReturnedTicket && mOpen) RaiseLocked();
    mChanged.wait(lock, [this, ticket] { return ticket <= mReturnedTicket || !mOpen; });
}

void FrameRecordingWorker::Run(std::string path, int quality) {
    // Below the caller (Open), with a short time slice: threads the encoder starts from
    // here inherit both.
    const long self = CurrentThreadId();
    if (mScheduled) ScheduleThisThread(mLoweredNice, kWorkerSliceNs);
    // The encoder's threads are the ones that appear while it opens, at the worker's nice:
    // they are raised and lowered with the worker.
    const std::vector<long> before = mRaisable ? ProcessThreadIds() : std::vector<long>();

    mRecorder.SetQuality(quality);
    mRecorder.SetRealTime(true, std::min(UsableProcessors(), kEncoderThreads));
    int rc = mRecorder.OpenOutput(path.c_str(), mWidth, mHeight);
    if (rc == 0) rc = mRecorder.OpenVideoEncoder(mWidth, mHeight);
    if (rc == 0) rc = mRecorder.WriteHeader();
    if (rc != 0) mRecorder.Release();
    std::vector<long> encoding;
    if (mRaisable && rc == 0) {
        encoding.push_back(self);
        for (const long id : ProcessThreadIds()) {
            int nice = 0;
            if (!std::binary_search(before.begin(), before.end(), id) && ThreadNice(id, &nice) && nice == mLoweredNice)
                encoding.push_back(id);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEncodingThreads = encoding;
        mOpened = true;
        mOpenResult = rc;
    }
    mChanged.notify_all();
    if (rc == 0) Encode();
    std::lock_guard<std::mutex> lock(mMutex);
    mEncodingThreads.erase(std::remove(mEncodingThreads.begin(), mEncodingThreads.end(), self), mEncodingThreads.end());
}

void FrameRecordingWorker::RaiseLocked() {
    if (!mRaisable || mRaised) return;
    for (const long id : mEncodingThreads) SetThreadNice(id, mCallerNice);
    mRaised = true;
    ++mRaises;
}

void FrameRecordingWorker::LowerLocked() {
    if (!mRaised) return;
    for (const long id : mEncodingThreads) SetThreadNice(id, mLoweredNice);
    mRaised = false;
}

void FrameRecordingWorker::Encode() {
    for (;;) {
        Frame frame;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait(lock, [this] { return mStopping || !mQueue.empty(); });
            if (mQueue.empty()) return;  // stopping with nothing left
            frame = std::move(mQueue.front());
            mQueue.pop_front();
        }
        mChanged.notify_all();
        if (mBeforeFrame) mBeforeFrame();
        // The next free tick at or after the frame's own: no two frames share a slot.
        const double scaled = std::floor(frame.time * FrameRecorder::kTimeBaseDen + 0.5);
        int tick = std::isfinite(scaled) && scaled < 1.0e9 ? static_cast<int>(std::max(scaled, 0.0)) : 0;
        tick = std::max(tick, mLastTick + 1);
        const bool lent = frame.borrowed != nullptr;
        const uint8_t* pixels = lent ? frame.borrowed : frame.rgba.data();
        int rc = mRecorder.PrepareFrame(pixels, mWidth, mHeight,
                                        static_cast<double>(tick) / FrameRecorder::kTimeBaseDen, frame.order);
        // Converted: a lent frame goes back before the (longer) encoding.
        if (lent) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mReturnedTicket = frame.ticket;
            }
            mChanged.notify_all();
        }
        if (rc == 1) rc = mRecorder.EncodePrepared();
        if (rc == 1) mLastTick = tick;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (rc == 1) ++mWritten;
            if (!lent) mFree.push_back(std::move(frame));
            // Caught up: back below the caller (not while Finish waits for the rest).
            if (mQueue.empty() && !mStopping) LowerLocked();
        }
    }
}

int FrameRecordingWorker::Finish(double endSeconds) {
    if (!mOpen) return -1;
    mHaveFilling = false;  // a frame begun but not ended is not recorded
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        RaiseLocked();  // the caller waits for the rest
    }
    mChanged.notify_all();
    if (mThread.joinable()) mThread.join();
    // The worker has ended: the recorder is this thread's again.
    const int rc = mRecorder.Finish(endSeconds);
    mRecorder.Release();
    mOpen = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFree.clear();
        mQueue.clear();
        mEncodingThreads.clear();
        mRaised = false;
    }
    mFilling = Frame();
    return rc;
}

int FrameRecordingWorker::PriorityRaises() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRaises;
}

int FrameRecordingWorker::FramesWritten() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWritten;
}

}  // namespace Orvix
