// The filter-pass base on a live context: copies, chaining, targets, several inputs,
// meshes, read-backs and failures. Expected pixels come from the input rows themselves
// or from hand-worked values.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PoolGLTest.h"
#include "RenderTestUtil.h"
#include "nuvik/Matrix4.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/ImageLoader.h"
#include "render/SVFilterBase.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

using Pixels = std::vector<uint8_t>;

// Three sources, a material and the mask into one output:
// r = source 0 red, g = source 1 green, b = source 2 blue, a = material red x mask.
class MixPass : public SVFilterBase {
public:
    // The folder is kept by value. Initialize writes the two shader files into it and gives their
    // paths to the program pool.
    explicit MixPass(std::string folder) : mFolder(std::move(folder)) {}
    // Release comes first, so a second call starts without the textures of the first. Both files
    // have to be on disk before AddProgram gets their paths.
    void Initialize() override {
        Release();
        // This class sets neither position, texcoord nor mvpMatrix. They are left to the base
        // pass, so renaming one here would cut the shader off from its vertex data or matrix.
        OvTest::WriteTextFile(mFolder + "/mix.vs", R"(#version 120
attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;
void main() { gl_Position = mvpMatrix * position; vTexcoord = texcoord; })");
        // Each output channel depends on its own input, so a texture bound to the wrong unit shows
        // in exactly one channel. The sampler called texture gets no unit in BindTexture below; it
        // is left to the base, or to GL's default of unit 0.
        OvTest::WriteTextFile(mFolder + "/mix.fs", R"(#version 120
uniform sampler2D texture;
uniform sampler2D source1;
uniform sampler2D source2;
uniform sampler2D material;
uniform sampler2D mask;
varying vec2 vTexcoord;
void main() {
    gl_FragColor = vec4(texture2D(texture, vTexcoord).r, texture2D(source1, vTexcoord).g,
                        texture2D(source2, vTexcoord).b,
                        texture2D(material, vTexcoord).r * texture2D(mask, vTexcoord).r);
})");
        // The pool owns the program and the pass only points to it. Type 9001 is part of the key,
        // so it must not be shared with other shader files in the same pool.
        mProgram = CGLProgramPool::GetProgramPool()->AddProgram(
            9001, (mFolder + "/mix.vs").c_str(), (mFolder + "/mix.fs").c_str(), nullptr);
    }
    // The base binds its own input first, then the four extra ones follow on units 1 to 4: source
    // 1 on unit 1, source 2 on 2, material 0 on 3, the mask on 4. The two arrays are matched by
    // index, so their order must change together.
    void BindTexture() override {
        SVFilterBase::BindTexture();
        const GLuint units[] = {mSources[1], mSources[2], mMaterials[0], mExtraInputs[kMaskIndex]};
        const char* names[] = {"source1", "source2", "material", "mask"};
        for (int i = 0; i < 4; ++i) {
            glActiveTexture(GL_TEXTURE1 + i);
            glBindTexture(GL_TEXTURE_2D, units[i]);
            mProgram->SetUniform1i(names[i], i + 1);
        }
        // The active unit is global GL state. Left at unit 4, the next glBindTexture of other code
        // would replace the mask instead of the texture on unit 0.
        glActiveTexture(GL_TEXTURE0);
    }

private:
    std::string mFolder;
};

class FilterBaseGLTest : public OvTest::PoolGLTest {
protected:
    // Reads the whole current output as tightly packed RGBA, four bytes a pixel. A failed read is
    // recorded but does not stop the test; the caller then gets the buffer as it is, zeros if
    // nothing was written.
    static Pixels Read(SVFilterBase& pass) {
        Pixels out(static_cast<size_t>(pass.Width()) * pass.Height() * 4);
        EXPECT_TRUE(pass.ReadPixels(out.data()));
        return out;
    }

    // googletest builds a new fixture for each test, so files written here are not shared between
    // tests.
    OvTest::TempDir mDir;
};

