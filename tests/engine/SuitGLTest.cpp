// The suit drawing into the GL double buffer: pixels read back against hand-worked
// expectations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineProbes.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/MakeupSuit.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"
#include "support/TestTextures.h"

namespace Orvix::Test {
namespace {

using Pixels = std::vector<uint8_t>;

Pixels Gradient(int w, int h) {
    Pixels p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.insert(p.end(), {static_cast<uint8_t>(20 * x), static_cast<uint8_t>(40 * y), 77, 255});
    return p;
}

// Fills the render target's back texture with red and places its quad on the face.
class PaintPart : public ProbePart {
public:
    PaintPart() : ProbePart("paint", kPartTypeStatic) {
        needsFacePoints = true;
        buildQuad = true;
    }
    void Render(SuitRenderTarget* target, SuitFace*) override {
        glBindFramebuffer(GL_FRAMEBUFFER, target->FrameBuffer());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               target->BackTexture(), 0);
        glViewport(0, 0, target->Width(), target->Height());
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    }
};

class SuitGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        CGLProgramPool::SetProgramPool(&mPool);
    }
    void TearDown() override {
        CGLProgramPool::SetProgramPool(nullptr);
        for (GLuint t : mTextures) glDeleteTextures(1, &t);
        GLTest::TearDown();
    }
    GLuint Texture(const Pixels& rgba, int w, int h) {
        mTextures.push_back(CreateTextureEx(rgba.data(), w, h, GL_RGBA, false, false));
        return mTextures.back();
    }
    CGLProgramPool mPool;
    std::vector<GLuint> mTextures;
};

TEST_F(SuitGLTest, EmptyPartListPassesTheFrameThrough) {
    const int w = 8, h = 4;
    const Pixels frame = Gradient(w, h);
    MakeupSuit suit;
    suit.SetRenderTarget(std::make_unique<DoubleBufferTarget>());
    suit.SetInputTexture(Texture(frame, w, h));
    suit.SetSize(w, h);
    suit.SetBorrowInput(false);
    LogCapture capture;
    suit.SetParts({}, SuitFlags{});
    suit.Render(0, nullptr, 1.0f, 40.0f);
    EXPECT_EQ(ReadTexture(suit.RenderTarget()->FrontTexture(), w, h), frame);
    EXPECT_EQ(ReadTexture(suit.RenderTarget()->BackTexture(), w, h), frame);
}

