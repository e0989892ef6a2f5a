// The sample materials (their flat-colour copies under tests/data/materials where the
// sample itself is drawn art) load through the material reader after RegisterAllPartKinds
// and render over a still frame with a synthetic face: outside the region of its effect
// the result equals the frame, inside it carries the colours that scripts/gen_samples.py
// drew (or the blend worked out on the CPU).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PartsGLTestUtil.h"
#include "PartsTestUtil.h"
#include "face/Face.h"
#include "parts/generic/MakeupAnnimatedChainPart.h"
#include "parts/generic/MakeupRandomAnnimatedPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 320;
constexpr int kH = 240;

using SampleMaterialsGLTest = PartsGLTest;

Rgba Solid(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255}; }

TEST_F(SampleMaterialsGLTest, FaceStickerSitsOnTheEyes) {
    SuitFlags flags;
    LogCapture log;
    PartList parts = LoadMaterial(FlatMaterial("face_sticker"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    SuitScene scene(kW, kH);
    // Maps the reference face so that the sticker lands inside the frame: x runs from 270 * 0.3 +
    // 90 = 171 to 309, and y from 470 * 0.3 - 60 = 81 to 129.
    SyntheticFace face(0.3f, 90.0f, -60.0f, kW, kH);
    // The suit gets raw pointers. parts is declared before the scene and so is destroyed after it.
    scene.Suit().SetParts(Pointers(parts), flags);
    const Pixels out = scene.Render({face.Get()}, 40.0f);
    // Rectangle 270, 470, 460, 160 of the reference face; the 115 x 40 image has an opaque
    // magenta frame (rows 0-9 and 30-39, columns 0-11 and 103-114) around a clear inside.
    const float x0 = face.X(270), x1 = face.X(730), y0 = face.Y(470), y1 = face.Y(630);
    const Pixels& frame = scene.Frame();
    auto inside = [&](int x, int y, Rgba* want) {
        // Maps a pixel centre back into image coordinates; 138 pixels show 115 columns, a scale of
        // 1.2.
        const float u = (static_cast<float>(x) + 0.5f - x0) / (x1 - x0) * 115.0f;
        const float v = (static_cast<float>(y) + 0.5f - y0) / (y1 - y0) * 40.0f;
        // Pixels within 1.5 image pixels of a colour change are skipped, since texture filtering
        // may blend the two sides there.
        for (float edge : {10.0f, 30.0f})
            if (std::fabs(v - edge) < 1.5f) return false;
        for (float edge : {12.0f, 103.0f})
            if (std::fabs(u - edge) < 1.5f) return false;
        const bool opaque = v < 10.0f || v >= 30.0f || u < 12.0f || u >= 103.0f;
        *want = opaque ? Solid(255, 0, 255) : PixelAt(frame, kW, x, y);
        return true;
    };
    EXPECT_EQ(CheckRegion(out, frame, kW, kH, x0, y0, x1, y1, 1.0f, inside, 1, "sample_face_sticker"), 0);
    // A direct probe of the left band at (174, 105): u is about 2.9, below 12, so it must be
    // magenta.
    EXPECT_EQ(PixelAt(out, kW, static_cast<int>(x0) + 3, static_cast<int>((y0 + y1) / 2)), Solid(255, 0, 255));
    scene.Suit().Clear();
}

TEST_F(SampleMaterialsGLTest, ScreenAnimationPlaysInTheCorner) {
    SuitFlags flags;
    PartList parts = LoadMaterial(FlatMaterial("screen_frame_animation"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    SuitScene scene(kW, kH);
    scene.Suit().SetParts(Pointers(parts), flags);
    // Bottom right, 200/1000 of 240 = 48 square; 12 frames a second: red, green, blue, yellow.
    const Rgba colours[4] = {Solid(255, 0, 0), Solid(0, 255, 0), Solid(0, 0, 255), Solid(255, 255, 0)};
    // The times add up to 40, 100, 184, 268 and 352 ms. At 83.33 ms a frame that is 0, 1, 2, 3 and
    // 4, and the fourth wraps to 0. Each sum stays well clear of a frame boundary.
    const float dts[] = {40.0f, 60.0f, 84.0f, 84.0f, 84.0f};  // frames 0, 1, 2, 3, 0
    const int frames[] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) {
        const Pixels out = scene.Render({}, dts[i]);
        const Rgba want = colours[frames[i]];
        // The square runs from 320 - 48 = 272 and from 240 - 48 = 192 to the corner. The colours
        // are flat, so no tolerance is needed.
        EXPECT_EQ(CheckRegion(out, scene.Frame(), kW, kH, 272, 192, 320, 240, 1.0f,
                              [&](int, int, Rgba* w) { *w = want; return true; }, 0,
                              "sample_animation_" + std::to_string(i)),
                  0)
            << "step " << i;
    }
    scene.Suit().Clear();
}

TEST_F(SampleMaterialsGLTest, ColourFilterMixesTheWholeFrame) {
    SuitFlags flags;
    PartList parts = LoadMaterial(FlatMaterial("colour_filter"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    SuitScene scene(kW, kH);
    scene.Suit().SetParts(Pointers(parts), flags);
    const Pixels out = scene.Render({}, 40.0f);
    // mix(frame, (255, 128, 0), 0.4), alpha kept.
    const Pixels& frame = scene.Frame();
    // The top left pixel (0, 0, 96) becomes (102, 51, 58): red 0.4 * 255, green 0.4 * 128 and blue
    // 0.6 * 96, each rounded.
    auto mixed = [&](int x, int y, Rgba* want) {
        const Rgba s = PixelAt(frame, kW, x, y);
        const float colour[3] = {1.0f, 128.0f / 255.0f, 0.0f};
        for (int c = 0; c < 3; ++c)
            (*want)[static_cast<size_t>(c)] = static_cast<uint8_t>(
                std::lround((s[static_cast<size_t>(c)] / 255.0f * 0.6f + colour[c] * 0.4f) * 255.0f));
        (*want)[3] = 255;
        return true;
    };
    // The negative margin widens the region past the frame's edges, so no border pixel falls into
    // the skipped band. A tolerance of 1 allows for rounding on the GPU.
    EXPECT_EQ(CheckRegion(out, frame, kW, kH, 0, 0, kW, kH, -0.5f, mixed, 1, "sample_colour_filter"), 0);
    scene.Suit().Clear();
}

TEST_F(SampleMaterialsGLTest, TriggerChainShowsTheMouthAnimationOnMouthOpen) {
    SuitFlags flags;
    PartList parts = LoadMaterial(FlatMaterial("trigger_chain"), &flags);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->TypeCode(), kPartTypeAnimatedChain);
    SuitScene scene(kW, kH);
    SyntheticFace face(0.3f, 90.0f, -60.0f, kW, kH);
    // Registering fills the bindings of the face record, which the loop further down reads to fire
    // the event.
    for (auto& p : parts) p->RegisterTriggers(face.Get());
    scene.Suit().SetParts(Pointers(parts), flags);
    const Pixels& frame = scene.Frame();
    // The hint: top left, 200/1000 of 240 = 48 wide, 24 high, cyan.
    auto hint = [](int, int, Rgba* w) { *w = Solid(0, 255, 255); return true; };
    // In pixels the mouth rectangle is 204 to 276 across and 168 to 210 down, clear of the hint in
    // the corner.
    const float mx0 = face.X(380), mx1 = face.X(620), my0 = face.Y(760), my1 = face.Y(900);

    Pixels out = scene.Render({face.Get()}, 40.0f);
    EXPECT_EQ(CheckRegion(out, frame, kW, kH, 0, 0, 48, 24, 1.0f, hint, 0, "sample_chain_hint"), 0);

    // The face condition "mouth open" fires the bindings of word 655360.
    int fired = 0;
    // Loops over a copy, so a handler that changes the record's bindings cannot invalidate the
    // iteration.
    for (const TriggerBinding& b : std::vector<TriggerBinding>(face.Record().Bindings())) {
        if (b.triggerWord != 655360u) continue;
        // The arrival flag is set before the handler runs, so the part already has it when OnEvent
        // is called.
        b.part->SetEventArrived(1);
        b.part->OnEvent(b.triggerWord);
        ++fired;
    }
    // Without this check a material that lost its binding would only show up as wrong pixels
    // further on.
    EXPECT_GE(fired, 1);
    out = scene.Render({face.Get()}, 40.0f);
    // Pixels outside the mouth must equal the frame exactly, so this one call also proves that the
    // hint is gone.
    EXPECT_EQ(CheckRegion(out, frame, kW, kH, mx0, my0, mx1, my1, 1.0f,
                          [](int, int, Rgba* w) { *w = Solid(255, 128, 0); return true; }, 0,
                          "sample_chain_mouth"),
              0)
        << "the hint is hidden and the mouth animation starts from its first frame";

    // Without a face the mouth part ("NeedFace") is skipped.
    EXPECT_EQ(scene.Render({}, 0.0f), frame);

    // 24 frames of 41.67 ms later the clock hides the animation and brings the hint back.
    for (int i = 0; i < 27; ++i) out = scene.Render({face.Get()}, 40.0f);
    EXPECT_EQ(CheckRegion(out, frame, kW, kH, 0, 0, 48, 24, 1.0f, hint, 0, "sample_chain_back"), 0);
    scene.Suit().Clear();
    for (auto& p : parts) p->UnregisterTriggers(face.Get());
}

TEST_F(SampleMaterialsGLTest, RandomEffectPlaysOneOfItsEffects) {
    const Rgba colours[3] = {Solid(200, 30, 30), Solid(30, 200, 30), Solid(30, 30, 200)};
    // Width and height in pixels: 200, 300 and 150 thousandths of 240 give 48, 72 and 36. The
    // three shapes differ, so a wrong effect fails on its region as well as on its colour.
    const float sizes[3][2] = {{48, 48}, {72, 36}, {36, 72}};  // width/1000 of 240, by shape
    std::vector<int> seen(3, 0);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SuitFlags flags;
        // Read without LoadMaterial, which would prepare the part at once. The seed has to be set
        // before Prepare, since an effect is already chosen when Prepare returns.
        PartList parts = ReadSuitConfig(OVPathHelper(FlatMaterial("random_effect")), &flags);
        ASSERT_EQ(parts.size(), 1u);
        auto* random = dynamic_cast<MakeupRandomAnnimatedPart*>(parts[0].get());
        ASSERT_NE(random, nullptr);
        random->SetRandomSeed(seed);
        random->Prepare();
        // All effects must be prepared, not just the chosen one, because a later pick may start
        // another.
        for (int i = 0; i < random->EffectCount(); ++i) {
            EXPECT_TRUE(random->Effect(i)->HasDecoder()) << "effect " << i << " prepared before the start";
            EXPECT_EQ(random->Effect(i)->FrameCount(), 2);
        }
        const int k = random->CurrentEffectIndex();
        // Fatal, because the index is used in three arrays below.
        ASSERT_GE(k, 0);
        seen[static_cast<size_t>(k)]++;
        SuitScene scene(kW, kH);
        scene.Suit().SetParts(Pointers(parts), flags);
        // 10 ms is a small part of a frame period, so the first frame is still showing.
        const Pixels out = scene.Render({}, 10.0f);
        const float w = sizes[k][0], h = sizes[k][1];
        // The effect is centred across the top: at 48 wide it starts at (320 - 48) / 2 = 136.
        const float x0 = (kW - w) / 2.0f;
        EXPECT_EQ(CheckRegion(out, scene.Frame(), kW, kH, x0, 0, x0 + w, h, 1.0f,
                              [&](int, int, Rgba* c) { *c = colours[k]; return true; }, 0,
                              "sample_random_" + std::to_string(seed)),
                  0)
            << "effect " << k;
        scene.Suit().Clear();
    }
    // At least two different effects must appear over the six seeds, or the seed would have no
    // influence on the pick.
    EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 1);
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

// A clone must own its players and decoders outright, so that neither part moves the other's
// playback and either can be destroyed first.
TEST_F(SampleMaterialsGLTest, RandomEffectCloneHasItsOwnPreparedPlayers) {
    SuitFlags flags;
    PartList parts = LoadMaterial(FlatMaterial("random_effect"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    auto* source = dynamic_cast<MakeupRandomAnnimatedPart*>(parts[0].get());
    ASSERT_NE(source, nullptr);
    std::unique_ptr<MakeupPart> copy = source->Clone();
    auto* random = dynamic_cast<MakeupRandomAnnimatedPart*>(copy.get());
    ASSERT_NE(random, nullptr);
    ASSERT_EQ(random->EffectCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Different addresses show that the players were copied and not shared; the decoders are
        // compared the same way below.
        EXPECT_NE(random->Effect(i), source->Effect(i));
        EXPECT_TRUE(random->Effect(i)->HasDecoder());
        EXPECT_NE(random->Effect(i)->Decoder(), source->Effect(i)->Decoder());
        EXPECT_EQ(random->Effect(i)->FrameCount(), 2);
        EXPECT_FLOAT_EQ(random->Effect(i)->FramePeriodMs(), 100.0f);
    }
    // The copy already has an effect running, with no call to StartEffect or Prepare on it.
    EXPECT_NE(random->CurrentEffect(), nullptr);
    // source dangles from here on; random stays valid because copy owns it.
    parts.clear();  // the copy outlives its source
    // 250 ms cover two whole periods of 100 ms, as many as an effect has frames, so the copy
    // passes the end of its effect after the source is gone.
    random->Update(250.0f);
    // A texture name other than 0 shows that the copy's own decoder delivered a picture.
    EXPECT_NE(random->MaterialTexture(), 0u);
    EXPECT_EQ(random->MaterialWidth(), 40);
}

}  // namespace
}  // namespace Orvix::Test
