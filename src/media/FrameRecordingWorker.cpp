#include "media/FrameRecordingWorker.h"

#include <algorithm>
#include <cmath>

namespace Orvix {

FrameRecordingWorker::FrameRecordingWorker(int depth) : mDepth(static_cast<size_t>(std::max(depth, 1))) {}

FrameRecordingWorker::~FrameRecordingWorker() {
    if (mOpen) Finish();
}

int FrameRecordingWorker::Open(const std::string& path, int width, int height, int quality) {
    if (mOpen) Finish();
    mRecorder.SetQuality(quality);
    int rc = mRecorder.OpenOutput(path.c_str(), width, height);
    if (rc == 0) rc = mRecorder.OpenVideoEncoder(width, height);
    if (rc == 0) rc = mRecorder.WriteHeader();
    if (rc != 0) {
        mRecorder.Release();
        return rc < 0 ? rc : -1;
    }
    mWidth = width;
    mHeight = height;
    mLastTick = -1;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.clear();
        mFree.clear();
        mStopping = false;
        mWritten = 0;
        mReturnedTicket = mNextTicket;
    }
    mHaveFilling = false;
    mOpen = true;
    mThread = std::thread(&FrameRecordingWorker::Run, this);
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

uint64_t FrameRecordingWorker::EndBorrowedFrame(const uint8_t* rgba, double timeSeconds) {
    if (!mOpen || rgba == nullptr) return 0;
    Frame frame;
    frame.borrowed = rgba;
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

void FrameRecordingWorker::Run() {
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
        const int rc = mRecorder.RecordFrame(pixels, mWidth, mHeight,
                                             static_cast<double>(tick) / FrameRecorder::kTimeBaseDen);
        if (rc == 1) mLastTick = tick;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (rc == 1) ++mWritten;
            if (lent) mReturnedTicket = frame.ticket;
            else mFree.push_back(std::move(frame));
        }
        if (lent) mChanged.notify_all();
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
