// The two-pass blurs against CPU convolutions with the same weights, their working sizes
// and the life of their temporary textures.
#include <gtest/gtest.h>

#include <cmath>

#include "BeautyGLTestUtil.h"
#include "filters/COVFilterGaussian.h"
#include "filters/COVFilterGaussian2.h"
#include "filters/COVFilterGaussianBlur.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Every pixel different, with a sharp bright bar so the kernel shape matters.
Image Pattern(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba = SourcePattern(width, height);
    // The bar is two columns wide and starts at a third of the width: columns 21 and 22 for a
    // width of 64. It gives the horizontal pass a strong edge to spread.
    for (int y = 0; y < height; ++y)
        for (int x = width / 3; x < width / 3 + 2; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = 255;
        }
    // The middle row loses its green, which gives the vertical pass an edge in one channel. Where
    // it crosses the bar the pixel becomes 255, 0, 255, so mixed-up channels or directions would
    // show.
    for (int x = 0; x < width; ++x) {
        uint8_t* p = &image.rgba[(static_cast<size_t>(height / 2) * width + x) * 4];
        p[1] = 0;
    }
    return image;
}

// A step edge (dark left, bright right) under noise of +-6 levels.
Image NoisyEdge(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    uint32_t seed = 99u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2 to the 32nd, so the fixed seed gives the same
            // noise on each run. The next line takes the upper bits because the low bits of such a
            // generator repeat quickly.
            seed = seed * 1664525u + 1013904223u;
            const int n = int((seed >> 16) % 13u) - 6;
            // With noise from -6 to 6 the dark side spans 54 to 66 and the bright side 194 to 206.
            // The cast to a byte cannot overflow, and the step across the edge is at least 128.
            const int level = (x < width / 2 ? 60 : 200) + n;
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = static_cast<uint8_t>(level);
            p[3] = 255;
        }
    return image;
}

using BlurPassGLTest = BeautyGLTest;