// A host that reads the back (or its output texture) after a frame in which no part was
// visible gets that frame, not the picture a part drew into it a frame before.
TEST_F(SuitGLTest, AFrameWithNothingVisibleLeavesItsOwnPictureInTheOutput) {
    const int w = 8, h = 4;
    const Pixels first = Gradient(w, h);
    Pixels second = first;
    for (size_t i = 0; i < second.size(); i += 4) second[i + 2] = 200;  // another blue
    struct Case {
        const char* name;
        bool borrowInput;
        bool outputGiven;  // the host gives the texture it reads
    } cases[] = {{"own textures", false, false},
                 {"borrowed input", true, false},
                 {"output given", false, true},
                 {"borrowed input, output given", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeupSuit suit;
        suit.SetRenderTarget(std::make_unique<DoubleBufferTarget>());
        suit.SetSize(w, h);
        suit.SetBorrowInput(c.borrowInput);
        const GLuint output = c.outputGiven ? Texture(Pixels(w * h * 4, 0), w, h) : 0;
        suit.SetOutputTexture(output);
        PaintPart part;
        LogCapture capture;
        suit.SetParts({&part}, SuitFlags{});
        auto face = MakeFace(0, 1, RectF{2, 1, 3, 2}, w, h);
        SuitFace* faces[] = {face.get()};
        // Frame 1: the part paints the whole back texture red.
        suit.SetInputTexture(Texture(first, w, h));
        suit.Render(1, faces, 1.0f, 40.0f);
        const Pixels red = ReadTexture(suit.RenderTarget()->BackTexture(), w, h);
        ASSERT_EQ(red[0], 255);
        ASSERT_EQ(red[1], 0);
        if (c.outputGiven) {
            ASSERT_EQ(suit.RenderTarget()->BackTexture(), output);
        }
        // Frame 2: the part is hidden; the output holds the new frame.
        part.SetVisible(false);
        suit.SetInputTexture(Texture(second, w, h));
        suit.Render(1, faces, 1.0f, 40.0f);
        if (c.outputGiven) {
            EXPECT_EQ(suit.RenderTarget()->BackTexture(), output);
        }
        EXPECT_EQ(ReadTexture(suit.RenderTarget()->BackTexture(), w, h), second);
        EXPECT_EQ(ReadTexture(suit.RenderTarget()->FrontTexture(), w, h), second);
        suit.Clear();
    }
}

TEST_F(SuitGLTest, PartQuadLandsOnTheFrontTexture) {
    const int w = 8, h = 4;
    const Pixels frame = Gradient(w, h);
    MakeupSuit suit;
    suit.SetRenderTarget(std::make_unique<DoubleBufferTarget>());
    suit.SetInputTexture(Texture(frame, w, h));
    suit.SetSize(w, h);
    suit.SetBorrowInput(false);
    PaintPart part;
    LogCapture capture;
    suit.SetParts({&part}, SuitFlags{});
    auto face = MakeFace(0, 1, RectF{2, 1, 3, 2}, w, h);
    SuitFace* faces[] = {face.get()};
    suit.Render(1, faces, 1.0f, 40.0f);
    // Columns 2..4 of rows 1..2 turn red; the rest keeps the frame.
    Pixels expected = frame;
    for (int y = 1; y <= 2; ++y)
        for (int x = 2; x <= 4; ++x) {
            uint8_t* p = &expected[static_cast<size_t>((y * w + x) * 4)];
            p[0] = 255;
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    const Pixels front = ReadTexture(suit.RenderTarget()->FrontTexture(), w, h);
    if (front != expected) SaveImage("suit_quad_actual", front, w, h);
    EXPECT_EQ(front, expected);
}

// Paints the whole back red without reading it, and says so: its picture is swapped to the
// front where the suit may swap.
class WholePaintPart : public PaintPart {
public:
    WholePaintPart() { mOverwritesBack = true; }
    void Render(SuitRenderTarget* target, SuitFace* face) override {
        PaintPart::Render(target, face);
        NoteBackDrawn(target, false, true);
    }
};

// Draws nothing: the suit still lays its quad of the back texture onto the front.
class QuadOnlyPart : public ProbePart {
public:
    QuadOnlyPart() : ProbePart("quad", kPartTypeStatic) {
        needsFacePoints = true;
        buildQuad = true;
    }
    void Render(SuitRenderTarget*, SuitFace*) override {}
};

// A whole-frame part, then a part that lays an undrawn back onto the front: the back must
// hold the picture (the red frame) again after the swap, and a swap never writes a borrowed
// input. The same picture with the copy and with the swap, on two frames running.
TEST_F(SuitGLTest, WholeFrameSwapKeepsThePictureForTheNextPart) {
    const int w = 8, h = 4;
    const Pixels frame = Gradient(w, h);
    Pixels red;
    for (int i = 0; i < w * h; ++i) red.insert(red.end(), {255, 0, 0, 255});
    for (const bool swap : {false, true})
        for (const bool borrow : {false, true}) {
            SCOPED_TRACE(std::string(swap ? "swap" : "copy") + (borrow ? ", borrowed input" : ", own input"));
            const GLuint input = Texture(frame, w, h);
            MakeupSuit suit;
            suit.SetRenderTarget(std::make_unique<DoubleBufferTarget>());
            suit.SetInputTexture(input);
            suit.SetSize(w, h);
            suit.SetBorrowInput(borrow);
            suit.SetSwapWholeFrame(swap);
            WholePaintPart paint;
            QuadOnlyPart quad;
            LogCapture capture;
            suit.SetParts({&paint, &quad}, SuitFlags{});
            auto face = MakeFace(0, 1, RectF{0, 0, static_cast<float>(w), static_cast<float>(h)}, w, h);
            SuitFace* faces[] = {face.get()};
            for (int frameIndex = 0; frameIndex < 2; ++frameIndex) {
                suit.Render(1, faces, 1.0f, 40.0f);
                EXPECT_EQ(ReadTexture(suit.RenderTarget()->FrontTexture(), w, h), red) << "frame " << frameIndex;
                // Copies lay the picture onto a borrowed input (the front); a swap never writes it.
                EXPECT_EQ(ReadTexture(input, w, h), !swap && borrow ? red : frame);
            }
        }
}

}  // namespace
}  // namespace Orvix::Test
