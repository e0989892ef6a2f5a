#include "media/FrameRecordingWorker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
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
        mChanged.wait(lock, [this] { return mQueue.size() < mDepth; });
        mQueue.push_back(std::move(frame));
    }
    mChanged.notify_all();
    return mNextTicket;
}

void FrameRecordingWorker::WaitReturned(uint64_t ticket) {
    std::unique_lock<std::mutex> lock(mMutex);
    // Lent frames are taken in order, so a ticket at or below the last given back is free.
    mChanged.wait(lock, [this, ticket] { return ticket <= mReturnedTicket || !mOpen; });
}

void FrameRecordingWorker::Run(std::string path, int quality) {
    // Below the caller, with a short time slice: threads the encoder starts from here
    // inherit both.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));  // the caller's
    if (errno == 0) ScheduleThisThread(std::min(nice + kWorkerNice, 19), kWorkerSliceNs);

    mRecorder.SetQuality(quality);
    mRecorder.SetRealTime(true, std::min(UsableProcessors(), kEncoderThreads));
    int rc = mRecorder.OpenOutput(path.c_str(), mWidth, mHeight);
    if (rc == 0) rc = mRecorder.OpenVideoEncoder(mWidth, mHeight);
    if (rc == 0) rc = mRecorder.WriteHeader();
    if (rc != 0) mRecorder.Release();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpened = true;
        mOpenResult = rc;
    }
    mChanged.notify_all();
    if (rc == 0) Encode();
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
        }
    }
}

int FrameRecordingWorker::Finish() {
    if (!mOpen) return -1;
    mHaveFilling = false;  // a frame begun but not ended is not recorded
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    if (mThread.joinable()) mThread.join();
    // The worker has ended: the recorder is this thread's again.
    const int rc = mRecorder.Finish();
    mRecorder.Release();
    mOpen = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFree.clear();
        mQueue.clear();
    }
    mFilling = Frame();
    return rc;
}

int FrameRecordingWorker::FramesWritten() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWritten;
}

}  // namespace Orvix
