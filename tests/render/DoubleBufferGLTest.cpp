// The double buffer on a live context: initialisation, borrowed textures, whole and
// mesh copies between front and back, CopyTo.
#include <gtest/gtest.h>

#include <cmath>

#include "PoolGLTest.h"
#include "RenderTestUtil.h"
#include "render/DoubleBuffer.h"
#include "render/GLProgramPool.h"
#include "render/SVFilterBase.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

using Pixels = std::vector<uint8_t>;

class DoubleBufferGLTest : public OvTest::PoolGLTest {};

// Init copies the source into both textures. A second Init of the same size has to keep the
// texture names, so a name read earlier still belongs to the buffer; a new size has to give
// textures of that size.
TEST_F(DoubleBufferGLTest, InitCopiesTheSourceAndKeepsNamesForTheSameSize) {
    const int w = 6, h = 4;
    const Pixels picture = OvTest::Gradient(w, h);
    DoubleBuffer buffer;
    buffer.Init(Texture(picture, w, h), w, h);
    EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), w, h), picture);
    EXPECT_EQ(OvTest::ReadTexture(buffer.BackTexture(), w, h), picture);
    const GLuint front = buffer.FrontTexture(), back = buffer.BackTexture();
    buffer.Init(Texture(picture, w, h), w, h);
    EXPECT_EQ(buffer.FrontTexture(), front);
    EXPECT_EQ(buffer.BackTexture(), back);

    const Pixels other = OvTest::Gradient(3, 5);
    buffer.Init(Texture(other, 3, 5), 3, 5);
    int fw = 0, fh = 0;
    OvTest::TextureSize(buffer.FrontTexture(), &fw, &fh);
    EXPECT_EQ(fw, 3);
    EXPECT_EQ(fh, 5);
    EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), 3, 5), other);
    EXPECT_EQ(OvTest::ReadTexture(buffer.BackTexture(), 3, 5), other);
    // Init must leave the view framebuffer bound, whatever it bound for its copies, or the
    // caller's next draw would land elsewhere.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), GLPlatform::ViewFramebuffer());
}

TEST_F(DoubleBufferGLTest, PassDrawsIntoBackAndMeshCopiesOntoFront) {
    const int w = 4, h = 4;
    const Pixels frame = Solid(w, h, 10, 20, 30), effect = OvTest::Gradient(w, h);
    DoubleBuffer buffer;
    // A back of 0 makes the buffer supply its own back texture, and the false makes it copy the
    // frame into a front of its own instead of borrowing the source.
    buffer.InitFromSource(Texture(frame, w, h), 0, w, h, false);

    // A part's pass renders into the buffer's frame buffer with the back texture.
    SVFilterBase pass;
    pass.Initialize();
    pass.SetTargetFrameBuffer(buffer.FrameBuffer());
    pass.SetTargetTexture(buffer.BackTexture());
    pass.BindSource(Texture(effect, w, h), w, h, 0);
    // The pass returns the texture it rendered into, which shows that it used the target set above
    // and none of its own. Front must still hold the frame at this point.
    ASSERT_EQ(pass.FilterToFBO(), buffer.BackTexture());
    EXPECT_EQ(OvTest::ReadTexture(buffer.BackTexture(), w, h), effect);
    EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), w, h), frame);

    // The mesh covers the upper half (rows 2..3): only there does front change.
    const float positions[] = {0, 2, 4, 2, 0, 4, 4, 4};
    // Positions are in pixels and texture coordinates in 0..1, so row 2 of 4 becomes 0.5 and the
    // quad samples the same rows it covers.
    const float texcoords[] = {0, 0.5f, 1, 0.5f, 0, 1, 1, 1};
    const GLushort indices[] = {0, 1, 2, 1, 3, 2};
    buffer.DrawElements(positions, texcoords, 6, indices);
    Pixels expected = frame;
    // A row takes 4 * 4 = 16 bytes, so the effect is copied from byte 32 to the end, byte 64, and
    // rows 0 and 1 keep the frame.
    std::copy(effect.begin() + 2 * w * 4, effect.end(), expected.begin() + 2 * w * 4);
    EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), w, h), expected);

    // Whole-texture copy back: back := front.
    buffer.DrawArrays(buffer.FrontTexture(), buffer.BackTexture());
    EXPECT_EQ(OvTest::ReadTexture(buffer.BackTexture(), w, h), expected);
}

