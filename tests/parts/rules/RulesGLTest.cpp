// What the game objects and parts draw, read back and compared with positions and
// colours worked out on the CPU: a sprite at its transform with its alpha, the progress
// bar cut at its value, an icon of the face-dance field where the spawn and move
// arithmetic puts it, the face-dance part's layer over the frame with its progress
// bar's background, and the puzzle's tiles showing the frame regions of their home slots
// and following the finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "../PartsGLTestUtil.h"
#include "../PartsTestUtil.h"
#include "RulesTestUtil.h"
#include "engine/GlobalStateService.h"
#include "engine/InputManager.h"
#include "parts/rules/FaceDanceControl.h"
#include "parts/rules/GameDraw.h"
#include "parts/rules/MakeupFaceDancePart.h"
#include "parts/rules/MakeupPuzzlePart.h"
#include "parts/rules/OVProgress.h"
#include "parts/rules/OVSprite.h"
#include "render/GLUtils.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

const std::string kDance = std::string(OV_SOURCE_ROOT) + "/tests/data/materials/face_dance/res/";

GLuint Flat(Rgba c, int w = 4, int h = 4) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int i = 0; i < w * h; ++i) std::copy(c.begin(), c.end(), px.begin() + 4 * i);
    const GLuint t = CreateTextureEx(px.data(), w, h, GL_RGBA, false, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

// An offscreen target filled with one colour.
struct Canvas {
    Canvas(int w, int h, Rgba c) : width(w), height(h) {
        texture = Flat(c, w, h);
        glGenFramebuffers(1, &fbo);
    }
    ~Canvas() {
        glDeleteTextures(1, &texture);
        glDeleteFramebuffers(1, &fbo);
    }
    Pixels Read() const {
        BindTargetTexture(fbo, texture);
        Pixels out(static_cast<size_t>(width * height * 4));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return out;
    }
    int width, height;
    GLuint texture = 0, fbo = 0;
};

// Counts pixels that differ from want(x, y) by more than tol in any channel; pixels whose
// centre lies within `margin` of an edge of a rectangle in `edges` are skipped.
int Mismatches(const Pixels& img, int w, int h, const std::function<Rgba(int, int)>& want, int tol,
               const std::vector<std::array<float, 4>>& edges, float margin = 1.0f) {
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            bool skip = false;
            for (const auto& e : edges) {
                const bool nearX = std::fabs(cx - e[0]) < margin || std::fabs(cx - e[2]) < margin;
                const bool nearY = std::fabs(cy - e[1]) < margin || std::fabs(cy - e[3]) < margin;
                const bool inX = cx > e[0] - margin && cx < e[2] + margin;
                const bool inY = cy > e[1] - margin && cy < e[3] + margin;
                if ((nearX && inY) || (nearY && inX)) skip = true;
            }
            if (skip) continue;
            const Rgba got = PixelAt(img, w, x, y), exp = want(x, y);
            for (int k = 0; k < 4; ++k)
                if (std::abs(got[k] - exp[k]) > tol) {
                    if (bad < 5)
                        ADD_FAILURE() << "at " << x << "," << y << " got " << int(got[0]) << "," << int(got[1]) << ","
                                      << int(got[2]) << "," << int(got[3]) << " want " << int(exp[0]) << ","
                                      << int(exp[1]) << "," << int(exp[2]) << "," << int(exp[3]);
                    ++bad;
                    break;
                }
        }
    return bad;
}

bool Inside(int x, int y, float x0, float y0, float x1, float y1) {
    return x + 0.5f > x0 && x + 0.5f < x1 && y + 0.5f > y0 && y + 0.5f < y1;
}

using RulesGLTest = PartsGLTest;

