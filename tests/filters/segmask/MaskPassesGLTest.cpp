// The small segmentation-mask passes against CPU references: threshold, inverse,
// two-pass blur, two-pass swell, and the mask and figure mixers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SegmaskTestUtil.h"
#include "filters/SVFilterFabbyGaussian.h"
#include "filters/SVFilterFabbyMaskMix.h"
#include "filters/SVFilterFabbySwell.h"
#include "filters/SVFilterFabbyThresholding.h"
#include "filters/SVFilterFigureMix.h"
#include "filters/SVFilterReverse.h"
#include "nuvik/GaussianWeights.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

using MaskPassesGLTest = SegmaskGLTest;

TEST_F(MaskPassesGLTest, ThresholdCutsTheRedChannelAt80) {
    constexpr int kW = 24, kH = 16;
    // Red carries the level; green and blue carry other values the pass must ignore.
    const int levels[] = {0, 40, 79, 81, 120, 200, 255};
    Rgba source(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &source[(static_cast<size_t>(y) * kW + x) * 4];
            // The sum x + y walks diagonally through the seven levels, so each row holds them all.
            // 79 and 81 sit right on either side of the cut; 80 itself is not among the inputs.
            p[0] = static_cast<uint8_t>(levels[(x + y) % 7]);
            // Green runs against red: a red of 40 comes with a green of 215, so a pass that read
            // green would give 255 where 0 is wanted.
            p[1] = static_cast<uint8_t>(255 - p[0]);
            p[2] = static_cast<uint8_t>(x * 10);
            p[3] = static_cast<uint8_t>(y * 9);
        }
    }
    SVFilterFabbyThresholding pass;
    pass.Initialize();
    pass.BindSource(Texture(source, kW, kH), kW, kH, 0);
    // With no target set, the pass draws into its own output texture and returns that; 0 stands
    // for failure.
    const GLuint out = pass.FilterToFBO();
    ASSERT_NE(out, 0u);
    const Rgba got = ReadTexture(out, kW, kH);
    for (size_t i = 0; i < got.size() / 4; ++i) {
        const uint8_t want = source[i * 4] > 80 ? 255 : 0;
        ASSERT_EQ(got[i * 4], want) << "pixel " << i << " red " << int(source[i * 4]);
        ASSERT_EQ(got[i * 4 + 1], want);
        ASSERT_EQ(got[i * 4 + 2], want);
        // Alpha comes out opaque although the source alpha runs from 0 to 135 over the rows.
        ASSERT_EQ(got[i * 4 + 3], 255);
    }
    // The level handed to the shader is the fixed 80/255.
    GLfloat level = 0;
    const GLuint program = pass.Program()->Program();
    // A uniform's value stays stored in its program after the draw, so it can be read back here
    // without binding the program again.
    glGetUniformfv(program, glGetUniformLocation(program, "u_Threshold"), &level);
    EXPECT_FLOAT_EQ(level, 80.0f / 255.0f);
}

TEST_F(MaskPassesGLTest, ReverseInvertsColourAndKeepsAlpha) {
    constexpr int kW = 20, kH = 12;
    const Rgba source = PatternRgba(kW, kH, 3);
    SVFilterReverse pass;
    pass.Initialize();
    pass.BindSource(Texture(source, kW, kH), kW, kH, 0);
    const GLuint out = pass.FilterToFBO();
    ASSERT_NE(out, 0u);
    const Rgba got = ReadTexture(out, kW, kH);
    Rgba want = source;
    for (size_t i = 0; i < want.size(); i += 4)
        for (int c = 0; c < 3; ++c) want[i + c] = static_cast<uint8_t>(255 - source[i + c]);
    // No tolerance is needed: 1 - v/255 lands on an 8-bit level again, so 200 has to read back as
    // exactly 55.
    EXPECT_EQ(MaxRgbaDifference(got, want), 0);
}

