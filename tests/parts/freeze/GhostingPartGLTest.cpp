// The freeze ghosting part in a suit: the ghost copies of the person lie under the
// frozen figure, shifted sideways by the offsets of their timeline, and blur changes the
// ghosts but not the figure.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "../stroke/PlistText.h"
#include "FreezeGLTestUtil.h"
#include "parts/freeze/MakeupFreezeGhostringPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

class GhostingPartGLTest : public FreezeGLTest {
protected:
    // Counts mismatches of pixels whose expectation is clear: the figure where the mask
    // is solid, the ghost (the frame at the shifted place) where only the shifted mask
    // is solid, transparent black where neither reaches.
    int CheckGhost(const Pixels& out, float offset, const std::string& name) {
        const double shift = offset * kFreezeW;  // pixels
        int bad = 0, ghostPixels = 0;
        std::ostringstream first;
        for (int y = 0; y < kFreezeH; ++y)
            for (int x = 0; x < kFreezeW; ++x) {
                const double u = (x + 0.5) / kFreezeW, v = (y + 0.5) / kFreezeH;
                const double gu = (x + 0.5 - shift) / kFreezeW;
                auto solid = [&](double uu, double vv, bool* value) {
                    const double du = 1.5 / kFreezeW, dv = 1.5 / kFreezeH;
                    const bool m = mMask.At(uu, vv) > 0.5f;
                    for (double oy : {-dv, 0.0, dv})
                        for (double ox : {-du, 0.0, du})
                            if ((mMask.At(uu + ox, vv + oy) > 0.5f) != m) return false;
                    *value = m;
                    return true;
                };
                bool figure = false, ghost = false;
                if (!solid(u, v, &figure)) continue;
                const bool ghostInside = gu >= 0.0 && gu <= 1.0;
                if (ghostInside && !solid(gu, v, &ghost)) continue;
                if (!ghostInside) ghost = false;
                Rgba want{0, 0, 0, 0};
                if (figure) {
                    want = FramePixel(x, y);
                } else if (ghost) {
                    const int sx = static_cast<int>(std::floor(gu * kFreezeW));
                    want = FramePixel(std::min(std::max(sx, 0), kFreezeW - 1), y);
                    ++ghostPixels;
                }
                const Rgba g = PixelAt(out, kFreezeW, x, y);
                bool same = true;
                for (int c = 0; c < 3; ++c) same = same && std::abs(g[c] - want[c]) <= 5;
                if (!same && bad++ < 3)
                    first << " (" << x << "," << y << ") got " << int(g[0]) << "," << int(g[1]) << "," << int(g[2])
                          << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ";";
            }
        EXPECT_EQ(bad, 0) << name << ":" << first.str();
        return ghostPixels;
    }
};

TEST_F(GhostingPartGLTest, GhostCopiesMoveWithTheirTimeline) {
    LogCapture log;
    // Start 0.01 s, init 0.04 s, no keep, end 0.01 s; Min = Max = 0.25 (middle 0.25); a
    // filter type without a look, so the ghost is the person as captured.
    auto* part = Load<MakeupFreezeGhostringPart>(
        Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.01") + Entry("GhostingStartTime", "0.01") +
        Entry("GhostingInitTime", "0.04") + Entry("GhostingKeepTime", "0") + Entry("GhostingEndTime", "0.01") +
        DictArray("GhostingConfig", {Entry("FilterType", "999") + Entry("MinOffset", "0.25") + Entry("MaxOffset", "0.25")}));
    EXPECT_TRUE(log.HasError({"滤镜类型出错 错误id:999"})) << "no look for FilterType 999";
    EXPECT_EQ(part->Ghosts()[0]->filterPass, nullptr);
    ASSERT_EQ(part->Ghosts().size(), 1u);
    Frame(40.0f);  // capture
    ASSERT_TRUE(part->IsFrozen());
    EXPECT_NE(part->Ghosts()[0]->ghostTexture, 0u);
    struct Row {
        float offset;  // after the frame's update: t = 0.04 s (init), 0.08 s (end, settled)
    };
    const Row rows[] = {{0.03f / 0.04f * 0.25f}, {0.25f}};
    for (const Row& row : rows) {
        const Pixels out = Frame(40.0f);
        EXPECT_NEAR(part->Ghosts()[0]->offset, row.offset, 1e-5);
        EXPECT_GT(CheckGhost(out, row.offset, "offset " + std::to_string(row.offset)), 20);
    }
}

TEST_F(GhostingPartGLTest, BlurChangesTheGhostsButNotTheFigure) {
    auto load = [&](const char* needBlur) {
        mParts.clear();
        return Load<MakeupFreezeGhostringPart>(
            Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.01") + Entry("NeedBlur", needBlur) +
            Entry("BlurDisplacement", "0.5,0.5,0.6") + DictArray("GhostingConfig", {Entry("FilterType", "999")}));
    };
    Pixels ghosts[2], figures[2];
    const char* flags[2] = {"0", "1"};
    for (int i = 0; i < 2; ++i) {
        auto* part = load(flags[i]);
        Frame(40.0f);
        ASSERT_TRUE(part->IsFrozen());
        ghosts[i] = ReadBack(part->Ghosts()[0]->ghostTexture, kFreezeW, kFreezeH);
        figures[i] = ReadBack(part->FreezeTexture(), kFreezeW, kFreezeH);
    }
    EXPECT_EQ(figures[0], figures[1]) << "the figure is cut out before the blur";
    EXPECT_NE(ghosts[0], ghosts[1]);
    EXPECT_EQ(ghosts[0], figures[0]) << "without a look or blur the ghost is the figure";
}

// A ghost layer's look: a colour blend (kind 1) of red at half opacity ("ORGBA" 128 on
// the 0..255 scale) over the captured picture, cut out by the mask.
TEST_F(GhostingPartGLTest, GhostLookTintsTheCopy) {
    auto* part = Load<MakeupFreezeGhostringPart>(
        Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.01") +
        DictArray("GhostingConfig", {Entry("FilterType", "1") + Entry("ORGBA", "128,255,0,0,255")}));
    ASSERT_NE(part->Ghosts()[0]->filterPass, nullptr);
    Frame(40.0f);
    ASSERT_TRUE(part->IsFrozen());
    const Pixels ghost = ReadBack(part->Ghosts()[0]->ghostTexture, kFreezeW, kFreezeH);
    const double w = 128.0 / 255.0;
    for (const auto& xy : {std::array<int, 2>{32, 24}, std::array<int, 2>{28, 20}, std::array<int, 2>{36, 28}}) {
        const Rgba f = FramePixel(xy[0], xy[1]);
        const Rgba g = PixelAt(ghost, kFreezeW, xy[0], xy[1]);
        EXPECT_NEAR(g[0], f[0] * (1 - w) + 255 * w, 2) << xy[0] << "," << xy[1];
        EXPECT_NEAR(g[1], f[1] * (1 - w), 2);
        EXPECT_NEAR(g[2], f[2] * (1 - w), 2);
        EXPECT_EQ(g[3], 255);
    }
    EXPECT_EQ(PixelAt(ghost, kFreezeW, 1, 1)[3], 0) << "transparent outside the person";
}

}  // namespace
}  // namespace Orvix::Test
