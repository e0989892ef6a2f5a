/*
 * Tests the manager as the meeting point of posted events, listeners and timed tasks. Posting only
 * queues an event; listeners hear of it when Update runs, and due tasks run there too. Most timing
 * tests replace the clock by a fake one, so that a task can be checked one millisecond before it
 * is due and again when it is. The remaining tests deal with lifetime and re-entry: callbacks that
 * post, cancel, reschedule or remove themselves while Update is running.
 */
#include "engine/InputManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "FakeClock.h"

namespace Orvix::Test {
namespace {

struct MapCase {
    int viewW, viewH, frameW, frameH;
    float x, y, expectedX, expectedY;
};

TEST(InputManagerTest, MapToFrameTable) {
    // Portrait and landscape sizes are mixed, and the first row maps centre to centre. In the
    // uniform row both axes double, so (200, 150) becomes (400, 300). A view or frame with a zero
    // side gives no scale, and the point must come back unchanged.
    const MapCase cases[] = {
        {800, 600, 720, 1280, 400, 300, 360, 640},    // portrait frame behind a landscape view
        {640, 480, 640, 480, 17, 33, 17, 33},         // equal sizes: identity
        {1280, 720, 1280, 720, 640, 360, 640, 360},   // landscape frame keeps its orientation
        {400, 300, 800, 600, 200, 150, 400, 300},     // uniform scale
        {0, 600, 720, 1280, 5, 6, 5, 6},              // zero view: left as it is
        {800, 600, 0, 1280, 5, 6, 5, 6},              // zero frame: left as it is
    };
    for (const auto& c : cases) {
        InputManager manager;
        manager.SetViewSize(c.viewW, c.viewH);
        manager.SetFrameSize(c.frameW, c.frameH);
        float x = c.x, y = c.y;
        manager.MapToFrame(&x, &y);
        SCOPED_TRACE(testing::Message() << c.viewW << "x" << c.viewH << " -> " << c.frameW
                                        << "x" << c.frameH);
        EXPECT_NEAR(x, c.expectedX, 1e-3);
        EXPECT_NEAR(y, c.expectedY, 1e-3);
    }
}

TEST(InputManagerTest, MessagesFromSeveralThreadsArriveOnceEachInOrder) {
    InputManager manager;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<int>> received(kThreads);
    InputManager::MessageListener listener = [&](int32_t code) {
        // The code carries both sender and sequence: 20007 is message 7 of thread 2. This holds as
        // long as a thread sends fewer than 10000 messages. The vectors need no lock because
        // Update, and with it the listener, runs only on the test's own thread.
        received[code / 10000].push_back(code % 10000);
    };
    manager.AddMessageListener(&listener);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&manager, &done, t] {
            for (int i = 0; i < kPerThread; ++i) manager.PostPartMessage(t * 10000 + i);
            // Counted after the last post, so once all threads are counted every message is
            // already in the queue.
            ++done;
        });
    }
    while (done.load() < kThreads) manager.Update();
    for (auto& t : threads) t.join();
    // The loop above can end with messages still queued, when the last thread finishes after the
    // final drain. This update collects them.
    manager.Update();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(received[t].size(), static_cast<size_t>(kPerThread)) << "thread " << t;
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(received[t][i], i) << "thread " << t;
    }
}

TEST(InputManagerTest, ListenersAreUniqueAndRemovable) {
    InputManager manager;
    int calls = 0;
    InputManager::MessageListener listener = [&](int32_t) { ++calls; };
    manager.AddMessageListener(&listener);
    // Adding the same pointer twice must not lead to two calls per message.
    manager.AddMessageListener(&listener);
    manager.PostPartMessage(1);
    manager.Update();
    EXPECT_EQ(calls, 1);
    manager.RemoveMessageListener(&listener);
    manager.PostPartMessage(1);
    manager.Update();
    EXPECT_EQ(calls, 1);
}

TEST(InputManagerTest, EventsPostedDuringUpdateArriveNextFrame) {
    InputManager manager;
    std::vector<int> codes;
    InputManager::MessageListener listener = [&](int32_t code) {
        codes.push_back(code);
        // Posts from inside the callback. The new message has to wait for the next update;
        // otherwise a listener that answers every message with another could keep a single update
        // going forever.
        if (code == 1) manager.PostPartMessage(2);
    };
    manager.AddMessageListener(&listener);
    manager.PostPartMessage(1);
    manager.Update();
    EXPECT_EQ(codes, (std::vector<int>{1}));
    manager.Update();
    EXPECT_EQ(codes, (std::vector<int>{1, 2}));
}