TEST_F(MaskPassesGLTest, MissingSourceAndProgramFailWithTheirMessages) {
    LogCapture log;
    SVFilterFabbyThresholding threshold;
    threshold.Initialize();
    // Initialised but with no source bound, so the missing texture is the one reason to fail here.
    EXPECT_EQ(threshold.FilterToFBO(), 0u);
    EXPECT_TRUE(log.HasError({"SVFilterFabbyThresholding::FilterToFBO: No texture ."}));
    SVFilterReverse reverse;
    reverse.Initialize();
    EXPECT_EQ(reverse.FilterToFBO(), 0u);
    EXPECT_TRUE(log.HasError({"SVFilterReverse::No texture"}));
    // Never initialised: nothing drawn.
    const Rgba source = PatternRgba(4, 4, 1);
    SVFilterReverse bare;
    // A source is bound this time, which leaves the skipped Initialize() as the cause of the 0.
    bare.BindSource(Texture(source, 4, 4), 4, 4, 0);
    EXPECT_EQ(bare.FilterToFBO(), 0u);
    EXPECT_TRUE(log.HasError({"Not initialized!"}));
}

TEST_F(MaskPassesGLTest, BlurMatchesTheSeparableReference) {
    constexpr int kW = 36, kH = 28;
    const Plane disc = Disc(kW, kH, 15.0, 13.0, 8.0);
    const GLuint source = Texture(GreyRgba(disc), kW, kH);
    for (int radius : {0, 1, 5, 9}) {
        SCOPED_TRACE(radius);
        SVFilterFabbyGaussian pass;
        pass.Initialize();
        // The default is read before the loop's radius replaces it.
        EXPECT_EQ(pass.radius, 5);
        pass.radius = radius;
        pass.BindSource(source, kW, kH, 0);
        const GLuint out = pass.FilterToFBO();
        ASSERT_NE(out, 0u);
        const Rgba got = ReadTexture(out, kW, kH);
        // The 2 levels leave room for rounding on the way through the two passes. Radius 0 goes
        // through the same comparison.
        const Diff d = Compare(RedPlane(got, kW, kH), BlurReference(disc, kW, kH, radius), 2.0);
        EXPECT_EQ(d.over, 0u) << "worst " << d.worst;
        // Grey stays grey and alpha stays opaque.
        for (size_t i = 0; i < got.size(); i += 4) {
            ASSERT_EQ(got[i], got[i + 1]);
            ASSERT_EQ(got[i + 3], 255);
        }
    }
}

// The blur as it was written before its weights were computed once per radius: the
// weight of every tap evaluated in the fragment shader. The pass must give the same
// pixels within 1 level.
constexpr const char* kTapWeightVertex = R"(#version 120
attribute vec2 a_position;
varying vec2 v_texcoord;
void main() {
    gl_Position = vec4(a_position * 2.0 - 1.0, 0.0, 1.0);
    v_texcoord = a_position;
})";
// The deviation s is half the radius, and the floor of 1 under the radius keeps it at 0.5 or more,
// so radius 0 does not divide by zero; its loop adds nothing and the centre texel comes back
// unchanged. Each weight serves the two taps at plus and minus k, hence 2w in the total. For
// radius 1, s is 0.5, w is exp(-2) = 0.135 and the total 1.271, so the centre counts 0.787 and
// each side 0.106.
constexpr const char* kTapWeightFragment = R"(#version 120
uniform sampler2D s_texture;
uniform int u_radius;
uniform vec2 u_step;
varying vec2 v_texcoord;
void main() {
    int r = u_radius < 0 ? 0 : (u_radius > 16 ? 16 : u_radius);
    float s = max(float(r), 1.0) * 0.5;
    vec4 sum = texture2D(s_texture, v_texcoord);
    float total = 1.0;
    for (int k = 1; k <= 16; ++k) {
        if (k <= r) {
            float w = exp(-float(k * k) / (2.0 * s * s));
            sum += w * (texture2D(s_texture, v_texcoord - u_step * float(k)) +
                        texture2D(s_texture, v_texcoord + u_step * float(k)));
            total += 2.0 * w;
        }
    }
    gl_FragColor = sum / total;
})";