TEST_F(RulesGLTest, SpriteLandsAtItsTransformWithItsAlpha) {
    Canvas canvas(64, 48, {0, 255, 0, 255});
    OVSprite sprite;
    sprite.Init();
    sprite.ownTexture = Flat({255, 0, 0, 255});
    sprite.transform.position[0] = 10.0f;
    sprite.transform.position[1] = 8.0f;
    sprite.width = 20.0f;
    sprite.height = 12.0f;
    sprite.alpha = 0.5f;
    sprite.framebuffer = canvas.fbo;
    sprite.targetTexture = canvas.texture;
    sprite.viewportWidth = 64;
    sprite.viewportHeight = 48;
    sprite.Render(OrthoMat4(64, 48));
    glDisable(GL_BLEND);
    // Inside: 0.5 red + 0.5 green; alpha 0.5 * 0.5 + 1 * 0.5.
    const Pixels out = canvas.Read();
    EXPECT_EQ(Mismatches(out, 64, 48,
                         [](int x, int y) {
                             return Inside(x, y, 10, 8, 30, 20) ? Rgba{128, 128, 0, 191} : Rgba{0, 255, 0, 255};
                         },
                         2, {{10, 8, 30, 20}}),
              0);
    LogCapture log;
    sprite.framebuffer = 0;
    sprite.Render(OrthoMat4(64, 48));
    EXPECT_TRUE(log.HasError({"Sprite"}));
}