TEST_F(DoubleBufferGLTest, BorrowedTexturesAreUsedInPlaceAndNeverDeleted) {
    const int w = 4, h = 2;
    const Pixels frame = OvTest::Gradient(w, h);
    const GLuint source = Texture(frame, w, h);
    const GLuint other = Texture(Solid(w, h, 1, 2, 3), w, h);
    {
        DoubleBuffer buffer;
        // With borrowing on, the front is the source texture itself; only the back is made by the
        // buffer, and it is filled with the frame.
        buffer.InitFromSource(source, 0, w, h, true);
        EXPECT_EQ(buffer.FrontTexture(), source);
        EXPECT_NE(buffer.BackTexture(), source);
        EXPECT_EQ(OvTest::ReadTexture(buffer.BackTexture(), w, h), frame);

        // The same buffer is set up again with a back texture from the caller. That texture is
        // used under its own name, and its old pixels are overwritten with the frame, as filling
        // is the default.
        buffer.InitFromSource(source, other, w, h, true);
        EXPECT_EQ(buffer.BackTexture(), other);
        EXPECT_EQ(OvTest::ReadTexture(other, w, h), frame);

        // Drawing onto front draws into the borrowed source itself.
        const Pixels red = Solid(w, h, 255, 0, 0);
        buffer.DrawArrays(Texture(red, w, h), buffer.BackTexture());
        const float positions[] = {0, 0, 4, 0, 0, 2, 4, 2};
        const float texcoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        const GLushort indices[] = {0, 1, 2, 1, 3, 2};
        // Red went into the back first; this full quad carries it to the front, which is the
        // borrowed source.
        buffer.DrawElements(positions, texcoords, 6, indices);
        EXPECT_EQ(OvTest::ReadTexture(source, w, h), red);
        buffer.Release();
    }
    // By now both Release and the destructor have run, and neither may delete a texture the caller
    // lent.
    EXPECT_EQ(glIsTexture(source), GL_TRUE);
    EXPECT_EQ(glIsTexture(other), GL_TRUE);
}

TEST_F(DoubleBufferGLTest, BackIsFilledOnlyWhenAsked) {
    const int w = 4, h = 2;
    const Pixels frame = OvTest::Gradient(w, h);
    const Pixels blue = Solid(w, h, 0, 0, 255);
    const GLuint source = Texture(frame, w, h);
    for (const bool borrow : {true, false}) {
        SCOPED_TRACE(borrow ? "borrowed front" : "own front");
        const GLuint other = Texture(blue, w, h);
        DoubleBuffer buffer;
        // The last argument turns off the filling of the back, so a caller about to overwrite the
        // whole back can save that copy.
        buffer.InitFromSource(source, other, w, h, borrow, false);
        EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), w, h), frame);
        EXPECT_EQ(OvTest::ReadTexture(other, w, h), blue) << "back untouched";
        // The skipped copy can be made up for later, and it reads from the source given to
        // InitFromSource.
        buffer.FillBackFromSource();
        EXPECT_EQ(OvTest::ReadTexture(other, w, h), frame);
        buffer.Release();
    }
}

