/*
 * Runs scripted touches through an input manager and compares the resulting gestures, written as
 * text lines, with the expected ones. Each step sets the fake clock, posts at most one touch and
 * runs one update, so timing is exact and gestures that depend on waiting can fire on a frame
 * without input. Further tests cover mapping into the frame, a detector without a manager, and the
 * velocity average on its own.
 */
#include "engine/GestureDetector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "engine/InputManager.h"

namespace Orvix::Test {
namespace {

// Arguments are doubles, so integer values such as tap counts and finger ids must be printed with
// %g rather than %d.
std::string Fmt(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b, c, d);
    return text;
}

// Records every gesture as a short line.
struct Recorder {
    // The callbacks capture this, so a recorder must stay where it was built; a copy would still
    // write into the lines of the first one.
    GestureListener listener;
    std::vector<std::string> lines;
    Recorder() {
        listener.OnTap = [this](float x, float y, int32_t n) {
            lines.push_back(Fmt("tap %g %g %g", x, y, n));
        };
        listener.OnLongPress = [this](float x, float y) { lines.push_back(Fmt("long %g %g", x, y)); };
        listener.OnFling = [this](float vx, float vy) { lines.push_back(Fmt("fling %.1f %.1f", vx, vy)); };
        listener.OnDrag = [this](float x, float y, float dx, float dy) {
            lines.push_back(Fmt("drag %g %g %g %g", x, y, dx, dy));
        };
        listener.OnDragEnd = [this](float x, float y, int32_t id) {
            lines.push_back(Fmt("dragend %g %g %g", x, y, id));
        };
        listener.OnPinch = [this](float a, float b) { lines.push_back(Fmt("pinch %g %g", a, b)); };
        listener.OnTwoFingerMove = [this](float, float, float, float, float x0, float y0, float x1,
                                          float y1) {
            // Only the last four values, the current positions of both fingers, are recorded; the
            // first four are ignored.
            lines.push_back(Fmt("two %g %g %g %g", x0, y0, x1, y1));
        };
        listener.OnTwoFingerEnd = [this] { lines.push_back("twoend"); };
    }
};

// One scripted step: at time t, a touch (or only a frame update when type < 0).
struct Step {
    // Milliseconds on the fake clock, counted from the start of the case. Steps must be listed in
    // rising order, as the clock is set to this value directly.
    int timeMs;
    int type;  // kTouchBegin, kTouchMove, kTouchEnd, or -1 for a frame without input
    int finger;
    float x, y;
};

constexpr int B = kTouchBegin, M = kTouchMove, E = kTouchEnd, T = -1;

struct GestureCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

TEST(GestureDetectorTest, TouchSequences) {
    // Some rows sit right at a limit. The long press is silent at 1099 ms and fires at 1100. In
    // the fling row the move to x 10 reports nothing and the one to x 20 reports a drag of 10,
    // since the delta counts from the previous move and not from the touch down. The fling speed
    // is 50 px over 60 ms, or 833.3 px per second. Pinch keeps the starting distance: 100 200,
    // then 100 250.
    const GestureCase cases[] = {
        {"single tap", {{0, B, 0, 100, 100}, {50, E, 0, 102, 101}}, {"tap 102 101 1"}},
        {"double tap then a late third",
         {{0, B, 0, 100, 100}, {20, E, 0, 100, 100}, {300, B, 0, 110, 105}, {320, E, 0, 110, 105},
          {820, B, 0, 110, 105}, {840, E, 0, 110, 105}},
         {"tap 100 100 1", "tap 110 105 2", "tap 110 105 1"}},
        {"second tap too far away",
         {{0, B, 0, 100, 100}, {20, E, 0, 100, 100}, {300, B, 0, 125, 100}, {320, E, 0, 125, 100}},
         {"tap 100 100 1", "tap 125 100 1"}},
        {"long press",
         {{0, B, 0, 50, 60}, {1099, T, 0, 0, 0}, {1100, T, 0, 0, 0}, {1500, E, 0, 50, 60}},
         {"long 50 60"}},
        {"moved away before the long press",
         {{0, B, 0, 50, 60}, {100, M, 0, 80, 60}, {1500, T, 0, 0, 0}, {1600, E, 0, 80, 60}},
         {"drag 80 60 30 0", "dragend 80 60 0"}},
        {"drag that returns is no tap",
         {{0, B, 0, 100, 100}, {20, M, 0, 125, 100}, {40, M, 0, 100, 100}, {300, E, 0, 100, 100}},
         {"drag 125 100 25 0", "drag 100 100 -25 0", "dragend 100 100 0"}},
        {"small moves stay a tap",
         {{0, B, 0, 100, 100}, {20, M, 0, 110, 110}, {40, E, 0, 110, 110}},
         {"tap 110 110 1"}},
        {"fling within the window",
         {{0, B, 0, 0, 0}, {10, M, 0, 10, 0}, {20, M, 0, 20, 0}, {30, M, 0, 30, 0},
          {40, M, 0, 40, 0}, {50, M, 0, 50, 0}, {60, E, 0, 50, 0}},
         {"drag 20 0 10 0", "drag 30 0 10 0", "drag 40 0 10 0", "drag 50 0 10 0",
          "dragend 50 0 0", "fling 833.3 0.0"}},
        {"no fling after a pause",
         {{0, B, 0, 0, 0}, {10, M, 0, 30, 0}, {210, E, 0, 30, 0}},
         {"drag 30 0 30 0", "dragend 30 0 0"}},
        {"pinch and two-finger move",
         {{0, B, 0, 100, 100}, {10, B, 1, 200, 100}, {20, M, 1, 300, 100}, {30, M, 0, 50, 100},
          {40, E, 1, 300, 100}, {300, E, 0, 50, 100}},
         {"two 100 100 300 100", "pinch 100 200", "two 50 100 300 100", "pinch 100 250",
          "twoend", "dragend 50 100 0"}},
        {"third finger changes nothing",
         {{0, B, 0, 100, 100}, {10, B, 2, 400, 400}, {20, M, 2, 450, 450}, {30, E, 2, 450, 450},
          {40, E, 0, 100, 100}},
         {"tap 100 100 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is built anew per case, so that tap counts, pressed fingers and velocity
        // samples of one case cannot affect the next.
        FakeClock clock;
        InputManager manager(clock.Fn());
        // Equal view and frame sizes make the mapping an identity, so expected coordinates are
        // those of the steps.
        manager.SetViewSize(1000, 1000);
        manager.SetFrameSize(1000, 1000);
        Recorder recorder;
        manager.AddGestureListener(&recorder.listener);
        for (const Step& s : c.steps) {
            clock.SetMs(s.timeMs);
            // A type below zero posts nothing, yet the update still runs and lets time-based
            // gestures come due.
            if (s.type >= 0) manager.PostTouch(s.type, s.finger, s.x, s.y);
            manager.Update();
        }
        EXPECT_EQ(recorder.lines, c.expected);
    }
}

TEST(GestureDetectorTest, TouchesAreMappedIntoTheFrame) {
    InputManager manager;
    manager.SetViewSize(800, 600);
    manager.SetFrameSize(720, 1280);
    Recorder recorder;
    manager.AddGestureListener(&recorder.listener);
    manager.PostTouchBegin(400, 300);
    manager.PostTouchEnd(400, 300);
    manager.Update();
    // The centre of the 800x600 view must land on the centre of the 720x1280 frame, at (360, 640).
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"tap 360 640 1"}));
}