TEST(InputManagerTest, ClearEventsDropsQueue) {
    InputManager manager;
    int calls = 0;
    InputManager::MessageListener listener = [&](int32_t) { ++calls; };
    manager.AddMessageListener(&listener);
    manager.PostPartMessage(3);
    manager.PostTouchBegin(1, 1);
    manager.ClearEvents();
    manager.Update();
    EXPECT_EQ(calls, 0);
    // The dropped touch was never processed, so its finger must not count as down either.
    EXPECT_EQ(manager.ActiveFingers(), 0u);
}

TEST(InputManagerTest, TasksRunWhenDue) {
    FakeClock clock;
    InputManager manager(clock.Fn());
    std::vector<std::string> ran;
    // The shared pointers are held to the end of the test because the manager does not keep a task
    // alive by itself.
    auto now = Task::Create([&] { ran.push_back("negative"); });
    auto zero = Task::Create([&] { ran.push_back("zero"); });
    auto later = Task::Create([&] { ran.push_back("later"); });
    // A negative delay counts as due at once, and the two tasks run in the order they were added.
    manager.AddTask(-50, now);
    manager.AddTask(0, zero);
    manager.ScheduleTask(later, 0.25f);
    EXPECT_TRUE(later->IsScheduled());
    manager.Update();
    EXPECT_EQ(ran, (std::vector<std::string>{"negative", "zero"}));
    EXPECT_FALSE(now->IsScheduled());
    // The delay of 0.25 is in seconds, so the task is due at 250 ms: still waiting at 249, run at
    // 250.
    clock.AdvanceMs(249);
    manager.Update();
    EXPECT_EQ(ran.size(), 2u);
    clock.AdvanceMs(1);
    manager.Update();
    EXPECT_EQ(ran.back(), "later");
    EXPECT_EQ(manager.ScheduledTaskCount(), 0u);
}

// A host that switches the manager to another clock (the view's source time) keeps the
// time reached and the tasks' due times; from then on only the new clock moves them.
TEST(InputManagerTest, ASwitchedClockGoesOnFromTheTimeReached) {
    FakeClock wall, source;
    // The two clocks start far apart, so any use of their absolute values instead of the time
    // passed would show at once.
    wall.SetMs(5000);
    source.SetMs(90000);
    InputManager manager(wall.Fn());
    std::vector<int32_t> ranAt;
    auto task = Task::Create([&] { ranAt.push_back(manager.TaskClockMs()); });
    wall.AdvanceMs(30);
    manager.ScheduleTask(task, 0.1f);  // due at 130
    EXPECT_EQ(task->DueTimeMs(), 130);
    manager.SetClock(source.Fn());
    // The new clock reads 90000, yet the task clock stays at the 30 ms reached. That reading
    // becomes the base for later steps: 99 ms more gives 129, one short of the due time, and the
    // next one gives 130.
    EXPECT_EQ(manager.TaskClockMs(), 30);
    wall.AdvanceMs(10000);  // the wall clock no longer counts
    manager.Update();
    EXPECT_TRUE(ranAt.empty());
    source.AdvanceMs(99);
    manager.Update();
    EXPECT_TRUE(ranAt.empty());
    source.AdvanceMs(1);
    manager.Update();
    EXPECT_EQ(ranAt, (std::vector<int32_t>{130}));
    // Touches are stamped on the same clock.
    manager.PostTouchBegin(1, 1);
    manager.Update();
    EXPECT_EQ(manager.CurrentEventTimeMs(), 130);
    // Back to the default clock: the time goes on from 130.
    manager.SetClock({});
    // Only a lower bound can be checked, as real time may pass between the two calls.
    EXPECT_GE(manager.TaskClockMs(), 130);
}

TEST(InputManagerTest, TasksOutlivingTheManagerForgetIt) {
    FakeClock clock;
    auto task = Task::Create([] {});
    {
        // The inner scope destroys the manager before the task. The task must then be unscheduled
        // and hold no pointer to the dead manager.
        InputManager manager(clock.Fn());
        manager.ScheduleTask(task, 1.0f);
        EXPECT_TRUE(task->IsScheduled());
    }
    EXPECT_FALSE(task->IsScheduled());
    EXPECT_EQ(task->Manager(), nullptr);
}