TEST_F(MaskPassesGLTest, BlurWithPrecomputedWeightsGivesThePerTapPixels) {
    constexpr int kW = 96, kH = 72;
    const GLuint program = LinkProgram(kTapWeightVertex, kTapWeightFragment, nullptr);
    ASSERT_NE(program, 0u);
    struct Case {
        int sourceW, sourceH, radius;
    };
    // The source at the pass size, and a smaller one sampled through texture coordinates
    // (as the network's mask is), for the radii of the chain and the ends of the range.
    const Case cases[] = {{kW, kH, 0}, {kW, kH, 1}, {kW, kH, 7}, {kW, kH, 9}, {kW, kH, 16}, {40, 30, 9}, {40, 30, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sourceW << "x" << c.sourceH << " radius " << c.radius);
        const GLuint source = Texture(PatternRgba(c.sourceW, c.sourceH, c.radius + 3), c.sourceW, c.sourceH, true);
        SVFilterFabbyGaussian pass;
        pass.Initialize();
        pass.radius = c.radius;
        // The pass is told its own size, not the texture's: a 40 x 30 source is still drawn at 96
        // x 72.
        pass.BindSource(source, kW, kH, 0);
        const GLuint out = pass.FilterToFBO();
        ASSERT_NE(out, 0u);
        const Rgba got = ReadTexture(out, kW, kH);

        // The same two passes through the per-tap program: vertical, then horizontal.
        const GLuint middle = Texture(Rgba(static_cast<size_t>(kW) * kH * 4), kW, kH, true);
        const GLuint want = Texture(Rgba(static_cast<size_t>(kW) * kH * 4), kW, kH, true);
        const GLuint framebuffer = Framebuffer();
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "s_texture"), 0);
        glUniform1i(glGetUniformLocation(program, "u_radius"), c.radius);
        // A strip of four corners in 0..1. The vertex shader stretches them to -1..1 for the
        // position and uses them unchanged as texture coordinates.
        const float quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        const GLint position = glGetAttribLocation(program, "a_position");
        // With a buffer bound, glVertexAttribPointer would take the address of quad as an offset
        // into that buffer. Binding 0 makes it read the array from client memory.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(static_cast<GLuint>(position));
        glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, quad);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kW, kH);
        // Blending left on by an earlier draw would mix the result with what the target holds, and
        // the sums would no longer be the plain blur.
        glDisable(GL_BLEND);
        // The first pass writes middle and the second reads it. Two textures are needed because
        // sampling the texture being drawn to is undefined in OpenGL.
        const GLuint inputs[2] = {source, middle}, outputs[2] = {middle, want};
        // Steps are one pixel of the pass, not one texel of the source: for the 40-texel-wide
        // source a horizontal step of 1/96 moves about 0.42 of a texel.
        const float steps[2][2] = {{0.0f, 1.0f / kH}, {1.0f / kW, 0.0f}};
        for (int pass2 = 0; pass2 < 2; ++pass2) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputs[pass2], 0);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, inputs[pass2]);
            glUniform2f(glGetUniformLocation(program, "u_step"), steps[pass2][0], steps[pass2][1]);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // The attribute still points at quad, which goes out of scope with this iteration, so a
        // later draw must not find the array enabled.
        glDisableVertexAttribArray(static_cast<GLuint>(position));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_LE(MaxRgbaDifference(got, ReadTexture(want, kW, kH)), 1);
    }
    glDeleteProgram(program);
}

