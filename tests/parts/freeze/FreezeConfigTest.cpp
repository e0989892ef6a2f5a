// The freeze parts without GL: configuration keys, the geometry of the still scene and
// the ghost offset timeline.
#include <gtest/gtest.h>

#include <cmath>

#include "../stroke/PlistText.h"
#include "parts/freeze/FreezeGeometry.h"
#include "parts/freeze/GhostingConfig.h"
#include "parts/freeze/MakeupFabbyFreezePart.h"
#include "parts/freeze/MakeupFreezeGhostringPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

TEST(FreezeConfigTest, DefaultsBeforeAnyKey) {
    MakeupFabbyFreezePart part;
    EXPECT_EQ(part.TypeCode(), -1) << "37 only after Prepare";
    EXPECT_TRUE(part.NeedsSegmentationMask());
    EXPECT_FLOAT_EQ(part.ScaleValue(), 1.0f);
    EXPECT_FLOAT_EQ(part.ScaleTime(), 0.2f);
    EXPECT_FLOAT_EQ(part.ResetTime(), 10.0f);
    // In the GL tests mode 1 freezes by the clock and mode 0 on an event; 2 does neither, so a
    // material without TriggerToFreeze stays live whatever trigger or time it names.
    EXPECT_EQ(part.TriggerToFreeze(), 2);
    EXPECT_FLOAT_EQ(part.TriggerFreezeTime(), -1.0f);
    EXPECT_EQ(part.SwellColor(), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(part.BottomLayer().videoType, 3);
}

TEST(FreezeConfigTest, ScaleKeysAreClampedAndShortTimesReplaced) {
    struct Case {
        const char* key;
        const char* value;
        float scaleValue, scaleTime;
        bool logged;
    };
    const Case cases[] = {
        {"ScaleValue", "0.5", 1.0f, 0.2f, false}, {"ScaleValue", "3.0", 1.5f, 0.2f, false},
        {"ScaleValue", "1.25", 1.25f, 0.2f, false}, {"ScaleTime", "0", 1.0f, 0.2f, true},
        {"ScaleTime", "0.01", 1.0f, 0.2f, true},    {"ScaleTime", "0.011", 1.0f, 0.011f, false},
        {"ScaleTime", "0.7", 1.0f, 0.7f, false},
    };
    for (const Case& c : cases) {
        // Fresh for each row, since the 0.011 row expects no message right after two rows that
        // cause one.
        LogCapture log;
        PlistText text(Entry(c.key, c.value));
        MakeupFabbyFreezePart part;
        part.ReadConfig(text.Dict());
        EXPECT_FLOAT_EQ(part.ScaleValue(), c.scaleValue) << c.key << " " << c.value;
        EXPECT_FLOAT_EQ(part.ScaleTime(), c.scaleTime) << c.key << " " << c.value;
        EXPECT_EQ(log.HasError({"放大时间不能为零 设置为默认0.2"}), c.logged) << c.key << " " << c.value;
    }
}

// Paths resolve against the folder of the configuration file, D:/m/x: EffectPath and FilterPath
// directly, the filter pool and the layer images under its res folder. MiddleConfig and
// BottomLayer are arrays of which the first entry is used, so "no" and "ignored.png" must not show
// up.
TEST(FreezeConfigTest, KeysLayersAndMiddleConfig) {
    PlistText text(
        Entry("ResetTime", "3.5") + Entry("FreezeTrigger", "1703936") + Entry("TriggerToFreeze", "1") +
            Entry("TriggerFreezeTime", "2") + Entry("ScaleStartTime", "0.4") + Entry("SwellThickness", "0.02") +
            Entry("SwellColor", "1,0.5") + Entry("ScaleLayer", "1") + Entry("FilterPoolPath", "pool.plist") +
            DictArray("MiddleConfig", {Entry("EffectPath", "ar") + Entry("FilterPath", "filter"), Entry("EffectPath", "no")}) +
            DictArray("BackGroundConfig", {Entry("Rectangle", "0.1,0.2,0.5") + Entry("VideoCirclePath", "bg/a.png") +
                                               Entry("VideoCircleInfo", "1,1,4,4") + Entry("VideoType", "2"),
                                           Entry("VideoOncePath", "bg/b.png")}) +
            DictArray("ProspectConfig", {Entry("Rectangle", "0,0")}) +
            DictArray("BottomLayer", {Entry("VideoCirclePath", "bottom.png"), Entry("VideoCirclePath", "ignored.png")}),
        "D:/m/x/config.plist");
    MakeupFabbyFreezePart part;
    part.ReadConfig(text.Dict());
    EXPECT_FLOAT_EQ(part.ResetTime(), 3.5f);
    EXPECT_EQ(part.FreezeTrigger(), 1703936u);
    EXPECT_EQ(part.TriggerToFreeze(), 1);
    EXPECT_FLOAT_EQ(part.TriggerFreezeTime(), 2.0f);
    EXPECT_FLOAT_EQ(part.ScaleStartTime(), 0.4f);
    EXPECT_FLOAT_EQ(part.SwellThickness(), 0.02f);
    EXPECT_EQ(part.SwellColor(), (std::array<float, 4>{1, 0.5f, 1, 1})) << "missing values keep their defaults";
    EXPECT_EQ(part.ScaleLayer(), 1);
    EXPECT_EQ(part.EffectPath(), "D:/m/x/ar");
    EXPECT_EQ(part.FilterPath(), "D:/m/x/filter");
    EXPECT_EQ(part.FilterPoolPath(), "D:/m/x/res/pool.plist");
    ASSERT_EQ(part.BackgroundLayers().size(), 2u);
    const auto& bg = part.BackgroundLayers()[0];
    // The list stays as long as it was written, three values here. LayerQuad fills in what is
    // missing, so other code that reads it has to check the size.
    EXPECT_EQ(bg.rectangle, (std::vector<float>{0.1f, 0.2f, 0.5f}));
    EXPECT_EQ(bg.videoCirclePath, "D:/m/x/res/bg/a.png");
    EXPECT_EQ(bg.videoCircleInfo, (std::vector<int32_t>{1, 1, 4, 4}));
    EXPECT_EQ(bg.videoType, 2);
    EXPECT_EQ(part.BackgroundLayers()[1].videoOncePath, "D:/m/x/res/bg/b.png");
    EXPECT_EQ(part.BackgroundLayers()[1].videoType, 3);
    ASSERT_EQ(part.ProspectLayers().size(), 1u);
    EXPECT_EQ(part.BottomLayer().videoCirclePath, "D:/m/x/res/bottom.png");
}

// ORGBA lists opacity first, then red, green, blue and alpha, each divided by 255: 255,255,0,0,255
// becomes opacity 1 and opaque red. A shorter list leaves the rest at white, so 128 alone gives
// opacity 0.502 and colour 1,1,1,1.
TEST(FreezeConfigTest, GhostingKeys) {
    PlistText text(Entry("GhostingStartTime", "0.5") + Entry("GhostingInitTime", "1") + Entry("GhostingKeepTime", "2") +
                   Entry("GhostingEndTime", "0.25") + Entry("NeedBlur", "1") + Entry("BlurDisplacement", "0.4,0.6") +
                   Entry("ResetTime", "4") +
                   DictArray("GhostingConfig",
                             {Entry("FilterType", "103") + Entry("ORGBA", "255,255,0,0,255") + Entry("MaxOffset", "0.3") +
                                  Entry("MinOffset", "0.1") + Entry("AdditionalTexture", "look.png"),
                              Entry("ORGBA", "128") + Entry("MinOffset", "-0.2") + Entry("MaxOffset", "0.2")}));
    MakeupFreezeGhostringPart part;
    part.ReadConfig(text.Dict());
    EXPECT_FLOAT_EQ(part.ResetTime(), 4.0f) << "the freeze keys are read too";
    EXPECT_FLOAT_EQ(part.Times().startTime, 0.5f);
    EXPECT_FLOAT_EQ(part.Times().initTime, 1.0f);
    EXPECT_FLOAT_EQ(part.Times().keepTime, 2.0f);
    EXPECT_FLOAT_EQ(part.Times().endTime, 0.25f);
    EXPECT_TRUE(part.NeedBlur());
    // The key gives two of the three values; the 0.1 at the end is the default.
    EXPECT_EQ(part.BlurDisplacement(), (std::array<float, 3>{0.4f, 0.6f, 0.1f}));
    ASSERT_EQ(part.Ghosts().size(), 2u);
    const GhostingConfig& g0 = *part.Ghosts()[0];
    EXPECT_EQ(g0.filterType, 103);
    EXPECT_FLOAT_EQ(g0.opacity, 1.0f);
    EXPECT_EQ(g0.color, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(g0.additionalTexture, "/materials/m/res/look.png");
    EXPECT_TRUE(g0.rising);
    const GhostingConfig& g1 = *part.Ghosts()[1];
    EXPECT_NEAR(g1.opacity, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(g1.color, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(g1.filterType, -1);
    EXPECT_FALSE(g1.rising) << "a negative MinOffset swings left first";
}

// Quads are four x,y pairs, left before right. FullQuad and ShiftedQuad begin at y = height but
// LayerQuad at the smaller y, so the same texture coordinates would show a picture upside down in
// one compared with the other.
TEST(FreezeGeometryTest, ProjectionQuadsAndLayerRectangle) {
    const auto m = FreezeGeometry::Projection(640, 480);
    // Column-major, mapping pixels to clip space without a flip: x = 0 gives -1 and x = 640 gives
    // 640 * 2 / 640 - 1 = 1.
    EXPECT_FLOAT_EQ(m[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(m[5], 2.0f / 480);
    EXPECT_FLOAT_EQ(m[10], -1);
    EXPECT_FLOAT_EQ(m[12], -1);
    EXPECT_FLOAT_EQ(m[13], -1);
    EXPECT_FLOAT_EQ(m[15], 1);
    EXPECT_EQ(FreezeGeometry::FullQuad(640, 480), (FreezeQuad{0, 480, 640, 480, 0, 0, 640, 0}));
    // 0.1, 0.2, 0.5 over 640 x 480 with a 200 x 100 image: (64, 96) to (384, 256).
    const FreezeQuad q = FreezeGeometry::LayerQuad({0.1f, 0.2f, 0.5f, 9.0f}, 640, 480, 200, 100);
    // The width is 0.5 * 640 = 320 and the height follows the image, 320 * 100 / 200 = 160. The
    // fourth rectangle value, 9.0, has no effect.
    const FreezeQuad want = {64, 96, 384, 96, 64, 256, 384, 256};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(q[i], want[i], 1e-4) << i;
    // Missing values: origin and the full width.
    const FreezeQuad partial = FreezeGeometry::LayerQuad({0.25f}, 640, 480, 100, 100);
    // The left edge is 0.25 * 640 = 160 and the width the full 640, so the quad runs to 800, past
    // the frame, and is not cut. The square image makes it 640 high.
    EXPECT_EQ(partial, (FreezeQuad{160, 0, 800, 0, 160, 640, 800, 640}));
    EXPECT_EQ(FreezeGeometry::ShiftedQuad(100, 50, 0.5f), (FreezeQuad{50, 50, 150, 50, 50, 0, 150, 0}));
}

// The window is inset on each side by d = (value - 1) / 2 * min(progress / time, 1). For 1.2 at
// 0.25 s of 0.5 s that is 0.1 * 0.5 = 0.05; the row at 0.23 s of 0.2 s shows the cap.
TEST(FreezeGeometryTest, ZoomWindowTable) {
    struct Case {
        float value, time, progress, d;
    };
    const Case cases[] = {
        {1.0f, 0.2f, 0.0f, 0.0f},    {1.0f, 0.2f, 0.2f, 0.0f},    {1.5f, 0.2f, 0.0f, 0.0f},
        {1.5f, 0.2f, 0.1f, 0.125f},  {1.5f, 0.2f, 0.2f, 0.25f},   {1.5f, 0.2f, 0.23f, 0.25f},
        {1.2f, 0.5f, 0.25f, 0.05f},
    };
    for (const Case& c : cases) {
        const FreezeQuad z = FreezeGeometry::ZoomCoords(c.value, c.time, c.progress);
        // The pairs start at the upper v, matching FullQuad, which starts at y = height. At d =
        // 0.25 half of the texture's width and height is left, which draws the picture at twice
        // its size.
        const FreezeQuad want = {c.d, 1 - c.d, 1 - c.d, 1 - c.d, c.d, c.d, 1 - c.d, c.d};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(z[i], want[i], 1e-6) << c.value << " " << c.progress << " " << i;
    }
    EXPECT_EQ(FreezeGeometry::ZoomCoords(1.0f, 0.2f, 0.1f), FreezeGeometry::kUpright) << "no zoom: U";
}

// Default times (start 1, init 1.5, keep 2.5, end 1), MinOffset 0.1, MaxOffset 0.3 at
// 25 updates a second.
TEST(GhostTimelineTest, FourPhasesOverTime) {
    GhostingConfig ghost;
    ghost.minOffset = 0.1f;
    ghost.maxOffset = 0.3f;
    ghost.rising = true;
    const GhostingTimes times;
    struct Row {
        float t;       // seconds since the capture
        float offset;  // after the update at t
        float tolerance;
    };
    // In the init phase the offset climbs from 0 to the middle of the limits, 0.2, in proportion
    // to time: at 1.76 s it is 0.76 / 1.5 * 0.2 = 0.10133. Rows must keep rising and lie on
    // multiples of 0.04 s, or the loop never reaches them.
    std::vector<Row> rows = {
        {0.52f, 0.0f, 0},      {0.96f, 0.0f, 0},          {1.2f, 0.2f / 1.5f * 0.2f, 1e-6f},
        {1.76f, 0.10133f, 1e-4f}, {2.48f, 0.19733f, 1e-4f},
    };
    std::vector<float> offsets;
    float t = 0.0f;
    size_t next = 0;
    float keepMin = 1.0f, keepMax = -1.0f;
    for (int frame = 1; frame <= 200; ++frame) {
        // Taken from the frame number instead of summed, so rounding does not build up and the
        // rows match within 1e-4.
        t = frame * 0.04f;
        ghost.Advance(times, t, 10.0f);
        if (t > 2.5f && t < 5.0f) {
            keepMin = std::min(keepMin, ghost.offset);
            keepMax = std::max(keepMax, ghost.offset);
        }
        if (next < rows.size() && std::fabs(t - rows[next].t) < 1e-4f) {
            EXPECT_NEAR(ghost.offset, rows[next].offset, rows[next].tolerance + 1e-6f) << "t = " << t;
            ++next;
        }
        // The swing leaves the offset about 0.1 from the middle at most. With 0.4 of the
        // one-second end phase gone, a straight return has 0.6 * 0.1 = 0.06 left, hence the
        // tolerance.
        if (std::fabs(t - 5.4f) < 1e-4f) {
            EXPECT_NEAR(ghost.offset, 0.2f, 0.06f) << "settling on the middle";
        }
    }
    // Fails if the loop passed a row without checking it.
    EXPECT_EQ(next, rows.size());
    // The keep phase swings by 0.01 a frame between the limits.
    EXPECT_NEAR(keepMin, 0.1f, 0.011f);
    EXPECT_NEAR(keepMax, 0.3f, 0.011f);
    // Long after the end time the offset stays on the middle (the fraction is capped).
    EXPECT_NEAR(ghost.offset, 0.2f, 1e-5f);
    EXPECT_TRUE(std::isfinite(ghost.offset));
    // After ResetTime nothing changes.
    const float before = ghost.offset;
    ghost.Advance(times, 10.5f, 10.0f);
    EXPECT_EQ(ghost.offset, before);
}

// Limits of -0.2 and 0.2 have their middle at 0, so the init phase moves nothing and the first
// keep step shows alone: 0.01 downwards from 0.
TEST(GhostTimelineTest, SwingStartsLeftForNegativeMinimumAndEdgesKeepTheValue) {
    GhostingConfig ghost;
    ghost.minOffset = -0.2f;
    ghost.maxOffset = 0.2f;
    ghost.rising = ghost.minOffset >= 0.0f;
    const GhostingTimes times;
    ghost.Advance(times, 2.0f, 10.0f);
    EXPECT_FLOAT_EQ(ghost.offset, 0.0f) << "mid 0: no slide in the init phase";
    ghost.Advance(times, 2.6f, 10.0f);
    EXPECT_NEAR(ghost.offset, -0.01f, 1e-6f) << "first swing goes left";
    ghost.offset = 0.123f;
    // The phase edges of the default times: 1, 1 + 1.5 and 2.5 + 2.5. All three are exact in
    // binary, so the updates land right on the edges, which belong to neither neighbouring phase.
    for (float edge : {1.0f, 2.5f, 5.0f}) {
        ghost.Advance(times, edge, 10.0f);
        EXPECT_FLOAT_EQ(ghost.offset, 0.123f) << "at " << edge;
    }
}

}  // namespace
}  // namespace Orvix::Test
