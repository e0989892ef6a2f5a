// Timer, scissor, ghost, motion and face-button parts without GL: their keys, the timer's
// text and clock over simulated frames with its part message, the scissor's choice of
// destination, the motion's phases and transforms, and the face-button outlines.
#include <gtest/gtest.h>

#include <cmath>

#include "../PartsTestUtil.h"
#include "RulesTestUtil.h"
#include "drawables/Label.h"
#include "engine/InputManager.h"
#include "engine/MakeupSuit.h"
#include "parts/rules/MakeupFaceButtonPart.h"
#include "parts/rules/MakeupGhostPart.h"
#include "parts/rules/MakeupMotionPart.h"
#include "parts/rules/MakeupPickPairPart.h"
#include "parts/rules/MakeupRulePart1.h"
#include "parts/rules/MakeupScissorPart.h"
#include "parts/rules/MakeupSplitEffectPart.h"
#include "face/Face.h"
#include "parts/rules/MakeupTimerPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// The whole part is padded with spaces to the requested width and then cut to its last digits, so
// 1234.5 with three places gives "234.50" and 1000 gives "000", with its zeros kept. Decimals are
// cut off, not rounded: 12.345f is stored slightly above 12.345, yet the text ends in ".34". With
// no decimals the point goes too, as in " 12".
TEST(TimerText, PlacesAndDecimals) {
    struct Case {
        float time;
        int integers, decimals;
        const char* text;
    } cases[] = {
        {5.0f, 3, 2, "  5.00"},    {12.345f, 3, 2, " 12.34"}, {1234.5f, 3, 2, "234.50"}, {0.0f, 3, 0, "  0"},
        {12.5f, 3, 0, " 12"},      {7.25f, 1, 1, "7.2"},      {99.0f, 2, 3, "99.000"},   {1000.0f, 3, 0, "000"},
        {3.0f, 2, 1, " 3.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeupTimerPart::FormatTime(c.time, c.integers, c.decimals), c.text) << c.time;
}

// An absent key and a refused one can end differently. Without DecimalLength the timer shows 0
// decimals, but -1 or 4 gives 2. IntegerLength is 3 both when absent and when 0 or 4 is refused. A
// Size that is not a pair of numbers leaves the atlas at 1 x 1 and is logged.
TEST(TimerKeys, KeysAndRanges) {
    const std::string label = KeyDict("Label", Key("Type", "Label") + Key("TextRegion", "0,0,60,20"));
    struct Case {
        std::string body;
        int integers, decimals, rows, columns;
        bool logged;
    } cases[] = {
        {"", 3, 0, 1, 1, false},
        {Key("IntegerLength", "0") + Key("DecimalLength", "-1"), 3, 2, 1, 1, false},
        {Key("IntegerLength", "4") + Key("DecimalLength", "4"), 3, 2, 1, 1, false},
        {Key("IntegerLength", "2") + Key("DecimalLength", "3") + Key("Size", "2, 8"), 2, 3, 2, 8, false},
        {Key("Size", "twelve"), 3, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // These keys are the same in each case, so a bad length or Size in the body must not
        // disturb how they are read. The after-trigger 1769472 is 27 << 16. Of the symbol "1x"
        // only the first character is kept.
        XmlDict d(c.body + label + Key("StartTime", "2.5") + Key("DownCount", "1") + Key("AutoStart", "1") +
                  Key("TimeScale", "2") + Key("Path", "/m/digits.png") + Key("AfterTrigger", "1769472") +
                  "<key>Symbols</key><array><string>0</string><string>1x</string></array>");
        MakeupTimerPart part;
        part.ReadConfig(d.Dict());
        // The checks come after both calls, so the values expected below are the settled ones, not
        // necessarily what ReadConfig alone leaves behind.
        part.NormaliseSettings();
        EXPECT_EQ(part.IntegerLength(), c.integers) << c.body;
        EXPECT_EQ(part.DecimalLength(), c.decimals) << c.body;
        EXPECT_EQ(part.AtlasRows(), c.rows) << c.body;
        EXPECT_EQ(part.AtlasColumns(), c.columns) << c.body;
        EXPECT_EQ(log.HasError({"Size"}), c.logged) << c.body;
        EXPECT_FLOAT_EQ(part.StartTime(), 2.5f);
        EXPECT_FLOAT_EQ(part.Time(), 2.5f);  // a count-down starts at its start time
        EXPECT_TRUE(part.DownCount());
        EXPECT_TRUE(part.Running());
        EXPECT_FLOAT_EQ(part.TimeScale(), 2.0f);
        EXPECT_EQ(part.Path(), "/m/digits.png");
        EXPECT_EQ(part.AfterTrigger(), 1769472u);
        EXPECT_EQ(part.Symbols(), (std::vector<std::pair<char, int>>{{'0', 0}, {'1', 1}}));
        ASSERT_NE(part.GetLabel(), nullptr);
        EXPECT_EQ(part.TypeCode(), 24);
    }
    // The "Label" key accepts only a drawable that really is a label. A dictionary of another
    // drawable type leaves the pointer null, so code using GetLabel() has to allow for null even
    // when the key is present.
    XmlDict notLabel(KeyDict("Label", Key("Type", "Drawable2D")));
    MakeupTimerPart part;
    part.ReadConfig(notLabel.Dict());
    EXPECT_EQ(part.GetLabel(), nullptr);
}

// A suit with an input manager on a fake clock; messages collected at each Update.
struct MessageBench {
    // The input manager gets the address of spy, and spy captures this, so a bench must stay where
    // it was built: a copied or moved one would leave the manager calling into the old object.
    MessageBench() {
        input.AddMessageListener(&spy);
        suit.SetInputManager(&input);
    }
    // Both links are undone here because the destructor body runs before any member is destroyed.
    // After it, spy goes first and input last, so without the removal the manager would for a
    // while hold a pointer to a dead listener.
    ~MessageBench() {
        suit.SetInputManager(nullptr);
        input.RemoveMessageListener(&spy);
    }
    InputManager input;
    MakeupSuit suit;
    std::vector<int> codes;
    // Codes are appended and never cleared, so a test sees everything received since the bench was
    // built. This is what lets it notice a message that was posted twice.
    InputManager::MessageListener spy = [this](int32_t code) { codes.push_back(code); };
};

// The rows form one continuous run of a single timer, so each expected time depends on the rows
// before it. Inserting, removing or reordering a row changes what the later ones must expect.
TEST(TimerClock, CountDownStopsAtZeroAndPostsOnce) {
    const uint32_t start = (26u << 16), stop = (27u << 16);
    struct Row {
        const char* event;  // "start", "stop" or ""
        // The step is in milliseconds while the timer's time is in seconds, so 500 takes 0.5 off
        // the count.
        float dtMs;
        float time;
        bool running;
        // The codes expected are all those collected up to and including this row, not just the
        // row's own. The 3 therefore stays in the list after the row that posts it.
        std::vector<int> codes;
    } rows[] = {
        {"", 500, 2.0f, false, {}},          // stopped: no counting
        {"start", 500, 1.5f, true, {}},      // the trigger reloads 2 s
        {"", 500, 1.0f, true, {}},
        {"", 1000, 0.0f, true, {}},          // exactly 0 is not below 0
        {"", 100, 0.0f, false, {3}},         // below 0: stop, message 3
        {"", 1000, 0.0f, false, {3}},        // stopped: nothing more
        {"start", 250, 1.75f, true, {3}},    // a new run
        {"stop", 250, 2.0f, false, {3}},     // the stop word reloads too
    };
    MessageBench bench;
    MakeupTimerPart part;
    // The timer's message takes the way through its owner: from the part to the suit, and from
    // there to the bench's input manager and spy.
    part.SetOwner(&bench.suit);
    XmlDict d(Key("StartTime", "2") + Key("DownCount", "1"));
    part.ReadConfig(d.Dict());
    part.SetTrigger(start);
    part.SetAfterTrigger(stop);
    part.NormaliseSettings();
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE("row " + std::to_string(i++));
        // The event comes before the update, so the frame that carries a trigger already counts:
        // "start" with 250 ms reloads 2 and ends at 1.75. "stop" reloads too, but the timer no
        // longer runs, so its 250 ms take nothing off.
        if (std::string(r.event) == "start") part.OnEvent(start);
        if (std::string(r.event) == "stop") part.OnEvent(stop);
        part.Update(r.dtMs);
        // The manager is updated after the part, so a message posted in this row is delivered in
        // this row. The other way round, the 3 would show up one row late.
        bench.input.Update();
        EXPECT_NEAR(part.Time(), r.time, 1e-5);
        EXPECT_EQ(part.Running(), r.running);
        EXPECT_EQ(bench.codes, r.codes);
    }
}

// Three updates of 500 ms make 1.5 s, which the scale multiplies: 2 gives 3.0 and 0 freezes the
// clock. Counting up begins at zero whatever StartTime says, so a start of 5 still ends at 1.5.
// Counting down from 0 or 0.00005 falls below zero in the first update, and the two that follow
// must not post again.
TEST(TimerClock, ScalesAndStartsFromZero) {
    struct Case {
        float scale;
        bool down;
        float start;
        float after;  // time after 3 updates of 500 ms from the trigger
        bool posted;
    } cases[] = {
        {2.0f, false, 0.0f, 3.0f, false}, {0.0f, false, 0.0f, 0.0f, false}, {1.0f, true, 0.0f, 0.0f, true},
        {1.0f, true, 0.00005f, 0.0f, true}, {1.0f, false, 5.0f, 1.5f, false},
    };
    for (const Case& c : cases) {
        MessageBench bench;
        MakeupTimerPart part;
        part.SetOwner(&bench.suit);
        // std::to_string writes six decimals, so the smallest start, 0.00005, reaches the part as
        // 0.000050 and is not flattened to zero.
        XmlDict d(Key("StartTime", std::to_string(c.start)) + Key("DownCount", c.down ? "1" : "0") +
                  Key("TimeScale", std::to_string(c.scale)));
        part.ReadConfig(d.Dict());
        part.SetTrigger(1u << 16);
        part.NormaliseSettings();
        part.OnEvent(1u << 16);
        for (int k = 0; k < 3; ++k) part.Update(500.0f);
        bench.input.Update();
        EXPECT_NEAR(part.Time(), c.after, 1e-5) << c.scale << " " << c.down;
        EXPECT_EQ(bench.codes.size(), c.posted ? 1u : 0u) << c.scale << " " << c.down;
    }
}

// The square destination is taken when width / height is 1 or just above: 480 x 480 and 100 x 99
// (about 1.01) qualify, while 110 x 100 (1.1) does not. The band is one-sided, since 99 x 100, at
// 0.99, already gets the other destination.
TEST(ScissorPart, KeysAndDestinationByAspect) {
    LogCapture log;
    PartDict d({{"Src", "0.25,0.25,0.5,0.5"}, {"Dst_11", "0,0,0.5,0.5"}, {"Dst_43_169", "0.5,0.5,0.5,0.25"},
                {"Unknown", "1"}});
    MakeupScissorPart part;
    part.ReadConfig(d.Dict());
    EXPECT_FLOAT_EQ(part.Source()[2], 0.5f);
    EXPECT_FLOAT_EQ(part.OtherDestination()[3], 0.25f);
    struct Case {
        float w, h;
        bool square;
    } cases[] = {{480, 480, true}, {110, 100, false}, {99, 100, false}, {100, 99, true},
                 {640, 480, false}, {1280, 720, false}, {720, 1280, false}};
    for (const Case& c : cases)
        EXPECT_EQ(part.ChooseDestination(c.w, c.h), c.square ? part.SquareDestination() : part.OtherDestination())
            << c.w << "x" << c.h;
    // This count must come before the bad dictionary is read, because the same capture records
    // that error as well. It also shows that the key "Unknown" is passed over silently.
    EXPECT_EQ(log.ErrorCount(), 0);
    PartDict bad(PartKeys{{"Src", "0.1,0.2"}});
    MakeupScissorPart kept;
    kept.ReadConfig(bad.Dict());
    EXPECT_TRUE(log.HasError({"Src"}));
    // Source has four numbers, and a list of two is refused as a whole: the first value stays at
    // its default 0 and does not become 0.1.
    EXPECT_FLOAT_EQ(kept.Source()[0], 0.0f);
    EXPECT_EQ(kept.TypeCode(), 38);
}

// Of the sizes tried, 16 and 64 are accepted; 32 and 0 are logged and replaced by 16. The rest of
// the dictionary is still read after a refused size, so LutPath is set in each case.
TEST(GhostPart, LutSizes) {
    struct Case {
        const char* size;
        int kept;
        bool logged;
    } cases[] = {{"16", 16, false}, {"64", 64, false}, {"32", 16, true}, {"0", 16, true}};
    for (const Case& c : cases) {
        LogCapture log;
        PartDict d(PartKeys{{"LutSize", c.size}, {"LutPath", "/m/lut.png"}});
        MakeupGhostPart part;
        part.ReadConfig(d.Dict());
        EXPECT_EQ(part.LutSize(), c.kept) << c.size;
        EXPECT_EQ(log.HasError({"unsupported lut size"}), c.logged) << c.size;
        EXPECT_EQ(part.LutPath(), "/m/lut.png");
        EXPECT_EQ(part.TypeCode(), 23);
    }
}

// A key frame is a list of time, x, y and z, so in "0, 0.1, -0.3, 0" the -0.3 is the y offset. The
// zoom-in and zoom-out motions come straight from ReadConfig, while the output zoom is checked
// only after Prepare, which works it out from the shake's key frames.
TEST(MotionPart, KeysMakeTheMotions) {
    XmlDict zoom(Key("ShouldZoom", "1") + Key("ZoomInSpeed", "-2") + Key("ZoomOutSpeed", "3") +
                 Key("ZoomInSize", "1.2") + Key("ShakeZoomInSpeed", "-4") +
                 "<key>TranslationKeyFrames</key><array><string>0, 0.1, -0.3, 0</string><string>0.5</string></array>");
    MakeupMotionPart part;
    part.ReadConfig(zoom.Dict());
    ASSERT_NE(part.ZoomInMotion(), nullptr);
    EXPECT_FLOAT_EQ(part.ZoomInMotion()->ScaleSpeed().x, 2.0f);  // absolute value
    EXPECT_FLOAT_EQ(part.ZoomInMotion()->ScaleKeys()[0].x, 1.2f);
    EXPECT_FLOAT_EQ(part.ZoomOutMotion()->ScaleSpeed().y, 3.0f);
    ASSERT_EQ(part.ShakeMotion()->TranslationKeys().size(), 2u);
    EXPECT_FLOAT_EQ(part.ShakeMotion()->TranslationKeys()[0].y, -0.3f);
    EXPECT_FLOAT_EQ(part.ShakeMotion()->TranslationKeys()[1].x, 0.0f);  // missing numbers are 0
    part.Prepare();
    ASSERT_NE(part.ZoomOutputMotion(), nullptr);
    // Offsets are compared by size without their sign, so -0.3 outweighs 0.1 and the scale becomes
    // 1 + 0.3.
    EXPECT_FLOAT_EQ(part.ZoomOutputMotion()->ScaleKeys()[0].x, 1.3f);  // 1 + the largest offset
    EXPECT_FLOAT_EQ(part.ZoomOutputMotion()->ScaleSpeed().x, 4.0f);
    MakeupMotionPart plain;
    XmlDict none(Key("Trigger", "65536"));
    plain.ReadConfig(none.Dict());
    plain.Prepare();
    // Without ShouldZoom there is no zoom-in motion and the pointer is null, yet the output zoom
    // exists even then, with a scale of 1 that changes nothing.
    EXPECT_EQ(plain.ZoomInMotion(), nullptr);
    EXPECT_FLOAT_EQ(plain.ZoomOutputMotion()->ScaleKeys()[0].x, 1.0f);  // no key frames: m = 0
}

// The state goes from 0 (idle) to 1 at the trigger, to 2 at the after-trigger, and back to 0 once
// the closing zoom is done. The largest offset, 0.2, sets the zoom target of 1.2, so at 1 per
// second each zoom takes 200 ms.
TEST(MotionPart, PhasesOverSimulatedFrames) {
    // Shake 0 -> 0.2 -> 0 in x over 0.2 s; zoom to 1.2 and back at 1 per second.
    XmlDict d(Key("Trigger", "65536") + Key("AfterTrigger", "131072") + Key("ShakeZoomInSpeed", "1") +
              Key("ShakeZoomOutSpeed", "1") +
              "<key>TranslationKeyFrames</key><array><string>0, 0, 0, 0</string><string>0.1, 0.2, 0, 0</string>"
              "<string>0.2, 0, 0, 0</string></array>");
    MakeupMotionPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    const uint32_t on = 65536, off = 131072;
    part.OnEvent(off);  // idle: nothing
    EXPECT_EQ(part.State(), 0);
    part.OnEvent(on);
    EXPECT_EQ(part.State(), 1);
    EXPECT_TRUE(part.ZoomOutputMotion()->Running());
    // The shake does not start with the trigger: it waits until the output zoom has finished,
    // although the state is 1 from the start.
    EXPECT_FALSE(part.ShakeMotion()->Running());
    part.Update(100.0f);  // zoom 1.1
    EXPECT_NEAR(part.ZoomTransform().Scale().x, 1.1f, 1e-4);
    part.OnEvent(on);  // a second trigger changes nothing
    EXPECT_EQ(part.State(), 1);
    part.Update(100.0f);  // zoom 1.2 reached
    part.Update(50.0f);   // the zoom output finishes: the shake starts
    part.Update(50.0f);
    EXPECT_NEAR(part.ZoomTransform().Scale().x, 1.2f, 1e-4);
    EXPECT_TRUE(part.ShakeMotion()->Running());
    EXPECT_GT(part.ShakeTransform().Position().x, 0.0f);
    part.OnEvent(off);
    EXPECT_EQ(part.State(), 2);
    EXPECT_FALSE(part.ShakeMotion()->Running());
    // Ending the shake puts its offset back to zero at once, wherever it was in its key frames.
    // Only the zoom eases back over the next frames.
    EXPECT_FLOAT_EQ(part.ShakeTransform().Position().x, 0.0f);
    EXPECT_TRUE(part.ZoomAfterShake()->Running());
    // Going from 1.2 to 1 takes two of these updates. The third gives the motion a frame in which
    // to finish after reaching its target, as on the way in, and only then is the part idle again.
    for (int i = 0; i < 3; ++i) part.Update(100.0f);
    EXPECT_NEAR(part.ZoomTransform().Scale().x, 1.0f, 1e-4);
    EXPECT_EQ(part.State(), 0);
    // ResetTrigger during a shake ends it like the after-trigger word.
    part.OnEvent(on);
    // A reset does not jump to idle. The part enters state 2, so it still needs updates before it
    // can come to rest.
    part.ResetTrigger();
    EXPECT_EQ(part.State(), 2);
}

// The letters in the notes are the offsets that these points produce: o is point 48 minus point
// 110, e is 1.5 times the step from 96 to 100, g is 0.3 times the step from 83 to 87, and w is the
// step from 113 to 133. All points that are not set stay at (0, 0).
TEST(FaceButtonPart, OutlinesFromDensePoints) {
    std::vector<float> d(620, 0.0f);
    // The array holds x and y in turn, so point k sits at 2k and 2k + 1, and 620 floats make 310
    // points.
    auto set = [&](int k, float x, float y) {
        d[2 * k] = x;
        d[2 * k + 1] = y;
    };
    set(48, 100, 150), set(110, 100, 100);  // o = (0, 50)
    set(96, 80, 200), set(100, 120, 200);   // e = (60, 0)
    set(83, 50, 100), set(87, 150, 100);    // g = (30, 0)
    set(113, 60, 120), set(133, 140, 120), set(54, 100, 180);  // w = (80, 0)
    const auto o = MakeupFaceButtonPart::Outlines(d.data());
    // Each outline is four corners plus the first one again, which closes it. The first runs from
    // 80 - 60 to 120 + 60 and reaches down by o; the second runs from 50 - 30 to 150 + 30 and
    // reaches up by o. The third widens 60..140 by a quarter of w on each side and goes down to
    // point 54 at 180.
    const std::array<std::array<float, 10>, 3> want = {{{180, 200, 20, 200, 20, 250, 180, 250, 180, 200},
                                                        {20, 100, 180, 100, 180, 50, 20, 50, 20, 100},
                                                        {40, 120, 160, 120, 160, 180, 40, 180, 40, 120}}};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 10; ++i) EXPECT_NEAR(o[k][i], want[k][i], 1e-3) << "outline " << k + 1 << " value " << i;
    MakeupFaceButtonPart part;
    EXPECT_EQ(part.TypeCode(), -1);
    EXPECT_TRUE(part.NeedsFacePoints());
}

// The index is the number of whole frame times elapsed, wrapped by the count: 450 / 100 is 4,
// which wraps to 0 with four frames. A frame time of zero or less gives frame 0 instead of a
// division, and a count of zero or less gives -1, meaning there is no frame to show. For VideoFPS,
// 60 is already refused, and refused rates fall back to 1000 / 24 ms.
TEST(RulePart1, FrameIndexAndFrameRate) {
    struct Case {
        float clock, frameTime;
        int64_t count, frame;
    } cases[] = {{250, 100, 4, 2}, {450, 100, 4, 0}, {99.9f, 100, 4, 0}, {500, 0, 4, 0},
                 {500, -5, 4, 0},  {500, 100, 0, -1}, {500, 100, -1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MakeupRulePart1::FrameIndex(c.clock, c.frameTime, c.count), c.frame) << c.clock << " " << c.frameTime;
    struct Fps {
        int fps;
        float frameTime;
        bool logged;
    } rates[] = {{59, 1000.0f / 59, false}, {1, 1000.0f, false}, {60, 41.666668f, true}, {0, 41.666668f, true},
                 {-3, 41.666668f, true}};
    for (const Fps& r : rates) {
        LogCapture log;
        MakeupRulePart1 part;
        PartDict d(PartKeys{{"VideoFPS", std::to_string(r.fps)}});
        part.ReadConfig(d.Dict());
        EXPECT_FLOAT_EQ(part.RandFrameTimeMs(), r.frameTime) << r.fps;
        EXPECT_EQ(log.HasError({"VideoFPS ERROR"}), r.logged) << r.fps;
    }
}

TEST(RulePart1, KeysAndATriggerWithoutRandomVideos) {
    XmlDict d(Key("IntervalPath", "/m/idle.png") + Key("IntervalInfo", "1,4,1,4") + Key("IntervalTime", "80") +
              Key("VideoType", "2") + Key("Trigger", "655360") + Key("LocateMethod", "11") +
              "<key>RandVideos</key><array><dict>" + Key("RandVideoPaths", "/m/a.png") +
              Key("RandVideoInfo", "1,2") + "</dict><dict>" + Key("RandVideoPaths", "/m/b.png") + "</dict></array>");
    MakeupRulePart1 part;
    part.ReadConfig(d.Dict());
    EXPECT_EQ(part.IntervalPath(), "/m/idle.png");
    EXPECT_EQ(part.IntervalInfo(), (std::vector<int32_t>{1, 4, 1, 4}));
    EXPECT_FLOAT_EQ(part.IntervalFrameTimeMs(), 80.0f);
    EXPECT_EQ(part.VideoType(), 2);
    EXPECT_EQ(part.RandVideoPaths(), (std::vector<std::string>{"/m/a.png", "/m/b.png"}));
    // A video without RandVideoInfo still gets an entry, an empty one, so that paths and infos
    // keep matching by index.
    EXPECT_EQ(part.RandVideoInfos(), (std::vector<std::vector<int32_t>>{{1, 2}, {}}));
    EXPECT_EQ(part.LocateMethod(), 11);
    EXPECT_EQ(part.TypeCode(), 14);
    part.OnEvent(655360);  // no decoders (not prepared): the trigger is ignored
    EXPECT_FALSE(part.IsTriggered());
}

// Layouts are separated by ';' and their two numbers by ','. A missing second number counts as 1,
// and numbers after the second are ignored. Empty entries add nothing, but the result is never
// empty: "" and ";;" both give a single 1 x 1. The product is limited too: 8 x 8 and 64 x 1 pass
// with 64 cells, while 8 x 9 and 65 x 1 are refused.
TEST(SplitEffectPart, ModelsAndKeys) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> models;
    } cases[] = {{"1,2;2,2", {{1, 2}, {2, 2}}}, {"3", {{3, 1}}}, {"", {{1, 1}}}, {";;", {{1, 1}}},
                 {"4,4,9;0,2", {{4, 4}, {1, 1}}},
                 // The list grammar: an empty field repeats the one before, a trailing ','
                 // adds nothing, a field is read up to what is not part of its number.
                 {"3,,9", {{3, 3}}}, {"3,", {{3, 1}}}, {" 2 , 3 ", {{2, 3}}}, {"4 x,2", {{4, 2}}},
                 {"2,4,9,9,9,9", {{2, 4}}}, {"+2,+2", {{2, 2}}},
                 // Refused layouts are 1 x 1 in their place.
                 {"nan;2,2", {{1, 1}, {2, 2}}}, {"2,x", {{1, 1}}}, {",2", {{1, 1}}},
                 {"8,8;8,9;64;65", {{8, 8}, {1, 1}, {64, 1}, {1, 1}}}};
    for (const Case& c : cases) EXPECT_EQ(MakeupSplitEffectPart::ParseModels(c.text), c.models) << c.text;
    PartDict d(PartKeys{{"EffectPath", "fx"}, {"EffectInfo", "2,5"}, {"Models", "1,2;2,2"}, {"Rule0", "0,1"},
                        {"Rule1", "0,-1,-1,1"}, {"Rule-1", "3"}, {"Rulex", "4"}},
               "/m/split/material.plist");
    MakeupSplitEffectPart part;
    part.ReadConfig(d.Dict());
    // The root is the folder of the plist followed by EffectPath twice, once as a folder and once
    // as the name inside it.
    EXPECT_EQ(part.ModelRoot(), "/m/split/fx/fx");
    EXPECT_EQ(part.EffectCount(), 2);
    EXPECT_EQ(part.Models(), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    // Only keys with a plain number after "Rule" become rules, stored under that number. "Rule-1"
    // and "Rulex" are left out.
    EXPECT_EQ(part.Rules(), (std::map<int, std::vector<int32_t>>{{0, {0, 1}}, {1, {0, -1, -1, 1}}}));
    EXPECT_EQ(part.TypeCode(), 19);
    MakeupSplitEffectPart fresh;
    // A part that was never configured has three layouts, unlike an empty "Models" text, which
    // parses to 1 x 1 alone.
    EXPECT_EQ(fresh.Models(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {4, 4}}));
}

