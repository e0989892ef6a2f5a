// Stroke configuration without GL: ease curves against their closed forms, the reading
// of the ease table and the layers (with malformed pieces logged), the key-frame player,
// the video-material frame choice and the swell steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

#include "PlistText.h"
#include "drawables/BezierX1.h"
#include "drawables/BezierX2.h"
#include "drawables/BezierX3.h"
#include "drawables/BezierXn.h"
#include "parts/stroke/CStrokeConfig1.h"
#include "parts/stroke/MakeupStrokePart.h"
#include "parts/stroke/StrokeKeyFrames.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Supplies a table entry straight to BuildEaseCurve, so the id only has to be some value; the
// points alone decide which curve comes out.
EaseCurveEntry Curve(std::vector<std::pair<float, float>> points) {
    EaseCurveEntry e;
    e.id = 1;
    e.points = std::move(points);
    return e;
}

// The number of control points picks the class: two give BezierX1, three BezierX2, four BezierX3,
// and five or just one BezierXn. Each case compares the built curve with a formula for y in x,
// which is possible because the control points are evenly spaced in x.
TEST(StrokeEaseCurveTest, CurvesFollowTheirClosedForms) {
    struct Case {
        const char* name;
        EaseCurveEntry entry;
        // A type_info cannot be copied, but the object typeid refers to lives until the program
        // ends, so holding a reference in the table is sound.
        const std::type_info& kind;
        std::function<double(double)> y;
        double tolerance;  // the bisection stops within 0.001 in x: slope x 0.001
    };
    // With x control values 0, 1/3, 2/3, 1 a cubic Bezier has x(t) = t, so y(t) is directly y(x).
    // For the smoothstep row the y values 0, 0, 1, 1 give 3t²(1 - t) + t³ = 3x² - 2x³. Moving an
    // inner x value off its third would break the closed form.
    const double third = 1.0 / 3.0;
    const Case cases[] = {
        {"line", Curve({{0, 0}, {1, 1}}), typeid(BezierX1), [](double x) { return x; }, 0.0015},
        {"falling line", Curve({{0, 1}, {1, 0}}), typeid(BezierX1), [](double x) { return 1 - x; }, 0.0015},
        {"quadratic", Curve({{0, 0}, {0.5f, 0}, {1, 1}}), typeid(BezierX2), [](double x) { return x * x; }, 0.003},
        {"cubic", Curve({{0, 0}, {float(third), 0}, {float(2 * third), 0}, {1, 1}}), typeid(BezierX3),
         [](double x) { return x * x * x; }, 0.004},
        {"smoothstep", Curve({{0, 0}, {float(third), 0}, {float(2 * third), 1}, {1, 1}}), typeid(BezierX3),
         [](double x) { return 3 * x * x - 2 * x * x * x; }, 0.003},
        {"quartic, five points", Curve({{0, 0}, {0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {1, 1}}), typeid(BezierXn),
         [](double x) { return x * x * x * x; }, 0.005},
        {"one point: straight default", Curve({{0.3f, 0.7f}}), typeid(BezierXn), [](double x) { return x; }, 0.0015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps the error of the one-point curve from counting for
        // another case.
        LogCapture log;
        std::unique_ptr<Bezier> curve = MakeupStrokePart::BuildEaseCurve(c.entry);
        // Has to stop the test here: the next line dereferences the pointer inside typeid to get
        // the dynamic type.
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(typeid(*curve), c.kind);
        // Adding 0.05 twenty times can land slightly above 1 in floating point; the limit 1.0001
        // keeps the end point x = 1 in the loop.
        for (double x = 0.0; x <= 1.0001; x += 0.05)
            EXPECT_NEAR(curve->YForX(static_cast<float>(x), 0.001f), c.y(x), c.tolerance) << "x = " << x;
        // Compares two booleans, so it checks both directions: the error appears for the one-point
        // entry and stays away for the others.
        EXPECT_EQ(log.HasError({"BezierXn::Reset: point number is less than 2 !"}), c.entry.points.size() < 2);
    }
}

// The table is kept as written: entries stay in file order, the repeated id 3 is not merged, and
// an entry without an id gets -1.
TEST(StrokeConfigReadTest, EaseTableEntriesInOrder) {
    LogCapture log;
    PlistText text(DictArray("EaseFunctionTable",
                             {Entry("EaseFunctionID", "3") + Entry("EaseFunctionParameter", "0,0,1,1"),
                              Entry("EaseFunctionID", "4") + Entry("EaseFunctionParameter", "0,0,0.42,0,0.58,1,1,1"),
                              Entry("EaseFunctionID", "5") + Entry("EaseFunctionParameter", "0,0,0.5,1,1"),
                              Entry("EaseFunctionParameter", "0 0; 1 1"),
                              Entry("EaseFunctionID", "3") + Entry("EaseFunctionParameter", "0,1,1,0")}));
    // Dict() dereferences the root and its first element, so it may be called only after Loaded()
    // has returned true.
    ASSERT_TRUE(text.Loaded());
    MakeupStrokePart part;
    ASSERT_TRUE(part.ReadConfig(text.Dict()));
    const auto& t = part.EaseEntries();
    ASSERT_EQ(t.size(), 5u);
    const std::vector<int> ids = {3, 4, 5, -1, 3};
    // Points are half the numbers read: 8 numbers give 4 points, and 5 give 2 with one left over.
    // The fourth entry, "0 0; 1 1", also gives 2, so spaces and semicolons separate numbers as
    // commas do.
    const std::vector<size_t> counts = {2, 4, 2, 2, 2};
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].kind, "bezier_curve");
        EXPECT_EQ(t[i].id, ids[i]) << i;
        EXPECT_EQ(t[i].points.size(), counts[i]) << i;
    }
    EXPECT_FLOAT_EQ(t[1].points[1].first, 0.42f);
    EXPECT_FLOAT_EQ(t[2].points[1].first, 0.5f);
    EXPECT_FLOAT_EQ(t[2].points[1].second, 1.0f);
    // The odd fifth value of id 5 is dropped with a warning naming the file.
    EXPECT_EQ(log.Count(LogLevel::Warning, {"config.plist", "EaseFunctionParameter", "not x, y pairs"}), 1) << log.Dump();
}

