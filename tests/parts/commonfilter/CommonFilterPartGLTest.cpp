// The common-filter timeline part: reading its pool and rule files, the timeline clock,
// the rules it plays over simulated frames (read back from the suit against CPU
// references), resets and clones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "../PartsGLTestUtil.h"
#include "../PartsTestUtil.h"
#include "engine/PartFactory.h"
#include "filters/SVFilterCommonShader.h"
#include "parts/commonfilter/MakeupCommonFilterPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Builds common-filter parts from small test dictionaries, runs them directly or in a 16 x 12
// scene, and checks state, logs and pixels. A part goes through ReadConfig and then Prepare before
// it joins a suit. From there Update moves its clock, either called by the test or reached through
// the scene's Render with the elapsed milliseconds. The read-back picture is compared with one
// computed from the scene's own frame, or with a flat colour, and reduced to the worst channel
// difference. Suits are given raw pointers, so the tests keep the parts alive while a scene
// renders.
constexpr int kW = 16;
constexpr int kH = 12;

std::string Data(const std::string& name) { return std::string(OV_TEST_DATA_DIR) + "/commonshader/" + name; }

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Applies f to red, green and blue as values in 0..1 and keeps every fourth byte, the alpha, as it
// was. The result is bytes again, so nested calls round after each step as 8-bit passes do.
Pixels Map(const Pixels& in, const std::function<double(double)>& f) {
    Pixels out(in);
    for (size_t i = 0; i < in.size(); ++i)
        if (i % 4 != 3) out[i] = ToByte(f(in[i] / 255.0));
    return out;
}

// Pictures of different size start at 256, more than two bytes can differ (255), so a size
// mismatch fails whatever tolerance the caller allows.
int MaxDifference(const Pixels& a, const Pixels& b) {
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Compares alpha too, since i % 4 runs through all four channels of the colour. An empty picture
// gives 0.
int MaxDistance(const Pixels& pixels, const Rgba& colour) {
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(pixels[i]) - int(colour[i % 4])));
    return worst;
}

class CommonFilterPartGLTest : public PartsGLTest {
protected:
    // The keys are taken by value so the two paths can be added behind the caller's own. A failed
    // read is only an EXPECT because the ASSERT macros need a function that returns void.
    std::unique_ptr<MakeupCommonFilterPart> MakePart(const std::string& rules, PartKeys keys = {}) {
        keys.push_back({"FilterPoolPath", Data("pool_part.plist")});
        keys.push_back({"FilterRulePath", Data(rules)});
        PartDict dict(keys);
        auto part = std::make_unique<MakeupCommonFilterPart>();
        EXPECT_TRUE(part->ReadConfig(dict.Dict()));
        part->Prepare();
        return part;
    }
};

TEST_F(CommonFilterPartGLTest, FactoryMakesThePartForItsKeyword) {
    std::unique_ptr<MakeupPart> part = CreatePart("CommonFilter");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->TypeCode(), 36);
    EXPECT_NE(dynamic_cast<MakeupCommonFilterPart*>(part.get()), nullptr);
}

// The second PartDict argument is the material file's path: relative file names resolve to the res
// folder beside it. VideoFrameRate is used as a duration, so "100" means 100 ms a frame and not
// 100 frames a second.
TEST_F(CommonFilterPartGLTest, ReadsItsKeys) {
    LogCapture log;
    PartDict dict({{"FilterPoolPath", "pool.plist"}, {"FilterRulePath", "rules.plist"}, {"VideoFrameRate", "100"},
                   {"PlayPeriod", "7"}, {"AllowExternalReset", "1"}},
                  "/materials/m/material.plist");
    MakeupCommonFilterPart part;
    ASSERT_TRUE(part.ReadConfig(dict.Dict()));
    EXPECT_EQ(part.FilterPoolPath(), "/materials/m/res/pool.plist");
    EXPECT_EQ(part.FilterRulePath(), "/materials/m/res/rules.plist");
    EXPECT_FLOAT_EQ(part.FrameDurationMs(), 100.0f);
    EXPECT_EQ(part.Period(), 7);
    EXPECT_TRUE(part.AllowExternalReset());

    // A zero duration is logged and replaced by the default of 1000 / 24 = 41.666668 ms, while
    // ReadConfig still succeeds.
    PartDict bad(PartKeys{{"VideoFrameRate", "0"}});
    MakeupCommonFilterPart other;
    ASSERT_TRUE(other.ReadConfig(bad.Dict()));
    EXPECT_FLOAT_EQ(other.FrameDurationMs(), 41.666668f);
    EXPECT_TRUE(log.HasError({"VideoFrameRate"}));
    EXPECT_FALSE(other.AllowExternalReset());
}

