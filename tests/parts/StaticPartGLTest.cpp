// The static part drawn through the suit: the pixels it changes lie exactly where the
// placement arithmetic (worked out here from the reference face, the screen and the hand
// record) says, with the material's colour inside and the frame untouched outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PartsGLTestUtil.h"
#include "PartsTestUtil.h"
#include "engine/GlobalStateService.h"
#include "parts/generic/MakeupStaticPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

const std::string kWhite = std::string(OV_SOURCE_ROOT) + "/tests/data/materials/colour_filter/res/white.png";

bool White(int, int, Rgba* want) {
    *want = {255, 255, 255, 255};
    return true;
}

std::unique_ptr<MakeupStaticPart> WhitePart(int locateMethod, float x, float y, float w, float h) {
    PartDict d({{"Path", kWhite},
                {"FilterType", "0"},
                {"LocateMethod", std::to_string(locateMethod)},
                {"Rectangle", std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) +
                                  ", " + std::to_string(h)}});
    auto part = std::make_unique<MakeupStaticPart>();
    part->ReadConfig(d.Dict());
    part->Prepare();
    return part;
}

using StaticPartGLTest = PartsGLTest;

TEST_F(StaticPartGLTest, FaceRegionOfASyntheticFace) {
    struct Case {
        float scale, tx, ty;
    } cases[] = {{0.2f, 60.0f, 10.0f}, {0.3f, 110.0f, -80.0f}};
    for (const Case& c : cases) {
        SuitScene scene(320, 240);
        SyntheticFace face(c.scale, c.tx, c.ty, 320, 240);
        auto part = WhitePart(0, 250, 300, 500, 400);
        scene.Suit().SetParts({part.get()}, SuitFlags{});
        const Pixels out = scene.Render({face.Get()}, 40.0f);
        EXPECT_EQ(CheckRegion(out, scene.Frame(), 320, 240, face.X(250), face.Y(300), face.X(750),
                              face.Y(700), 1.0f, White, 0, "static_face_region"),
                  0)
            << "scale " << c.scale;
        // Corners (those on the frame) and centre, explicitly.
        const int x0 = std::max(0, static_cast<int>(face.X(250)) + 2);
        const int x1 = std::min(319, static_cast<int>(face.X(750)) - 2);
        const int y0 = std::max(0, static_cast<int>(face.Y(300)) + 2);
        const int y1 = std::min(239, static_cast<int>(face.Y(700)) - 2);
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}})
            EXPECT_EQ(PixelAt(out, 320, x, y), (Rgba{255, 255, 255, 255})) << x << "," << y;
        scene.Suit().Clear();
    }
}