TEST_F(RulesGLTest, ProgressBarCutAtItsValue) {
    struct Case {
        float progress;
    } cases[] = {{0.5f}, {0.0f}, {1.0f}};
    for (const Case& c : cases) {
        Canvas canvas(200, 100, {0, 255, 0, 255});
        OVProgress bar;
        bar.width = 100.0f;
        bar.height = 20.0f;
        bar.InitWithTextures(Flat({0, 0, 255, 255}), Flat({255, 0, 0, 255}), 0);
        bar.transform.position[0] = 50.0f;
        bar.transform.position[1] = 40.0f;
        bar.progress = c.progress;
        bar.framebuffer = canvas.fbo;
        bar.targetTexture = canvas.texture;
        bar.viewportWidth = 200;
        bar.viewportHeight = 100;
        bar.Draw(OrthoMat4(200, 100));
        const float cut = 50 + 100 * c.progress;
        const float s0 = cut - 2.5f, s1 = cut + 2.5f;
        const Pixels out = canvas.Read();
        EXPECT_EQ(Mismatches(out, 200, 100,
                             [&](int x, int y) {
                                 if (!Inside(x, y, 50, 40, 150, 60)) return Rgba{0, 255, 0, 255};
                                 if (Inside(x, y, s0, 40, s1, 60)) return Rgba{0, 0, 255, 255};
                                 if (x + 0.5f < cut) return Rgba{255, 0, 0, 255};
                                 return Rgba{0, 255, 0, 255};  // clear outside the fill
                             },
                             2, {{50, 40, 150, 60}, {s0, 40, s1, 60}, {50, 40, cut, 60}}),
                  0)
            << "progress " << c.progress;
        GLuint override = Flat({255, 255, 0, 255});
        bar.fullOverride = override;  // an animated fill replaces the loaded one
        GLuint tex = bar.Render();
        Canvas probe(100, 20, {0, 0, 0, 0});
        BindTargetTexture(probe.fbo, tex);
        uint8_t px[4];
        glReadPixels(2, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (c.progress >= 0.5f) {
            EXPECT_EQ(px[0], 255) << "override";
            EXPECT_EQ(px[1], 255) << "override";
        }
        glDeleteTextures(1, &tex);
        glDeleteTextures(1, &override);
        glDeleteTextures(1, &bar.sliderOverride);
        glDeleteTextures(1, &bar.fullOverride);
    }
}

TEST_F(RulesGLTest, FieldIconLandsWhereSpawnAndMovePutIt) {
    // Spawn at the first update (rate 0): x = 200 * 0.5, y = 300 + 20, then 40 px up per
    // frame, drawn after each move: at y 280, 240 and 200; the icon is 40 x 30.
    Canvas canvas(200, 300, {0, 255, 0, 255});
    FaceDanceControl control;
    control.SetRandom(Script({50}));
    FaceDanceConfig c;
    c.faceActionImages[10] = "";
    c.game = SpriteSpawnConfig{0.0f, 0.0f, 1, -40.0f};
    control.InitLogic(c);
    control.actionTextures[10] = Flat({255, 128, 0, 255});
    control.spriteWidth = 40.0f;
    control.spriteHeight = 30.0f;
    DrawTarget target{canvas.fbo, canvas.texture, 200, 300};
    for (int i = 0; i < 3; ++i) control.Update(&target, nullptr, 0.1f);
    ASSERT_EQ(control.sprites.size(), 1u);
    const float x0 = control.sprites[0].sprite->transform.position[0];
    const float y0 = control.sprites[0].sprite->transform.position[1];
    EXPECT_FLOAT_EQ(x0, 100.0f);
    EXPECT_FLOAT_EQ(y0, 200.0f);
    const Pixels out = canvas.Read();
    const Rgba orange{255, 128, 0, 255};
    const std::vector<std::array<float, 4>> copies = {{100, 200, 140, 230}, {100, 240, 140, 270}, {100, 280, 140, 310}};
    EXPECT_EQ(Mismatches(out, 200, 300,
                         [&](int x, int y) {
                             for (const auto& r : copies)
                                 if (Inside(x, y, r[0], r[1], r[2], r[3])) return orange;
                             return Rgba{0, 255, 0, 255};
                         },
                         2, copies),
              0);
}

TEST_F(RulesGLTest, FaceDancePartLayerOverTheFrame) {
    // No videos: the ready phase ends at the first render and the layer is clear, so the
    // frame shows. With 500 of 1000 points the progress bar (60 x 10 at 0, 0) is filled red
    // up to x 30, the slider (3 px, blue) is centred on the cut and beyond it the bar shows its
    // fixed background (the engine's dark grey track); the score "500" is drawn at (40, 30) in
    // glyphs of 8 x 16; everything else is the frame.
    const std::string body =
        KeyDict("Progress", Key("WidthHeight", "60, 10") + Key("SilderPath", kDance + "slider.png") +
                                Key("FullPath", kDance + "full.png")) +
        KeyDict("PointsFractionConfig", Key("TexturePath", kDance + "digits.png") + Key("TextString", "0123456789,x") +
                                            Key("Row", "1") + Key("Column", "12") + Key("Position", "40, 30, 0") +
                                            Key("WidthHeight", "8, 16")) +
        Key("CrazyPoints", "1000");
    XmlDict d(body);
    SuitScene scene(96, 64);
    MakeupFaceDancePart part;
    ASSERT_TRUE(part.ReadConfig(d.Dict()));
    scene.Suit().SetParts({&part}, SuitFlags{});
    part.Prepare();
    BasicSuitFace face;  // the game is drawn per face; landmarks all 0: no action
    face.frameWidth = 96;
    face.frameHeight = 64;
    face.landmarks.assign(154, 0.0f);
    Pixels out = scene.Render({&face}, 40.0f);
    EXPECT_EQ(part.Phase().state, kDanceGame);
    auto frameAt = [&](int x, int y) { return PixelAt(scene.Frame(), 96, x, y); };
    EXPECT_EQ(Mismatches(out, 96, 64, frameAt, 0, {}), 0) << "ready: the frame under a clear layer";
    part.Control()->PointsDisplay().Add(500);
    part.Control()->PointsDisplay().SetValue(500);
    out = scene.Render({&face}, 40.0f);
    int digits = 0;
    EXPECT_EQ(Mismatches(out, 96, 64,
                         [&](int x, int y) {
                             if (Inside(x, y, 28.5f, 0, 31.5f, 10)) return Rgba{0, 0, 255, 255};
                             if (Inside(x, y, 0, 0, 30, 10)) return Rgba{255, 0, 0, 255};
                             if (Inside(x, y, 30, 0, 60, 10)) return Rgba{64, 64, 64, 255};
                             if (Inside(x, y, 40, 30, 64, 46)) {
                                 // White glyphs over the frame, partly transparent at their
                                 // edges (blending applies to alpha as well).
                                 const Rgba got = PixelAt(out, 96, x, y);
                                 if (got != frameAt(x, y)) ++digits;
                                 return got;
                             }
                             return frameAt(x, y);
                         },
                         2, {{0, 0, 60, 10}, {28.5f, 0, 31.5f, 10}, {0, 0, 30, 10}}),
              0);
    EXPECT_EQ(part.Control()->PointsDisplay().Text(), "500");
    EXPECT_GT(digits, 0);
    scene.Suit().Clear();
}

// Frame pixel (fx, fy) of the still frame sampled with bilinear filtering.
Rgba StillAt(float fx, float fy, int w, int h) {
    auto ch = [](float v, int n) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, float(n - 1)) * 255.0f / (n - 1))); };
    return {ch(fx - 0.5f, w), ch(fy - 0.5f, h), 96, 255};
}

