// What a split-screen sub-effect gets and how its cell is drawn: the sub-suit's second
// texture holds the unprocessed region when its parts run, its picture is read from that
// texture, and cells go through the normal-texture blender pass (mixed over the frame by
// the cell image's alpha), compared with the still frame worked out on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../PartsGLTestUtil.h"
#include "../PartsTestUtil.h"
#include "engine/SuitRenderTarget.h"
#include "parts/rules/GameDraw.h"
#include "parts/rules/MakeupSplitEffectPart.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 64, kH = 64;

// The still frame at a fractional pixel position, as bilinear sampling gives.
Rgba Still(float fx, float fy) {
    auto ch = [](float v, int n) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, float(n - 1)) * 255.0f / (n - 1)));
    };
    return {ch(fx, kW), ch(fy, kH), 96, 255};
}

Pixels ReadTexture(GLuint texture, GLuint framebuffer, int w, int h) {
    BindTargetTexture(framebuffer, texture);
    Pixels out(static_cast<size_t>(w * h * 4));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
}

// A sub-effect part that reads its target's second texture, then fills that texture
// with half-transparent blue and builds no quad (so its front texture keeps the input).
class SecondTextureProbe : public MakeupPart {
public:
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    void Render(SuitRenderTarget* target, SuitFace*) override {
        secondTexture = target->BackTexture();
        width = target->Width();
        height = target->Height();
        seen = ReadTexture(secondTexture, target->FrameBuffer(), width, height);
        BindTargetTexture(target->FrameBuffer(), secondTexture);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 1.0f, 128.0f / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    GLuint secondTexture = 0;
    int width = 0, height = 0;
    Pixels seen;
};

using MakeupSplitEffectPartGLTest = PartsGLTest;

TEST_F(MakeupSplitEffectPartGLTest, SubEffectGetsTheUnprocessedRegionAndCellsBlendByAlpha) {
    // Layout 1 x 2 with the rule 1, -1: the left cell shows sub-effect 1 (the probe; 0 is
    // the empty sub-effect made when none is configured), the right one the unprocessed
    // region. Cells are 32 x 64: the frame halved horizontally.
    SuitScene scene(kW, kH);
    ResetGlobalState(kW, kH);
    PartDict d(PartKeys{{"Models", "1,2"}, {"Rule0", "1,-1"}});
    MakeupSplitEffectPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    ASSERT_NE(part.Blender(), nullptr);
    EXPECT_EQ(part.Blender()->GetFilterType(), MakeupSplitEffectPart::kCellBlendKind);
    auto probe = std::make_unique<SecondTextureProbe>();
    SecondTextureProbe* seen = probe.get();
    PartList parts;
    parts.push_back(std::move(probe));
    part.AddSuit(std::move(parts), SuitFlags{});
    ASSERT_EQ(part.SuitCount(), 2u);
    scene.Suit().SetParts({&part}, SuitFlags{});
    const Pixels out = scene.Render({}, 40.0f);

    // The probe ran at cell size on a second texture holding the unprocessed region; that
    // texture was one of the frame's temporary copies (deleted when the frame is done).
    ASSERT_EQ(seen->width, 32);
    ASSERT_EQ(seen->height, 64);
    const Pixels region = seen->seen;
    int bad = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            const Rgba want = Still(2.0f * x + 0.5f, static_cast<float>(y)), got = PixelAt(region, 32, x, y);
            for (int k = 0; k < 4; ++k)
                if (std::abs(got[k] - want[k]) > 3 && bad++ < 4)
                    ADD_FAILURE() << "second texture at " << x << "," << y << " channel " << k << " got "
                                  << int(got[k]) << " want " << int(want[k]);
        }
    EXPECT_EQ(bad, 0);
    EXPECT_NE(seen->secondTexture, 0u);
    EXPECT_FALSE(glIsTexture(seen->secondTexture)) << "the sub-suit drew into the temporary copy";

    // Left cell: the probe's half-transparent blue mixed over the frame by its alpha (the
    // blender reads the frame at the cell's own place); right cell: the unprocessed region.
    const float a = 128.0f / 255.0f;
    bad = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (x == 31 || x == 32) continue;
            Rgba want;
            if (x < 32) {
                const Rgba frame = PixelAt(scene.Frame(), kW, x, y);
                for (int k = 0; k < 3; ++k)
                    want[k] = static_cast<uint8_t>(std::lround(frame[k] * (1 - a) + (k == 2 ? 255 : 0) * a));
                want[3] = 255;
            } else {
                want = Still(2.0f * (x - 32) + 0.5f, static_cast<float>(y));
            }
            const Rgba got = PixelAt(out, kW, x, y);
            for (int k = 0; k < 4; ++k)
                if (std::abs(got[k] - want[k]) > 3) {
                    if (bad++ < 4)
                        ADD_FAILURE() << "at " << x << "," << y << " got " << int(got[0]) << "," << int(got[1]) << ","
                                      << int(got[2]) << "," << int(got[3]) << " want " << int(want[0]) << ","
                                      << int(want[1]) << "," << int(want[2]) << "," << int(want[3]);
                    break;
                }
        }
    EXPECT_EQ(bad, 0);
    scene.Suit().Clear();
}

}  // namespace
}  // namespace Orvix::Test
