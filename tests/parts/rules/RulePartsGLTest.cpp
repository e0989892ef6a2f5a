// What the timer, scissor, ghost, motion and face-button parts draw through the suit,
// read back and compared with expectations worked out on the CPU from the still frame.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstring>

#include <cmath>
#include <cstdio>
#include <functional>

#include "../PartsGLTestUtil.h"
#include "../PartsTestUtil.h"
#include "RulesTestUtil.h"
#include "face/InterFacePoint.h"
#include "../../engine/FakeClock.h"
#include "engine/InputManager.h"
#include "parts/rules/MakeupCollisionPart.h"
#include "parts/rules/MakeupFaceButtonPart.h"
#include "parts/rules/MakeupGhostPart.h"
#include "parts/rules/MakeupMotionPart.h"
#include "parts/rules/MakeupFaceAnimatedPart.h"
#include "parts/rules/MakeupTransferFeaturesPart.h"
#include "parts/rules/MakeupPickPairPart.h"
#include "parts/rules/MakeupRulePart1.h"
#include "parts/rules/MakeupScissorPart.h"
#include "parts/rules/MakeupSplitEffectPart.h"
#include <filesystem>
#include <fstream>
#include "parts/rules/MakeupTimerPart.h"
#include "render/GLProgram.h"
#include "movie/MVideoDecoder.h"
#include "render/GLUtils.h"

namespace Orvix::Test {
namespace {

// The trailing slash lets the tests append a bare file name, as in kRes + "digits.png".
const std::string kRes = std::string(OV_SOURCE_ROOT) + "/tests/data/materials/face_dance/res/";

// The still frame's value at a (fractional) pixel position, as bilinear sampling gives.
Rgba Still(float fx, float fy, int w, int h) {
    // Maps a position from 0..n-1 linearly onto 0..255. The clamp gives positions off the frame
    // the value of the nearest edge pixel. With n = 64, position 31.5 gives 31.5 * 255 / 63 =
    // 127.5, rounded to 128. n must be above 1, since n - 1 is the divisor.
    auto ch = [](float v, int n) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, float(n - 1)) * 255.0f / (n - 1)));
    };
    // Red depends on x alone and green on y alone, so a wrong red value points to a horizontal
    // error and a wrong green value to a vertical one.
    return {ch(fx, w), ch(fy, h), 96, 255};
}

// Returns how many pixels have a channel further than tol from the expected colour, so callers
// expect 0. The callback fills the expected colour and returns true, or returns false to leave a
// pixel out of the comparison, which the tests use where edges make the exact colour uncertain.
int Compare(const Pixels& img, int w, int h, const std::function<bool(int, int, Rgba*)>& want, int tol,
            const char* name) {
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba e;
            // The callback may return false without filling e, so the pixel has to be skipped
            // before e is read.
            if (!want(x, y, &e)) continue;
            const Rgba g = PixelAt(img, w, x, y);
            for (int k = 0; k < 4; ++k)
                if (std::abs(g[k] - e[k]) > tol) {
                    // The post-increment counts the bad pixels in full while only the first four
                    // print a message, which keeps the log readable when a whole picture is wrong.
                    if (bad++ < 4)
                        ADD_FAILURE() << name << " at " << x << "," << y << " got " << int(g[0]) << "," << int(g[1])
                                      << "," << int(g[2]) << " want " << int(e[0]) << "," << int(e[1]) << ","
                                      << int(e[2]);
                    // Leaves only the channel loop, so a pixel with several wrong channels still
                    // counts once.
                    break;
                }
        }
    return bad;
}

using RulePartsGLTest = PartsGLTest;

// Runs the same three rectangles on a square and on a 4:3 frame. The square one must use Dst_11
// and the other Dst_43_169, and everything outside the chosen destination must stay the untouched
// frame.
TEST_F(RulePartsGLTest, ScissorCopiesTheSourceIntoTheDestination) {
    struct Case {
        int w, h;
        float dst[4];  // the destination the aspect selects
    } cases[] = {{64, 64, {0, 0, 0.5f, 0.5f}}, {80, 60, {0.5f, 0.5f, 0.5f, 0.25f}}};
    for (const Case& c : cases) {
        SuitScene scene(c.w, c.h);
        ResetGlobalState(c.w, c.h);
        // Rectangles are x, y, width, height as fractions of the frame. Both destinations are
        // configured in each case, so picking the wrong one moves the picture and fails the
        // comparison.
        PartDict d({{"Src", "0.25,0.25,0.5,0.5"}, {"Dst_11", "0,0,0.5,0.5"}, {"Dst_43_169", "0.5,0.5,0.5,0.25"}});
        MakeupScissorPart part;
        part.ReadConfig(d.Dict());
        part.Prepare();
        scene.Suit().SetParts({&part}, SuitFlags{});
        const Pixels out = scene.Render({}, 40.0f);
        // The destination in pixels: for 80 x 60 it starts at (40, 30) and is 40 wide and 15 high,
        // so the 30 source rows are squeezed into 15.
        const float dx = c.dst[0] * c.w, dy = c.dst[1] * c.h, dw = c.dst[2] * c.w, dh = c.dst[3] * c.h;
        EXPECT_EQ(Compare(out, c.w, c.h,
                          [&](int x, int y, Rgba* e) {
                              // Works with pixel centres, then turns the result back into a pixel
                              // index by subtracting 0.5. In the 64 x 64 case x = 8 has centre
                              // 8.5, u = 0.25 + 0.5 * 8.5 / 32 = 0.3828, and u * 64 - 0.5 = 24,
                              // which is the source's left edge at 16 plus 8.
                              const float cx = x + 0.5f, cy = y + 0.5f;
                              const bool in = cx > dx && cx < dx + dw && cy > dy && cy < dy + dh;
                              // Drops pixels whose centre is less than one pixel from an edge line
                              // of the destination. The lines are taken across the whole frame, so
                              // a few plain background pixels are left out too.
                              if (std::fabs(cx - dx) < 1 || std::fabs(cx - dx - dw) < 1 || std::fabs(cy - dy) < 1 ||
                                  std::fabs(cy - dy - dh) < 1)
                                  return false;
                              if (!in) {
                                  *e = PixelAt(scene.Frame(), c.w, x, y);
                                  return true;
                              }
                              // Source (0.25, 0.25, 0.5, 0.5) stretched onto the destination.
                              const float u = 0.25f + 0.5f * (cx - dx) / dw, v = 0.25f + 0.5f * (cy - dy) / dh;
                              *e = Still(u * c.w - 0.5f, v * c.h - 0.5f, c.w, c.h);
                              return true;
                          },
                          2, "scissor"),
                  0)
            << c.w << "x" << c.h;
        // The suit was given a plain pointer to part, which is declared after scene and so
        // destroyed before it. Clearing here happens while the part is still alive.
        scene.Suit().Clear();
    }
}