// Colour keys take six numbers (time, ease id, then R, G, B, A in 0..255) and range keys three
// (time, ease id, range). Numbers that do not fill a whole key are dropped with a warning, and the
// keys before them stay.
TEST(StrokeConfigReadTest, LayerKeysListsAndVideoMaterials) {
    LogCapture log;
    const std::string layer0 =
        Entry("StrokeRange", "0.025") + Entry("RGBA", "255,128,0,255") + Entry("Path", "ring.png") +
        Entry("IsDynamicColor", "1") + Entry("IsDynamicRange", "2") + Entry("IsDynamicMaterial", "0") +
        Entry("BeforeOnceColorList", "0,1,255,0,0,255,1000,1,0,0,255,255") +
        Entry("AfterCircleColorList", "0,1,255,255,255,255,9") +       // seven numbers: one key
        Entry("BeforeCircleRangeList", "0 2 0.01; 500 2 0.03; 1000") +  // seven numbers: two keys
        Entry("AfterOnceRangeList", "0,1,0.5,250.7,2.9") +              // five numbers: one key
        DictArray("VideoMaterialConfigure",
                  {Entry("VideoMaterialType", "AfterCircle") + Entry("VideoType", "3") + Entry("VideoFPS", "12") +
                       Entry("VideoInfo", "1,2,3") + Entry("VideoPath", "loop/frame.png"),
                   Entry("VideoMaterialType", "Sideways") + Entry("VideoPath", "nothing.mp4"),
                   Entry("VideoPath", "untyped.mp4"),
                   Entry("VideoMaterialType", "AfterCircle") + Entry("VideoFPS", "30")});
    // Two of four channels, to show what a short colour does; the dynamic flag is given as 0 and
    // has to read as false.
    const std::string layer1 = Entry("RGBA", "10,20") + Entry("IsDynamicColor", "0");
    PlistText text(DictArray("StrokeConfigure1", {layer0, layer1}));
    ASSERT_TRUE(text.Loaded());
    MakeupStrokePart part;
    part.ReadConfig(text.Dict());
    ASSERT_EQ(part.Records().size(), 2u);
    const StrokeConfigRecord& r = part.Records()[0];
    EXPECT_FLOAT_EQ(r.range, 0.025f);
    EXPECT_FLOAT_EQ(r.color[0], 1.0f);
    // 128 / 255 = 0.50196: channels are scaled to 0..1 while reading.
    EXPECT_NEAR(r.color[1], 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(r.color[2], 0.0f);
    EXPECT_FLOAT_EQ(r.color[3], 1.0f);
    // The file name is resolved to the "res" folder beside config.plist, not to the folder of
    // config.plist itself.
    EXPECT_EQ(r.path, "/materials/m/res/ring.png");
    EXPECT_TRUE(r.isDynamicColor);
    // The text gives 2 here, so any reading that accepts only 1 as true would fail.
    EXPECT_TRUE(r.isDynamicRange);
    EXPECT_FALSE(r.isDynamicMaterial);
    ASSERT_EQ(r.beforeOnceColors.size(), 2u);
    EXPECT_EQ(r.beforeOnceColors[0].time, 0);
    EXPECT_EQ(r.beforeOnceColors[0].easeId, 1);
    // Exact comparison works because 0 / 255 and 255 / 255 have no rounding error.
    EXPECT_EQ(r.beforeOnceColors[0].color, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(r.beforeOnceColors[1].time, 1000);
    EXPECT_EQ(r.beforeOnceColors[1].color, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(r.afterCircleColors.size(), 1u);
    // Seven numbers make two keys of three; the lone 1000 must not become a third key with made-up
    // fields.
    ASSERT_EQ(r.beforeCircleRanges.size(), 2u);
    EXPECT_EQ(r.beforeCircleRanges[1].time, 500);
    EXPECT_FLOAT_EQ(r.beforeCircleRanges[1].range, 0.03f);
    ASSERT_EQ(r.afterOnceRanges.size(), 1u);
    EXPECT_TRUE(r.beforeOnceRanges.empty());
    // Video materials: the second AfterCircle element overwrites only its FPS.
    EXPECT_EQ(r.afterCircle.videoPath, "/materials/m/res/loop/frame.png");
    EXPECT_EQ(r.afterCircle.videoType, 3);
    EXPECT_EQ(r.afterCircle.videoFPS, 30);
    EXPECT_EQ(r.afterCircle.videoInfo, (std::vector<int32_t>{1, 2, 3}));
    // The element typed "Sideways" and the one without a type must not land in any of these slots,
    // which keep an empty path and the default of 24 frames a second.
    for (const StrokeVideoMaterial* m : {&r.beforeOnce, &r.beforeCircle, &r.afterOnce}) {
        EXPECT_TRUE(m->videoPath.empty());
        EXPECT_EQ(m->videoFPS, 24);
    }
    const StrokeConfigRecord& r1 = part.Records()[1];
    EXPECT_NEAR(r1.color[0], 10.0f / 255.0f, 1e-6);
    EXPECT_NEAR(r1.color[1], 20.0f / 255.0f, 1e-6);
    // A colour cut short ends with alpha 0 rather than opaque.
    EXPECT_EQ(r1.color[3], 0.0f);
    // Each malformed piece is logged once with the material file.
    for (const char* what : {"AfterCircleColorList", "BeforeCircleRangeList", "AfterOnceRangeList", "Sideways",
                             "no \"VideoMaterialType\"", "\"RGBA\""})
        EXPECT_EQ(log.Count(LogLevel::Warning, {"config.plist", what}), 1) << what << "\n" << log.Dump();
    EXPECT_EQ(log.Count(LogLevel::Warning, {"BeforeOnceColorList"}), 0);
}

// Ease by id: 1 is linear, 2 squares x.
float TestEase(int32_t id, float x) { return id == 2 ? x * x : x; }

// Lets a key be written as three floats; time and ease id are truncated to integers, so they
// should be whole numbers.
std::vector<StrokeRangeKey> Ranges(std::initializer_list<std::array<float, 3>> keys) {
    std::vector<StrokeRangeKey> out;
    for (const auto& k : keys) out.push_back({int32_t(k[0]), int32_t(k[1]), k[2]});
    return out;
}

// Once plays up to and including its last key time; after that Circle repeats, counted from the
// end of Once. With Once ending at 200 and Circle at 100, t = 250 gives u = 50, half way from 2 to
// 4, so 3.
TEST(StrokeKeyFrameTest, RangeTimelineTable) {
    struct Case {
        const char* name;
        std::vector<StrokeRangeKey> once, circle;
        float t;
        // Value held before the call. It is non-zero in the rows that expect 0, so those prove
        // that zero is written and not merely left over.
        float start;
        float want;
    };
    // A segment uses the ease of its left key: in the eased row id 2 turns 0.5 into 0.25, and 1 +
    // 2 x 0.25 = 1.5. Segments include both ends and the first match wins, so u = 400 takes the
    // pair ending there and gives 2. At t = 800 the loop wraps to u = 0, where the first pair
    // spans no time and yields 0.
    const Case cases[] = {
        {"no lists: zero", {}, {}, 300, 0.5f, 0.0f},
        {"t = 0 without Once: zero", {}, Ranges({{0, 1, 1}, {1000, 1, 3}}), 0, 0.5f, 0.0f},
        {"Once list, linear", Ranges({{0, 1, 1}, {1000, 1, 3}}), {}, 250, 0, 1.5f},
        {"Once list, eased", Ranges({{0, 2, 1}, {1000, 1, 3}}), {}, 500, 0, 1.5f},
        {"end of Once at its last key", Ranges({{0, 1, 1}, {1000, 1, 3}}), {}, 1000, 0, 3.0f},
        {"after Once without Circle: zero", Ranges({{0, 1, 1}, {1000, 1, 3}}), {}, 1001, 0.7f, 0.0f},
        {"Circle alone at 1250 plays 250", {}, Ranges({{0, 1, 0}, {500, 1, 1}, {1000, 1, 0}}), 1250, 0, 0.5f},
        {"Circle after Once", Ranges({{0, 1, 1}, {200, 1, 1}}), Ranges({{0, 1, 2}, {100, 1, 4}}), 250, 0, 3.0f},
        {"single Once key: zero at 0", Ranges({{0, 1, 9}}), {}, 0, 0.5f, 0.0f},
        {"equal key times: zero", {}, Ranges({{0, 1, 1}, {400, 1, 2}, {400, 1, 5}, {800, 1, 3}}), 400, 1, 2.0f},
        {"equal key times hit first", {}, Ranges({{0, 1, 1}, {0, 1, 2}, {800, 1, 3}}), 800, 1, 0.0f},
        {"no pair holds u: unchanged", Ranges({{100, 1, 1}, {300, 1, 3}}), {}, 50, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        float range = c.start;
        PlayRangeKeys(c.once, c.circle, c.t, TestEase, &range);
        EXPECT_NEAR(range, c.want, 1e-5) << c.name;
    }
}

TEST(StrokeKeyFrameTest, ColourKeysBlendPerChannel) {
    std::vector<StrokeColorKey> once = {{0, 2, {1, 0, 0, 1}}, {1000, 1, {0, 0, 1, 0}}};
    std::array<float, 4> c{};
    PlayColorKeys(once, {}, 500, TestEase, &c);  // eased 0.25
    // Red goes from 1 to 0, so 1 - 0.25 = 0.75; blue rises to 0.25, and alpha falls like red,
    // which shows that it is blended too.
    EXPECT_NEAR(c[0], 0.75f, 1e-6);
    EXPECT_NEAR(c[2], 0.25f, 1e-6);
    EXPECT_NEAR(c[3], 0.75f, 1e-6);
    // One key only: onceEnd 0, so the colour is cleared at t = 0.
    std::vector<StrokeColorKey> single = {{0, 1, {1, 1, 1, 1}}};
    // Starts away from zero so that clearing the colour can be told from leaving it alone.
    c = {0.2f, 0.2f, 0.2f, 0.2f};
    PlayColorKeys(single, {}, 0, TestEase, &c);
    EXPECT_EQ(c, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(StrokeKeyFrameTest, MaterialFrameTable) {
    using S = StrokeMaterialFrame::Source;
    struct Case {
        const char* name;
        // Each timing is a frame count and a rate; a count of 0 stands for a sequence that is not
        // there.
        StrokeSequenceTiming once, circle;
        float t;
        S source;
        int64_t frame;
    };
    // Ten frames at 20 a second last 500 ms, and the frame is trunc(t x rate / 1000). At t = 500
    // that gives 10, which is held to the last frame, 9. At 650 the circle is 150 ms in, frame 1
    // at 10 a second. Alone, a 400 ms circle at 450 wraps to 50 ms, frame 0.
    const Case cases[] = {
        {"nothing", {0, 24}, {0, 24}, 100, S::kTransparent, 0},
        {"once at 0", {10, 20}, {0, 24}, 0, S::kOnce, 0},
        {"once frame 4 at 200 ms", {10, 20}, {0, 24}, 200, S::kOnce, 4},
        {"last instant of once", {10, 20}, {0, 24}, 500, S::kOnce, 9},
        {"after once, no circle", {10, 20}, {0, 24}, 501, S::kTransparent, 0},
        {"circle alone wraps", {0, 24}, {4, 10}, 450, S::kCircle, 0},
        {"circle after once", {10, 20}, {4, 10}, 650, S::kCircle, 1},
        {"circle alone at 0 is not yet playing", {0, 24}, {4, 10}, 0, S::kTransparent, 0},
    };
    for (const Case& c : cases) {
        const StrokeMaterialFrame f = PickMaterialFrame(c.once, c.circle, c.t);
        EXPECT_EQ(int(f.source), int(c.source)) << c.name;
        // A transparent result has no frame to show, so its number is left unchecked.
        if (c.source != S::kTransparent) {
            EXPECT_EQ(f.frame, c.frame) << c.name;
        }
    }
}

// The range is a share of the shorter side, and the two steps are that same pixel distance
// expressed in texture coordinates of each axis, so the outline is equally wide across and down.
TEST(StrokeSwellStepTest, ShorterSideGetsTheRange) {
    struct Case {
        int w, h;
        float range, first, second;
    };
    // For 1280 x 720 the reach is 0.01 x 720 = 7.2 pixels: 7.2 / 1280 = 0.005625 across and 7.2 /
    // 720 = 0.01 down.
    const Case cases[] = {{1280, 720, 0.01f, 0.005625f, 0.01f},
                          {720, 1280, 0.01f, 0.01f, 0.005625f},
                          {480, 480, 0.02f, 0.02f, 0.02f}};
    for (const Case& c : cases) {
        float first = 0, second = 0;
        CStrokeConfig1::SwellSteps(c.range, c.w, c.h, &first, &second);
        EXPECT_FLOAT_EQ(first, c.first) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(second, c.second) << c.w << "x" << c.h;
    }
}

// Two clocks take turns: Update feeds Before until the part is triggered and After from then on.
// The steps depend on each other, so their order matters.
TEST(StrokePartTest, TriggerWordKeepsVisibilityAndResetKeepsTriggerState) {
    MakeupStrokePart part;
    EXPECT_EQ(part.TypeCode(), 16);
    EXPECT_TRUE(part.NeedsSegmentationMask());
    EXPECT_FALSE(part.NeedsFacePoints());
    part.SetTrigger((26u << 16) | 0u);  // mode 0 would hide a base part
    EXPECT_TRUE(part.IsVisible());
    part.Update(100);
    EXPECT_FLOAT_EQ(part.BeforeTimeMs(), 100);
    part.SetEventArrived(1);
    // The event carries the same word that was given to SetTrigger above.
    part.OnEvent((26u << 16) | 0u);
    ASSERT_TRUE(part.IsTriggered());
    part.Update(40);
    // A second equal step shows that the clock adds up (40 + 40 = 80) instead of holding the
    // latest step.
    part.Update(40);
    EXPECT_FLOAT_EQ(part.AfterTimeMs(), 80);
    EXPECT_FLOAT_EQ(part.BeforeTimeMs(), 100) << "the Before clock stops, it is not reset";
    part.ResetTrigger();
    EXPECT_TRUE(part.IsTriggered()) << "reset restarts the After timeline, it does not untrigger";
    EXPECT_FLOAT_EQ(part.AfterTimeMs(), 0);
    EXPECT_FLOAT_EQ(part.BeforeTimeMs(), 0);
    // The time goes to the After clock at once, without a new event, since the part is still
    // triggered.
    part.Update(10);
    EXPECT_FLOAT_EQ(part.AfterTimeMs(), 10);
}

}  // namespace
}  // namespace Orvix::Test
