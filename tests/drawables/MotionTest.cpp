// Motion: key-frame interpolation and speed stepping of position and scale over time,
// passes and loops, the finish callback and the guards against endless updates.
#include <gtest/gtest.h>

#include <vector>

#include "drawables/Motion.h"
#include "drawables/Transform2D.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

struct Expect {
    float px, py, sx;
    bool running;
};

TEST(MotionTest, KeyFramesInterpolateOverTime) {
    // Translation x 0 -> 100 over 1 s, y 0 -> -40; scale 1 -> 3 over 2 s, then a second key
    // at 2 s, which the clock reaches at once (its value is the last).
    struct Step {
        float dt;
        Expect e;
    };
    const std::vector<Step> steps = {
        {0.25f, {25.0f, -10.0f, 1.25f, true}},
        {0.25f, {50.0f, -20.0f, 1.5f, true}},
        {0.5f, {100.0f, -40.0f, 2.0f, true}},   // translation done at 1 s
        {0.5f, {100.0f, -40.0f, 2.5f, true}},
        {0.5f, {100.0f, -40.0f, 5.0f, false}},  // 2 s: the last scale key; the pass ends
        {0.5f, {100.0f, -40.0f, 5.0f, false}},  // stopped: nothing moves
    };
    Transform2D target;
    Motion motion;
    motion.SetTarget(&target);
    motion.SetType(Motion::kKeyFrames);
    motion.AddTranslationKey({0, 0, 0, 0});
    motion.AddTranslationKey({1, 100, -40, 0});
    motion.AddScaleKey({0, 1, 1, 1});
    motion.AddScaleKey({2, 3, 3, 1});
    motion.AddScaleKey({2, 5, 5, 1});
    int finished = 0;
    motion.SetFinishCallback([&finished] { ++finished; });
    motion.Reset();
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        motion.Update(steps[i].dt);
        EXPECT_NEAR(target.Position().x, steps[i].e.px, 1e-4f);
        EXPECT_NEAR(target.Position().y, steps[i].e.py, 1e-4f);
        EXPECT_NEAR(target.Scale().x, steps[i].e.sx, 1e-4f);
        EXPECT_EQ(motion.Running(), steps[i].e.running);
    }
    EXPECT_EQ(finished, 1);
}

TEST(MotionTest, KeysAtOneTimeAheadOfTheClockTakeTheLaterValue) {
    Transform2D target;
    Motion motion;
    motion.SetTarget(&target);
    motion.SetType(Motion::kKeyFrames);
    motion.AddTranslationKey({1, 10, 0, 0});
    motion.AddTranslationKey({1, 20, 0, 0});
    motion.AddTranslationKey({2, 30, 0, 0});
    motion.Reset();
    motion.Update(0.5f);
    EXPECT_FLOAT_EQ(target.Position().x, 20.0f);
    motion.Update(1.0f);  // 1.5 s: halfway from the second key to the third
    EXPECT_FLOAT_EQ(target.Position().x, 25.0f);
}

TEST(MotionTest, KeyFramePassesRepeatAndRestartAtTheFirstKey) {
    Transform2D target;
    Motion motion;
    motion.SetTarget(&target);
    motion.SetType(Motion::kKeyFrames);
    motion.AddTranslationKey({0, 10, 0, 0});
    motion.AddTranslationKey({1, 110, 0, 0});
    motion.SetLoopCount(1);  // two passes
    int finished = 0;
    motion.SetFinishCallback([&finished] { ++finished; });
    motion.Reset();
    motion.Update(0.5f);
    EXPECT_NEAR(target.Position().x, 60.0f, 1e-4f);
    motion.Update(0.5f);  // first pass ends; the second starts at its first key at once
    EXPECT_TRUE(motion.Running());
    EXPECT_EQ(motion.PassesCompleted(), 1);
    EXPECT_NEAR(target.Position().x, 10.0f, 1e-4f);
    motion.Update(0.75f);
    EXPECT_NEAR(target.Position().x, 85.0f, 1e-4f);
    motion.Update(0.25f);
    EXPECT_FALSE(motion.Running());
    EXPECT_NEAR(target.Position().x, 110.0f, 1e-4f);
    EXPECT_EQ(finished, 1);
}