TEST_F(MaskPassesGLTest, BlurWeightsAreTheNormalisedGaussian) {
    for (int radius : {-3, 0, 1, 7, 9, 16, 40}) {
        SCOPED_TRACE(radius);
        // Radii outside 0..16 are expected to act as the nearest end: -3 gives the weights of 0,
        // and 40 those of 16.
        const int r = std::clamp(radius, 0, 16);
        const double s = std::max(r, 1) * 0.5;
        double total = 1.0;
        // The total counts the centre once and each further tap twice, so the weights of all taps
        // on both sides add up to 1 although the table holds one side only.
        for (int k = 1; k <= r; ++k) total += 2.0 * std::exp(-k * k / (2.0 * s * s));
        const auto weights = nuvik::GaussianTapWeights(radius);
        for (int k = 0; k <= 16; ++k) {
            // Entries past the radius must be exactly unused, that is 0, up to index 16. At k = 0
            // the exponential is 1, so the centre weight is 1 / total; for radius 0 that is 1 and
            // all others are 0.
            const double want = k > r ? 0.0 : std::exp(-k * k / (2.0 * s * s)) / total;
            EXPECT_NEAR(weights[static_cast<size_t>(k)], want, 1e-6) << k;
        }
    }
}

TEST_F(MaskPassesGLTest, BlurIntoATargetAndAfterASizeChange) {
    LogCapture log;
    const Plane small = Disc(16, 16, 8, 8, 5);
    const Plane large = Disc(40, 24, 20, 12, 9);
    SVFilterFabbyGaussian pass;
    pass.Initialize();
    pass.radius = 3;
    pass.BindSource(Texture(GreyRgba(small), 16, 16), 16, 16, 0);
    ASSERT_NE(pass.FilterToFBO(), 0u);
    const GLuint firstIntermediate = pass.IntermediateTexture();
    EXPECT_EQ(TextureWidth(firstIntermediate), 16);
    // The first bind already counts as a change of size, so the notice stands at one before any
    // real change.
    EXPECT_EQ(log.Count(LogLevel::Notice, {"SVFilterFabbyGaussian::BindSource swap"}), 1);

    // Same size again: nothing dropped.
    pass.BindSource(Texture(GreyRgba(small), 16, 16), 16, 16, 0);
    EXPECT_EQ(pass.IntermediateTexture(), firstIntermediate);
    EXPECT_EQ(log.Count(LogLevel::Notice, {"SVFilterFabbyGaussian::BindSource swap"}), 1);

    // New size: intermediate and output go, the notice is logged, the next run makes both anew.
    pass.BindSource(Texture(GreyRgba(large), 40, 24), 40, 24, 0);
    // The bind itself drops both textures, before any new draw. An id taken from an earlier run
    // must therefore not be used after binding a source of another size.
    EXPECT_EQ(pass.IntermediateTexture(), 0u);
    EXPECT_EQ(pass.OutputTexture(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Notice, {"SVFilterFabbyGaussian::BindSource swap"}), 2);
    // Filled with 9 everywhere, so a blur that went to the pass's own texture would leave values
    // here that fail the comparison below.
    const GLuint target = Texture(Rgba(40 * 24 * 4, 9), 40, 24);
    pass.SetTargetFrameBuffer(Framebuffer());
    pass.SetTargetTexture(target);
    // Given a framebuffer and a texture from outside, the pass returns that texture. The
    // intermediate one remains its own and is made at the new size.
    EXPECT_EQ(pass.FilterToFBO(), target);
    EXPECT_EQ(TextureWidth(pass.IntermediateTexture()), 40);
    const Diff d = Compare(RedPlane(ReadTexture(target, 40, 24), 40, 24), BlurReference(large, 40, 24, 3), 2.0);
    EXPECT_EQ(d.over, 0u) << "worst " << d.worst;
}