TEST_F(DoubleBufferGLTest, SwapMakesTheBackTheFrontAndNeverWritesABorrowedSource) {
    const int w = 4, h = 2;
    const Pixels frame = OvTest::Gradient(w, h);
    const Pixels red = Solid(w, h, 255, 0, 0), green = Solid(w, h, 0, 255, 0);
    for (const bool borrow : {true, false}) {
        SCOPED_TRACE(borrow ? "borrowed front" : "own front");
        const GLuint source = Texture(frame, w, h);
        DoubleBuffer buffer;
        buffer.InitFromSource(source, 0, w, h, borrow);
        // A whole-frame pass into the back, then the swap: the picture is the front.
        buffer.DrawArrays(Texture(red, w, h), buffer.BackTexture());
        // The name is read before the swap, because afterwards it should be the front's.
        const GLuint back = buffer.BackTexture();
        ASSERT_TRUE(buffer.SwapFrontBack());
        EXPECT_EQ(buffer.FrontTexture(), back);
        EXPECT_NE(buffer.BackTexture(), back);
        // A plain exchange would make a borrowed source the next render target and destroy the
        // frame. The buffer therefore has to bring in another texture as the back.
        EXPECT_NE(buffer.BackTexture(), source) << "the source is never a target";
        EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), w, h), red);
        // A second pass and swap: the first picture's texture is written again.
        buffer.DrawArrays(Texture(green, w, h), buffer.BackTexture());
        ASSERT_TRUE(buffer.SwapFrontBack());
        EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), w, h), green);
        // Two swaps return to the first back. With B as that texture and X as the one brought in,
        // the pair of front and back goes from source, B to B, X and then to X, B.
        EXPECT_EQ(buffer.BackTexture(), back);
        // The back still holds the red of the first pass, so reading green from it proves that the
        // copy took place.
        buffer.FillBackFromFront();
        EXPECT_EQ(OvTest::ReadTexture(buffer.BackTexture(), w, h), green);
        EXPECT_EQ(OvTest::ReadTexture(source, w, h), frame) << "the source keeps the frame";
        // The next frame starts from the usual roles.
        buffer.InitFromSource(source, 0, w, h, borrow);
        // The front's name is known only when borrowing; otherwise only its pixels can be
        // compared.
        if (borrow) {
            EXPECT_EQ(buffer.FrontTexture(), source);
        }
        EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), w, h), frame);
        EXPECT_EQ(OvTest::ReadTexture(buffer.BackTexture(), w, h), frame);
        buffer.Release();
        EXPECT_EQ(glIsTexture(source), GL_TRUE);
    }
}

TEST_F(DoubleBufferGLTest, NullMeshDrawsNothing) {
    const int w = 2, h = 2;
    const Pixels frame = OvTest::Gradient(w, h);
    DoubleBuffer buffer;
    buffer.Init(Texture(frame, w, h), w, h);
    // A framebuffer of the test's own is bound as a marker: if the call bound anything, even the
    // view framebuffer on its way out, the binding read back would differ.
    GLuint scratch = 0;
    glGenFramebuffers(1, &scratch);
    glBindFramebuffer(GL_FRAMEBUFFER, scratch);
    const float positions[] = {0, 0, 2, 0, 0, 2};
    buffer.DrawElements(positions, positions, 3, nullptr);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), scratch);
    // The view framebuffer is bound before the deletion, since deleting a bound framebuffer makes
    // GL fall back to binding 0.
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &scratch);
    EXPECT_EQ(OvTest::ReadTexture(buffer.FrontTexture(), w, h), frame);
}

TEST_F(DoubleBufferGLTest, CopyToCreatesOrFillsTheCallersTexture) {
    const int w = 5, h = 3;
    const Pixels frame = OvTest::Gradient(w, h);
    DoubleBuffer buffer;
    buffer.Init(Texture(frame, w, h), w, h);
    // A name of 0 asks CopyTo to create the texture, sized like the buffer.
    GLuint copy = 0;
    buffer.CopyTo(&copy);
    ASSERT_NE(copy, 0u);
    // The new texture belongs to the caller, so the test adds it to the fixture's list.
    mTextures.push_back(copy);
    int cw = 0, ch = 0;
    OvTest::TextureSize(copy, &cw, &ch);
    EXPECT_EQ(cw, w);
    EXPECT_EQ(ch, h);
    EXPECT_EQ(OvTest::ReadTexture(copy, w, h), frame);

    GLuint existing = Texture(Solid(w, h, 0, 0, 0), w, h);
    buffer.CopyTo(&existing);
    EXPECT_EQ(OvTest::ReadTexture(existing, w, h), frame);
}

