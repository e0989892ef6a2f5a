// Every drawable kind drawn into a frame: the image lands on its placed rectangle with
// its top-left quadrant at the rectangle's top-left corner, nothing outside; alpha
// blends as GL's source-over; sequences step frames; a moving sprite follows its motion.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "DrawableGLFixture.h"
#include "drawables/AnimatedDrawable2D.h"
#include "drawables/FaceAnimatedDrawable.h"
#include "drawables/Label.h"
#include "drawables/MotionDrawable.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 64;
constexpr int kH = 48;
constexpr Rgba kClear = {10, 20, 30, 255};
// Quadrant colours of the test picture: top-left, top-right, bottom-left, bottom-right.
constexpr Rgba kQuadrants[4] = {{250, 0, 0, 255}, {0, 250, 0, 255}, {0, 0, 250, 255}, {250, 250, 0, 255}};
constexpr Rgba kQuadrantsInverted[4] = {{5, 255, 255, 255}, {255, 5, 255, 255}, {255, 255, 5, 255}, {5, 5, 255, 255}};

Rgba Quadrant(const Rgba* colours, int x, int y, int size) {
    return colours[(y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1)];
}

// Pixel placement: the picture on (16, 8) .. (40, 24) of the frame.
DrawablePlacement PixelPlacement() {
    DrawablePlacement p;
    p.sizeUnit[0] = p.sizeUnit[1] = 0;
    p.size[0] = 24;
    p.size[1] = 16;
    p.positionUnit = 0;
    p.position[0] = 16;
    p.position[1] = 8;
    return p;  // anchor (0, 0): the top-left corner on the position
}

class DrawablesGLTest : public DrawableGLTest {
protected:
    // Checks the quadrants at their centres and corners of (16, 8, 24, 16), and the clear
    // colour just outside the rectangle.
    void ExpectPictureAtRectangle(const Pixels& out, const Rgba* colours) {
        const int x0 = 16, y0 = 8, x1 = 40, y1 = 24;
        EXPECT_LE(Difference(At(out, kW, 22, 12), colours[0]), 2);
        EXPECT_LE(Difference(At(out, kW, 34, 12), colours[1]), 2);
        EXPECT_LE(Difference(At(out, kW, 22, 20), colours[2]), 2);
        EXPECT_LE(Difference(At(out, kW, 34, 20), colours[3]), 2);
        EXPECT_LE(Difference(At(out, kW, x0, y0), colours[0]), 2);
        EXPECT_LE(Difference(At(out, kW, x1 - 1, y0), colours[1]), 2);
        EXPECT_LE(Difference(At(out, kW, x0, y1 - 1), colours[2]), 2);
        EXPECT_LE(Difference(At(out, kW, x1 - 1, y1 - 1), colours[3]), 2);
        for (const auto& p : {std::array<int, 2>{x0 - 1, y0}, {x1, y0}, {x0, y0 - 1}, {x1 - 1, y1},
                              {x0 - 1, y1 - 1}, {x1, y1 - 1}}) {
            EXPECT_EQ(At(out, kW, p[0], p[1]), kClear) << "outside at " << p[0] << ", " << p[1];
        }
    }
    // Draws a prepared drawable into a fresh frame and reads it back.
    Pixels Draw(Drawable2D& drawable) {
        const GLuint target = SolidTexture(kW, kH, kClear);
        BindTarget(target, kW, kH, kClear);
        drawable.SetViewport(kW, kH, 0, 0, kW, kH);
        drawable.Render(TextureProgram());
        return ReadTexture(target, kW, kH);
    }
    std::string Picture(const char* name, const Rgba* colours) {
        return WriteImage(name, 8, 8, [colours](int x, int y) { return Quadrant(colours, x, y, 8); });
    }
};