TEST_F(MaskPassesGLTest, BlurAndSwellStopWhenTheIntermediateTargetFails) {
    LogCapture log;
    const Rgba pixels = PatternRgba(8, 8, 2);
    SVFilterFabbyGaussian blur;
    blur.Initialize();
    blur.BindSource(Texture(pixels, 8, 8), 0, 0, 0);  // no size: no intermediate texture
    EXPECT_EQ(blur.FilterToFBO(), 0u);
    EXPECT_TRUE(log.HasError({"m_GaussTexture =0"}));
    EXPECT_EQ(blur.OutputTexture(), 0u) << "the second pass must not run";

    SVFilterFabbySwell swell;
    swell.Initialize();
    swell.horizontalStep = swell.verticalStep = 0.1f;
    // The texture is valid; only the size of 0 x 0 makes the first of the two passes fail. The
    // output must then stay 0, as for the blur.
    swell.BindSource(Texture(pixels, 8, 8), 0, 0, 0);
    EXPECT_EQ(swell.FilterToFBO(), 0u);
    EXPECT_EQ(swell.OutputTexture(), 0u);
}

TEST_F(MaskPassesGLTest, SwellDropsItsTargetsOnANewSourceSize) {
    LogCapture log;
    SVFilterFabbySwell pass;
    pass.Initialize();
    pass.horizontalStep = pass.verticalStep = 0.25f;
    pass.BindSource(Texture(GreyRgba(Disc(16, 16, 8, 8, 3)), 16, 16), 16, 16, 0);
    ASSERT_NE(pass.FilterToFBO(), 0u);
    EXPECT_EQ(TextureWidth(pass.IntermediateTexture()), 16);
    const Plane large = Disc(32, 20, 16, 10, 4);
    pass.BindSource(Texture(GreyRgba(large), 32, 20), 32, 20, 0);
    EXPECT_EQ(pass.IntermediateTexture(), 0u);
    EXPECT_EQ(pass.OutputTexture(), 0u);
    // One notice for the first bind and one for the change from 16 x 16 to 32 x 20.
    EXPECT_EQ(log.Count(LogLevel::Notice, {"SVFilterFabbySwell::BindSource swap"}), 2);
    const GLuint out = pass.FilterToFBO();
    ASSERT_NE(out, 0u);
    EXPECT_EQ(TextureWidth(pass.IntermediateTexture()), 32);
    EXPECT_EQ(TextureWidth(out), 32);
}

// Dilation reference: nine taps k = -4..4 at k x step x 0.25 texture units, first across,
// then up and down; steps are chosen as whole pixels.
Plane SwellReference(const Plane& in, int dx, int dy) {
    Plane across(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            double m = 0;
            // The centre tap k = 0 is included, so a value never drops below the input. Only
            // multiples of dx are read: with dx 3 the taps lie at -12, -9 and so on to 12, and the
            // texels between them are skipped. Reads past the edge are clamped to it.
            for (int k = -4; k <= 4; ++k) m = std::max(m, in.clamped(x + k * dx, y));
            across.at(x, y) = m;
        }
    Plane out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            double m = 0;
            // This reads the result of the first pass, so a single dot turns into a 9 x 9 grid.
            // For spacing 2 x 1 the dot at (10, 10) lands on x = 2, 4 ... 18 and y = 6 ... 14.
            for (int k = -4; k <= 4; ++k) m = std::max(m, across.clamped(x, y + k * dy));
            out.at(x, y) = m;
        }
    return out;
}