// Width and height differ and the width is odd, so swapped sizes or turned rows would change the
// bytes compared. A base pass without a shader of its own has to copy its source exactly.
TEST_F(FilterBaseGLTest, CopyPassKeepsRowsAndChains) {
    const int w = 7, h = 5;
    const Pixels picture = OvTest::Gradient(w, h);
    SVFilterBase first, second;
    first.Initialize();
    second.Initialize();
    EXPECT_FLOAT_EQ(first.Opacity(), 1.0f);
    first.BindSource(Texture(picture, w, h), w, h, 0);
    const GLuint out1 = first.FilterToFBO();
    ASSERT_NE(out1, 0u);
    EXPECT_EQ(Read(first), picture);
    EXPECT_EQ(OvTest::ReadTexture(out1, w, h), picture);

    // The second pass samples the first one's output texture directly, without a copy in between.
    // The first pass must therefore stay alive, and not draw again, until the second has drawn.
    second.BindSource(out1, w, h, 0);
    const GLuint out2 = second.FilterToFBO();
    ASSERT_NE(out2, 0u);
    // Had both passes the same texture, the second would read the image it is drawing to, which GL
    // leaves undefined.
    EXPECT_NE(out2, out1);
    EXPECT_EQ(Read(second), picture);

    // A rectangle read: rows 1..2, columns 2..4.
    Pixels rect(3 * 2 * 4);
    ASSERT_TRUE(second.ReadPixelsRect(2, 1, 3, 2, rect.data()));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            for (int c = 0; c < 4; ++c) {
                // The rectangle is packed with its own row length of 3, the picture with 7. Its
                // first byte is picture byte (1 * 7 + 2) * 4 = 36.
                EXPECT_EQ(rect[(y * 3 + x) * 4 + c], picture[((y + 1) * w + x + 2) * 4 + c]);
            }
        }
    }
    Pixels whole(w * h * 4);
    ASSERT_TRUE(second.ReadPixelsRect(0, 0, w, h, whole.data()));
    EXPECT_EQ(whole, Read(second));
    // glIsFramebuffer is false for name 0, so the view has to be a real frame buffer object here.
    // The binding query then shows that drawing and reading back left it bound.
    EXPECT_EQ(glIsFramebuffer(GLPlatform::ViewFramebuffer()), GL_TRUE);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), GLPlatform::ViewFramebuffer());
}

TEST_F(FilterBaseGLTest, FileToTextureToReadBackKeepsTheTopRowFirst) {
    // 4 x 3 picture: top-left red, bottom-right blue, all else grey.
    cv::Mat bgr(3, 4, CV_8UC3, cv::Scalar(90, 90, 90));
    // OpenCV addresses by row, then column, and keeps the bytes as blue, green, red: (0, 0, 255)
    // is red at the top left, and (255, 0, 0) at (2, 3) is blue at the bottom right.
    bgr.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 0, 255);
    bgr.at<cv::Vec3b>(2, 3) = cv::Vec3b(255, 0, 0);
    const std::string path = mDir.File("asym.png");
    ASSERT_TRUE(cv::imwrite(path, bgr));
    int w = 0, h = 0;
    const GLuint texture = LoadTextureFromFile(path, &w, &h, false);
    ASSERT_NE(texture, 0u);
    mTextures.push_back(texture);
    SVFilterBase pass;
    pass.Initialize();
    pass.BindSource(texture, w, h, 0);
    ASSERT_NE(pass.FilterToFBO(), 0u);
    // The output is 4 * 3 * 4 = 48 bytes, so bytes 0 to 3 are the top left pixel and 44 to 47 the
    // bottom right one. A picture turned upside down would have grey in both places.
    const Pixels out = Read(pass);
    EXPECT_EQ((Pixels(out.begin(), out.begin() + 4)), (Pixels{255, 0, 0, 255}));      // row 0 = top
    EXPECT_EQ((Pixels(out.end() - 4, out.end())), (Pixels{0, 0, 255, 255}));          // last = bottom right
    EXPECT_EQ((Pixels(out.begin() + 4, out.begin() + 8)), (Pixels{90, 90, 90, 255}));
}

