/*
 * Hands jobs from callers to one worker through a deque guarded by mMutex. mWake signals a new job
 * or the stop flag, and a packaged_task carries the result to the caller's future.
 */
#include "live/JobThread.h"

#include <utility>

namespace Orvix {

JobThread::JobThread() : mThread(&JobThread::Loop, this) {}

JobThread::~JobThread() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

std::future<bool> JobThread::Run(std::function<bool()> job) {
    std::packaged_task<bool()> task(std::move(job));
    // Taken before the task is moved into the queue, after which this local no longer holds it.
    std::future<bool> result = task.get_future();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs.push_back(std::move(task));
    }
    mWake.notify_one();
    return result;
}

void JobThread::Loop() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStop || !mJobs.empty(); });
        if (mJobs.empty()) return;  // stopped, nothing left
        std::packaged_task<bool()> task = std::move(mJobs.front());
        mJobs.pop_front();
        // The job runs unlocked, so Run can queue more meanwhile.
        lock.unlock();
        task();  // an exception of the job goes into its future
        lock.lock();
    }
}

}  // namespace Orvix