TEST_F(BlurPassGLTest, GaussianMatchesCpuVerticalThenHorizontal) {
    struct Case { int width, height; };
    // One landscape and one portrait size with an odd width, so swapped width and height steps
    // would not go unnoticed.
    for (const Case c : {Case{64, 48}, Case{33, 70}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const Image source = Pattern(c.width, c.height);
        COVFilterGaussian gaussian;
        gaussian.Initialize();
        gaussian.BindSource(Upload(source), c.width, c.height, 0);
        const GLuint out = gaussian.FilterToFBO();
        ASSERT_NE(out, 0u);
        // Each CPU pass returns 8-bit pixels, so the intermediate is rounded as well. That makes
        // the pass order part of the expected result: vertical comes first here. Steps are one
        // texel, the inverse of the size.
        const Image vertical = Gaussian9(source, 0.0f, 1.0f / c.height);
        const Image expected = Gaussian9(vertical, 1.0f / c.width, 0.0f);
        EXPECT_LE(MaxDiff(Read(out, c.width, c.height), expected), 2);
        // The run leaves its temporary texture as source 0.
        EXPECT_EQ(gaussian.Source(0), gaussian.TemporaryTexture());
    }
}

TEST_F(BlurPassGLTest, GaussianBlurMatchesCpuWithFrameRelativeSteps) {
    struct Case { int width, height; float scale; };
    for (const Case c : {Case{400, 40, 1.0f}, Case{96, 72, 1.0f}, Case{72, 128, 2.5f}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.scale);
        const Image source = Pattern(c.width, c.height);
        COVFilterGaussianBlur blur;
        blur.Initialize();
        EXPECT_FLOAT_EQ(blur.BlurScale(), 1.0f);
        blur.SetBlurScale(c.scale);
        blur.BindSource(Upload(source), c.width, c.height, 0);
        const GLuint out = blur.FilterToFBO();
        ASSERT_NE(out, 0u);
        EXPECT_EQ(blur.Source(0), blur.TemporaryTexture());  // callers bind their source again
        // The step is a fraction of the frame, not a texel count. At width 400 and scale 1 it is
        // exactly one texel; at width 96 it is 0.24 texel, so the taps fall between pixels and
        // depend on linear filtering.
        const float step = c.scale / 400.0f;
        const Image horizontal = Gaussian9(source, step, 0.0f);
        // This filter runs horizontally first, the reverse of COVFilterGaussian. The vertical step
        // is scaled by height over width: 72 x 128 at scale 2.5 gives 0.00625 x 128 / 72, about
        // 0.0111 in texture coordinates.
        const Image expected = Gaussian9(horizontal, 0.0f, step * c.height / c.width);
        EXPECT_LE(MaxDiff(Read(out, c.width, c.height), expected), 2);
    }
}

TEST_F(BlurPassGLTest, GaussianBlurDrawsIntoTheCallersTarget) {
    const Image source = Pattern(40, 30);
    COVFilterGaussianBlur blur;
    blur.Initialize();
    // The target starts as all zeros, so any area the blur failed to cover would stand out in the
    // comparison.
    const GLuint target = Texture(Pixels(40 * 30 * 4, 0), 40, 30);
    // Framebuffer and texture are both set before the run. Getting the same texture id back shows
    // that the result went there and not into an output texture of the filter.
    blur.SetTargetFrameBuffer(Framebuffer());
    blur.SetTargetTexture(target);
    blur.BindSource(Upload(source), 40, 30, 0);
    ASSERT_EQ(blur.FilterToFBO(), target);
    const Image expected = Gaussian9(Gaussian9(source, 1 / 400.0f, 0), 0, 1 / 400.0f * 30 / 40);
    EXPECT_LE(MaxDiff(Read(target, 40, 30), expected), 2);
}

TEST_F(BlurPassGLTest, BilateralMatchesCpuAtTheWorkingSize) {
    struct Case { int width, height, workWidth, workHeight; };
    // Both sources are smaller than their working size, so the first pass also enlarges the
    // picture. One case is landscape and one portrait.
    for (const Case c : {Case{160, 120, 640, 360}, Case{90, 160, 360, 640}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const Image source = NoisyEdge(c.width, c.height);
        COVFilterGaussian2 bilateral;
        bilateral.Initialize();
        const GLuint sourceTexture = Upload(source);
        bilateral.BindSource(sourceTexture, c.width, c.height, 0);
        ASSERT_EQ(bilateral.Width(), c.workWidth);
        ASSERT_EQ(bilateral.Height(), c.workHeight);
        const GLuint out = bilateral.FilterToFBO();
        ASSERT_NE(out, 0u);
        EXPECT_EQ(bilateral.Source(0), sourceTexture);  // the bilateral keeps its source
        // The spread follows the shorter source side: 120 / 375 x 2.7 = 0.864 for 160 x 120.
        // Divided by the working width of 640, the horizontal step is 0.00135.
        const float spread = std::min(c.width, c.height) / 375.0f * 2.7f;
        const float tw = spread / c.workWidth, th = spread / c.workHeight;
        // The first pass samples the source and writes at the working size; the second reads that
        // enlarged result. Swapping them would change which direction is blurred during the
        // enlargement.
        const Image first = Bilateral9(source, c.workWidth, c.workHeight, tw, 0, 2.746f);
        const Image expected = Bilateral9(first, c.workWidth, c.workHeight, 0, th, 2.746f);
        const Image actual = Read(out, c.workWidth, c.workHeight);
        EXPECT_LE(MaxDiff(actual, expected), 2);
    }
}

TEST_F(BlurPassGLTest, BilateralSmoothsNoiseButKeepsTheEdge) {
    // This is already the landscape working size, so columns map one to one and the edge stays
    // between 319 and 320.
    const Image source = NoisyEdge(640, 360);
    COVFilterGaussian2 bilateral;
    bilateral.Initialize();
    bilateral.BindSource(Upload(source), 640, 360, 0);
    const GLuint out = bilateral.FilterToFBO();
    ASSERT_NE(out, 0u);
    const Image actual = Read(out, 640, 360);
    // Columns within 30 of the edge are left out, so the measure sees noise and not the step
    // itself. The lambda captures nothing, which lets it convert to the plain function pointer
    // Roughness takes.
    auto away = [](int x, int, int width, int) { return std::abs(x - width / 2) > 30; };
    // At least 60 percent of the noise has to go; a pass that merely copied the picture would
    // fail.
    EXPECT_LT(Roughness(actual, away), 0.4 * Roughness(source, away));
    // Across the edge: the step between columns 319 and 320 stays above 120 levels.
    for (int y = 10; y < 350; y += 40) EXPECT_GT(actual.At(320, y)[0] - actual.At(319, y)[0], 120) << y;
}

TEST_F(BlurPassGLTest, BilateralWorkingSizeAndSteps) {
    struct Case { int width, height, workWidth, workHeight; float spread; };
    // For 1280 x 720 the spread is 720 / 375 x 2.7 = 5.184. A square source takes the portrait
    // working size, as the 500 x 500 row shows.
    const Case cases[] = {{1280, 720, 640, 360, 5.184f}, {720, 1280, 360, 640, 5.184f},
                          {500, 500, 360, 640, 3.6f}, {640, 360, 640, 360, 2.592f}};
    // One tiny texture serves all rows because nothing is drawn: sizes and steps follow from the
    // dimensions given to BindSource, not from the texture's storage.
    const GLuint texture = Texture(Pixels(4 * 4 * 4, 0), 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        COVFilterGaussian2 bilateral;
        bilateral.Initialize();
        EXPECT_FLOAT_EQ(bilateral.DistanceNormalization(), 2.746f);
        bilateral.BindSource(texture, c.width, c.height, 0);
        EXPECT_EQ(bilateral.Width(), c.workWidth);
        EXPECT_EQ(bilateral.Height(), c.workHeight);
        EXPECT_NEAR(bilateral.HorizontalSpread(), c.spread, 1e-4);
        EXPECT_NEAR(bilateral.VerticalSpread(), c.spread, 1e-4);
        // Both spreads are equal, but each is divided by its own working side: 5.184 / 640 =
        // 0.0081 across and 5.184 / 360 = 0.0144 down.
        EXPECT_NEAR(bilateral.TexelWidth(), c.spread / c.workWidth, 1e-6);
        EXPECT_NEAR(bilateral.TexelHeight(), c.spread / c.workHeight, 1e-6);
    }
}

// Runs a blur twice at one size and once at another; the temporary and output textures
// are made on the first run, kept on the second and remade at the new size.
template <typename Filter>
void CheckSizeChange(GLuint small, GLuint large, const char* notice,
                     int largeWidth, int largeHeight, int workWidth, int workHeight) {
    Filter filter;
    filter.Initialize();
    // Initialize alone makes no temporary texture; it appears with the first run.
    EXPECT_EQ(filter.TemporaryTexture(), 0u);
    filter.BindSource(small, 32, 24, 0);
    ASSERT_NE(filter.FilterToFBO(), 0u);
    const GLuint temporary = filter.TemporaryTexture();
    const GLuint output = filter.OutputTexture();
    const GLuint framebuffer = filter.GetFrameBuffer();
    ASSERT_NE(temporary, 0u);
    ASSERT_NE(framebuffer, 0u);
    // Binding the same size again must keep the textures, so the ids are compared to catch
    // needless reallocation on each frame.
    filter.BindSource(small, 32, 24, 0);
    ASSERT_EQ(filter.FilterToFBO(), output);
    EXPECT_EQ(filter.TemporaryTexture(), temporary);
    EXPECT_EQ(filter.GetFrameBuffer(), framebuffer);

    // Capturing starts after the two runs at the small size, so the count covers the size change
    // alone.
    LogCapture capture;
    filter.BindSource(large, largeWidth, largeHeight, 0);
    // The old textures are dropped at bind time, not at the next run, so both ids read zero until
    // FilterToFBO makes new ones.
    EXPECT_EQ(filter.TemporaryTexture(), 0u);
    EXPECT_EQ(filter.OutputTexture(), 0u);
    EXPECT_EQ(capture.Count(LogLevel::Notice, {notice}), 1) << capture.Dump();
    filter.BindSource(large, largeWidth, largeHeight, 0);  // same size: no second notice
    EXPECT_EQ(capture.Count(LogLevel::Notice, {notice}), 1);
    const GLuint out = filter.FilterToFBO();
    ASSERT_NE(out, 0u);
    int w = 0, h = 0;
    // GL may hand out a freed texture name again, so a changed id would prove nothing. The real
    // storage size is checked instead.
    TextureSizeOf(filter.TemporaryTexture(), &w, &h);
    EXPECT_EQ(w, workWidth);
    EXPECT_EQ(h, workHeight);
    TextureSizeOf(out, &w, &h);
    EXPECT_EQ(w, workWidth);
    EXPECT_EQ(h, workHeight);
}

using BlurSizeGLTest = BeautyGLTest;

TEST_F(BlurSizeGLTest, NewSourceSizeRemakesTheTemporaryAndOutputTextures) {
    // The sources differ in orientation as well as size. Two landscape sources would both work at
    // 640 x 360 in the bilateral filter and could not show a change of its working size.
    const GLuint small = Texture(Pixels(32 * 24 * 4, 100), 32, 24, true);
    const GLuint large = Texture(Pixels(48 * 80 * 4, 100), 48, 80, true);
    {
        SCOPED_TRACE("COVFilterGaussian");
        CheckSizeChange<COVFilterGaussian>(small, large, "COVFilterGaussian::BindSource swap",
                                           48, 80, 48, 80);
    }
    {
        SCOPED_TRACE("COVFilterGaussianBlur");
        // This filter is expected to log the swap under the COVFilterGaussian name, and like that
        // class it works at the source size.
        CheckSizeChange<COVFilterGaussianBlur>(small, large, "COVFilterGaussian::BindSource swap",
                                               48, 80, 48, 80);
    }
    {
        SCOPED_TRACE("COVFilterGaussian2");
        // 32 x 24 works at 640 x 360; 48 x 80 at 360 x 640.
        CheckSizeChange<COVFilterGaussian2>(small, large, "COVFilterGaussian2::BindSource swap",
                                            48, 80, 360, 640);
    }
}

TEST_F(BlurSizeGLTest, BindSourceRefusesZeroTextureAndBadSlot) {
    const GLuint texture = Texture(Pixels(8 * 8 * 4, 0), 8, 8);
    COVFilterGaussianBlur blur;
    blur.Initialize();
    // A valid binding comes first so that the refused calls have a state they could damage. They
    // pass 16 x 16, and the width must still be 8 afterwards.
    blur.BindSource(texture, 8, 8, 0);
    LogCapture capture;
    blur.BindSource(0, 16, 16, 0);
    blur.BindSource(texture, 16, 16, 3);
    EXPECT_TRUE(capture.HasError({"error parameters.(id:0,slot:0)"})) << capture.Dump();
    EXPECT_TRUE(capture.HasError({"slot:3)"})) << capture.Dump();
    EXPECT_EQ(blur.Width(), 8);
    EXPECT_EQ(blur.Source(0), texture);
    COVFilterGaussian2 bilateral;
    bilateral.Initialize();
    // On a fresh filter a refused binding leaves size and spread at zero, where 1280 x 720 with a
    // real texture would have given 640 and 5.184.
    bilateral.BindSource(0, 1280, 720, 0);
    EXPECT_EQ(bilateral.Width(), 0);
    EXPECT_FLOAT_EQ(bilateral.HorizontalSpread(), 0.0f);
}

TEST_F(BlurSizeGLTest, RunWithoutSourceOrProgramFails) {
    LogCapture capture;
    COVFilterGaussianBlur blur;
    blur.Initialize();
    // Here the program is ready but no source is bound. The second half reverses this, with a
    // source bound and no program, and each case must return texture 0 with its own error.
    EXPECT_EQ(blur.FilterToFBO(), 0u);
    EXPECT_TRUE(capture.HasError({"No texture"}));
    COVFilterGaussian2 bilateral;  // never initialised
    bilateral.BindSource(Texture(Pixels(8 * 8 * 4, 0), 8, 8), 8, 8, 0);
    EXPECT_EQ(bilateral.FilterToFBO(), 0u);
    EXPECT_TRUE(capture.HasError({"Not initialized!"}));
}

}  // namespace
}  // namespace Orvix::Test
