#pragma once
// JobThread: one thread kept for jobs that come one after another (a frame's mask each
// frame), instead of a thread started and ended per job: the thread's stack and
// per-thread state are set up once. Run queues a job and returns its future; jobs run in
// the order given. The destructor runs the jobs still queued, then joins.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace Orvix {

class JobThread {
public:
    JobThread();
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    std::future<bool> Run(std::function<bool()> job);

private:
    void Loop();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::packaged_task<bool()>> mJobs;
    bool mStop = false;
    std::thread mThread;  // last: started once the members above exist
};

}  // namespace Orvix