TEST_F(DrawablesGLTest, EveryKindDrawsAtItsRectangle) {
    const std::string picture = Picture("picture.png", kQuadrants);
    // A two-frame sequence (type 2: one tile a file, "frame0.png", "frame1.png").
    Picture("frame0.png", kQuadrants);
    Picture("frame1.png", kQuadrantsInverted);
    const std::string sequence = Scratch() + "/frame.png";
    const std::string points = std::string(OV_TEST_DATA_DIR) + "/drawables/three_points_le.bin";

    std::vector<std::unique_ptr<Drawable2D>> drawables;
    drawables.emplace_back(new Drawable2D());
    drawables.back()->SetImagePath(picture);
    auto label = std::make_unique<Label>();
    label->SetImagePath(picture);
    drawables.push_back(std::move(label));
    auto animated = std::make_unique<AnimatedDrawable2D>();
    animated->SetImagePath(sequence);
    animated->SetVideoType(2);
    animated->SetVideoParams({1, 1, 2, 2});
    drawables.push_back(std::move(animated));
    for (int32_t kind : {kDrawableFaceImage, kDrawableFaceAnimated}) {
        auto face = std::make_unique<FaceAnimatedDrawable>(kind);
        face->SetImagePath(kind == kDrawableFaceImage ? picture : sequence);
        face->SetVideoType(2);
        face->SetVideoParams({1, 1, 2, 2});
        face->SetFacePointPath(points);
        drawables.push_back(std::move(face));
    }
    auto moving = std::make_unique<MotionDrawable>();
    moving->SetImagePath(picture);
    drawables.push_back(std::move(moving));

    for (auto& drawable : drawables) {
        SCOPED_TRACE(testing::Message() << "kind " << drawable->Kind());
        drawable->SetPlacement(Drawable2D::kPortrait, PixelPlacement());
        drawable->SetPlacement(Drawable2D::kLandscape, PixelPlacement());
        drawable->Prepare();
        ASSERT_NE(drawable->Texture(), 0u);
        ExpectPictureAtRectangle(Draw(*drawable), kQuadrants);
        // A clone draws the same with a texture of its own once prepared.
        std::unique_ptr<Drawable2D> copy = drawable->Clone();
        EXPECT_EQ(copy->Kind(), drawable->Kind());
        EXPECT_EQ(copy->Texture(), 0u);
        copy->Prepare();
        ASSERT_NE(copy->Texture(), 0u);
        EXPECT_NE(copy->Texture(), drawable->Texture());
        ExpectPictureAtRectangle(Draw(*copy), kQuadrants);
    }
    // Sequences step to their second frame after one frame interval (1/24 s); the still
    // face image does not.
    for (auto& drawable : drawables) {
        SCOPED_TRACE(testing::Message() << "kind " << drawable->Kind());
        drawable->Update(50.0f);
        const bool steps = drawable->Kind() == kDrawableAnimated || drawable->Kind() == kDrawableFaceAnimated;
        ExpectPictureAtRectangle(Draw(*drawable), steps ? kQuadrantsInverted : kQuadrants);
    }
}

TEST_F(DrawablesGLTest, AlphaBlendsOverTheFrame) {
    // Source-over with GL's blend function (the owner's state), against a CPU value.
    const Rgba colour = {200, 100, 50, 128};
    const std::string path = WriteImage("half.png", 4, 4, [colour](int, int) { return colour; });
    Drawable2D drawable;
    drawable.SetImagePath(path);
    drawable.SetPlacement(Drawable2D::kLandscape, PixelPlacement());
    drawable.Prepare();
    const GLuint target = SolidTexture(kW, kH, kClear);
    BindTarget(target, kW, kH, kClear);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawable.SetViewport(kW, kH, 0, 0, kW, kH);
    drawable.Render(TextureProgram());
    glDisable(GL_BLEND);
    const Pixels out = ReadTexture(target, kW, kH);
    const double a = colour[3] / 255.0;
    Rgba expected{};
    for (size_t c = 0; c < 4; ++c) expected[c] = uint8_t(std::lround(colour[c] * a + kClear[c] * (1.0 - a)));
    for (const auto& p : {std::array<int, 2>{16, 8}, {28, 16}, {39, 23}}) {
        EXPECT_LE(Difference(At(out, kW, p[0], p[1]), expected), 2) << p[0] << ", " << p[1];
    }
    EXPECT_EQ(At(out, kW, 15, 8), kClear);
}