// A 2 x 2 puzzle on a 64 x 64 frame whose face rectangle is the cut region (16, 16, 32,
// 32); with LocateMethod 11 the 64-pixel board lies over the frame 1:1, so a slot is 32
// pixels and a tile unit 16 pixels.
struct PuzzleScene {
    static constexpr int kSide = 64;
    static constexpr float kUnitPx = 16.0f;

    explicit PuzzleScene(InputManager* input) : scene(kSide, kSide) {
        ResetGlobalState(kSide, kSide);
        scene.Suit().SetInputManager(input);
        PartDict d({{"Size", "2,2"},
                    {"MissTileImage", "3"},
                    {"FaceRectScale", "1"},
                    {"RandomDegree", "1"},
                    {"LocateMethod", "11"},
                    {"FilterType", "0"}});
        part.ReadConfig(d.Dict());
        scene.Suit().SetParts({&part}, SuitFlags{});
        part.Prepare();
        face.rect = RectF{16, 16, 32, 32};
        face.frameWidth = kSide;
        face.frameHeight = kSide;
        face.landmarks.assign(154, 30.0f);
    }
    ~PuzzleScene() {
        scene.Suit().Clear();
        scene.Suit().SetInputManager(nullptr);
    }
    // Centre of a slot in frame pixels.
    static void SlotCentre(int slot, float* x, float* y) {
        *x = (slot % 2) * 32 + 16.0f;
        *y = (slot / 2) * 32 + 16.0f;
    }
    // Renders and compares with the CPU picture: every tile, at its current position (in
    // tile units, so a dragged tile where the finger put it), shows the cut region of its
    // home slot; the uncovered board is not checked, nor pixels at a tile's edge.
    void Check(const char* what) {
        const Pixels out = scene.Render({&face}, 0.0f);
        EXPECT_EQ(part.Side(), kSide);
        const PuzzleBoard& b = part.Board();
        struct Quad {
            float x0, y0;
            int home;
        };
        std::vector<Quad> quads;
        std::vector<std::array<float, 4>> edges;
        for (const PuzzleTile& t : b.Tiles()) {
            if (t.id < 0) continue;
            const float x0 = (t.position[0] + 1.0f) * kUnitPx, y0 = (t.position[1] + 1.0f) * kUnitPx;
            quads.push_back({x0, y0, b.HomeSlot(t.id)});
            edges.push_back({x0, y0, x0 + 32, y0 + 32});
        }
        EXPECT_EQ(Mismatches(out, kSide, kSide,
                             [&](int x, int y) {
                                 for (const Quad& q : quads) {
                                     if (!Inside(x, y, q.x0, q.y0, q.x0 + 32, q.y0 + 32)) continue;
                                     const float bx = (q.home % 2) * 32 + (x + 0.5f - q.x0);
                                     const float by = (q.home / 2) * 32 + (y + 0.5f - q.y0);
                                     return StillAt(16 + bx / 2, 16 + by / 2, kSide, kSide);
                                 }
                                 return PixelAt(out, kSide, x, y);  // uncovered board: not checked
                             },
                             3, edges),
                  0)
            << what;
    }

    SuitScene scene;
    MakeupPuzzlePart part;
    BasicSuitFace face;
};

