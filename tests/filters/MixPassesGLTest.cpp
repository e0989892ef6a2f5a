// The two-texture mixing passes (mask mix over the frame and in a rectangle, eraser,
// alpha mix) and the comic pass, against CPU references.
#include <gtest/gtest.h>

#include <cmath>

#include "BlendReference.h"
#include "FilterTestUtil.h"
#include "filters/FilterResources.h"
#include "filters/SVFilterAlphaMix.h"
#include "filters/SVFilterComic.h"
#include "filters/SVFilterEraser.h"
#include "filters/SVFilterMaskMix.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// The unit that was active before the call is not restored. Unit 0 is active on return, so code
// after this must not count on another unit staying selected.
GLuint BoundTexture(int unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(GL_TEXTURE0);
    return static_cast<GLuint>(name);
}

// out = mix(a, b, k) in every channel, k = mask red; only inside the rectangle
// [x0, x1) x [y0, y1) of pixel centres, else the destination.
Pixels MaskMixReference(const Pixels& a, const Pixels& b, const Pixels& mask, const Pixels& destination,
                        int x0, int y0, int x1, int y1) {
    // Starting from the destination is what leaves the pixels outside the rectangle at their old
    // value.
    Pixels out = destination;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Byte offset of the pixel in tightly packed RGBA rows, for example x = 8, y = 4 gives
            // (4 * 40 + 8) * 4 = 672. The stride is kWidth, so every picture passed in must be
            // exactly that wide.
            const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
            const double k = mask[i] / 255.0;
            // The mix runs in byte units and is divided by 255 once at the end. With a = 100, b =
            // 200 and a mask red of 51, k is 0.2 and the result 120. Alpha is mixed like the
            // colours.
            for (int ch = 0; ch < 4; ++ch) out[i + ch] = ToByte((a[i + ch] + (b[i + ch] - a[i + ch]) * k) / 255.0);
        }
    }
    return out;
}

class MixPassesGLTest : public FilterGLTest {
protected:
    // The base fixture is set up first because the last step here already creates a GL texture.
    void SetUp() override {
        FilterGLTest::SetUp();
        mSource = SourcePattern(kWidth, kHeight);
        mSecond = MaterialPattern(kWidth, kHeight);
        mMask = MaskPattern(kWidth, kHeight);
        mDestination = DestinationPattern(kWidth, kHeight);
        mMaskTexture = Texture(mMask, kWidth, kHeight);
    }
    // Binds both sources and a fresh target holding the destination pattern.
    GLuint Bind(SVFilterBase& pass) {
        pass.BindSource(Texture(mSource, kWidth, kHeight), kWidth, kHeight, 0);
        pass.BindSource(Texture(mSecond, kWidth, kHeight), kWidth, kHeight, 1);
        // The target starts with a known pattern, not cleared, so a test can tell pixels the pass
        // wrote from pixels it left alone. The name is returned so that tests can check that
        // FilterToFBO reports the same texture.
        const GLuint target = Texture(mDestination, kWidth, kHeight);
        pass.SetTargetFrameBuffer(Framebuffer());
        pass.SetTargetTexture(target);
        return target;
    }
    Pixels mSource, mSecond, mMask, mDestination;
    GLuint mMaskTexture = 0;
};

