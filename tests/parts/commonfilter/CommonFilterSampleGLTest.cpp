// The fixed copy of the common_filter sample under tests/data/materials: a pulsing vignette
// whose tint and strength follow the part's timeline, checked against the vignette computed
// on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../PartsGLTestUtil.h"
#include "parts/commonfilter/MakeupCommonFilterPart.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 40;
constexpr int kH = 30;

// The vignette of the sample's shader at pixel centres.
Pixels Vignette(const Pixels& frame, double strength, double tintR, double tintG, double tintB) {
    Pixels out(frame);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double u = (x + 0.5) / kW - 0.5, v = (y + 0.5) / kH - 0.5;
            const double k = std::clamp(1.0 - strength * 2.0 * (u * u + v * v), 0.0, 1.0);
            const double tint[3] = {tintR, tintG, tintB};
            uint8_t* p = &out[static_cast<size_t>((y * kW + x) * 4)];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::lround(std::clamp(p[c] / 255.0 * k + tint[c] * (1.0 - k), 0.0, 1.0) * 255.0));
        }
    return out;
}

int MaxDifference(const Pixels& a, const Pixels& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

using SampleMaterialGLTest = PartsGLTest;

TEST_F(SampleMaterialGLTest, CommonFilterSamplePulsesAVignetteAlongItsTimeline) {
    SuitScene scene(kW, kH);
    SuitFlags flags;
    PartList parts = LoadMaterial(FlatMaterial("common_filter"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    auto* part = dynamic_cast<MakeupCommonFilterPart*>(parts[0].get());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Period(), 48);
    scene.Suit().SetParts(Pointers(parts), flags);

    struct Step {
        float dtMs;
        int frame;
        double strength, r, g, b;
    };
    const Step steps[] = {
        {0.0f, 0, 0.5, 0.375, 0.0, 0.5},      // purple, strength 0.5
        {40.0f, 1, 0.625, 0.375, 0.0, 0.5},   // one step of the pulse
        {920.0f, 24, 0.75, 0.0, 0.5, 0.5},    // the teal window with its own pulse
        {40.0f, 25, 0.0, 0.0, 0.5, 0.5},      // which wraps to 0: the picture itself
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        const Pixels out = scene.Render({}, s.dtMs);
        ASSERT_EQ(part->CurrentFrame(), s.frame);
        EXPECT_LE(MaxDifference(out, Vignette(scene.Frame(), s.strength, s.r, s.g, s.b)), 2);
        // The corners move towards the tint; the middle stays close to the picture.
        const Rgba corner = PixelAt(out, kW, 0, 0), frameCorner = PixelAt(scene.Frame(), kW, 0, 0);
        const Rgba middle = PixelAt(out, kW, kW / 2, kH / 2), frameMiddle = PixelAt(scene.Frame(), kW, kW / 2, kH / 2);
        int cornerChange = 0, middleChange = 0;
        for (int c = 0; c < 3; ++c) {
            cornerChange = std::max(cornerChange, std::abs(int(corner[c]) - int(frameCorner[c])));
            middleChange = std::max(middleChange, std::abs(int(middle[c]) - int(frameMiddle[c])));
        }
        if (s.strength > 0.0) {
            EXPECT_GT(cornerChange, 20);
        } else {
            EXPECT_EQ(cornerChange, 0);
        }
        EXPECT_LE(middleChange, 2);
    }
}

}  // namespace
}  // namespace Orvix::Test