TEST_F(RulesGLTest, PuzzleTilesFollowTheFingerFromTheTouchDownPoint) {
    InputManager input;
    input.SetViewSize(64, 64);
    std::vector<int> posted;
    InputManager::MessageListener spy = [&](int32_t code) { posted.push_back(code); };
    input.AddMessageListener(&spy);
    {
        PuzzleScene p(&input);
        MakeupPuzzlePart& part = p.part;
        p.Check("solved board");
        part.OnPartMessage(7);  // instant scramble of one slide, posts 6
        EXPECT_FALSE(part.Board().IsSolved());
        p.Check("after one slide");
        EXPECT_EQ(posted, (std::vector<int>{6}));

        // The tile that slid lies in the missing slot; the hole is its neighbour.
        const int hole = part.Board().Hole(), moved = part.Board().MissingSlot();
        float hx, hy, mx, my;
        PuzzleScene::SlotCentre(hole, &hx, &hy);
        PuzzleScene::SlotCentre(moved, &mx, &my);
        const float ux = (hx - mx) / 32.0f, uy = (hy - my) / 32.0f;  // one of them 0
        const int other = moved == 0 ? 1 : 0;                         // a tile slot not in the way
        float ox, oy;
        PuzzleScene::SlotCentre(other, &ox, &oy);
        // Finger 0 goes down off the tile's centre and moves 10 pixels toward the hole: the
        // tile follows by exactly those 10 pixels (no tap slop swallows the first ones).
        // Finger 0 holds the moved tile 10 pixels along, in the state and in the picture.
        auto draggedTenPixels = [&](const char* what) {
            SCOPED_TRACE(what);
            EXPECT_EQ(part.Board().DragSlot(), moved);
            EXPECT_EQ(part.Board().ActiveFinger(), 0);
            EXPECT_FLOAT_EQ(part.Board().DragOffset()[0], 10 * ux / PuzzleScene::kUnitPx);
            EXPECT_FLOAT_EQ(part.Board().DragOffset()[1], 10 * uy / PuzzleScene::kUnitPx);
            p.Check(what);
        };
        const float dx = mx + 5.0f, dy = my - 3.0f;
        input.PostTouch(kTouchBegin, 0, dx, dy);
        input.PostTouch(kTouchMove, 0, dx + 10 * ux, dy + 10 * uy);
        p.scene.Render({&p.face}, 0.0f);
        draggedTenPixels("tile 10 pixels along");

        // A second finger is ignored while the first drags: its touch-down on another tile,
        // its move and its release change nothing.
        input.PostTouch(kTouchBegin, 1, ox, oy);
        input.PostTouch(kTouchMove, 1, ox + 20 * ux, oy + 20 * uy);
        input.PostTouch(kTouchEnd, 1, ox + 20 * ux, oy + 20 * uy);
        p.scene.Render({&p.face}, 0.0f);
        draggedTenPixels("second finger ignored");

        // Finger 0 goes on to 20 pixels, past half a slot, and lifts: the tile drops into
        // the hole, the board is solved, 6 and 2 are posted.
        input.PostTouch(kTouchMove, 0, dx + 20 * ux, dy + 20 * uy);
        input.PostTouch(kTouchEnd, 0, dx + 20 * ux, dy + 20 * uy);
        p.scene.Render({&p.face}, 0.0f);
        EXPECT_TRUE(part.Board().IsSolved());
        EXPECT_EQ(part.Board().ActiveFinger(), -1);
        p.Check("solved again");
        EXPECT_EQ(posted, (std::vector<int>{6, 6, 2}));
        part.OnPartMessage(4);
        p.scene.Render({&p.face}, 0.0f);
        EXPECT_EQ(posted, (std::vector<int>{6, 6, 2, 0}));
    }
    input.RemoveMessageListener(&spy);
}