TEST_F(MixPassesGLTest, MaskMixWholeFrameAndRectangles) {
    struct Case {
        const char* name;
        bool rectangle;
        int x0, y0, x1, y1;
    };
    // The half-open rectangle 8..24 by 4..20 covers 16 x 16 pixels and leaves a border on all
    // sides that must keep the destination. The last case gives the full frame as an explicit
    // rectangle, which has to match the call without arguments.
    const Case cases[] = {{"whole frame", false, 0, 0, kWidth, kHeight},
                          {"rectangle", true, 8, 4, 24, 20},
                          {"rectangle over the frame", true, 0, 0, kWidth, kHeight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SVFilterMaskMix pass;
        pass.Initialize();
        const GLuint target = Bind(pass);
        pass.SetMaskTexture(mMaskTexture);
        const GLuint out = c.rectangle ? pass.FilterToFBO(float(c.x0), float(c.y0), float(c.x1), float(c.y1))
                                       : pass.FilterToFBO();
        // An assertion here leaves the whole test, as reading back the target says nothing about a
        // pass that drew elsewhere or failed.
        ASSERT_EQ(out, target);
        EXPECT_EQ(BoundTexture(SVFilterMaskMix::kMaskUnit), mMaskTexture);
        const Pixels expected = MaskMixReference(mSource, mSecond, mMask, mDestination, c.x0, c.y0, c.x1, c.y1);
        // One step of difference is allowed because the GPU and the double arithmetic of the
        // reference can round to neighbouring bytes.
        EXPECT_LE(MaxDifference(ReadTexture(target, kWidth, kHeight), expected), 1);
    }
}

TEST_F(MixPassesGLTest, MaskMixWithoutMaskKeepsTheFirstPicture) {
    // A texture left on the mask unit by someone else must not show through.
    glActiveTexture(GL_TEXTURE0 + SVFilterMaskMix::kMaskUnit);
    // White is the telling colour: a mask red of 255 gives k = 1, so a leftover texture would turn
    // the result into the second picture instead of the first.
    glBindTexture(GL_TEXTURE_2D, Texture(Pixels(size_t(kWidth) * kHeight * 4, 255), kWidth, kHeight));
    glActiveTexture(GL_TEXTURE0);
    SVFilterMaskMix pass;
    pass.Initialize();
    const GLuint target = Bind(pass);
    ASSERT_EQ(pass.FilterToFBO(), target);
    // The pass has to unbind the unit itself when it has no mask; merely not binding one would
    // leave the white texture in place.
    EXPECT_EQ(BoundTexture(SVFilterMaskMix::kMaskUnit), 0u);
    EXPECT_LE(MaxDifference(ReadTexture(target, kWidth, kHeight), mSource), 1);
}

TEST_F(MixPassesGLTest, EraserMixesThroughMaskOnUnitTwo) {
    SVFilterEraser pass;
    // The eraser is prepared with InitProgram here, where the other passes in these tests use
    // Initialize.
    pass.InitProgram();
    const GLuint target = Bind(pass);
    pass.SetMaskTexture(mMaskTexture);
    ASSERT_EQ(pass.FilterToFBO(), target);
    EXPECT_EQ(BoundTexture(SVFilterEraser::kMaskUnit), mMaskTexture);
    // The formula is the one of the mask mix, with the first picture where the mask is 0 and the
    // second where it is 255. The rectangle is the full frame, so nothing of the destination
    // pattern remains in the expected picture.
    const Pixels expected = MaskMixReference(mSource, mSecond, mMask, mDestination, 0, 0, kWidth, kHeight);
    EXPECT_LE(MaxDifference(ReadTexture(target, kWidth, kHeight), expected), 1);
    // The eraser has its own pool entry.
    EXPECT_EQ(pass.Program()->Type(), 63);
}

TEST_F(MixPassesGLTest, EraserWithoutProgramDrawsNothing) {
    SVFilterEraser pass;
    const GLuint target = Bind(pass);
    // The capture starts after binding, so the error found below comes from the FilterToFBO call.
    LogCapture log;
    EXPECT_EQ(pass.FilterToFBO(), 0u);
    EXPECT_TRUE(log.HasError({"Not initialized!"})) << log.Dump();
    // No tolerance here: without a draw the target must hold the very bytes that were uploaded.
    EXPECT_EQ(MaxDifference(ReadTexture(target, kWidth, kHeight), mDestination), 0);
}

TEST_F(MixPassesGLTest, AlphaMixLaysTheSecondPictureOver) {
    SVFilterAlphaMix pass;
    pass.Initialize();
    const GLuint target = Bind(pass);
    ASSERT_EQ(pass.FilterToFBO(), target);
    Pixels expected(mSource.size());
    for (size_t i = 0; i < expected.size(); i += 4) {
        // The second picture's own alpha is the mixing weight. The colours are used as stored,
        // without being multiplied by alpha first.
        const double ba = mSecond[i + 3] / 255.0, aa = mSource[i + 3] / 255.0;
        for (int ch = 0; ch < 3; ++ch)
            expected[i + ch] = ToByte((mSource[i + ch] + (mSecond[i + ch] - mSource[i + ch]) * ba) / 255.0);
        // Alpha adds up as in ordinary "over" blending: two half-transparent pixels give 0.5 + 0.5
        // * 0.5 = 0.75.
        expected[i + 3] = ToByte(ba + aa * (1 - ba));
    }
    EXPECT_LE(MaxDifference(ReadTexture(target, kWidth, kHeight), expected), 1);
}

// The comic screen is 128 x 128, so a 128 x 128 frame reads it at texel centres.
TEST_F(MixPassesGLTest, ComicMatchesReference) {
    constexpr int kSize = 128;
    SVFilterComic pass;
    pass.Initialize();
    for (int slot = 0; slot < 4; ++slot) EXPECT_NE(pass.Material(slot), 0u) << slot;
    EXPECT_NE(pass.Material(1), pass.Material(3));  // the overlay table twice, two textures
    const Pixels source = SourcePattern(kSize, kSize);
    pass.BindSource(Texture(source, kSize, kSize), kSize, kSize, 0);
    const GLuint out = pass.FilterToFBO();
    ASSERT_NE(out, 0u);
    const Pixels actual = ReadTexture(out, kSize, kSize);
    // Tone curve, halftone screen by overlay, then an ink overlay with the luminance of
    // the toned picture; each lookup is an 8-bit table, so the reference rounds there too.
    auto q = [](double v) { return ToByte(v) / 255.0; };
    Pixels expected(source.size());
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
            // The screen repeats every 8 pixels in both directions. It is 1 at (0, 0) and (4, 4),
            // 0 at (4, 0) and about one half where either cosine crosses zero.
            const double d = q(0.5 + 0.5 * std::cos(2 * M_PI * x / 8) * std::cos(2 * M_PI * y / 8));
            Rgba t{}, o1{};
            // All three toned channels must be ready before the luminance is taken, so the steps
            // run in separate loops over the channels.
            for (int ch = 0; ch < 3; ++ch) t[ch] = q(ComicTone(source[i + ch] / 255.0));
            for (int ch = 0; ch < 3; ++ch) o1[ch] = q(Overlay(t[ch], d));
            // The luminance comes from the toned colour t and not from the screened colour o1.
            // Taking it from o1 would bring the halftone dots into the ink step a second time.
            const double l = Lum(t);
            for (int ch = 0; ch < 3; ++ch) expected[i + ch] = ToByte(Overlay(o1[ch], l));
            expected[i + 3] = source[i + 3];
        }
    }
    size_t where = 0;
    const int difference = MaxDifference(actual, expected, &where);
    RecordProperty("max_difference", difference);
    // The limit is 2 instead of 1 because the picture passes through several rounded lookups, and
    // a one-step error early on can grow in a later overlay.
    EXPECT_LE(difference, 2) << "pixel " << where % kSize << "," << where / kSize;
}

TEST_F(MixPassesGLTest, ComicWithoutImagesLogsThemAndStillDraws) {
    // The resource root is shared by the whole process, so it is saved and put back right after
    // Initialize. Otherwise later tests would look for their images in the missing directory.
    const std::string saved = FilterResources::ResourceRoot();
    FilterResources::SetResourceRoot("/nonexistent-resource-root");
    LogCapture log;
    SVFilterComic pass;
    pass.Initialize();
    FilterResources::SetResourceRoot(saved);
    EXPECT_TRUE(log.HasError({"/nonexistent-resource-root/Overlay/Comic/comic.png"})) << log.Dump();
    EXPECT_TRUE(log.HasError({"/nonexistent-resource-root/Overlay/Comic/comcsc.jpg"})) << log.Dump();
    // A slot whose image could not be loaded holds texture name 0. The draw below must still
    // return a target; its pixels are not compared.
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(pass.Material(slot), 0u);
    pass.BindSource(Texture(mSource, kWidth, kHeight), kWidth, kHeight, 0);
    EXPECT_NE(pass.FilterToFBO(), 0u);
}

}  // namespace
}  // namespace Orvix::Test