// Every refusal has to leave a logged error and the earlier state as it was; no call here may end
// in a crash or a half-changed pass.
TEST_F(FilterBaseGLTest, RefusesMissingInputsAndPrograms) {
    OvTest::LogCapture log;
    SVFilterBase pass;
    pass.Initialize();
    EXPECT_EQ(pass.FilterToFBO(), 0u);
    EXPECT_TRUE(log.HasError({"No texture"}));

    const GLuint a = Texture(Solid(2, 2, 1, 2, 3, 4), 2, 2);
    pass.BindSource(a, 2, 2, 0);
    // Texture 0 and slot 3 are both refused. Source slots run from 0 to 2, and the check on
    // Source(0) below shows that a refused bind does not unbind the texture already there.
    pass.BindSource(0, 2, 2, 0);
    EXPECT_TRUE(log.HasError({"error parameters.(id:0,slot:0)"}));
    pass.BindSource(a, 2, 2, 3);
    EXPECT_TRUE(log.HasError({"error parameters.(id:" + std::to_string(a) + ",slot:3)"}));
    EXPECT_EQ(pass.Source(0), a);

    SVFilterBase uninitialised;
    uninitialised.BindSource(a, 2, 2, 0);
    // The log is emptied so that the error found next can only come from this draw.
    log.Clear();
    EXPECT_EQ(uninitialised.FilterToFBO(), 0u);
    EXPECT_TRUE(log.HasError({"Not initialized!"}));

    // 16 bytes would hold a 2 x 2 RGBA picture, but this pass has never drawn, so there is no
    // output to read.
    Pixels out(16);
    EXPECT_FALSE(uninitialised.ReadPixels(out.data()));
    EXPECT_TRUE(log.HasError({"ReadPixels No Texture!"}));

    const auto before = pass.Material(0);
    // Slot 10 is one past the end: slot 9 is still accepted in MaterialFromFile below. The refused
    // call must not touch slot 0 either.
    pass.LoadMaterialData(out.data(), 2, 2, 10, GL_RGBA);
    EXPECT_TRUE(log.HasError({"error parameters.(address:", "slot:10)"}));
    EXPECT_EQ(pass.Material(0), before);
    pass.LoadMaterialFile(mDir.File("missing.png").c_str(), 1);
    EXPECT_EQ(pass.Material(1), 0u);
    EXPECT_TRUE(log.HasError({"missing.png"}));
}

// The output follows the size of source 0. After the change from 4 x 4 to 9 x 3, Read takes 9 * 3
// * 4 = 108 bytes, where an output left from the first draw would hold only 64.
TEST_F(FilterBaseGLTest, NewSourceSizeGivesANewOutput) {
    SVFilterBase pass;
    pass.Initialize();
    pass.BindSource(Texture(OvTest::Gradient(4, 4), 4, 4), 4, 4, 0);
    ASSERT_NE(pass.FilterToFBO(), 0u);
    const Pixels wide = OvTest::Gradient(9, 3);
    pass.BindSource(Texture(wide, 9, 3), 9, 3, 0);
    const GLuint out = pass.FilterToFBO();
    ASSERT_NE(out, 0u);
    int w = 0, h = 0;
    OvTest::TextureSize(out, &w, &h);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(Read(pass), wide);
}