// A scramble (part message 7 through the input manager) while a finger drags a tile
// cancels the drag: the drop moves nothing, every tile id is on the board once, and the
// picture shows each tile at its slot; the next drag moves the tile into the new hole.
TEST_F(RulesGLTest, PuzzleScrambleDuringADragCancelsTheDrag) {
    InputManager input;
    input.SetViewSize(64, 64);
    std::vector<int> posted;
    InputManager::MessageListener spy = [&](int32_t code) { posted.push_back(code); };
    input.AddMessageListener(&spy);
    for (int firstDirection : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "first slide " << firstDirection);
        posted.clear();
        PuzzleScene p(&input);
        MakeupPuzzlePart& part = p.part;
        // Missing slot 3: the hole slides left (0) or up (3); the second scramble takes the
        // other way, so the slot the finger was heading for then holds a tile.
        part.Board().SetRandom(Script({firstDirection, 3 - firstDirection}));
        part.OnPartMessage(7);
        p.Check("scrambled");  // the first render also sizes the board
        const int hole = part.Board().Hole(), moved = part.Board().MissingSlot();
        float hx, hy, mx, my;
        PuzzleScene::SlotCentre(hole, &hx, &hy);
        PuzzleScene::SlotCentre(moved, &mx, &my);
        const float ux = (hx - mx) / 32.0f, uy = (hy - my) / 32.0f;
        input.PostTouch(kTouchBegin, 0, mx, my);
        input.PostTouch(kTouchMove, 0, mx + 20 * ux, my + 20 * uy);
        p.scene.Render({&p.face}, 0.0f);
        ASSERT_EQ(part.Board().DragSlot(), moved);
        input.PostPartMessage(7);
        p.scene.Render({&p.face}, 0.0f);
        EXPECT_EQ(part.Board().DragSlot(), -1);
        const std::vector<int> scrambled = part.Board().Ids();
        ASSERT_NE(part.Board().Hole(), hole);
        ASSERT_NE(scrambled[hole], -1);
        p.Check("the drag cancelled");
        // The finger goes on past a slot and lifts.
        input.PostTouch(kTouchMove, 0, mx + 24 * ux, my + 24 * uy);
        input.PostTouch(kTouchEnd, 0, mx + 24 * ux, my + 24 * uy);
        p.scene.Render({&p.face}, 0.0f);
        EXPECT_EQ(part.Board().Ids(), scrambled);
        std::vector<int> sorted = scrambled;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{-1, 0, 1, 2}));
        EXPECT_EQ(part.Board().ActiveFinger(), -1);
        p.Check("after the drop");
        EXPECT_EQ(posted, (std::vector<int>{6, 7, 6}));  // no win posted
        // A new drag of the tile beside the new hole drops it there: solved.
        const int hole2 = part.Board().Hole();
        float h2x, h2y;
        PuzzleScene::SlotCentre(hole2, &h2x, &h2y);
        input.PostTouch(kTouchBegin, 1, mx, my);
        input.PostTouch(kTouchMove, 1, mx + (h2x - mx) * 0.6f, my + (h2y - my) * 0.6f);
        input.PostTouch(kTouchEnd, 1, mx + (h2x - mx) * 0.6f, my + (h2y - my) * 0.6f);
        p.scene.Render({&p.face}, 0.0f);
        EXPECT_TRUE(part.Board().IsSolved());
        p.Check("solved by a new drag");  // this render delivers what the drop posted
        EXPECT_EQ(posted, (std::vector<int>{6, 7, 6, 6, 2}));
    }
    input.RemoveMessageListener(&spy);
}

// The listeners' life: a second Prepare replaces both (the message listener with a logged
// error); destruction removes them, or logs when there was no input manager.
TEST_F(RulesGLTest, PuzzleListenersAndTheirLogLines) {
    InputManager input;
    LogCapture log;
    {
        PuzzleScene p(&input);
        EXPECT_FALSE(log.HasError({"InputManager not inited"})) << log.Dump();
        EXPECT_FALSE(log.HasError({"puzzle part:partMsgListener is not null"}));
        p.part.Prepare();
        EXPECT_EQ(log.Count(LogLevel::Error, {"puzzle part:partMsgListener is not null"}), 1) << log.Dump();
        // Message 7 reaches one listener of the part, not two: 6 comes back once.
        int sixes = 0;
        InputManager::MessageListener counter = [&](int32_t code) { sixes += code == 6; };
        input.AddMessageListener(&counter);
        input.PostPartMessage(7);
        input.Update();
        input.Update();
        EXPECT_EQ(sixes, 1);
        input.RemoveMessageListener(&counter);
    }
    EXPECT_FALSE(log.HasError({"InputManager not inited"})) << log.Dump();
    // The manager holds no listener of the destroyed part (the sanitizer would see one
    // called): a touch and a message reach nobody.
    input.PostTouch(kTouchBegin, 0, 10, 10);
    input.PostPartMessage(7);
    input.Update();
    {
        PuzzleScene p(nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error, {"InputManager not inited"}), 1) << log.Dump();
    }
    EXPECT_EQ(log.Count(LogLevel::Error, {"InputManager not inited"}), 2) << log.Dump();
}