TEST_F(MaskPassesGLTest, SwellDilatesByTheStepOffsets) {
    constexpr int kW = 64, kH = 48;
    // A disc plus single dots of several levels: the dots show the tap spacing.
    Plane mask = Disc(kW, kH, 40.0, 30.0, 6.0);
    mask.at(10, 10) = 200;
    mask.at(20, 36) = 90;
    // Close to the border on purpose of reach: at spacing 3 this dot would spread to x = 72, past
    // the last column 63, so the edge handling takes part.
    mask.at(60, 4) = 255;
    mask.at(2, 44) = 30;
    struct Case {
        int dx, dy;  // tap spacing in pixels
    };
    // Unequal spacings show up a swap of the two axes. With {0, 0} all nine taps fall on the same
    // texel and the mask must come back unchanged.
    const Case cases[] = {{2, 1}, {1, 2}, {0, 0}, {3, 3}};
    const GLuint source = Texture(GreyRgba(mask), kW, kH);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " x " << c.dy);
        SVFilterFabbySwell pass;
        pass.Initialize();
        // The pass moves tap k by k x step x 0.25, so the factor 4 makes the spacing whole pixels.
        // For dx = 2 the step is 8/64 = 0.125, and a quarter of it is 2/64, two pixels.
        pass.horizontalStep = 4.0f * float(c.dx) / kW;
        pass.verticalStep = 4.0f * float(c.dy) / kH;
        pass.BindSource(source, kW, kH, 0);
        const GLuint out = pass.FilterToFBO();
        ASSERT_NE(out, 0u);
        // Exact equality holds because a maximum only picks levels already present, and
        // whole-pixel offsets from a texel centre hit another centre, so nothing is averaged.
        const Diff d = Compare(RedPlane(ReadTexture(out, kW, kH), kW, kH), SwellReference(mask, c.dx, c.dy), 0.0);
        EXPECT_EQ(d.over, 0u) << "worst " << d.worst;
    }
}

Rgba MaskMixReference(const Rgba& base, const Rgba& background, const Plane& mask, float alpha) {
    Rgba out(base.size());
    for (size_t i = 0; i < mask.v.size(); ++i) {
        // The mask marks the person: 255 gives k = 0 and keeps the base, 0 gives the full alpha.
        // With mask 51 and alpha 0.5, k is 0.8 x 0.5 = 0.4, so base 100 and background 200 give
        // 140.
        const double k = (1.0 - mask.v[i] / 255.0) * alpha;
        for (int c = 0; c < 4; ++c) {
            // An empty background stands for opaque black, and the alpha channel is mixed like the
            // colours.
            const double a = base[i * 4 + c], g = background.empty() ? (c == 3 ? 255.0 : 0.0) : background[i * 4 + c];
            out[i * 4 + c] = static_cast<uint8_t>(std::lround(a + (g - a) * k));
        }
    }
    return out;
}