// Rules find their filters by name, so the pool has to be read first. A bad entry costs only
// itself: it is logged and the remaining entries still load.
TEST_F(CommonFilterPartGLTest, PrepareReadsPoolThenRulesAndDropsWhatCannotBeUsed) {
    LogCapture log;
    auto part = MakePart("rules_timeline.plist");
    std::set<std::string> names;
    for (const auto& entry : part->Pool()) names.insert(entry.first);
    // "dup" appears once although the pool file defines it twice, because the names are map keys.
    EXPECT_EQ(names, (std::set<std::string>{"dup", "gain", "half", "halfThenInvert", "invert", "red"}));
    EXPECT_TRUE(log.HasError({"MakeupCommonFilterPart::ReadFilterPool(const std::string& path): Type = Blur is invalid."}));
    EXPECT_TRUE(log.HasError({"filter name \"dup\" is exist!"}));
    EXPECT_TRUE(log.HasError({"MakeupCommonFilterPart::ReadFilterPool: filter name(ghost) is invalid!"}));
    // The nameless pool entry and the rule without filter name.
    EXPECT_EQ(log.Count(LogLevel::Error, {"MakeupCommonFilterPart::ReadFilterPool: find filter name failed!"}), 2);
    ASSERT_EQ(part->Rules().size(), 2u);
    // A rule refers to the filter object held by the pool, so the pool must live as long as its
    // rules.
    EXPECT_EQ(part->Rules()[0]->GetFilter(), part->Pool().at("red").get());
    EXPECT_EQ(part->Rules()[1]->GetPlayStart(), 10);
    EXPECT_EQ(part->Rules()[1]->GetPlayEnd(), 14);
    // The period is the largest window end, so frame 14 never comes.
    EXPECT_EQ(part->Period(), 14);
    EXPECT_EQ(part->CurrentFrame(), 0);

    LogCapture missing;
    auto empty = MakePart("no_such_rules.plist");
    EXPECT_TRUE(missing.HasError({"MakeupCommonFilterPart::ReadFilterPool: load " + Data("no_such_rules.plist") + " failed"}));
    EXPECT_TRUE(empty->Rules().empty());
    // A period of 1, rather than 0, keeps the frame number's wrap defined when there are no rules.
    EXPECT_EQ(empty->Period(), 1);
}

// Each step adds to the accumulator, whole frames are taken out of it, and the frame number wraps
// at the period. With 10 ms a frame, 145 ms makes 14 frames and leaves 5 ms; 14 modulo the period
// of 14 is frame 0.
TEST_F(CommonFilterPartGLTest, ClockTurnsElapsedTimeIntoFramesAndCarriesTheRest) {
    struct Case {
        const char* name;
        const char* duration;
        std::vector<float> steps;
        int frame;
        float accumulator;
    };
    // NaN needs its own case because every ordered comparison with it is false, and once added to
    // the accumulator it would stay there.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"250 ms at 100 ms a frame", "100", {250}, 2, 50},
        {"short steps accumulate", "100", {40, 40}, 0, 80},
        {"and then advance", "100", {40, 40, 40}, 1, 20},
        {"wraps at the period", "10", {145}, 0, 5},
        {"negative and NaN steps change nothing", "10", {-5, nan}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = MakePart("rules_timeline.plist", {{"VideoFrameRate", c.duration}});
        for (float dt : c.steps) part->Update(dt);
        EXPECT_EQ(part->CurrentFrame(), c.frame);
        EXPECT_NEAR(part->AccumulatorMs(), c.accumulator, 1e-3);
    }
    // Before Prepare the period is taken as 1.
    MakeupCommonFilterPart unprepared;
    unprepared.Update(1000.0f);
    // However many whole frames 1000 ms makes, the remainder modulo 1 is 0.
    EXPECT_EQ(unprepared.CurrentFrame(), 0);
}