// An identity lookup table of 16 levels: 64 x 64, tile n at (n % 4, n / 4).
std::string WriteIdentityLut() {
    cv::Mat img(64, 64, CV_8UC4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Tiles are 16 pixels wide and high, four to a row. Pixel (20, 5) lies in tile 1, at
            // column 4 and row 5 of that tile.
            const int n = (y / 16) * 4 + x / 16;
            // Spreads levels 0..15 over 0..255 in steps of 17, so level 15 is exactly 255.
            const auto level = [](int i) { return static_cast<uint8_t>(std::lround(i * 255.0 / 15.0)); };
            // Red grows along x inside a tile, green along y, and blue from tile to tile. Pixel
            // (20, 5) gets red 68, green 85 and blue 17. OpenCV expects the channels in blue,
            // green, red order when it writes the file.
            img.at<cv::Vec4b>(y, x) = cv::Vec4b(level(n), level(y % 16), level(x % 16), 255);  // BGRA
        }
    // The name is fixed, so a later run overwrites the file instead of adding another.
    const std::string path = testing::TempDir() + "rules_identity_lut16.png";
    cv::imwrite(path, img);
    return path;
}

// Builds a w x h texture of one colour. The caller owns the returned name and has to delete it.
GLuint FlatFrame(Rgba c, int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int i = 0; i < w * h; ++i) std::copy(c.begin(), c.end(), px.begin() + 4 * i);
    const GLuint t = CreateTextureEx(px.data(), w, h, GL_RGBA, false, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

// Checks that each output is the mean of the new input and the previous output. The steps depend
// on each other, because what one render leaves behind is mixed into the next.
TEST_F(RulePartsGLTest, GhostMixesWithItsPreviousOutput) {
    const int w = 32, h = 24;
    SuitScene scene(w, h);
    // With an identity table the colour lookup changes nothing beyond rounding, so the expected
    // colours follow from the mixing alone.
    PartDict d({{"LutPath", WriteIdentityLut()}, {"LutSize", "16"}});
    MakeupGhostPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    ASSERT_NE(part.GhostProgram(), nullptr);
    EXPECT_NE(part.GhostProgram()->Program(), 0u);
    EXPECT_EQ(part.GhostProgram()->Defines(), "");
    scene.Suit().SetParts({&part}, SuitFlags{});
    // Step two mixes b with a: (0 + 200) / 2 = 100, (160 + 40) / 2 = 100 and (60 + 100) / 2 = 80.
    // Step three mixes b with that result: 50, 130 and 70. A part that mixed with the previous
    // input instead of the previous output would give b unchanged in step three.
    const GLuint a = FlatFrame({200, 40, 100, 255}, w, h), b = FlatFrame({0, 160, 60, 255}, w, h);
    struct Step {
        GLuint input;
        Rgba want;
    } steps[] = {
        {a, {200, 40, 100, 255}},  // the first frame: an empty trail leaves the frame as it is
        {b, {100, 100, 80, 255}},  // half of the new frame, half of the last output
        {b, {50, 130, 70, 255}},
    };
    int i = 0;
    for (const Step& s : steps) {
        // Swapping the input between renders stands in for a changing camera picture, while the
        // part keeps its own trail.
        scene.Suit().SetInputTexture(s.input);
        const Pixels out = scene.Render({}, 40.0f);
        EXPECT_EQ(Compare(out, w, h,
                          [&](int, int, Rgba* e) {
                              *e = s.want;
                              return true;
                          },
                          3, "ghost"),
                  0)
            << "step " << i++;
    }
    // The part leaves the suit before the input textures are deleted.
    scene.Suit().Clear();
    glDeleteTextures(1, &a);
    glDeleteTextures(1, &b);
    // This second part is never drawn. It only shows that LutSize 64 selects the BIG_LUT variant
    // of the program, where size 16 used no define, and that the variant builds.
    MakeupGhostPart big;
    PartDict d64(PartKeys{{"LutSize", "64"}});
    big.ReadConfig(d64.Dict());
    big.Prepare();
    ASSERT_NE(big.GhostProgram(), nullptr);
    EXPECT_EQ(big.GhostProgram()->Defines(), "BIG_LUT");
    EXPECT_NE(big.GhostProgram()->Program(), 0u);
}

TEST_F(RulePartsGLTest, MotionZoomsAndShiftsTheFrame) {
    // Shake held at x = 0.5 (device units), zoom output to 1.5 at once: every output
    // point q shows the frame at q / 1.5 - (0.5, 0); outside the moved picture the frame
    // stays.
    const int w = 64, h = 64;
    SuitScene scene(w, h);
    // Both key frames hold the same offset, so the shake stays at x = 0.5 whatever the time
    // between them, and the large zoom speed brings the zoom to its end value within the few
    // renders below.
    XmlDict d(Key("Trigger", "65536") + Key("ShakeZoomInSpeed", "100") +
              "<key>TranslationKeyFrames</key><array><string>0, 0.5, 0, 0</string>"
              "<string>1, 0.5, 0, 0</string></array>");
    MakeupMotionPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    // The event has the same value as the Trigger key, which starts the motion. It is sent after
    // Prepare and before the first render.
    part.OnEvent(65536);
    Pixels out;
    // Only the last of the four pictures is compared, once the zoom has settled.
    for (int i = 0; i < 4; ++i) out = scene.Render({}, 40.0f);
    // The expected picture below is worked out for exactly this zoom and shift, so the test stops
    // here if either is off.
    ASSERT_NEAR(part.ZoomTransform().Scale().x, 1.5f, 1e-4);
    ASSERT_NEAR(part.ShakeTransform().Position().x, 0.5f, 1e-4);
    EXPECT_EQ(Compare(out, w, h,
                      [&](int x, int y, Rgba* e) {
                          // Turns a pixel centre into device units from -1 to 1; 32 is half the
                          // frame's side.
                          const float qx = (x + 0.5f) / 32 - 1, qy = (y + 0.5f) / 32 - 1;
                          // Runs the motion backwards, from an output point to the frame point it
                          // shows. For x = 32, qx = 0.0156 and px = 0.0104 - 0.5 = -0.4896, which
                          // is source column 0.5104 * 32 - 0.5 = 15.8.
                          const float px = qx / 1.5f - 0.5f, py = qy / 1.5f;
                          const float edge = 1.0f / 32 * 1.5f;
                          // Skips a band of 1.5 source pixels around the moved picture's left and
                          // right borders. The top and bottom need no such band: py stays within 1
                          // / 1.5 = 0.67 and never reaches a border.
                          if (std::fabs(px + 1) < edge || std::fabs(px - 1) < edge) return false;
                          // The left border px = -1 falls at qx = -0.75, which is x = 8, so the
                          // columns to the left of it must still show the unmoved frame.
                          if (px < -1 || px > 1 || py < -1 || py > 1) {
                              *e = PixelAt(scene.Frame(), w, x, y);
                              return true;
                          }
                          *e = Still((px + 1) * 32 - 0.5f, (py + 1) * 32 - 0.5f, w, h);
                          return true;
                      },
                      3, "motion"),
              0);
    scene.Suit().Clear();
}

TEST_F(RulePartsGLTest, TimerLabelWithItsDigits) {
    // Label 48 x 16 at (8, 8) over the red picture; text "  0": two empty slots, then a
    // white digit in the last 16 pixels.
    const int w = 96, h = 64;
    SuitScene scene(w, h);
    ResetGlobalState(w, h);
    // Lists one string per glyph of the digit picture. The twelve characters match the one row of
    // twelve columns given by Size, so a character's place in the list is also its cell.
    std::string symbols = "<key>Symbols</key><array>";
    for (char c : std::string("0123456789,x")) symbols += std::string("<string>") + c + "</string>";
    symbols += "</array>";
    XmlDict d(Key("Path", kRes + "digits.png") + Key("Size", "1, 12") + symbols +
              KeyDict("Label", Key("Type", "Label") + Key("Background", kRes + "full.png") +
                                   Key("TextRegion", "0,0,8,8") + Key("TextShowMode", "3") + Key("Size", "48,16") +
                                   Key("SizeUnit", "0,0") + Key("Position", "8,8") + Key("PositionUnit", "0") +
                                   Key("AnchorPoint", "0,0") + Key("ShowMode", "3")));
    MakeupTimerPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    const Pixels out = scene.Render({}, 40.0f);
    // Three characters share the 48 pixel label, 16 pixels each, so the padding spaces decide
    // where the digit lands.
    EXPECT_EQ(part.Text(), "  0");
    int white = 0;
    EXPECT_EQ(Compare(out, w, h,
                      [&](int x, int y, Rgba* e) {
                          // The label covers x 8..55 and y 8..23. The checked part is one pixel
                          // smaller on each side.
                          const bool inX = x >= 9 && x <= 54, inY = y >= 9 && y <= 22;
                          // Leaves out the ring between the checked inside and one pixel beyond
                          // the label, where edge blending may show.
                          if (x >= 7 && x <= 56 && y >= 7 && y <= 24 && !(inX && inY)) return false;  // edges
                          if (!(inX && inY)) {
                              *e = PixelAt(scene.Frame(), w, x, y);
                              return true;
                          }
                          // The last slot starts at 8 + 2 * 16 = 40. The digit's exact shape is
                          // not compared; the code only counts bright pixels there.
                          if (x >= 40) {
                              // The label's red has no green in it, so a high green value can only
                              // come from the white digit.
                              if (PixelAt(out, w, x, y)[1] > 128) ++white;
                              return false;
                          }
                          *e = {255, 0, 0, 255};
                          return true;
                      },
                      2, "timer"),
              0);
    // Without this check a label drawn with no digit at all would pass, because the digit's slot
    // is left out of the comparison.
    EXPECT_GT(white, 0);
    scene.Suit().Clear();
}

// Draws two faces in one render and checks that each gets its outlines, using the outline function
// of the part itself on the points that the render left in each face's record.
TEST_F(RulePartsGLTest, FaceButtonOutlinesOnEachFace) {
    const int w = 320, h = 240;
    SuitScene scene(w, h);
    SyntheticFace first(0.1f, 20.0f, 40.0f, w, h), second(0.12f, 170.0f, 30.0f, w, h);
    MakeupFaceButtonPart part;
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    const Pixels out = scene.Render({first.Get(), second.Get()}, 40.0f);
    int checked = 0;
    for (SyntheticFace* face : {&first, &second}) {
        const FacePoint* p = face->Record().DenseFace()->GetFacePoints(face->Record().Index());
        ASSERT_NE(p, nullptr);
        // Outlines takes the 310 points as one flat array of x, y pairs, 620 floats in all.
        std::vector<float> flat(2 * 310);
        for (int k = 0; k < 310; ++k) flat[2 * k] = p[k].x, flat[2 * k + 1] = p[k].y;
        for (const auto& outline : MakeupFaceButtonPart::Outlines(flat.data()))
            for (int edge = 0; edge < 4; ++edge) {
                // An outline is read as five points, ten floats, so the fourth edge runs from
                // point 3 to point 4. Sampling the middle of an edge keeps away from the corners.
                const float mx = (outline[2 * edge] + outline[2 * edge + 2]) / 2;
                const float my = (outline[2 * edge + 1] + outline[2 * edge + 3]) / 2;
                const int x = static_cast<int>(mx), y = static_cast<int>(my);
                // An outline may reach past the frame. Those midpoints cannot be read back and are
                // skipped.
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                EXPECT_EQ(PixelAt(out, w, x, y), (Rgba{0, 0, 255, 255})) << x << "," << y;
                ++checked;
            }
    }
    // Guards against a test that passes because nearly all midpoints were skipped: sixteen means
    // at least four full outlines' worth of edges were really read.
    EXPECT_GE(checked, 16);
    // A pixel near a corner of the picture, away from both faces, must still be the plain frame.
    EXPECT_EQ(PixelAt(out, w, 2, h - 3), PixelAt(scene.Frame(), w, 2, h - 3));
    scene.Suit().Clear();
}

TEST_F(RulePartsGLTest, RulePart1IntervalThenRandomVideo) {
    // The badge sequence (4 frames: red, green, blue, yellow) as interval video at 100 ms a
    // frame and twice as random video at 12 frames a second, over the whole frame.
    const std::string badge = FlatMaterialFile("screen_frame_animation", "res/anim/badge.png");
    // Used for both random entries. Since the two records are equal, the pictures cannot tell them
    // apart, and the test has to look at Chosen() to see which one was picked.
    const std::string video = Key("RandVideoPaths", badge) + Key("RandVideoInfo", "1,4,1,4");
    XmlDict d(Key("IntervalPath", badge) + Key("IntervalInfo", "1,4,1,4") + Key("IntervalTime", "100") +
              Key("VideoType", "2") + Key("VideoFPS", "12") + Key("Trigger", "655360") + Key("LocateMethod", "11") +
              Key("FilterType", "0") + "<key>RandVideos</key><array><dict>" + video + "</dict><dict>" + video +
              "</dict></array>");
    SuitScene scene(48, 48);
    MakeupRulePart1 part;
    part.ReadConfig(d.Dict());
    // Scripted numbers replace chance: the first pick gives 1 and the second 0. The script has to
    // be set before the first trigger.
    part.SetRandom(Script({1, 0}));
    part.Prepare();
    ASSERT_NE(part.IntervalDecoder(), nullptr);
    ASSERT_EQ(part.RandDecoders().size(), 2u);
    EXPECT_EQ(part.RandDecoders()[0], part.RandDecoders()[1]) << "equal records share one decoder";
    EXPECT_EQ(part.IntervalDecoder()->GetFrameCount(), 4);
    EXPECT_EQ(part.IntervalDecoder()->GetInfo().type, 2);
    EXPECT_EQ(part.IntervalDecoder()->GetInfo().path, badge);
    scene.Suit().SetParts({&part}, SuitFlags{});
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // One row per render: the event sent before it, the time it advances, and the frame, colour
    // and pick expected afterwards. The rows build on each other, because the clocks run on from
    // step to step.
    struct Step {
        const char* event;
        float dt;
        int64_t frame;
        Rgba colour;
        int chosen;
    } steps[] = {
        {"", 40, 0, red, 0},          // interval clock 40: frame 0
        {"", 80, 1, green, 0},        // 120: frame 1
        {"", 100, 2, blue, 0},        // 220: frame 2
        {"trigger", 40, 0, red, 1},   // random clock 40 at 83.3 ms a frame: frame 0; pick 1 % 2
        {"trigger", 60, 1, green, 1},  // 100: frame 1; a second trigger keeps the pick
        {"reset", 40, 0, red, 1},     // back to the interval video from 0
        {"trigger", 100, 1, green, 0},  // a new pick: 0
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        // Events go in before the render, so the picture of the same step already shows their
        // effect. An empty event only lets time pass.
        if (std::string(s.event) == "trigger") part.OnEvent(655360);
        // Reset returns to the interval video but leaves the last pick readable, which is why that
        // row still expects 1. Only the trigger after it makes a new pick.
        if (std::string(s.event) == "reset") part.ResetTrigger();
        const Pixels out = scene.Render({}, s.dt);
        EXPECT_EQ(part.ShownFrame(), s.frame);
        EXPECT_EQ(part.Chosen(), s.chosen);
        // The centre and a point near a corner are both read, to show that the video covers the
        // whole frame.
        EXPECT_EQ(PixelAt(out, 48, 24, 24), s.colour);
        EXPECT_EQ(PixelAt(out, 48, 2, 45), s.colour);
    }
    scene.Suit().Clear();
}

TEST_F(RulePartsGLTest, CollisionGameOverFramesAndWhereItDraws) {
    // Portrait 64 x 128; the player (blue, 16 x 16) held at (24, 100); red square
    // collidables as wide as the player fall at 0.001 view heights per ms from x 24; two
    // catches win (message 2), a restart follows 0.2 s later (6), the next face starts (0).
    const int w = 64, h = 128;
    // The input manager takes its time from this clock, so the test controls it and does not
    // depend on how fast the machine runs.
    FakeClock clock;
    InputManager input(clock.Fn());
    std::vector<int> posted;
    // The manager is given the address of this object, so it has to stay alive until it is removed
    // at the end.
    InputManager::MessageListener spy = [&](int32_t code) { posted.push_back(code); };
    input.AddMessageListener(&spy);
    SuitScene scene(w, h);
    ResetGlobalState(w, h);
    // Set before the part is prepared, so that the manager is already in place when the part
    // starts.
    scene.Suit().SetInputManager(&input);
    const std::string player = Key("Tag", "Player") + Key("Type", "Drawable2D") + Key("Background", kRes + "slider.png") +
                               Key("Size", "16,16") + Key("SizeUnit", "0,0") + Key("Position", "24,100") +
                               Key("PositionUnit", "0") + Key("AnchorPoint", "0,0") + Key("ShowMode", "3");
    XmlDict d(Key("GameMode", "1") + Key("FullScore", "2") + Key("CollidableWidthRange", "1, 1") +
              Key("CollidableCreateDelta", "0.5") + Key("CollidableSpeed", "0.001") + Key("RestartDelta", "0.2") +
              Key("LockMove", "1,1") + "<key>Drawables</key><array><dict>" + player + "</dict></array>" +
              "<key>CollidableTemplates</key><array><dict>" + Key("Type", "Drawable2D") +
              Key("Background", kRes + "full.png") + "</dict></array>");
    {
        // The inner scope destroys the part while the suit still has its input manager and the
        // listener is still registered.
        MakeupCollisionPart part;
        part.ReadConfig(d.Dict());
        scene.Suit().SetParts({&part}, SuitFlags{});
        part.Prepare();
        // The scripted 24 is the x at which the squares are expected, straight above the player,
        // so each one is caught without the player having to move.
        part.Game().SetRandom(Script({0, 0, 24}));
        BasicSuitFace face;
        face.rect = RectF{20, 50, 24, 24};
        face.frameWidth = w;
        face.frameHeight = h;
        face.landmarks.assign(154, 30.0f);
        bool drawnChecked = false;
        // Stops as soon as the whole message sequence has arrived. The limit of 200 renders, 8
        // seconds of game time, turns a stuck game into a failed check instead of an endless loop.
        for (int frame = 0; frame < 200 && posted != std::vector<int>{6, 0, 2, 6, 0}; ++frame) {
            const Pixels out = scene.Render({&face}, 40.0f);
            // Moves the manager's clock by the same 40 ms as the render, so the two stay in step.
            clock.AdvanceMs(40.0);
            const auto& cs = part.Game().collidables;
            // The picture is checked once, when the first square is well inside the view. Below y
            // 60 its bottom edge is at most 76, clear of the player at 100. At 0.001 * 128 * 40 =
            // 5.12 pixels a frame the square cannot jump over this window.
            if (!drawnChecked && !cs.empty() && cs[0].y > 8 && cs[0].y < 60) {
                drawnChecked = true;
                const Collidable c = cs[0];
                EXPECT_FLOAT_EQ(c.x, 24.0f);
                EXPECT_FLOAT_EQ(c.width, 16.0f);
                EXPECT_FLOAT_EQ(c.height, 16.0f);
                const CollisionRect p = part.PlayerRect();
                EXPECT_FLOAT_EQ(p.x, 24.0f);
                EXPECT_FLOAT_EQ(p.y, 100.0f);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const float cx = x + 0.5f, cy = y + 0.5f;
                        // The square shrunk by one pixel on each side, where its colour must be
                        // exact.
                        const bool inC = cx > c.x + 1 && cx < c.x + c.width - 1 && cy > c.y + 1 && cy < c.y + c.height - 1;
                        // The player covers x 24..40 and y 100..116; these bounds are one pixel
                        // inside it.
                        const bool inP = cx > 25 && cx < 39 && cy > 101 && cy < 115;
                        // The square grown by one pixel. What lies between this and the smaller
                        // one is an edge and is not compared.
                        const bool nearC = cx > c.x - 1 && cx < c.x + c.width + 1 && cy > c.y - 1 && cy < c.y + c.height + 1;
                        const bool nearP = cx > 23 && cx < 41 && cy > 99 && cy < 117;
                        Rgba want;
                        if (inC) {
                            want = {255, 0, 0, 255};
                        } else if (inP) {
                            want = {0, 0, 255, 255};
                        } else if (!nearC && !nearP) {
                            want = PixelAt(scene.Frame(), w, x, y);
                        } else {
                            // Edge pixels of either rectangle are left out.
                            continue;
                        }
                        ASSERT_EQ(PixelAt(out, w, x, y), want) << x << "," << y;
                    }
            }
        }
        // The picture check sits behind a condition, so this makes sure it ran at all.
        EXPECT_TRUE(drawnChecked);
        EXPECT_EQ(posted, (std::vector<int>{6, 0, 2, 6, 0}));
        scene.Suit().Clear();
    }
    // Detached after the part is gone and before the manager itself is destroyed.
    scene.Suit().SetInputManager(nullptr);
    // spy is declared after input and so destroyed first; it has to be removed before that.
    input.RemoveMessageListener(&spy);
}