// A full-frame quad from back to front is a copy texel for texel; with blending or the
// scissor on, or texture coordinates that turn the picture, the draw keeps its effect.
TEST_F(DoubleBufferGLTest, FullFrameQuadCopiesTexelsAndOtherDrawsKeepTheirEffect) {
    const int w = 7, h = 5;
    Pixels back(static_cast<size_t>(w) * h * 4), front = Solid(w, h, 40, 80, 120, 200);
    // The pattern varies between channels and texels, so a shift or swap shows up, and it gives
    // varying alphas for the blend. Byte 5, for example, is 5 * 37 + 1 * 11 = 196.
    for (size_t i = 0; i < back.size(); ++i) back[i] = static_cast<uint8_t>((i * 37 + i / 4 * 11) % 256);
    const float fw = float(w), fh = float(h);
    const float positions[] = {0, 0, fw, 0, 0, fh, fw, fh};
    const float straight[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Only the vertical coordinate is turned round: the corner at y 0 samples 1.
    const float upsideDown[] = {0, 1, 1, 1, 0, 0, 1, 0};
    const GLushort indices[] = {0, 1, 2, 2, 1, 3};
    enum class State { kPlain, kBlend, kScissorRow2, kUpsideDown };
    for (const State state : {State::kPlain, State::kBlend, State::kScissorRow2, State::kUpsideDown}) {
        SCOPED_TRACE(static_cast<int>(state));
        DoubleBuffer buffer;
        // The front is copied rather than borrowed, and the back is not filled, which keeps the
        // pattern there.
        buffer.InitFromSource(Texture(front, w, h), Texture(back, w, h), w, h, false, false);
        Pixels expected = front;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const size_t i = (static_cast<size_t>(y) * w + x) * 4 + c;
                    // The mirrored row, so that y 0 of 5 takes row 4.
                    const size_t flipped = (static_cast<size_t>(h - 1 - y) * w + x) * 4 + c;
                    const size_t alpha = (static_cast<size_t>(y) * w + x) * 4 + 3;
                    switch (state) {
                        case State::kPlain: expected[i] = back[i]; break;
                        case State::kUpsideDown: expected[i] = back[flipped]; break;
                        case State::kScissorRow2: if (y == 2) expected[i] = back[i]; break;
                        case State::kBlend: {
                            const float a = back[alpha] / 255.0f;
                            // The blend factors apply to the alpha channel as well. In the first
                            // texel the back alpha is 111, so a is about 0.435: red gives 0 + 40 *
                            // 0.565, or 23, and alpha gives 111 * 0.435 + 200 * 0.565, or 161.
                            expected[i] = static_cast<uint8_t>(std::lround(back[i] * a + front[i] * (1.0f - a)));
                            break;
                        }
                    }
                }
        // The state is switched on only after the set-up, so that it affects the draw under test
        // and not the copies that prepare it.
        if (state == State::kBlend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else if (state == State::kScissorRow2) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 2, w, 1);
        }
        buffer.DrawElements(positions, state == State::kUpsideDown ? upsideDown : straight, 6, indices);
        // Both switches belong to the context and would otherwise carry over into the next round's
        // set-up.
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        const Pixels got = OvTest::ReadTexture(buffer.FrontTexture(), w, h);
        ASSERT_EQ(got.size(), expected.size());
        // Copies must match exactly, while blending may be off by 1 through rounding in the
        // renderer.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], state == State::kBlend ? 1 : 0) << "byte " << i;
    }
}

}  // namespace
}  // namespace Orvix