TEST_F(CommonFilterPartGLTest, PlaysItsRulesOverSimulatedFrames) {
    auto part = MakePart("rules_timeline.plist", {{"VideoFrameRate", "10"}});
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({part.get()}, SuitFlags());
    std::vector<int> frames;
    for (int i = 0; i < 20; ++i) {
        // The first render passes no time so that frame 0 is seen; each later one passes exactly
        // one frame's duration. The clock moves before the drawing, so CurrentFrame read
        // afterwards is the frame in the picture.
        const Pixels out = scene.Render({}, i == 0 ? 0.0f : 10.0f);
        const int frame = part->CurrentFrame();
        frames.push_back(frame);
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(part->ActiveRuleCount(), 1);
        // Frames 0-9 play "red", 10-13 the second "dup" (blue).
        EXPECT_EQ(MaxDistance(out, frame < 10 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}), 0);
    }
    // Twenty renders cover the 14 frames once and then 0 to 5 again, which takes in both the
    // change of rule at 10 and the wrap.
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(frames, expected);
}

TEST_F(CommonFilterPartGLTest, WithoutRulesNothingRenders) {
    LogCapture quiet;
    auto part = MakePart("no_such_rules.plist");
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({part.get()}, SuitFlags());
    // 500 ms is many frames long, yet with a period of 1 the clock stays at 0 and the picture must
    // match byte for byte.
    EXPECT_EQ(MaxDifference(scene.Render({}, 500.0f), scene.Frame()), 0);
    EXPECT_EQ(part->CurrentFrame(), 0);
    EXPECT_EQ(part->ActiveRuleCount(), 0);
}

// The two operations do not commute, so the picture proves the order: a byte of 200 becomes 100
// and then 155, while inverting first would give 55 and then about 28.
TEST_F(CommonFilterPartGLTest, ActiveRulesChainThroughTheDoubleBufferInListOrder) {
    const auto half = [](double x) { return x * 0.5; };
    const auto invert = [](double x) { return 1.0 - x; };
    for (const char* rules : {"rules_chain.plist", "rules_operator.plist"}) {
        SCOPED_TRACE(rules);
        auto part = MakePart(rules);
        SuitScene scene(kW, kH);
        scene.Suit().SetParts({part.get()}, SuitFlags());
        const Pixels out = scene.Render({}, 0.0f);
        EXPECT_LE(MaxDifference(out, Map(Map(scene.Frame(), half), invert)), 1);
        // Rules without "PlayTime" play on every frame of a very long period.
        EXPECT_EQ(part->Period(), 1061109567);
    }
}

// The gain the sequence of rules_sequence.plist has reached at the given render.
double SequenceGain(int render) { return std::fmod(0.25 * (render + 1), 1.0); }

// The gain goes 0.25, 0.5, 0.75, 0, 0.25, 0.5 over the six renders, so the fourth picture is black
// and the last two show the sequence starting again.
TEST_F(CommonFilterPartGLTest, RuleParametersAdvanceFrameAfterFrame) {
    LogCapture log;
    auto part = MakePart("rules_sequence.plist", {{"VideoFrameRate", "10"}});
    EXPECT_TRUE(log.HasError({"double data type is invalid."}));
    // The rule is still usable after the logged error and holds a single parameter.
    ASSERT_EQ(part->Rules()[0]->GetParams().size(), 1u);
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({part.get()}, SuitFlags());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("render " + std::to_string(i));
        const Pixels out = scene.Render({}, i == 0 ? 0.0f : 10.0f);
        const double gain = SequenceGain(i);
        EXPECT_LE(MaxDifference(out, Map(scene.Frame(), [gain](double x) { return x * gain; })), 1);
    }
}

