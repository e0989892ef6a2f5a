// The animated part with its decoders and the input manager: sequences opened from the
// movie pool, the trigger reset through a timed task, independent clones.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PartsGLTestUtil.h"
#include "PartsTestUtil.h"
#include "engine/FakeClock.h"
#include "engine/InputManager.h"
#include "engine/Task.h"
#include "movie/MVideoDecoder.h"
#include "parts/generic/MakeupAnnimatedPart.h"

namespace Orvix::Test {
namespace {

constexpr uint32_t kTapWord = 26u << 16;  // any tap, mode 0: hidden until triggered

const std::string kBadge = FlatMaterialFile("screen_frame_animation", "res/anim/badge.png");

using AnimatedPartGLTest = PartsGLTest;

std::unique_ptr<MakeupAnnimatedPart> BadgePart(const PartKeys& extra) {
    PartKeys keys = {{"VideoType", "2"}, {"VideoCirclePath", kBadge}, {"VideoCircleInfo", "1,4,1,4"},
                     {"LocateMethod", "17"}, {"Rectangle", "0, 0, 200, 200"}, {"FilterType", "0"}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    PartDict d(keys);
    auto part = std::make_unique<MakeupAnnimatedPart>();
    part->ReadConfig(d.Dict());
    part->Prepare();
    return part;
}

TEST_F(AnimatedPartGLTest, SequencesOpenPrivateDecoders) {
    auto part = BadgePart({{"VideoFPS", "25"}});
    ASSERT_NE(part->LoopDecoder(), nullptr);
    EXPECT_EQ(part->OnceDecoder(), nullptr);
    EXPECT_EQ(part->LoopCount(), 4);
    EXPECT_EQ(part->OnceCount(), 0);
    EXPECT_EQ(part->LoopDecoder()->GetInfo().fps, 25);
    EXPECT_FALSE(part->LoopDecoder()->GetInfo().shared);
    EXPECT_TRUE(part->LoopDecoder()->GetInfo().loop);
    std::unique_ptr<MakeupPart> copy = part->Clone();
    auto* animated = dynamic_cast<MakeupAnnimatedPart*>(copy.get());
    ASSERT_NE(animated, nullptr);
    EXPECT_NE(animated->LoopDecoder(), part->LoopDecoder()) << "a clone opens its own decoder";
    EXPECT_EQ(animated->LoopCount(), 4);
    part.reset();
    animated->Update(50.0f);
    EXPECT_EQ(animated->CurrentFrame(), 1);
    EXPECT_NE(animated->MaterialTexture(), 0u);
    EXPECT_EQ(animated->MaterialWidth(), 48);
}

TEST_F(AnimatedPartGLTest, SoundFollowPoints) {
    // Loop sequence only (4 frames): the loop-start crossing wins over the start, so type 2
    // fires at the first frame and again after each wrap; type 1 never fires.
    struct Case {
        int type;
        std::vector<int> frames;
        std::vector<bool> expected;
    } cases[] = {
        {2, {0, 1, 2, 3, 0, 1, 1, 0}, {true, false, false, false, true, false, false, true}},
        {1, {0, 1, 2, 3, 0}, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        auto part = BadgePart({{"SoundFollowType", std::to_string(c.type)}});
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(part->IsSoundFollowPoint(c.frames[i]), c.expected[i]) << "type " << c.type << " step " << i;
    }
}

TEST_F(AnimatedPartGLTest, TriggerResetsItselfThroughATimedTask) {
    FakeClock clock;
    InputManager input(clock.Fn());
    SuitScene scene(64, 64);
    scene.Suit().SetInputManager(&input);
    auto part = BadgePart({{"Trigger", std::to_string(kTapWord)}, {"AutoResetTriggerDelta", "2.5"},
                           {"LoopMode", "1"}});
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    ASSERT_NE(part->AutoResetTask(), nullptr);
    EXPECT_FALSE(part->IsVisible()) << "mode 0: hidden until triggered";

    part->SetEventArrived(1);
    part->OnEvent(kTapWord);
    EXPECT_TRUE(part->IsVisible());
    EXPECT_TRUE(part->AutoResetTask()->IsScheduled());
    EXPECT_EQ(input.ScheduledTaskCount(), 1u);
    part->Update(100.0f);
    EXPECT_EQ(part->CurrentFrame(), 2);

    clock.AdvanceMs(1000);
    part->SetEventArrived(1);
    part->OnEvent(kTapWord);  // within the delay: not scheduled again
    EXPECT_EQ(input.ScheduledTaskCount(), 1u);

    clock.AdvanceMs(1400);  // 2.4 s after the first event
    input.Update();
    EXPECT_TRUE(part->IsTriggered());
    clock.AdvanceMs(200);  // 2.6 s: the task runs ResetTrigger
    input.Update();
    EXPECT_FALSE(part->IsTriggered());
    EXPECT_FALSE(part->IsVisible());
    EXPECT_EQ(part->CurrentFrame(), 0);
    EXPECT_FALSE(part->AutoResetTask()->IsScheduled());

    part->SetEventArrived(1);
    part->OnEvent(kTapWord);  // the next event schedules it again
    EXPECT_EQ(input.ScheduledTaskCount(), 1u);
    part.reset();  // destroying the part cancels its task
    EXPECT_EQ(input.ScheduledTaskCount(), 0u);
    clock.AdvanceMs(5000);
    input.Update();
    scene.Suit().Clear();
    scene.Suit().SetInputManager(nullptr);
}

}  // namespace
}  // namespace Orvix::Test