// Positions have the region's corner subtracted and are then divided by 2 across and 4 down; sizes
// are only divided. The 600 x 480 region thus becomes a 300 x 120 image, and the first eye's x
// becomes (300 - 40) / 2 = 130.
TEST(SplitEffectPart, FaceRecordMappedIntoACell) {
    SyntheticFace source(0.2f, 100.0f, 60.0f, 640, 480);
    Face& face = source.Record();
    // Each eye takes three numbers: x, y and radius. A radius has no direction of its own, so it
    // follows the smaller of the two scales and 20 becomes 5.
    const float eyes[6] = {300, 200, 20, 340, 200, 24};
    face.SetEyes(eyes);
    const float region[4] = {40, 0, 600, 480};
    const Face mapped = MakeupSplitEffectPart::MapFaceToCell(face, 2.0f, 4.0f, region);
    EXPECT_EQ(mapped.ImageWidth(), 300);
    EXPECT_EQ(mapped.ImageHeight(), 120);
    EXPECT_NEAR(mapped.Rect().x, (face.Rect().x - 40) / 2, 1e-4);
    EXPECT_NEAR(mapped.Rect().height, face.Rect().height / 4, 1e-4);
    EXPECT_NEAR(mapped.Landmarks()[2 * 30], (face.Landmarks()[2 * 30] - 40) / 2, 1e-4);
    EXPECT_NEAR(mapped.Landmarks()[2 * 30 + 1], face.Landmarks()[2 * 30 + 1] / 4, 1e-4);
    EXPECT_NEAR(mapped.Eyes()[0], 130.0f, 1e-4);
    EXPECT_NEAR(mapped.Eyes()[2], 5.0f, 1e-4);  // radius x min(1/2, 1/4)
    EXPECT_NEAR(mapped.Eyes()[4], 50.0f, 1e-4);
    // The source record is left as it was.
    EXPECT_NEAR(face.Eyes()[0], 300.0f, 1e-4);
    EXPECT_NEAR(face.Landmarks()[2 * 30], source.Landmarks()[2 * 30], 1e-6);
}