// A pass can draw to its own texture or to a borrowed one. Each draw uses a new colour (red,
// green, then blue), so a texture left over from an earlier draw is seen at once.
TEST_F(FilterBaseGLTest, ChangingTargetsNeverHandsOutAStaleTexture) {
    const int w = 4, h = 4;
    const Pixels red = Solid(w, h, 255, 0, 0, 255), green = Solid(w, h, 0, 255, 0, 255),
                 blue = Solid(w, h, 0, 0, 255, 255);
    SVFilterBase pass, host;
    pass.Initialize();
    host.Initialize();
    host.BindSource(Texture(red, w, h), w, h, 0);
    ASSERT_NE(host.FilterToFBO(), 0u);  // host now has its own frame buffer

    pass.BindSource(Texture(red, w, h), w, h, 0);
    const GLuint own = pass.FilterToFBO();
    ASSERT_NE(own, 0u);

    // Render into the host's frame buffer with a borrowed target texture.
    const GLuint target = Texture(Solid(w, h, 9, 9, 9, 9), w, h);
    // Frame buffer and texture are both borrowed: the host's frame buffer with a texture of this
    // test attached. FilterToFBO then returns the borrowed texture, and ReadPixels reads that one
    // and not the pass's own.
    pass.SetTargetFrameBuffer(host.GetFrameBuffer());
    pass.SetTargetTexture(target);
    pass.BindSource(Texture(green, w, h), w, h, 0);
    EXPECT_EQ(pass.FilterToFBO(), target);
    EXPECT_EQ(OvTest::ReadTexture(target, w, h), green);
    EXPECT_EQ(Read(pass), green);

    // Back to the own target: the own texture is drawn again, not handed out stale.
    pass.SetTargetFrameBuffer(0);
    // Zero for both gives up the borrowed target. The old green result in it has to survive the
    // blue draw that follows.
    pass.SetTargetTexture(0);
    pass.BindSource(Texture(blue, w, h), w, h, 0);
    const GLuint again = pass.FilterToFBO();
    EXPECT_EQ(again, own);
    EXPECT_EQ(OvTest::ReadTexture(again, w, h), blue);
    EXPECT_EQ(OvTest::ReadTexture(target, w, h), green);
}

// Each source has its own value in every channel, so 10, 50 and 90 can only come from source 0
// red, source 1 green and source 2 blue.
TEST_F(FilterBaseGLTest, MixesSourcesMaterialAndMask) {
    const int w = 8, h = 2;
    MixPass pass(mDir.Path());
    pass.Initialize();
    ASSERT_NE(pass.Program(), nullptr);
    // A pool entry may exist without a linked program, so the GL name is checked as well as the
    // pointer.
    ASSERT_NE(pass.Program()->Program(), 0u);
    pass.BindSource(Texture(Solid(w, h, 10, 20, 30, 255), w, h), w, h, 0);
    pass.BindSource(Texture(Solid(w, h, 40, 50, 60, 255), w, h), w, h, 1);
    pass.BindSource(Texture(Solid(w, h, 70, 80, 90, 255), w, h), w, h, 2);
    const Pixels material = Solid(w, h, 200, 0, 0, 255);
    pass.LoadMaterialData(material.data(), w, h, 0, GL_RGBA);
    // The mask has one byte a pixel, 8 * 2 = 16 in all, with 255 in columns 0 to 3 and 0 in
    // columns 4 to 7.
    std::vector<uint8_t> mask(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) mask[y * w + x] = x < w / 2 ? 255 : 0;
    }
    pass.LoadMaskData(mask.data(), w, h);
    EXPECT_TRUE(pass.HasMask());
    ASSERT_NE(pass.FilterToFBO(), 0u);
    const Pixels out = Read(pass);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &out[(y * w + x) * 4];
            // Alpha is 200 * 255 / 255 = 200 at column 3 and 200 * 0 = 0 at column 4. The colours
            // stay whole where alpha is 0, so the pass has to draw without alpha blending, which
            // would fade them out.
            EXPECT_EQ((Pixels(p, p + 4)), (Pixels{10, 50, 90, static_cast<uint8_t>(x < w / 2 ? 200 : 0)}))
                << x << "," << y;
        }
    }

    // Releasing drops the own mask and the reference to it; an outside mask stays.
    pass.Release();
    EXPECT_FALSE(pass.HasMask());
    EXPECT_EQ(pass.ExtraTexture(SVFilterBase::kMaskIndex), 0u);
    EXPECT_EQ(pass.Material(0), 0u);
    const GLuint outside = Texture(Solid(2, 2, 1, 1, 1, 1), 2, 2);
    pass.SetMaskTexture(outside);
    pass.Release();
    EXPECT_EQ(pass.ExtraTexture(SVFilterBase::kMaskIndex), outside);
}

