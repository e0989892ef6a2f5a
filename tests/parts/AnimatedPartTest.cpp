// Frame stepping of the animated part without decoders: the loop modes as a table of
// frame indexes over time, restarts on events, frame periods and empty sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartsTestUtil.h"
#include "parts/generic/MakeupAnnimatedPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr uint32_t kTapWord = 26u << 16;  // any tap, mode 0
constexpr float kStepMs = 50.01f;         // one frame a step at 20 frames a second

struct Step {
    int frame;
    bool visible;
};

std::vector<Step> Steps(MakeupAnnimatedPart& part, int steps) {
    std::vector<Step> out;
    for (int i = 0; i < steps; ++i) {
        part.Update(kStepMs);
        out.push_back({part.CurrentFrame(), part.IsVisible()});
    }
    return out;
}

std::string Describe(const std::vector<Step>& steps) {
    std::string s;
    for (const Step& st : steps) s += std::to_string(st.frame) + (st.visible ? " " : "h ");
    return s;
}

TEST(AnimatedPartLoopModes, FrameIndexOverTime) {
    // Two once frames and three loop frames (T = 5), one frame per update.
    struct Case {
        int mode;
        int once, loop;
        const char* expected;  // frame after each update, "h" when hidden
    } cases[] = {
        {0, 2, 3, "1 2 3 4 0h 0h 0h 0h 0h 0h 0h 0h "},
        {1, 2, 3, "1 2 3 4 0 1 2 3 4 0 1 2 "},
        {2, 2, 3, "1 2 3 4 4 4 4 4 4 4 4 4 "},
        {3, 2, 3, "1 2 3 4 2 3 4 2 3 4 2 3 "},
        {4, 2, 3, "1 2 3 4 0 1 2 3 4 0 1 2 "},  // never triggered: wraps like mode 1
        {5, 2, 3, "1 2 3 4 4 4 4 4 4 4 4 4 "},
        {9, 2, 3, "1 2 3 4 5 6 7 8 9 10 11 12 "},  // other values let the index grow
        {1, 0, 3, "1 2 0 1 2 0 1 2 0 1 2 0 "},
        {1, 3, 0, "1 2 0 1 2 0 1 2 0 1 2 0 "},
        {3, 3, 0, "1 2 2 2 2 2 2 2 2 2 2 2 "},  // no loop frames: the last once frame stays
        {3, 0, 0, "0 0 0 0 0 0 0 0 0 0 0 0 "},  // no frames at all: nothing moves
        {1, 0, 0, "0 0 0 0 0 0 0 0 0 0 0 0 "},
    };
    for (const Case& c : cases) {
        MakeupAnnimatedPart part;
        part.SetVideoFPS(20);
        part.SetLoopMode(c.mode);
        part.SetSequenceFrameCounts(c.once, c.loop);
        EXPECT_EQ(Describe(Steps(part, 12)), c.expected) << "mode " << c.mode << " once " << c.once
                                                       << " loop " << c.loop;
    }
}

TEST(AnimatedPartLoopModes, ModeFiveAndZeroClearTheTrigger) {
    for (int mode : {0, 5}) {
        MakeupAnnimatedPart part;
        part.SetTrigger(kTapWord);
        part.SetVisible(true);
        part.SetLoopMode(mode);
        part.SetVideoFPS(20);
        part.SetSequenceFrameCounts(0, 3);
        part.SetEventArrived(1);
        part.OnEvent(kTapWord);
        ASSERT_TRUE(part.IsTriggered());
        Steps(part, 3);
        EXPECT_FALSE(part.IsTriggered()) << mode;
        EXPECT_EQ(part.IsVisible(), mode == 5) << mode;
    }
}

TEST(AnimatedPartLoopModes, ModeFourDisappearsForItsDurationWhenTriggered) {
    MakeupAnnimatedPart part;
    part.SetTrigger(kTapWord);
    part.SetVisible(true);
    part.SetLoopMode(4);
    part.SetVideoFPS(20);
    part.SetSequenceFrameCounts(0, 4);
    part.SetDisappearDurationMs(60.0f);
    Steps(part, 2);  // not triggered: plays and arms the countdown
    EXPECT_EQ(part.CurrentFrame(), 2);
    part.SetEventArrived(1);
    part.OnEvent(kTapWord);
    EXPECT_EQ(part.CurrentFrame(), 0) << "an event while not triggered restarts";
    part.Update(kStepMs);
    EXPECT_EQ(part.CurrentFrame(), 3);
    EXPECT_FALSE(part.IsVisible());
    part.Update(kStepMs);  // hidden: not updated
    EXPECT_EQ(part.CurrentFrame(), 3);
    part.SetVisible(true);
    part.Update(kStepMs);  // countdown 9.99 ms left: still held and hidden
    EXPECT_FALSE(part.IsVisible());
    part.SetVisible(true);
    part.Update(kStepMs);  // countdown over: back to the start, shown, trigger cleared
    EXPECT_EQ(part.CurrentFrame(), 0);
    EXPECT_TRUE(part.IsVisible());
    EXPECT_FALSE(part.IsTriggered());
}