TEST_F(MaskPassesGLTest, MaskMixPutsTheBackgroundAroundThePerson) {
    constexpr int kW = 40, kH = 30;
    const Rgba base = PatternRgba(kW, kH, 1);
    const Rgba background = PatternRgba(kW, kH, 9);
    const Plane mask = Disc(kW, kH, 20, 15, 9, 6);  // soft edge
    const GLuint baseTexture = Texture(base, kW, kH);
    const GLuint backgroundTexture = Texture(background, kW, kH);
    const GLuint maskTexture = Texture(GreyRgba(mask), kW, kH);
    struct Case {
        const char* name;
        float alpha;
        bool withBackground;
    };
    const Case cases[] = {{"full", 1.0f, true}, {"half", 0.5f, true}, {"none", 0.0f, true},
                          {"no background texture", 1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SVFilterFabbyMaskMix pass;
        pass.alpha = 0.25f;
        pass.Initialize();
        // Initialize() sets alpha back to 1, overwriting the 0.25 given before it. A caller has to
        // set alpha after initialising, as the next line does.
        EXPECT_FLOAT_EQ(pass.alpha, 1.0f);
        pass.alpha = c.alpha;
        // A stale texture on unit 1 must not be read when there is no background.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, backgroundTexture);
        glActiveTexture(GL_TEXTURE0);
        pass.BindSource(baseTexture, kW, kH, 0);
        if (c.withBackground) pass.BindSource(backgroundTexture, kW, kH, 1);
        // Source index 2 is the mask even when index 1 was left out, so the mask does not move up
        // into the background's place.
        pass.BindSource(maskTexture, kW, kH, 2);
        const GLuint out = pass.FilterToFBO();
        ASSERT_NE(out, 0u);
        // Source indices are not texture units: the mask bound as source 2 is found on unit 3
        // after the draw.
        EXPECT_EQ(BoundTexture(3), maskTexture) << "the mask mix reads the mask on unit 3";
        const Rgba want = MaskMixReference(base, c.withBackground ? background : Rgba(), mask, c.alpha);
        EXPECT_LE(MaxRgbaDifference(ReadTexture(out, kW, kH), want), 1);
    }
}

TEST_F(MaskPassesGLTest, FigureMixLaysTheFigureOverTheBackgroundInsideItsQuad) {
    constexpr int kW = 40, kH = 30, kS = 20;
    const Rgba destination = PatternRgba(kW, kH, 5);
    const Rgba figure = PatternRgba(kS, kS, 2);
    const Rgba background = PatternRgba(kS, kS, 7);
    const Plane mask = Disc(kS, kS, 10, 10, 6, 4);
    const GLuint maskTexture = Texture(GreyRgba(mask), kS, kS);
    SVFilterFigureMix pass;
    pass.Initialize();
    pass.BindSource(Texture(figure, kS, kS), kW, kH, 0);  // the pass size is the target's
    pass.BindSource(Texture(background, kS, kS), kS, kS, 1);
    pass.BindSource(maskTexture, kS, kS, 2);
    const GLuint target = Texture(destination, kW, kH);
    pass.SetTargetFrameBuffer(Framebuffer());
    pass.SetTargetTexture(target);
    // Quad over pixels 10..30 x 5..25, figure upright, background flipped left-right.
    const float positions[8] = {10, 25, 30, 25, 10, 5, 30, 5};
    // Paired corner by corner with the positions: y = 25 takes v = 1 and y = 5 takes v = 0, so row
    // 0 of the figure lands on target row 5.
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    // Here u runs the other way, 1 at x = 10 and 0 at x = 30, which mirrors the background only.
    const float texcoords1[8] = {1, 1, 0, 1, 1, 0, 0, 0};
    EXPECT_EQ(pass.FilterToFBOMix(positions, texcoords, texcoords1), target);
    EXPECT_EQ(BoundTexture(4), maskTexture) << "the figure mix reads the mask on unit 4";
    const Rgba got = ReadTexture(target, kW, kH);
    // Starting from the destination makes the comparison cover the pixels outside the quad too,
    // which must stay as they were.
    Rgba want = destination;
    for (int j = 0; j < kS; ++j) {
        for (int i = 0; i < kS; ++i) {
            // The quad is 20 x 20 pixels, the size of the figure, so texel (i, j) maps to pixel (i
            // + 10, j + 5) without scaling.
            const size_t o = (static_cast<size_t>(j + 5) * kW + (i + 10)) * 4;
            const size_t f = (static_cast<size_t>(j) * kS + i) * 4;
            // The mirrored column: i = 0 reads column 19, and i = 19 reads column 0.
            const size_t g = (static_cast<size_t>(j) * kS + (kS - 1 - i)) * 4;
            const double m = mask.at(i, j) / 255.0;
            // Inside the quad the destination plays no part, and alpha is mixed like the colours.
            // With background 40, figure 200 and mask 51 the result is 40 + 160 x 0.2 = 72.
            for (int c = 0; c < 4; ++c)
                want[o + c] = static_cast<uint8_t>(std::lround(background[g + c] + (figure[f + c] - double(background[g + c])) * m));
        }
    }
    EXPECT_LE(MaxRgbaDifference(got, want), 1);
    LogCapture log;
    // Sources and target are still set from the successful draw, so the null coordinates alone
    // must make the call return 0 and log an error.
    EXPECT_EQ(pass.FilterToFBOMix(positions, nullptr, texcoords1), 0u);
    EXPECT_TRUE(log.HasError({"SVFilterFigureMix::FilterToFBOMix"}));
}

}  // namespace
}  // namespace Orvix::Test