// cv::Mat takes rows before columns, so this picture is 3 wide and 2 high. Its bytes are blue 1,
// green 2, red 3, alpha 4 and come back as 3, 2, 1, 4: red and blue change places, and the low
// alpha does not scale the colours.
TEST_F(FilterBaseGLTest, MaterialFromFile) {
    cv::Mat bgra(2, 3, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    const std::string path = mDir.File("material.png");
    ASSERT_TRUE(cv::imwrite(path, bgra));
    SVFilterBase pass;
    pass.Initialize();
    pass.LoadMaterialFile(path.c_str(), 9);
    ASSERT_NE(pass.Material(9), 0u);
    EXPECT_EQ(OvTest::ReadTexture(pass.Material(9), 3, 2), Solid(3, 2, 3, 2, 1, 4));
}

TEST_F(FilterBaseGLTest, MeshAndCallerVerticesDrawOnlyWhatTheyCover) {
    const int w = 4, h = 2;
    const Pixels picture = OvTest::Gradient(w, h);
    const Pixels blue = Solid(w, h, 0, 0, 255, 255);
    SVFilterBase pass, host;
    pass.Initialize();
    host.Initialize();
    host.BindSource(Texture(blue, w, h), w, h, 0);
    ASSERT_NE(host.FilterToFBO(), 0u);
    // The target starts out blue, and pixels the mesh leaves out must still be blue afterwards. So
    // a draw into a borrowed target may not clear it first.
    const GLuint target = Texture(blue, w, h);
    pass.SetTargetFrameBuffer(host.GetFrameBuffer());
    pass.SetTargetTexture(target);
    pass.BindSource(Texture(picture, w, h), w, h, 0);

    // Two triangles over the left half (pixels 0..2 of 4), texture coordinates alike.
    const float positions[] = {0, 0, 2, 0, 0, 2, 2, 2};
    // Positions are in pixels, texture coordinates in 0 to 1. The centre of pixel 0 at x = 0.5
    // gets 0.5 / 2 * 0.5 = 0.125, the centre of texel 0 of 4, so filtering blends nothing and the
    // bytes match exactly.
    const float texcoords[] = {0, 0, 0.5f, 0, 0, 1, 0.5f, 1};
    // Both triangles share the edge between vertices 1 and 2 and turn the same way. The 6 passed
    // to the draw counts indices, not vertices or triangles.
    const GLushort indices[] = {0, 1, 2, 1, 3, 2};
    EXPECT_EQ(pass.FilterToFBOMesh(positions, nullptr, texcoords, nullptr, 6, indices), target);
    Pixels expected = blue;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 2; ++x) {
            for (int c = 0; c < 4; ++c) expected[(y * w + x) * 4 + c] = picture[(y * w + x) * 4 + c];
        }
    }
    EXPECT_EQ(OvTest::ReadTexture(target, w, h), expected);

    // The whole quad with mirrored texture coordinates.
    const float quad[] = {0, 0, float(w), 0, 0, float(h), float(w), float(h)};
    // The texture coordinate runs from 1 at the left to 0 at the right, so output column 0 shows
    // picture column 3. Rows are not turned.
    const float mirrored[] = {1, 0, 0, 0, 1, 1, 0, 1};
    EXPECT_EQ(pass.FilterToFBOWithTexCoords(quad, mirrored), target);
    const Pixels out = OvTest::ReadTexture(target, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(out[(y * w + x) * 4 + c], picture[(y * w + (w - 1 - x)) * 4 + c]);
            }
        }
    }
    // Without texture coordinates the pass uses upright ones. The mirrored picture from the draw
    // before must be fully covered.
    EXPECT_EQ(pass.FilterToFBOWithTexCoords(quad, nullptr), target);
    EXPECT_EQ(OvTest::ReadTexture(target, w, h), picture);
}