TEST_F(StaticPartGLTest, ScreenRectanglesAndAnchors) {
    // 320 x 180: anchored materials are 250/1000 of 180 = 45 wide and 90 high.
    struct Case {
        int method;
        float rect[4];
        float x0, y0, x1, y1;
    } cases[] = {
        {17, {0, 0, 250, 500}, 0, 0, 45, 90},      {20, {0, 0, 250, 500}, 275, 90, 320, 180},
        {22, {0, 0, 250, 500}, 137.5f, 90, 182.5f, 180},
        {24, {0, 0, 250, 500}, 275, 45, 320, 135},
        {1, {0, 0, 100, 100}, 70, 0, 250, 180},    // a landscape screen fits the material
        {11, {0, 0, 0, 0}, 0, 0, 320, 180},
    };
    for (const Case& c : cases) {
        SuitScene scene(320, 180);
        auto part = WhitePart(c.method, c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        scene.Suit().SetParts({part.get()}, SuitFlags{});
        const Pixels out = scene.Render({}, 40.0f);
        EXPECT_EQ(CheckRegion(out, scene.Frame(), 320, 180, c.x0, c.y0, c.x1, c.y1, 1.0f, White, 0,
                              "static_screen_" + std::to_string(c.method)),
                  0)
            << "method " << c.method;
        scene.Suit().Clear();
    }
}

TEST_F(StaticPartGLTest, FirstTrackedHand) {
    SuitScene scene(256, 160);
    HandRecord hands[2];
    hands[0].left = 40, hands[0].top = 50, hands[0].right = 140, hands[0].bottom = 100;
    hands[1].left = 180, hands[1].top = 20, hands[1].right = 240, hands[1].bottom = 140;
    GlobalStateService::getInstance()->SetHands(hands, 2);
    // The hand box 100 x 50 becomes the square (52.5, 37.5) side 75; the part's rectangle
    // is the right half of the reference square.
    auto part = WhitePart(28, 750, 500, 250, 500);
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    const Pixels out = scene.Render({}, 40.0f);
    EXPECT_EQ(CheckRegion(out, scene.Frame(), 256, 160, 90.0f, 37.5f, 127.5f, 112.5f, 1.0f, White, 0,
                          "static_hand"),
              0);
    GlobalStateService::getInstance()->SetHands(nullptr, 0);
    const Pixels none = scene.Render({}, 40.0f);
    EXPECT_EQ(none, scene.Frame()) << "no tracked hand: nothing is drawn";
    scene.Suit().Clear();
}

TEST_F(StaticPartGLTest, OverlayDrawRefusesTooManyVertices) {
    // A masked-overlay part on the dense face region: far more than 100 vertices.
    SuitScene scene(320, 240);
    SyntheticFace face(0.3f, 90.0f, -40.0f, 320, 240);
    PartDict d({{"Path", kWhite}, {"AddPath", kWhite}, {"FilterType", "0"}, {"LocateMethod", "2"},
                {"Rectangle", "0, 0, 1000, 1500"}, {"MUType", "3"}, {"Operation", "18"}});
    MakeupStaticPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    LogCapture log;
    const Pixels out = scene.Render({face.Get()}, 40.0f);
    EXPECT_GT(part.Quad().vertexCount, kOverlayMaxVertices);
    EXPECT_TRUE(log.HasError({"RenderMaskedOverlay", "skipped"}));
    EXPECT_EQ(out, scene.Frame()) << "the refused draw leaves the frame as it was";
    scene.Suit().Clear();
}

// The pupil draw puts the pupil image on a square of 1.38 eye radii around the eye
// centre; the suit lays it onto the frame inside the eye's region mesh. An eye whose
// opening ratio is below 0.18 gets nothing.
TEST_F(StaticPartGLTest, PupilOnTheFirstEyeUnlessItIsShut) {
    const std::string cyan = FlatMaterialFile("trigger_chain", "res/hint0.png");
    for (bool shut : {false, true}) {
        SuitScene scene(320, 240);
        SyntheticFace face(0.3f, 60.0f, -60.0f, 320, 240);
        const float cx = face.X(373.9f), cy = face.Y(549.2f), r = 12.0f;
        const float eyes[6] = {cx, cy, r, face.X(626.1f), cy, r};
        face.Record().SetEyes(eyes);
        float* lm = face.Record().Landmarks();
        if (shut) lm[2 * 7 + 1] = lm[2 * 5 + 1] + 0.17f * (lm[2 * 6] - lm[2 * 4]);
        PartDict d({{"Path", kWhite}, {"AdditionalTexture", cyan}, {"FilterType", "0"},
                    {"LocateMethod", "12"}, {"Rectangle", "0, 0, 1000, 1500"}, {"MUType", "3"},
                    {"Operation", "16"}});
        MakeupStaticPart part;
        part.ReadConfig(d.Dict());
        part.Prepare();
        scene.Suit().SetParts({&part}, SuitFlags{});
        const Pixels out = scene.Render({face.Get()}, 40.0f);
        const float s = 1.38f * r;
        if (shut) {
            EXPECT_EQ(out, scene.Frame());
        } else {
            EXPECT_EQ(CheckRegion(out, scene.Frame(), 320, 240, cx - s, cy - s, cx + s, cy + s, 1.0f,
                                  [](int, int, Rgba*) { return false; }, 0, "static_pupil"),
                      0)
                << "nothing changes outside the pupil square";
            EXPECT_EQ(PixelAt(out, 320, static_cast<int>(cx), static_cast<int>(cy)), (Rgba{0, 255, 255, 255}));
        }
        scene.Suit().Clear();
    }
}

// The lip-mask road: the material (white) goes onto the lips through the mask built from
// the dense lip points; nothing changes farther than the 15-pixel margin of the lip box.
TEST_F(StaticPartGLTest, LipMaskKeepsTheMaterialOnTheLips) {
    SuitScene scene(320, 240);
    SyntheticFace face(0.3f, 60.0f, -60.0f, 320, 240);
    PartDict d({{"Path", kWhite}, {"FilterType", "2"}, {"NeedMask", "1"}, {"LocateMethod", "2"},
                {"Rectangle", "0, 0, 1000, 1500"}, {"MUType", "1"}, {"Operation", "6"}});
    MakeupStaticPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    LogCapture log;
    const Pixels out = scene.Render({face.Get()}, 40.0f);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    // The reference lips span x 401.8..598.2, y 787.6..869.0.
    const float x0 = face.X(401.8f) - 16, x1 = face.X(598.2f) + 16;
    const float y0 = face.Y(787.6f) - 16, y1 = face.Y(869.0f) + 16;
    EXPECT_EQ(CheckRegion(out, scene.Frame(), 320, 240, x0, y0, x1, y1, 1.0f,
                          [](int, int, Rgba*) { return false; }, 0, "static_lip_mask"),
              0);
    // Down the middle of the mouth the coverage (from the blue channel, 96 in the frame)
    // rises well above one half on the lips.
    const int x = static_cast<int>(face.X(500.0f));
    float most = 0.0f;
    for (int y = static_cast<int>(face.Y(787.6f)); y <= static_cast<int>(face.Y(869.0f)); ++y)
        most = std::max(most, (PixelAt(out, 320, x, y)[2] - 96.0f) / (255.0f - 96.0f));
    EXPECT_GT(most, 0.6f);
    scene.Suit().Clear();
}

TEST_F(StaticPartGLTest, CloneIsAnIndependentPreparedCopy) {
    auto part = WhitePart(17, 0, 0, 250, 500);
    std::unique_ptr<MakeupPart> copy = part->Clone();
    auto* s = dynamic_cast<MakeupStaticPart*>(copy.get());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsPrepared());
    EXPECT_NE(s->MaterialTexture(), 0u);
    EXPECT_NE(s->MaterialTexture(), part->MaterialTexture());
    EXPECT_NE(s->MainPass(), part->MainPass());
    part.reset();  // the copy keeps working after the original is gone
    SuitScene scene(320, 180);
    scene.Suit().SetParts({copy.get()}, SuitFlags{});
    const Pixels out = scene.Render({}, 40.0f);
    EXPECT_EQ(CheckRegion(out, scene.Frame(), 320, 180, 0, 0, 45, 90, 1.0f, White, 0, "static_clone"), 0);
    scene.Suit().Clear();
}

}  // namespace
}  // namespace Orvix::Test