TEST(InputManagerTest, TaskCancelledFromWithinAnotherDueTaskDoesNotRun) {
    FakeClock clock;
    InputManager manager(clock.Fn());
    std::vector<std::string> ran;
    // Declared before the first task, whose callback captures it by reference and reads it only
    // when run, after it has been assigned.
    std::shared_ptr<Task> second;
    auto first = Task::Create([&] {
        ran.push_back("first");
        manager.CancelTask(second);
    });
    second = Task::Create([&] { ran.push_back("second"); });
    manager.AddTask(10, first);
    manager.AddTask(10, second);
    // Both tasks are due in the same update, so the cancellation comes after that update has
    // begun. The second task must be skipped there, and must not turn up in a later update either.
    clock.AdvanceMs(10);
    manager.Update();
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    clock.AdvanceMs(100);
    manager.Update();
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

TEST(InputManagerTest, TaskMayRescheduleItselfAndCancelIsHarmless) {
    FakeClock clock;
    InputManager manager(clock.Fn());
    int runs = 0;
    std::shared_ptr<Task> task;
    // The callback captures the pointer by reference; a captured copy would make the task own
    // itself and never be freed.
    task = Task::Create([&] {
        // Runs 1 and 2 schedule the next one and run 3 does not. The ten steps below leave room
        // for more runs, so a count of 3 shows that the chain has stopped.
        if (++runs < 3) manager.AddTask(5, task);
    });
    manager.CancelTask(task);  // not scheduled: nothing happens
    manager.AddTask(5, task);
    for (int i = 0; i < 10; ++i) {
        clock.AdvanceMs(5);
        manager.Update();
    }
    EXPECT_EQ(runs, 3);
    // A null task must be accepted like one that is not scheduled.
    manager.CancelTask(nullptr);
}

TEST(InputManagerTest, ReleasedTaskIsDropped) {
    FakeClock clock;
    InputManager manager(clock.Fn());
    int runs = 0;
    {
        auto task = Task::Create([&] { ++runs; });
        // The only owner goes away at the end of this block, before any update. The manager must
        // neither run the task nor go on counting it as scheduled.
        manager.AddTask(0, task);
    }
    manager.Update();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(manager.ScheduledTaskCount(), 0u);
}

TEST(InputManagerTest, TouchesTrackActiveFingers) {
    InputManager manager;
    manager.PostTouch(kTouchBegin, 0, 10, 10);
    manager.PostTouch(kTouchBegin, 1, 20, 20);
    manager.Update();
    // One bit per finger id: fingers 0 and 1 give 1 + 2 = 3, and lifting finger 1 leaves 1.
    EXPECT_EQ(manager.ActiveFingers(), 3u);
    manager.PostTouch(kTouchEnd, 1, 20, 20);
    manager.PostTouch(kTouchBegin, 40, 1, 1);  // out-of-range finger: no bit, no crash
    manager.Update();
    EXPECT_EQ(manager.ActiveFingers(), 1u);
}

// Touch listeners get every touch as it was posted: down, move and up in frame
// coordinates with the finger id, in order, with no tap slop in between.
TEST(InputManagerTest, TouchListenersGetRawTouchesWithTheirFinger) {
    InputManager manager;
    manager.SetViewSize(400, 300);
    manager.SetFrameSize(800, 600);  // the view shows the frame at half size
    struct Call {
        char kind;
        float x, y;
        int32_t finger;
        bool operator==(const Call& o) const {
            return kind == o.kind && x == o.x && y == o.y && finger == o.finger;
        }
    };
    std::vector<Call> calls;
    TouchListener listener;
    listener.OnTouchDown = [&](float x, float y, int32_t f) { calls.push_back({'d', x, y, f}); };
    listener.OnTouchMove = [&](float x, float y, int32_t f) { calls.push_back({'m', x, y, f}); };
    listener.OnTouchUp = [&](float x, float y, int32_t f) { calls.push_back({'u', x, y, f}); };
    TouchListener downOnly;
    int downs = 0;
    downOnly.OnTouchDown = [&](float, float, int32_t) { ++downs; };
    manager.AddTouchListener(&listener);
    // The second registration of the same listener must have no effect, or every call below would
    // be recorded twice.
    manager.AddTouchListener(&listener);
    manager.AddTouchListener(&downOnly);
    EXPECT_TRUE(manager.HasTouchListener(&listener));
    manager.PostTouch(kTouchBegin, 0, 10, 20);
    manager.PostTouch(kTouchMove, 0, 11, 20);  // one pixel: inside any tap slop
    manager.PostTouch(kTouchBegin, 1, 100, 50);
    manager.PostTouch(kTouchMove, 1, 101, 52);
    manager.PostTouch(kTouchEnd, 1, 101, 52);
    manager.PostTouchEnd(11, 20);
    manager.Update();
    // Coordinates are doubled by the mapping, so the one-pixel move from 10 to 11 arrives as 20 to
    // 22.
    const std::vector<Call> expected = {{'d', 20, 40, 0},  {'m', 22, 40, 0},  {'d', 200, 100, 1},
                                        {'m', 202, 104, 1}, {'u', 202, 104, 1}, {'u', 22, 40, 0}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(downs, 2);
    // A listener removing itself while called gets no further touches.
    listener.OnTouchDown = [&](float, float, int32_t) { manager.RemoveTouchListener(&listener); };
    manager.PostTouchBegin(1, 1);
    manager.PostTouchEnd(1, 1);
    manager.Update();
    EXPECT_FALSE(manager.HasTouchListener(&listener));
    EXPECT_EQ(calls.size(), expected.size());
    EXPECT_EQ(downs, 3);
}

}  // namespace
}  // namespace Orvix::Test