TEST_F(FilterBaseGLTest, RenderToScreenAndSubImages) {
    const int w = 4, h = 4;
    SVFilterBase pass;
    pass.Initialize();
    const GLuint source = Texture(Solid(w, h, 0, 200, 0, 255), w, h);
    pass.BindSource(source, w, h, 0);
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0, OvTest::kGLTestWidth, 0, OvTest::kGLTestHeight, -1, 1);
    // The projection maps one unit to one pixel, so the quad covers 10 to 30 in both directions:
    // (20, 20) lies inside and (40, 40) keeps the clear colour.
    const float positions[] = {10, 10, 30, 10, 10, 30, 30, 30};
    const float texcoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pass.RenderToScreen(projection.getTranspose(), positions, texcoords, OvTest::kGLTestWidth,
                        OvTest::kGLTestHeight);
    EXPECT_EQ(ReadPixel(20, 20), (std::array<uint8_t, 4>{0, 200, 0, 255}));
    EXPECT_EQ(ReadPixel(40, 40), (std::array<uint8_t, 4>{0, 0, 0, 255}));

    const Pixels patch = Solid(2, 1, 255, 255, 255, 255);
    // The patch covers columns 1 and 2 of row 2. Red at byte (2 * 4 + 1) * 4 = 36 turns 255, while
    // column 3 keeps the 0 of the green picture.
    pass.UpdateOutputSubImage(patch.data(), 1, 2, 2, 1);
    const Pixels out = Read(pass);
    EXPECT_EQ(out[(2 * w + 1) * 4], 255);
    EXPECT_EQ(out[(2 * w + 3) * 4], 0);
    // This writes into the caller's texture in slot 0, not into a copy, so reading the source
    // itself shows the change.
    pass.UpdateSourceSubImage(patch.data(), 0, 0, 2, 1, 0);
    EXPECT_EQ(OvTest::ReadTexture(source, w, h)[0], 255);

    OvTest::LogCapture log;
    pass.UpdateSourceSubImage(patch.data(), 0, 0, 2, 1, 3);
    pass.UpdateOutputSubImage(nullptr, 0, 0, 1, 1);
    EXPECT_TRUE(log.HasError({"error parameter.(address:", "slot:3)"}));
    EXPECT_TRUE(log.HasError({"data NULL!"}));

    glClear(GL_COLOR_BUFFER_BIT);
    pass.RenderSourceToScreen(projection.getTranspose(), positions, texcoords,
                              OvTest::kGLTestWidth, OvTest::kGLTestHeight);
    // This point falls in the right half of the quad, away from the two white texels put into
    // columns 0 and 1 of the source, so it is still green.
    EXPECT_EQ(ReadPixel(25, 25), (std::array<uint8_t, 4>{0, 200, 0, 255}));
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// The pass lives longer than the pool that owns its program. The inner block destroys the pool
// while the source texture stays valid, so only the lost program can make the next draw fail.
TEST_F(FilterBaseGLTest, PassNoticesThatItsProgramPoolIsGone) {
    const std::vector<uint8_t> picture = OvTest::Gradient(3, 3);
    const GLuint source = OvTest::MakeTexture(picture, 3, 3);
    SVFilterBase pass;
    {
        auto pool = std::make_unique<CGLProgramPool>();
        CGLProgramPool::SetProgramPool(pool.get());
        pass.Initialize();
        pass.BindSource(source, 3, 3, 0);
        ASSERT_NE(pass.FilterToFBO(), 0u);
    }
    OvTest::LogCapture log;
    EXPECT_EQ(pass.FilterToFBO(), 0u);  // no use of the destroyed pool's program
    EXPECT_TRUE(log.HasError({"Initialize again"}));
    EXPECT_EQ(pass.Program(), nullptr);

    // A pool has to be set before Initialize, which gets the program from the current one. After
    // that the same pass object works again.
    CGLProgramPool::SetProgramPool(&mPool);
    pass.Initialize();
    pass.BindSource(source, 3, 3, 0);
    ASSERT_NE(pass.FilterToFBO(), 0u);
    std::vector<uint8_t> out(picture.size());
    ASSERT_TRUE(pass.ReadPixels(out.data()));
    EXPECT_EQ(out, picture);
    glDeleteTextures(1, &source);
}

}  // namespace
}  // namespace Orvix