TEST(MotionTest, SpeedsStepTowardsWaypoints) {
    // One waypoint 10 units away at 4 units a second: 4, 8, then 10 in the third second.
    Transform2D target;
    Motion motion;
    motion.SetTarget(&target);
    motion.SetType(Motion::kSpeeds);
    motion.SetTranslationSpeed(nuvik::Vector3(4, 4, 4));
    motion.AddTranslationKey({0, 10, -6, 0});
    motion.SetScaleSpeed(nuvik::Vector3(1, 1, 1));
    motion.AddScaleKey({0, 2, 1, 1});
    const float expectX[] = {4, 8, 10};
    const float expectY[] = {-4, -6, -6};
    const float expectScale[] = {2, 2, 2};
    motion.Reset();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(motion.Running());
        motion.Update(1.0f);
        EXPECT_NEAR(target.Position().x, expectX[i], 1e-5f);
        EXPECT_NEAR(target.Position().y, expectY[i], 1e-5f);
        EXPECT_NEAR(target.Scale().x, expectScale[i], 1e-5f);
    }
    EXPECT_EQ(motion.DoneBits(), Motion::kTranslationDone | Motion::kScaleDone);
    EXPECT_FALSE(motion.Running());
}

TEST(MotionTest, SpeedMotionGoesThroughWaypointsInOrder) {
    Transform2D target;
    Motion motion;
    motion.SetTarget(&target);
    motion.SetType(Motion::kSpeeds);
    motion.SetTranslationSpeed(nuvik::Vector3(5, 5, 5));
    motion.AddTranslationKey({0, 5, 0, 0});
    motion.AddTranslationKey({0, 5, 5, 0});
    motion.Reset();
    motion.Update(1.0f);  // arrives at (5, 0)
    EXPECT_NEAR(target.Position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(target.Position().y, 0.0f, 1e-5f);
    EXPECT_TRUE(motion.Running());
    motion.Update(0.5f);
    EXPECT_NEAR(target.Position().y, 2.5f, 1e-5f);
    motion.Update(0.5f);
    EXPECT_NEAR(target.Position().y, 5.0f, 1e-5f);
    EXPECT_FALSE(motion.Running());
}

TEST(MotionTest, EmptyListsEndThePassAtOnce) {
    Transform2D target;
    Motion motion;
    motion.SetTarget(&target);
    motion.SetType(Motion::kKeyFrames);
    bool finished = false;
    motion.SetFinishCallback([&finished] { finished = true; });
    motion.Reset();
    motion.Update(0.1f);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(motion.Running());
    EXPECT_FLOAT_EQ(target.Position().x, 0.0f);
}

TEST(MotionTest, EndlessLoopsReturnFromEveryUpdate) {
    // A negative loop count over keys that take no time: each update runs at most a pass.
    Transform2D target;
    Motion motion;
    motion.SetTarget(&target);
    motion.SetType(Motion::kKeyFrames);
    motion.AddTranslationKey({0, 7, 0, 0});
    motion.SetLoopCount(-1);
    motion.Reset();
    for (int i = 0; i < 3; ++i) motion.Update(0.0f);
    EXPECT_TRUE(motion.Running());
    EXPECT_NEAR(target.Position().x, 7.0f, 1e-6f);
    EXPECT_LE(motion.PassesCompleted(), 6);
    // Both lists empty and endless: the same.
    Motion empty;
    empty.SetTarget(&target);
    empty.SetType(Motion::kKeyFrames);
    empty.SetLoopCount(-1);
    empty.Reset();
    empty.Update(0.5f);
    EXPECT_TRUE(empty.Running());
}

TEST(MotionTest, InvalidTypeIsLoggedOnEveryUpdateWhileRunning) {
    Orvix::Test::LogCapture log;
    Transform2D target;
    Motion motion;
    motion.SetTarget(&target);
    motion.AddTranslationKey({0, 7, 0, 0});
    motion.Update(1.0f);  // not running: silent
    EXPECT_EQ(log.Count(LogLevel::Error, {"invalid motion type"}), 0);
    motion.Reset();
    motion.Update(1.0f);
    motion.Update(1.0f);
    EXPECT_EQ(log.Count(LogLevel::Error, {"invalid motion type"}), 2);
    EXPECT_FLOAT_EQ(target.Position().x, 0.0f);
}

TEST(MotionTest, TransformMatrixScalesRotatesThenTranslates) {
    Transform2D transform;
    transform.SetScale(nuvik::Vector3(2, 3, 1));
    transform.SetRotation(90.0f, nuvik::Vector3(0, 0, 1));
    transform.SetPosition(nuvik::Vector3(10, 20, 0));
    // (1, 0) -> scale (2, 0) -> turn 90 deg (0, 2) -> move (10, 22).
    const nuvik::Vector3 p = transform.Matrix() * nuvik::Vector3(1, 0, 0);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 22.0f, 1e-5f);
    // Column order for GL: the translation is in elements 12 and 13.
    EXPECT_NEAR(transform.GLMatrix()[12], 10.0f, 1e-5f);
    EXPECT_NEAR(transform.GLMatrix()[13], 20.0f, 1e-5f);
}

}  // namespace
}  // namespace Orvix