TEST(PickPairPart, KeysVideosAndDrawables) {
    LogCapture log;
    XmlDict d(Key("CoverVideoPath", "/m/cover.png") + Key("CoverVideoType", "2") + Key("CoverVideoInfo", "1,4") +
              Key("TimerVideoPath", "/m/timer.png") + Key("TimerVideoType", "3") +  // no info: not set
              Key("BackgroundPath", "/m/bg.png") + Key("MaskPath", "/m/mask.png") + Key("WinSound", "/m/win.mp3") +
              Key("ShowHintDelta", "1000") + Key("WrongPickDelta", "250") + Key("FaceRectExtend", "0.5,0.5,0.5,0.5") +
              "<key>MakeupVideos</key><array><dict>" + Key("Path", "/m/a.png") + Key("Type", "2") +
              Key("Info", "1") + Key("FPS", "0.5") + "</dict><dict>" + Key("Path", "/m/b.png") + Key("Type", "2") +
              "</dict><dict>" + Key("Path", "/m/c.png") + Key("Type", "2") + Key("Info", "1") + Key("FPS", "25") +
              "</dict></array><key>Drawable2Ds</key><array><dict>" + Key("Tag", "Button") +
              Key("Type", "Drawable2D") + "</dict><dict>" + Key("Tag", "Mystery") + Key("Type", "Drawable2D") +
              "</dict><dict>" + Key("Tag", "Win") + Key("Type", "AnimatedDrawable2D") + "</dict></array>");
    MakeupPickPairPart part;
    part.ReadConfig(d.Dict());
    EXPECT_EQ(part.CoverVideo().path, "/m/cover.png");
    EXPECT_FLOAT_EQ(part.CoverVideo().frameIntervalMs, 50.0f);  // 20 frames a second by default
    EXPECT_TRUE(part.TimerVideo().path.empty());
    ASSERT_EQ(part.MakeupVideos().size(), 2u);  // the entry without "Info" is skipped
    EXPECT_FLOAT_EQ(part.MakeupVideos()[0].frameIntervalMs, 50.0f);  // FPS 0.5 keeps 20
    // The interval is 1000 / FPS, here 1000 / 25. This is the third entry of the array: a skipped
    // video leaves no gap, so indices into MakeupVideos() need not match those in the plist.
    EXPECT_FLOAT_EQ(part.MakeupVideos()[1].frameIntervalMs, 40.0f);
    EXPECT_EQ(part.BackgroundPath(), "/m/bg.png");
    EXPECT_EQ(part.MaskPath(), "/m/mask.png");
    EXPECT_EQ(part.Sound("Win"), "/m/win.mp3");
    EXPECT_FLOAT_EQ(part.Game().showHintDeltaMs, 1000.0f);
    EXPECT_FLOAT_EQ(part.Game().wrongPickDeltaMs, 250.0f);
    EXPECT_FLOAT_EQ(part.FaceRectExtend()[2], 0.5f);
    // The Tag decides which member a drawable goes to. The unknown tag "Mystery" is logged and
    // dropped without ending the loop, since "Win", which follows it, is still found, and a tag
    // that does not occur leaves its pointer null.
    EXPECT_NE(part.Button(), nullptr);
    EXPECT_NE(part.Win(), nullptr);
    EXPECT_EQ(part.Logo(), nullptr);
    EXPECT_TRUE(log.HasError({"invalid drawable in pick pair part"}));
    EXPECT_EQ(part.TypeCode(), 35);
}