// Builds a small effect library on disk, loads it and steps through both layouts, then checks that
// the choice of layout wraps round and that a clone gets sub-effects of its own.
TEST_F(RulePartsGLTest, SplitScreenCellsAndLayouts) {
    // Two sub-effects: 0 paints its cell white, 1 is empty. Layout 0 is 2 x 2 with the
    // rule 0, -1 (repeated): the left column white, the right column the whole frame at
    // cell size; layout 1 is 1 x 1 without a rule: the frame as it is.
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "rules_split";
    // Folders that are already there from an earlier run are accepted, and the image copy below
    // overwrites, so the test can be repeated in the same temporary folder.
    fs::create_directories(dir / "fx" / "fx0");
    fs::create_directories(dir / "fx" / "fx1");
    // The image lies in the sub-effect's own res/ folder: a material reads only inside its library.
    fs::create_directories(dir / "fx" / "fx0" / "res");
    fs::copy_file(std::string(OV_SOURCE_ROOT) + "/tests/data/materials/colour_filter/res/white.png",
                  dir / "fx" / "fx0" / "res" / "white.png", fs::copy_options::overwrite_existing);
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the part reads it.
    std::ofstream(dir / "fx" / "fx0" / "configuration.plist")
        << "<plist><array><dict><key>FacePart</key><array><dict>" << Key("Type", "Static") << Key("Path", "white.png")
        << Key("LocateMethod", "11") << Key("FilterType", "0") << "</dict></array></dict></array></plist>";
    std::ofstream(dir / "fx" / "fx1" / "configuration.plist")
        << "<plist><array><dict><key>FacePart</key><array/></dict></array></plist>";
    const int w = 64, h = 64;
    SuitScene scene(w, h);
    ResetGlobalState(w, h);
    // The value is 26 * 65536 + 2 = 1703938. The same number goes into the Trigger key as text and
    // into OnEvent below, and the two have to match.
    const uint32_t word = (26u << 16) | 2u;  // mode 2: no visibility rule
    // Models lists two layouts separated by a semicolon, and only the first has a rule. The path
    // given as second argument lies beside the fx folder that EffectPath names.
    PartDict d(PartKeys{{"EffectPath", "fx"}, {"EffectInfo", "2"}, {"Models", "2,2;1,1"}, {"Rule0", "0,-1"},
                        {"Trigger", std::to_string(word)}},
               (dir / "material.plist").string());
    MakeupSplitEffectPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    ASSERT_EQ(part.SuitCount(), 2u);
    EXPECT_EQ(part.Suit(0)->Parts().size(), 1u);
    EXPECT_EQ(part.RuleIndex(), 0);
    scene.Suit().SetParts({&part}, SuitFlags{});
    Pixels out = scene.Render({}, 40.0f);
    EXPECT_EQ(Compare(out, w, h,
                      [&](int x, int y, Rgba* e) {
                          // Skips the two pixel rows and columns where the cells meet.
                          if (x == 31 || x == 32 || y == 31 || y == 32) return false;
                          // Both rows of cells look the same, hence y % 32. In the right column x
                          // = 40 is column 8 of its cell and shows source position 16.5, halfway
                          // between pixels 16 and 17, as a frame shrunk by two does.
                          if (x < 32) {
                              *e = {255, 255, 255, 255};
                          } else {
                              // The frame shrunk by 2 into the cell.
                              const int lx = x - 32, ly = y % 32;
                              *e = Still(2.0f * lx + 0.5f, 2.0f * ly + 0.5f, w, h);
                          }
                          return true;
                      },
                      3, "split layout 0"),
              0);
    // SetEventArrived comes before OnEvent, here and at the next change. The index has already
    // moved on before the next render.
    part.SetEventArrived(1);
    part.OnEvent(word);
    EXPECT_EQ(part.RuleIndex(), 1);
    out = scene.Render({}, 40.0f);
    EXPECT_EQ(Compare(out, w, h,
                      [&](int x, int y, Rgba* e) {
                          *e = PixelAt(scene.Frame(), w, x, y);
                          return true;
                      },
                      1, "split layout 1"),
              0);
    part.SetEventArrived(1);
    part.OnEvent(word);
    EXPECT_EQ(part.RuleIndex(), 0);  // wraps
    // Clone returns the base type, so a cast is needed to reach the sub-effects. The pointers must
    // differ: a clone sharing its suits with the original would have both drawing through the same
    // state.
    std::unique_ptr<MakeupPart> copy = part.Clone();
    auto* clone = dynamic_cast<MakeupSplitEffectPart*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->SuitCount(), 2u);
    EXPECT_NE(clone->Suit(0), part.Suit(0));
    scene.Suit().Clear();
}