TEST_F(RulesGLTest, PuzzleScrambleAdvancesOnlyWithATrackedFace) {
    SuitScene scene(64, 64);
    ResetGlobalState(64, 64);
    LogCapture log;
    PartDict d({{"Size", "2,2"}, {"FaceRectScale", "1"}, {"LocateMethod", "11"}, {"FilterType", "0"}});
    MakeupPuzzlePart part;
    part.ReadConfig(d.Dict());
    scene.Suit().SetParts({&part}, SuitFlags{});
    part.Prepare();
    EXPECT_TRUE(log.HasError({"InputManager not inited"}));
    EXPECT_EQ(part.Board().ScrambleLength(), 20);
    for (int i = 0; i < 30; ++i) scene.Render({}, 100.0f);  // placeholder face only
    EXPECT_EQ(part.Board().SlidesMade(), 0);
    BasicSuitFace face;
    face.rect = RectF{16, 16, 32, 32};
    face.frameWidth = 64;
    face.frameHeight = 64;
    face.landmarks.assign(154, 30.0f);
    for (int i = 0; i < 30; ++i) scene.Render({&face}, 100.0f);  // 3 s: one slide per 500 ms
    EXPECT_EQ(part.Board().SlidesMade(), 5);
    scene.Suit().Clear();
}

TEST_F(RulesGLTest, SampleGamesLoadAndDraw) {
    const int w = 320, h = 240;
    {
        // face_dance: no background video, so the game lies over the camera picture; the progress
        // bar's slider at the left edge.
        SuitFlags flags;
        PartList parts = LoadMaterial(FlatMaterial("face_dance"), &flags);
        ASSERT_EQ(parts.size(), 1u);
        SuitScene scene(w, h);
        scene.Suit().SetParts(Pointers(parts), flags);
        BasicSuitFace face;
        face.frameWidth = w;
        face.frameHeight = h;
        face.landmarks.assign(154, 0.0f);
        scene.Render({&face}, 40.0f);
        const Pixels out = scene.Render({&face}, 40.0f);
        EXPECT_EQ(PixelAt(out, w, 200, 200), PixelAt(scene.Frame(), w, 200, 200));
        EXPECT_EQ(PixelAt(out, w, 2, 12), (Rgba{0, 0, 255, 255}));
        scene.Suit().Clear();
    }
    {
        // face_puzzle: a 3 x 3 board centred on the screen (x 40..280), solved at first:
        // its empty bottom-right slot shows the dark grey board picture.
        SuitFlags flags;
        PartList parts = LoadMaterial(SampleMaterial("face_puzzle"), &flags);
        ASSERT_EQ(parts.size(), 1u);
        SuitScene scene(w, h);
        ResetGlobalState(w, h);
        scene.Suit().SetParts(Pointers(parts), flags);
        SyntheticFace face(0.08f, 120.0f, 40.0f, w, h);
        const Pixels out = scene.Render({face.Get()}, 0.0f);
        EXPECT_EQ(PixelAt(out, w, 240, 200), (Rgba{40, 40, 40, 255}));
        EXPECT_EQ(PixelAt(out, w, 10, 100), PixelAt(scene.Frame(), w, 10, 100));
        scene.Suit().Clear();
    }
}

}  // namespace
}  // namespace Orvix::Test