TEST(PickPairPart, CellQuadsAndFaceCrop) {
    // A 720 x 1280 board: k = 0.5625; cell 0 (column 0, row 0) centred at (-2/3, -2k/3).
    const std::vector<float> q = MakeupPickPairPart::CellQuads(720, 1280);
    // Nine cells of two triangles each: 9 x 6 vertices x 2 coordinates = 108, so cell c starts at
    // 12c.
    ASSERT_EQ(q.size(), 108u);
    const float k = 720.0f / 1280.0f;
    // Centres are 2/3 apart but a half width is 1.1 / 3, so neighbouring quads overlap a little
    // and the outer ones reach past -1 and 1. Vertex 0 is the corner with the smallest x and y,
    // and vertex 3, at offsets 6 and 7, the one with the largest.
    EXPECT_NEAR(q[0], -2.0f / 3 - 0.36666668f, 1e-5);
    EXPECT_NEAR(q[1], -2 * k / 3 - 1.1f * k / 3, 1e-5);
    EXPECT_NEAR(q[12 * 4 + 6], 0.36666668f, 1e-5);  // cell 4 (the timer) in the middle
    EXPECT_NEAR(q[12 * 8 + 7], 2 * k / 3 + 1.1f * k / 3, 1e-5);
    const float extend[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The margins are fractions of the face width on all four sides, even above and below: 0.5 x
    // 40 adds 20 all round. Dividing by the 400 x 800 image gives 0.2 to 0.4 across and 0.225 to
    // 0.35 down, in the same vertex order as the cell quads, so the two lists can be paired vertex
    // by vertex.
    const std::vector<float> uv = MakeupPickPairPart::FaceUVs(100, 200, 40, 60, 400, 800, extend);
    // left 80, top 180, right 160, bottom 280 (all in face widths).
    EXPECT_EQ(uv, (std::vector<float>{0.2f, 0.225f, 0.2f, 0.35f, 0.4f, 0.225f, 0.4f, 0.35f, 0.4f, 0.225f, 0.2f, 0.35f}));
}

}  // namespace
}  // namespace Orvix::Test