TEST(AnimatedPartEvents, RestartOnlyWhenNotTriggered) {
    MakeupAnnimatedPart part;
    part.SetTrigger(kTapWord);
    part.SetVisible(true);
    part.SetLoopMode(3);
    part.SetVideoFPS(20);
    part.SetSequenceFrameCounts(2, 3);
    Steps(part, 6);  // 1 2 3 4 2 3: in the loop segment
    ASSERT_TRUE(part.InLoopSegment());
    part.SetEventArrived(1);
    part.OnEvent(kTapWord);
    EXPECT_EQ(part.CurrentFrame(), 0);
    EXPECT_FALSE(part.InLoopSegment());
    Steps(part, 3);
    EXPECT_EQ(part.CurrentFrame(), 3);
    part.SetEventArrived(1);
    part.OnEvent(kTapWord);  // already triggered: the animation goes on
    EXPECT_EQ(part.CurrentFrame(), 3);
    part.ResetTrigger();
    EXPECT_EQ(part.CurrentFrame(), 0);
    EXPECT_FLOAT_EQ(part.TimeAccumulatorMs(), 0.0f);
    EXPECT_EQ(part.LastFrameShown(), -1);
}

TEST(AnimatedPartTiming, DefaultFramePeriodAndCarry) {
    MakeupAnnimatedPart part;
    EXPECT_FLOAT_EQ(part.FrameDurationMs(), 41.666668f);
    part.SetSequenceFrameCounts(0, 10);
    part.SetLoopMode(1);
    part.Update(50.0f);
    EXPECT_EQ(part.CurrentFrame(), 1);
    EXPECT_NEAR(part.TimeAccumulatorMs(), 8.3333f, 1e-3);
    MakeupAnnimatedPart exact;
    exact.SetSequenceFrameCounts(0, 10);
    exact.Update(exact.FrameDurationMs());  // equal, not above: no step
    EXPECT_EQ(exact.CurrentFrame(), 0);
    exact.Update(100.0f);  // 141.67 ms: three frames, 16.67 carried
    EXPECT_EQ(exact.CurrentFrame(), 3);
}

TEST(AnimatedPartTiming, VideoFpsRange) {
    struct Case {
        const char* fps;
        float durationMs;
        bool error;
    } cases[] = {
        {"59", 1000.0f / 59.0f, false}, {"1", 1000.0f, false},   {"24", 1000.0f / 24.0f, false},
        {"60", 41.666668f, true},       {"0", 41.666668f, true}, {"-5", 41.666668f, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        PartDict d(PartKeys{{"VideoFPS", c.fps}});
        MakeupAnnimatedPart part;
        part.ReadConfig(d.Dict());
        EXPECT_NEAR(part.FrameDurationMs(), c.durationMs, 1e-3) << c.fps;
        EXPECT_EQ(log.HasError({"VideoFPS ERROR"}), c.error) << c.fps;
    }
    EXPECT_NEAR(1000.0f / 59.0f, 16.949f, 1e-3);
}

TEST(AnimatedPartTiming, DecoderRateFromThePeriod) {
    EXPECT_EQ(FrameRateForPeriod(41.666668f), 24);
    EXPECT_EQ(FrameRateForPeriod(40.0f), 25);
    EXPECT_EQ(FrameRateForPeriod(1000.0f / 59.0f), 59);
    EXPECT_EQ(FrameRateForPeriod(0.0f), 24);  // never divides by zero
    EXPECT_EQ(FrameRateForPeriod(-3.0f), 24);
}

TEST(AnimatedPartConfig, Keys) {
    PartDict d({{"VideoCirclePath", "/abs/loop.png"},
                {"VideoOncePath", "/abs/once.png"},
                {"VideoType", "2"},
                {"LoopMode", "3"},
                {"TiggerDisapearDuration", "250"},
                {"AutoResetTriggerDelta", "2.5"},
                {"LocateMethod", "20"}});
    MakeupAnnimatedPart part;
    part.ReadConfig(d.Dict());
    EXPECT_EQ(part.TypeCode(), kPartTypeAnimated);
    EXPECT_EQ(part.VideoType(), 2);
    EXPECT_EQ(part.LoopMode(), 3);
    EXPECT_FLOAT_EQ(part.DisappearDurationMs(), 250.0f);
    EXPECT_FLOAT_EQ(part.AutoResetDelaySeconds(), 2.5f);
    EXPECT_EQ(part.LocateMethod(), 20);
    EXPECT_NE(part.LoopPath().find("loop.png"), std::string::npos);
    EXPECT_NE(part.OncePath().find("once.png"), std::string::npos);
}

}  // namespace
}  // namespace Orvix::Test