TEST_F(DrawablesGLTest, NoImageDrawsNothing) {
    Orvix::Test::LogCapture log;
    Drawable2D drawable;
    drawable.SetImagePath(Scratch() + "/missing.png");
    drawable.SetPlacement(Drawable2D::kLandscape, PixelPlacement());
    drawable.Prepare();
    EXPECT_EQ(drawable.Texture(), 0u);
    EXPECT_TRUE(log.HasError({"missing.png"}));
    const Pixels out = Draw(drawable);
    EXPECT_EQ(At(out, kW, 28, 16), kClear);
}

TEST_F(DrawablesGLTest, MovingSpriteFollowsItsMotionThenItsPlacement) {
    MotionDrawable drawable;
    drawable.SetImagePath(Picture("picture.png", kQuadrants));
    drawable.SetPlacement(Drawable2D::kLandscape, PixelPlacement());
    drawable.Prepare();
    Motion& motion = drawable.GetMotion();
    motion.SetType(Motion::kKeyFrames);
    // Clip coordinates: from the centre (0, 0) to (0.5, -0.5) in 1 s; a quarter of the
    // frame's half-size.
    motion.AddTranslationKey({0, 0, 0, 0});
    motion.AddTranslationKey({1, 0.5f, -0.5f, 0});
    motion.AddScaleKey({0, 0.25f, 0.25f, 1});
    motion.Reset();
    drawable.Update(1000.0f);  // the pass ends
    EXPECT_FALSE(motion.Running());
    ExpectPictureAtRectangle(Draw(drawable), kQuadrants);  // back on its placement

    motion.Reset();
    drawable.Update(500.0f);  // (0.25, -0.25): centre (40, 18), half-size 8 x 6
    ASSERT_TRUE(motion.Running());
    const Pixels out = Draw(drawable);
    EXPECT_LE(Difference(At(out, kW, 35, 14), kQuadrants[0]), 2);
    EXPECT_LE(Difference(At(out, kW, 45, 14), kQuadrants[1]), 2);
    EXPECT_LE(Difference(At(out, kW, 35, 22), kQuadrants[2]), 2);
    EXPECT_LE(Difference(At(out, kW, 45, 22), kQuadrants[3]), 2);
    EXPECT_EQ(At(out, kW, 31, 18), kClear);
    EXPECT_EQ(At(out, kW, 48, 18), kClear);
    EXPECT_EQ(At(out, kW, 40, 11), kClear);
    EXPECT_EQ(At(out, kW, 40, 24), kClear);
}

TEST_F(DrawablesGLTest, FrameSteppingLoopsOrHoldsTheLastFrame) {
    for (int i = 0; i < 3; ++i) Picture(("step" + std::to_string(i) + ".png").c_str(), kQuadrants);
    struct Case {
        bool loop;
        bool keepRemainder;
        float stepMs;
        int updates;
        int64_t expected;
    };
    const Case cases[] = {
        {true, false, 50.0f, 3, 0},    // 1, 2, wraps to 0
        {false, false, 50.0f, 5, 2},   // stops on the last frame
        {true, false, 100.0f, 1, 1},   // one step an update without keep-remainder
        {true, true, 100.0f, 1, 2},    // two whole intervals in 100 ms
        {true, false, 30.0f, 1, 0},    // less than an interval
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " keep " << c.keepRemainder << " ms " << c.stepMs);
        AnimatedDrawable2D drawable;
        drawable.SetImagePath(Scratch() + "/step.png");
        drawable.SetVideoType(2);
        drawable.SetVideoParams({1, 1, 3, 3});
        drawable.SetLoop(c.loop);
        drawable.SetKeepRemainder(c.keepRemainder);
        drawable.Prepare();
        for (int u = 0; u < c.updates; ++u) drawable.Update(c.stepMs);
        EXPECT_EQ(drawable.FrameIndex(), c.expected);
    }
    // Without a decoder (no path) nothing steps.
    AnimatedDrawable2D idle;
    idle.SetLoop(false);
    idle.Prepare();
    idle.Update(1000.0f);
    EXPECT_EQ(idle.FrameIndex(), 0);
}

}  // namespace
}  // namespace Orvix::Test