TEST(GestureDetectorTest, WithoutManagerLogsAndIgnores) {
    GestureListener listener;
    int taps = 0;
    listener.OnTap = [&](float, float, int32_t) { ++taps; };
    // The null is the manager argument. A full down and up at one spot would otherwise count as a
    // tap, but here the listener must stay silent.
    GestureDetector detector(0.15f, &listener, nullptr, 20.0f, 0.4f, 1.1f);
    detector.onTouchBegin(1, 1, 0);
    detector.onTouchEnd(1, 1, 0);
    EXPECT_EQ(taps, 0);
}

TEST(VelocityTrackerTest, AveragesTheLastTenSamples) {
    VelocityTracker tracker;
    tracker.Reset(0, 0, 0);
    EXPECT_EQ(tracker.VelocityX(), 0.0f);
    // Two slow samples that the ring overwrites, then ten at 5 px per 10 ms.
    tracker.AddSample(100, 100, 0);
    tracker.AddSample(200, 200, 0);
    float x = 200;
    // Ten samples fill the window, pushing out the slow ones. Each adds 5 px in x and -2 px in y
    // per 10 ms, which gives 500 and -200 px per second.
    for (int i = 1; i <= 10; ++i) tracker.AddSample(200 + 10 * i, x += 5, -2.0f * i);
    EXPECT_FLOAT_EQ(tracker.VelocityX(), 500.0f);
    EXPECT_FLOAT_EQ(tracker.VelocityY(), -200.0f);
    tracker.Reset(0, 0, 0);
    tracker.AddSample(0, 10, 0);  // zero interval
    // Two samples at the same time have no duration to divide by, so the velocity has to be 0
    // rather than infinite.
    EXPECT_EQ(tracker.VelocityX(), 0.0f);
}

}  // namespace
}  // namespace Orvix::Test