// After three renders the clock is at 2 and the gain at 0.75. The fourth render passes no time, so
// it shows that the sequence steps with each render and not with the clock: refused, the gain goes
// on to 0; allowed, it is back at 0.25.
TEST_F(CommonFilterPartGLTest, ResetsComeFromItsOwnTriggerLogicOrWhenAllowedFromOutside) {
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "external reset allowed" : "external reset refused");
        auto part = MakePart("rules_sequence.plist", {{"VideoFrameRate", "10"}, {"AllowExternalReset", allowed ? "1" : "0"}});
        SuitScene scene(kW, kH);
        scene.Suit().SetParts({part.get()}, SuitFlags());
        for (int i = 0; i < 3; ++i) scene.Render({}, i == 0 ? 0.0f : 10.0f);
        ASSERT_EQ(part->CurrentFrame(), 2);
        part->ResetTrigger();  // as the suit does when faces return
        EXPECT_EQ(part->CurrentFrame(), allowed ? 0 : 2);
        // The next render shows the sequence from its start after a reset.
        const double gain = allowed ? SequenceGain(0) : SequenceGain(3);
        const Pixels out = scene.Render({}, 0.0f);
        EXPECT_LE(MaxDifference(out, Map(scene.Frame(), [gain](double x) { return x * gain; })), 1);
    }

    // A reset by the part's own trigger logic is honoured without the flag.
    auto part = MakePart("rules_sequence.plist", {{"VideoFrameRate", "10"}});
    const uint32_t word = (40u << 16) | 2u;  // an event id with a mode that keeps visibility
    part->SetTriggerInfo(2, 1, 0, true);
    part->SetTrigger(word);
    // Moves the clock to 30 / 10 = 3 without drawing; at frame 0 a reset could not be told from no
    // reset.
    part->Update(30.0f);
    ASSERT_EQ(part->CurrentFrame(), 3);
    // The arrival is marked again before each OnEvent. The same word is sent twice with different
    // results because the part counts between calls, so the order of the two events matters.
    part->SetEventArrived(1);
    part->OnEvent(word);  // counter 1 = target: triggered, no reset
    EXPECT_EQ(part->CurrentFrame(), 3);
    part->SetEventArrived(1);
    part->OnEvent(word);  // counter 0: a miss resets
    EXPECT_EQ(part->CurrentFrame(), 0);
}

TEST_F(CommonFilterPartGLTest, CloneReadsItsOwnPoolAndRules) {
    auto part = MakePart("rules_timeline.plist", {{"VideoFrameRate", "10"}});
    // Puts the source at frame 3, so the clone's frame 0 below shows that the clock position is
    // not carried over, while the frame duration is.
    part->Update(30.0f);
    LogCapture quiet;
    std::unique_ptr<MakeupPart> copy = part->Clone();
    auto* clone = dynamic_cast<MakeupCommonFilterPart*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->Pool().size(), part->Pool().size());
    for (const auto& entry : part->Pool()) EXPECT_NE(clone->Pool().at(entry.first).get(), entry.second.get());
    ASSERT_EQ(clone->Rules().size(), 2u);
    // The clone's rules must point into the clone's pool; pointers into the source's pool would
    // dangle once the source is deleted.
    EXPECT_EQ(clone->Rules()[0]->GetFilter(), clone->Pool().at("red").get());
    EXPECT_EQ(clone->Period(), 14);
    EXPECT_EQ(clone->CurrentFrame(), 0);
    EXPECT_FLOAT_EQ(clone->FrameDurationMs(), 10.0f);
    // Deleting the original leaves the clone working.
    part.reset();
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({clone}, SuitFlags());
    EXPECT_EQ(MaxDistance(scene.Render({}, 0.0f), {255, 0, 0, 255}), 0);
}

}  // namespace
}  // namespace Orvix::Test
