// The kept worker thread of the masks: jobs run one at a time, in order, all on one
// thread that is not the caller's; a failing job reaches its future; jobs still queued
// when the worker is destroyed are run, not dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "live/JobThread.h"

namespace Orvix {
namespace {

TEST(JobThread, RunsJobsInOrderOnOneThreadOfItsOwn) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<std::future<bool>> results;
    {
        JobThread worker;
        for (int i = 0; i < 20; ++i)
            results.push_back(worker.Run([&order, &threads, i] {
                // The first job is slow: the others queue behind it.
                if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
                return i % 2 == 0;
            }));
        for (int i = 0; i < 20; ++i) EXPECT_EQ(results[static_cast<size_t>(i)].get(), i % 2 == 0);
    }
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
    for (const std::thread::id& id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(JobThread, AFailingJobReachesItsFutureAndTheNextOneStillRuns) {
    JobThread worker;
    std::future<bool> failing = worker.Run([]() -> bool { throw std::runtime_error("no mask"); });
    std::future<bool> next = worker.Run([] { return true; });
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_TRUE(next.get());
}

TEST(JobThread, JobsQueuedAtTheEndAreRunBeforeItGoes) {
    int ran = 0;
    {
        JobThread worker;
        worker.Run([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        });
        for (int i = 0; i < 5; ++i) worker.Run([&ran] { return ++ran > 0; });
    }
    EXPECT_EQ(ran, 5);
}

}  // namespace
}  // namespace Orvix