// Follows one round from setup through showing and covering the cards to the first tap, reading
// the colour at each card's centre. Because each video runs red, green, blue, yellow, a colour
// tells which frame is shown.
TEST_F(RulePartsGLTest, PickPairBoardCellsAndCovers) {
    // Frame and board 120 x 240 (LocateMethod 11 lays the board over the frame 1:1): the
    // grid is the 120 square from y 60, cells 40 apart. Cover, timer and the four looks
    // are the badge sequence (red, green, blue, yellow) at 20 frames a second.
    const std::string badge = FlatMaterialFile("screen_frame_animation", "res/anim/badge.png");
    std::string looks = "<key>MakeupVideos</key><array>";
    for (int i = 0; i < 4; ++i)
        looks += "<dict>" + Key("Path", badge) + Key("Type", "2") + Key("Info", "1,4,1,4") + "</dict>";
    looks += "</array>";
    XmlDict d(Key("CoverVideoPath", badge) + Key("CoverVideoType", "2") + Key("CoverVideoInfo", "1,4,1,4") +
              Key("TimerVideoPath", badge) + Key("TimerVideoType", "2") + Key("TimerVideoInfo", "1,4,1,4") +
              Key("ShowHintDelta", "100") + Key("LocateMethod", "11") + Key("FilterType", "0") + looks);
    const int w = 120, h = 240;
    SuitScene scene(w, h);
    ResetGlobalState(w, h);
    MakeupPickPairPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    // Fixed numbers make the dealing of the cards the same on each run.
    part.Game().SetRandom(Script({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FLOAT_EQ(part.Game().timeLimitMs, 4000.0f);
    scene.Suit().SetParts({&part}, SuitFlags{});
    BasicSuitFace face;
    face.rect = RectF{40, 80, 40, 40};
    face.frameWidth = w;
    face.frameHeight = h;
    face.landmarks.assign(154, 30.0f);
    // Card centres: cell 3c + r at x 20 + 40c, y 80 + 40r.
    auto centre = [](int card, int* x, int* y) {
        // Eight cards share nine cells, with the centre cell left for the timer, so a card's
        // number is first turned into its cell. Cell 5 is column 1, row 2, with its centre at (60,
        // 160).
        const int cell = PickPairGame::CellOfCard(card);
        *x = 20 + 40 * (cell / 3);
        *y = 80 + 40 * (cell % 3);
    };
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    Pixels out = scene.Render({&face}, 40.0f);  // board set up: UNCOVERING, no cover frame yet
    EXPECT_EQ(part.BoardWidth(), 120);
    EXPECT_EQ(part.BoardHeight(), 240);
    EXPECT_EQ(PixelAt(out, w, 60, 120), red) << "the timer's first frame in the centre cell";
    // No cover frame exists after the first render, so the plain frame must show at each card.
    for (int card = 0; card < 8; ++card) {
        int x, y;
        centre(card, &x, &y);
        EXPECT_EQ(PixelAt(out, w, x, y), PixelAt(scene.Frame(), w, x, y)) << "card " << card;
    }
    // One colour per 50 ms render, which is one frame at 20 a second. Red is missing because the
    // first of these renders already moves on to the second frame.
    const Rgba covers[] = {green, blue, yellow};
    for (const Rgba& colour : covers) {
        out = scene.Render({&face}, 50.0f);  // the cover video forwards on every card
        for (int card = 0; card < 8; ++card) {
            int x, y;
            centre(card, &x, &y);
            EXPECT_EQ(PixelAt(out, w, x, y), colour) << "card " << card;
        }
        // The grid covers y 60..180, so y 10 and y 230 lie outside it and must stay untouched.
        EXPECT_EQ(PixelAt(out, w, 60, 10), PixelAt(scene.Frame(), w, 60, 10)) << "above the grid";
        EXPECT_EQ(PixelAt(out, w, 60, 230), PixelAt(scene.Frame(), w, 60, 230)) << "below the grid";
    }
    EXPECT_EQ(part.Game().state, kPickUncovered);
    // Waits for the hint to end and the cards to be covered again. At most ten renders are made,
    // so a game that never gets there fails at the next check instead of hanging.
    for (int i = 0; i < 10 && part.Game().state != kPickPickable; ++i) out = scene.Render({&face}, 50.0f);
    ASSERT_EQ(part.Game().state, kPickPickable);
    // Covered cards show the cover's first frame; a tap on card 5 starts its cover video.
    int x5, y5, x0, y0;
    centre(5, &x5, &y5);
    centre(0, &x0, &y0);
    EXPECT_EQ(PixelAt(out, w, x5, y5), red);
    // The board lies over the frame 1:1, so the card's centre in the picture can be used directly
    // as the tap position.
    part.OnTap(static_cast<float>(x5), static_cast<float>(y5), 1);
    EXPECT_EQ(part.Game().state, kPickPicking);
    EXPECT_EQ(part.Game().thisPick, 5);
    out = scene.Render({&face}, 50.0f);
    // Only the tapped card moves to the next cover frame; card 0 stays on the first.
    EXPECT_EQ(PixelAt(out, w, x5, y5), green);
    EXPECT_EQ(PixelAt(out, w, x0, y0), red);
    scene.Suit().Clear();
}

// A face-point file of one frame holding one face: the 171 points (x, y) given.
std::string WriteFacePoints(const std::string& name, const std::vector<float>& points) {
    // Eight header words come before the coordinates, the second being the point count. The caller
    // has to pass 171 pairs, 342 floats, to agree with it, which makes a file of (8 + 342) * 4 =
    // 1400 bytes.
    std::vector<uint32_t> words = {1u, 171u, 1u, 1u, 0u, 0u, 0u, 0u};
    for (float v : points) {
        uint32_t w;
        // Copies the bits of the float unchanged; a cast to uint32_t would convert the value and
        // lose the fraction.
        std::memcpy(&w, &v, 4);
        words.push_back(w);
    }
    const std::string path = testing::TempDir() + name;
    // Binary mode keeps the bytes as they are on each platform, and the unnamed stream closes the
    // file at the end of the statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()),
                                                std::streamsize(words.size() * 4));
    return path;
}

TEST_F(RulePartsGLTest, FaceAnimatedBackgroundWithoutAFaceAndFusionWithOne) {
    const std::string badge = FlatMaterialFile("screen_frame_animation", "res/anim/badge.png");
    const int w = 64, h = 48;
    SyntheticFace face(0.03f, 10.0f, 0.0f, w, h);
    SuitScene scene(w, h);
    ResetGlobalState(w, h);
    // The character face: the live face's own first 171 dense points, as fractions of the
    // work picture (48 x 24 for a 2 x 1 material rectangle on this frame).
    scene.Render({face.Get()}, 0.0f);  // fills the dense face
    const FacePoint* dense = face.Record().DenseFace()->GetFacePoints(face.Record().Index());
    ASSERT_NE(dense, nullptr);
    std::vector<float> points;
    // Divides by the frame size, so the file holds fractions and not pixels.
    for (int k = 0; k < 171; ++k) points.insert(points.end(), {dense[k].x / w, dense[k].y / h});
    XmlDict d(Key("MaterialFacePointsFilePath", WriteFacePoints("fa_gl.bin", points)) +
              Key("BackgroundVideoPath", badge) + Key("BackgroundVideoType", "2") + Key("BackgroundVideoInfo", "1,4,1,4") +
              Key("LocateMethod", "11") + Key("FilterType", "0") + Key("Rectangle", "0, 0, 2, 1"));
    MakeupFaceAnimatedPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    ASSERT_TRUE(part.Ready());
    scene.Suit().SetParts({&part}, SuitFlags{});
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255};
    Pixels out = scene.Render({}, 10.0f);  // no face: the background video over the screen
    // Two opposite corners are read to show that the background fills the screen when there is no
    // face.
    EXPECT_EQ(PixelAt(out, w, 5, 5), red);
    EXPECT_EQ(PixelAt(out, w, 60, 40), red);
    out = scene.Render({}, 50.0f);  // 60 ms: the background's next frame (20 a second)
    EXPECT_EQ(part.BackgroundFrameIndex(), 1);
    EXPECT_EQ(PixelAt(out, w, 30, 20), green);
    // With a face present the test checks only the size of the work picture, not its colours.
    out = scene.Render({face.Get()}, 10.0f);
    EXPECT_EQ(part.WorkWidth(), 48);
    EXPECT_EQ(part.WorkHeight(), 24);
    scene.Suit().Clear();
}

TEST_F(RulePartsGLTest, TransferFeaturesChangeTheSequenceFrameAroundTheAnchors) {
    // The badge loop (48 x 48, flat colours) with a lips record on every frame: anchors at
    // (0.3, 0.5) and (0.7, 0.5) of the frame. The frame's corners keep the badge colour;
    // the middle takes the live pixels through the lips mask.
    const std::string badge = FlatMaterialFile("screen_frame_animation", "res/anim/badge.png");
    // Writes the number of frames, then for each frame its index, the number of anchors and their
    // x, y pairs. Frame 0 becomes "0,2,0.3,0.5,0.7,0.5,".
    std::string data = "4,";
    for (int f = 0; f < 4; ++f) data += std::to_string(f) + ",2,0.3,0.5,0.7,0.5,";
    const std::string path = testing::TempDir() + "transfer_gl.txt";
    std::ofstream(path) << data;
    const int w = 320, h = 240;
    SyntheticFace face(0.2f, 60.0f, -30.0f, w, h);
    SuitScene scene(w, h);
    ResetGlobalState(w, h);
    PartDict d(PartKeys{{"VideoType", "2"}, {"VideoCirclePath", badge}, {"VideoCircleInfo", "1,4,1,4"},
                        {"LocateMethod", "11"}, {"FilterType", "0"}, {"DataPath", path}, {"LoopMode", "1"}});
    MakeupTransferFeaturesPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    ASSERT_TRUE(part.Ready());
    ASSERT_EQ(part.Frames().size(), 4u);
    scene.Suit().SetParts({&part}, SuitFlags{});
    // Two short renders of 10 ms keep the badge on its red first frame, and the counts and the
    // picture below come from the second one.
    scene.Render({face.Get()}, 10.0f);
    const Pixels out = scene.Render({face.Get()}, 10.0f);
    EXPECT_EQ(part.LastRenderCounts(), (std::array<int, 3>{0, 0, 1}));
    const Rgba red{255, 0, 0, 255};
    // Opposite corners are far from the anchors and must keep the plain badge colour.
    EXPECT_EQ(PixelAt(out, w, 3, 3), red);
    EXPECT_EQ(PixelAt(out, w, w - 4, h - 4), red);
    // The transferred pixels have no simple expected colour, so the test only counts those in the
    // middle half of the picture, x 80..239 and y 60..179, that are no longer red.
    int changed = 0;
    for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x) changed += PixelAt(out, w, x, y) != red;
    EXPECT_GT(changed, 0);
    scene.Suit().Clear();
}

}  // namespace
}  // namespace Orvix::Test
