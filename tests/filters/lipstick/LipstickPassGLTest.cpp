// The lipstick and teeth pass drawn over a frame and compared, pixel by pixel, with a
// CPU reference of the formula written at the top of its fragment shader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../FilterTestUtil.h"
#include "filters/SVFilterLipstickTeethWhiten.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// The box covers x 12 to 51 and y 9 to 38 of the frame, leaving a border on all four sides where a
// draw outside the box would show.
constexpr int kW = 64, kH = 48;
constexpr int kBx = 12, kBy = 9, kBw = 40, kBh = 30;

struct Params {
    // The defaults describe a plain coat of colour. Each test case switches on one effect by
    // changing a few fields, so a new field needs a default that leaves the picture alone.
    float colour[4] = {200 / 255.0f, 30 / 255.0f, 60 / 255.0f, 1.0f};
    float opacity = 0.8f;
    // With scale 0 and shift 0.5 the tone T is 0.5 for every pixel, and the factor 2T is 1.
    // Threshold 1 is never exceeded by a luma in 0..1, so shrink has no effect until a case lowers
    // it.
    float scale = 0.0f, shift = 0.5f, shrink = 1.0f, threshold = 1.0f;
    float whitenDegree = 0.5f;
    int openSmooth = 0, openMouthColor = 1, openWhiten = 0;
    float glossAlpha = 0.0f;
    float lightColor[4] = {0, 0, 0, 0};
    int lightMode = 0, shimmerMode = 0;
    float metalAlpha = 0.0f;
};

// The box images: lip mask, gloss mask, gloss image, inner mouth; smooth; glitter; light.
struct BoxImages {
    // All images have the size of the box. combined holds its four masks in r, g, b, a; smooth
    // carries the blurred luma in r and the index of the gloss curve in g.
    Pixels combined, smooth, glitter;
    // One byte per pixel, unlike the others, so it is uploaded as GL_LUMINANCE and indexed without
    // the factor 4.
    std::vector<uint8_t> light;
};

BoxImages MakeBoxImages() {
    BoxImages b;
    b.combined.resize(kBw * kBh * 4);
    b.smooth.resize(kBw * kBh * 4);
    b.glitter.assign(kBw * kBh * 4, 0);
    b.light.resize(kBw * kBh);
    for (int y = 0; y < kBh; ++y)
        for (int x = 0; x < kBw; ++x) {
            const int i = y * kBw + x;
            // ex and ey run from -1 to 1 across the box, so r = 1 is the ellipse that touches its
            // four sides.
            const float ex = (x + 0.5f - kBw / 2.0f) / (kBw / 2.0f);
            const float ey = (y + 0.5f - kBh / 2.0f) / (kBh / 2.0f);
            const float r = std::sqrt(ex * ex + ey * ey);
            uint8_t* c = &b.combined[i * 4];
            // Full strength up to r = 2/3, then a linear fall to 0 at r = 1, so partial coverage
            // is tested too: r = 0.8 gives 0.6, about 153.
            c[0] = static_cast<uint8_t>(std::clamp((1.0f - r) * 3.0f, 0.0f, 1.0f) * 255.0f);
            // x is at most 39, so the ramp stays at 138 or above and the cast cannot wrap.
            c[1] = r < 0.6f ? static_cast<uint8_t>(255 - x * 3) : 0;
            // The gloss needs both this band and the mask in g, since the formula multiplies them;
            // elsewhere one of the factors is 0.
            c[2] = (y >= 18 && y < 24) ? static_cast<uint8_t>(120 + x * 3) : 0;
            // The inner mouth is a block of rows 12 to 16, full in its left half and 128 in its
            // right half. The half value tests that the mask scales an effect and does not merely
            // switch it. The rows stay clear of the gloss band.
            c[3] = (y >= 12 && y < 17 && x >= 10 && x < 30) ? (x < 20 ? 255 : 128) : 0;
            uint8_t* s = &b.smooth[i * 4];
            s[0] = static_cast<uint8_t>(40 + (x * 5 + y * 3) % 180);
            // Covers the whole byte range, so the gloss curve is read at many positions and not at
            // one entry.
            s[1] = static_cast<uint8_t>((x * 7 + y * 11) % 256);
            s[2] = s[3] = 255;
            // Sparse glitter: 7 and 11 share no factor, so each row has one lit pixel in every 11
            // columns. The rest stays 0 from the assign above.
            if ((x * 7 + y * 13) % 11 == 0) {
                uint8_t* g = &b.glitter[i * 4];
                g[0] = 230;
                g[1] = 220;
                g[2] = 200;
                g[3] = 255;
            }
            // Reaches 292 at the far corner, hence the min. It is 0 only at (0, 0), where the
            // glitter is lit, so a test for shimmer has to look at both images.
            b.light[i] = static_cast<uint8_t>(std::min(255, x * 6 + y * 2));
        }
    return b;
}

// Gradients along x, y and the diagonal make a shifted or flipped read visible. The largest values
// are 249, 218 and 139, so nothing wraps.
Pixels MakeFrame() {
    Pixels f(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &f[(y * kW + x) * 4];
            p[0] = static_cast<uint8_t>(60 + x * 3);
            p[1] = static_cast<uint8_t>(30 + y * 4);
            p[2] = static_cast<uint8_t>(90 + (x + y) % 50);
            p[3] = 255;
        }
    return f;
}

// Reads a 256-entry table the way a linearly filtered lookup does: v = 0.5 gives position 127.5,
// the average of entries 127 and 128.
float Curve(const uint8_t* table, float v) {
    const float pos = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    // Capped at 254 so that i0 + 1 stays inside the table. At v = 1 the fraction is then 1 and the
    // result is entry 255.
    const int i0 = std::min(254, static_cast<int>(std::floor(pos)));
    const float f = pos - static_cast<float>(i0);
    return (table[i0] * (1.0f - f) + table[i0 + 1] * f) / 255.0f;
}

// The formula of the shader, at box pixel (bx, by) over frame pixel p.
void Reference(const Params& q, const BoxImages& b, const uint8_t* p, int bx, int by,
               const uint8_t* weight2, float out[3]) {
    const int i = by * kBw + bx;
    float src[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    float C[4], S[2];
    for (int k = 0; k < 4; ++k) C[k] = b.combined[i * 4 + k] / 255.0f;
    S[0] = b.smooth[i * 4] / 255.0f;
    S[1] = b.smooth[i * 4 + 1] / 255.0f;
    float L = 0.299f * src[0] + 0.587f * src[1] + 0.114f * src[2];
    if (q.openSmooth == 1) L = 0.5f * (L + S[0]);
    // Only the part above the threshold is compressed. With threshold 0.4 and shrink 0.3, a luma
    // of 0.8 becomes 0.4 + 0.4 * 0.3 = 0.52.
    if (L > q.threshold) L = q.threshold + (L - q.threshold) * q.shrink;
    const float T = std::clamp(q.scale * L + q.shift, 0.0f, 1.0f);
    // The strength is a product, so a zero in the colour's alpha, the opacity or the lip mask
    // leaves the source pixel. By default a fully masked pixel gets 1 * 0.8 * 1 = 0.8.
    float amount = q.colour[3] * q.opacity * C[0];
    // With the flag at 1 the inner mouth is spared: a mask of 255 removes the lip colour entirely,
    // and 128 leaves about half of it.
    if (q.openMouthColor == 1) amount *= 1.0f - C[3];
    const float g = q.glossAlpha * C[1] * C[2] * Curve(weight2, S[1]);
    for (int k = 0; k < 3; ++k) {
        // T = 0.5 gives the colour itself; a lower T darkens it and a higher one brightens it
        // until the clamp at 1.
        const float lip = std::clamp(2.0f * T * q.colour[k], 0.0f, 1.0f);
        float c = src[k] + (lip - src[k]) * amount;
        // Moves c towards white by the share g, so for g in 0..1 it never darkens and never passes
        // 1. The shimmer below uses the same form.
        c += (1.0f - c) * g;
        if (q.shimmerMode == 1) {
            float s = b.glitter[i * 4 + k] / 255.0f * (b.light[i] / 255.0f) * q.lightColor[k] *
                      q.lightColor[3];
            // metalAlpha matters only when shimmerMode and lightMode are both 1.
            if (q.lightMode == 1) s *= q.metalAlpha;
            c += (1.0f - c) * s;
        }
        // Whitening comes last and works on the colour that lip, gloss and shimmer have already
        // changed; moving it up would change the result where the masks overlap.
        if (q.openWhiten == 1) {
            const float t = q.whitenDegree * C[3];
            // The max keeps whitening from darkening a channel where the curve lies below its
            // input.
            const float white = std::max(c, Curve(SVFilterLipstickTeethWhiten::kWeight1, c));
            c = c + (white - c) * t;
        }
        out[k] = c;
    }
}

class LipstickPassGLTest : public FilterGLTest {
protected:
    // Runs the pass into a target that holds the frame; returns the target read back.
    Pixels Run(const Params& q, const BoxImages& b, bool fillGlitter = true, bool fillLight = true) {
        // A new pass for each run, so no setting or material of one case carries over into the
        // next.
        SVFilterLipstickTeethWhiten pass;
        pass.Initialize();
        pass.LoadMaterialData(b.combined.data(), kBw, kBh, 0, GL_RGBA);
        pass.LoadMaterialData(b.smooth.data(), kBw, kBh, 1, GL_RGBA);
        if (fillGlitter) pass.LoadMaterialData(b.glitter.data(), kBw, kBh, 2, GL_RGBA);
        if (fillLight) pass.LoadMaterialData(b.light.data(), kBw, kBh, 7, GL_LUMINANCE);
        pass.SetMouthRect(kBx, kBy, kBw, kBh);
        pass.SetColor(q.colour[0], q.colour[1], q.colour[2], q.colour[3]);
        pass.SetOpacity(q.opacity);
        pass.SetFactors(q.scale, q.shift, q.shrink, q.threshold);
        pass.SetWhitenDegree(q.whitenDegree);
        pass.SetFlags(q.openSmooth, q.openMouthColor, q.openWhiten);
        pass.SetGlossAlpha(q.glossAlpha);
        pass.SetLightColor(q.lightColor[0], q.lightColor[1], q.lightColor[2], q.lightColor[3]);
        pass.SetLightColorMode(static_cast<uint8_t>(q.lightMode));
        pass.SetShimmerColorMode(static_cast<uint8_t>(q.shimmerMode));
        pass.SetMetalLightAlpha(q.metalAlpha);
        // The target starts as a copy of the frame, so pixels that the pass does not draw must
        // still equal mFrame.
        const GLuint source = Texture(mFrame, kW, kH);
        const GLuint target = Texture(mFrame, kW, kH);
        pass.BindSource(source, kW, kH, 0);
        pass.SetTargetFrameBuffer(Framebuffer());
        pass.SetTargetTexture(target);
        EXPECT_EQ(pass.FilterToFBO(), target);
        return ReadTexture(target, kW, kH);
    }

    // Box pixels against the reference within 2 levels; the rest equal to the frame.
    void ExpectReference(const Params& q, const BoxImages& b, const Pixels& got,
                         const std::string& name) {
        int bad = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = &mFrame[(y * kW + x) * 4];
                const uint8_t* g = &got[(y * kW + x) * 4];
                // Half-open on both axes, so x = 51 is in the box and x = 52 is not.
                const bool inside = x >= kBx && x < kBx + kBw && y >= kBy && y < kBy + kBh;
                int want[4] = {p[0], p[1], p[2], p[3]};
                if (inside) {
                    float out[3];
                    Reference(q, b, p, x - kBx, y - kBy, SVFilterLipstickTeethWhiten::kWeight2, out);
                    for (int k = 0; k < 3; ++k) want[k] = static_cast<int>(std::lround(out[k] * 255.0f));
                }
                // Outside the box nothing may be drawn, so not even one level is allowed; inside,
                // 2 levels absorb shader precision and 8-bit rounding.
                const int tol = inside ? 2 : 0;
                for (int k = 0; k < 4; ++k)
                    if (std::abs(g[k] - want[k]) > tol) {
                        // Only the first three mismatches are printed, but all are counted, so a
                        // broken shader does not flood the log and the total still appears below.
                        if (bad++ < 3)
                            ADD_FAILURE() << name << " (" << x << "," << y << ") channel " << k << " got "
                                          << int(g[k]) << " want " << want[k];
                    }
            }
        EXPECT_EQ(bad, 0) << name;
    }

    Pixels mFrame = MakeFrame();
};

// set receives default Params and changes what its mode needs; everything else stays at the plain
// coat.
struct PassCase {
    const char* name;
    std::function<void(Params&)> set;
};

TEST_F(LipstickPassGLTest, MatchesTheCpuReferenceInEveryMode) {
    const BoxImages b = MakeBoxImages();
    const std::vector<PassCase> cases = {
        {"flat colour (mode 0 factors)", [](Params&) {}},
        {"full strength", [](Params& q) { q.opacity = 1.0f; }},
        {"colour alpha halves the strength", [](Params& q) { q.colour[3] = 0.5f; }},
        {"tone follows the lip (scale, shift)", [](Params& q) { q.scale = 0.5f; q.shift = 0.3f; }},
        {"threshold and shrink", [](Params& q) { q.scale = 0.8f; q.shift = 0.1f; q.threshold = 0.4f; q.shrink = 0.3f; }},
        {"open smooth mixes the blurred luma", [](Params& q) { q.scale = 0.5f; q.shift = 0.2f; q.openSmooth = 1; }},
        {"open-mouth colour off", [](Params& q) { q.openMouthColor = 0; }},
        {"gloss", [](Params& q) { q.glossAlpha = 0.6f; }},
        {"pearl shimmer", [](Params& q) { q.shimmerMode = 1; q.lightColor[0] = 1.0f; q.lightColor[1] = 0.9f; q.lightColor[2] = 0.8f; q.lightColor[3] = 1.0f; }},
        {"metal light", [](Params& q) { q.shimmerMode = 1; q.lightMode = 1; q.metalAlpha = 0.5f; q.lightColor[0] = q.lightColor[1] = q.lightColor[2] = q.lightColor[3] = 1.0f; }},
        {"teeth whitening", [](Params& q) { q.openWhiten = 1; q.whitenDegree = 0.8f; }},
    };
    for (const PassCase& c : cases) {
        // Params are rebuilt for each case, so the changes do not add up from one case to the
        // next.
        Params q;
        c.set(q);
        ExpectReference(q, b, Run(q, b), c.name);
    }
}

// The highlight modes, each against the same pass without it: the picture changes only
// where the formula's highlight term is non-zero, and it changes there.
TEST_F(LipstickPassGLTest, HighlightModesChangeOnlyHighlightPixels) {
    const BoxImages b = MakeBoxImages();
    struct Highlight {
        const char* name;
        std::function<void(Params&)> on;
        // Tells from the box images alone whether the mode's term can be non-zero, independently
        // of the reference formula.
        std::function<bool(int i)> highlight;  // box pixel index
        bool brighter;
    };
    // Checking the red channel is enough, because a glitter pixel has all its channels set. The
    // light must be non-zero too, as the two are multiplied.
    const auto glitterLit = [&b](int i) { return b.glitter[i * 4] > 0 && b.light[i] > 0; };
    const std::vector<Highlight> modes = {
        {"gloss", [](Params& q) { q.glossAlpha = 0.75f; },
         [&b](int i) { return b.combined[i * 4 + 1] > 0 && b.combined[i * 4 + 2] > 0; }, true},
        {"pearl shimmer",
         [](Params& q) { q.shimmerMode = 1; q.lightColor[0] = q.lightColor[1] = q.lightColor[2] = q.lightColor[3] = 1.0f; },
         glitterLit, true},
        {"metal light",
         [](Params& q) { q.shimmerMode = 1; q.lightMode = 1; q.metalAlpha = 0.8f; q.lightColor[0] = q.lightColor[1] = q.lightColor[2] = q.lightColor[3] = 1.0f; },
         glitterLit, true},
        {"teeth whitening", [](Params& q) { q.openWhiten = 1; q.whitenDegree = 1.0f; },
         [&b](int i) { return b.combined[i * 4 + 3] > 0; }, true},
    };
    const Params plain;
    // One plain run serves as the baseline for all the modes. Both sides are read from the GPU, so
    // rounding of the base colour cancels out and the comparison outside the highlight can be
    // exact.
    const Pixels base = Run(plain, b);
    for (const Highlight& m : modes) {
        Params q;
        m.on(q);
        const Pixels got = Run(q, b);
        int changedInside = 0, changedOutside = 0, darker = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t o = static_cast<size_t>(y * kW + x) * 4;
                int diff = 0, sum = 0;
                for (int k = 0; k < 3; ++k) {
                    // diff is the largest change of one channel and sum is the signed total. The
                    // first tells whether a pixel changed, the second whether it became darker.
                    diff = std::max(diff, std::abs(got[o + k] - base[o + k]));
                    sum += got[o + k] - base[o + k];
                }
                const bool inBox = x >= kBx && x < kBx + kBw && y >= kBy && y < kBy + kBh;
                // inBox is tested first because the index is valid only inside the box: frame
                // pixel (13, 10) is box pixel 41, while one left of the box would address the
                // wrong entry or none.
                const bool hl = inBox && m.highlight((y - kBy) * kBw + (x - kBx));
                if (hl) {
                    changedInside += diff > 1;
                    darker += sum < 0;
                } else {
                    changedOutside += diff > 0;
                }
            }
        // A modest minimum and not the full count: where a mask or the light is weak, the term can
        // be too small to move a byte by 2.
        EXPECT_GT(changedInside, 10) << m.name;
        EXPECT_EQ(changedOutside, 0) << m.name;
        if (m.brighter) {
            EXPECT_EQ(darker, 0) << m.name;
        }
    }
}

TEST_F(LipstickPassGLTest, BoxOfTheWholeTargetAndEmptySlots) {
    // The whole target as the box, only the combined mask filled: every pixel is drawn,
    // and the empty glitter and light slots leave the colour alone.
    Params q;
    q.shimmerMode = 1;
    q.lightColor[0] = q.lightColor[1] = q.lightColor[2] = q.lightColor[3] = 1.0f;
    Pixels combined(kW * kH * 4);
    // The mask runs through all 256 strengths every four rows. The other channels stay 0, so there
    // is no gloss and no inner mouth.
    for (int i = 0; i < kW * kH; ++i) combined[i * 4] = static_cast<uint8_t>(i % 256);
    Pixels smooth(kW * kH * 4, 255);
    SVFilterLipstickTeethWhiten pass;
    pass.Initialize();
    pass.LoadMaterialData(combined.data(), kW, kH, 0, GL_RGBA);
    pass.LoadMaterialData(smooth.data(), kW, kH, 1, GL_RGBA);
    pass.SetMouthRect(0, 0, kW, kH);
    pass.SetColor(q.colour[0], q.colour[1], q.colour[2], q.colour[3]);
    pass.SetOpacity(1.0f);
    // No light colour is set, since Initialize leaves it at 1, 1, 1, 1; only the empty slots 2 and
    // 7 can keep the shimmer away. The tone factors are also left alone, and the reference expects
    // them to give the flat colour.
    pass.SetShimmerColorMode(1);
    pass.BindSource(Texture(mFrame, kW, kH), kW, kH, 0);
    // Without a target texture or framebuffer set, the pass has to supply its own and return its
    // id.
    const GLuint out = pass.FilterToFBO();
    ASSERT_NE(out, 0u);
    const Pixels got = ReadTexture(out, kW, kH);
    int bad = 0;
    for (int i = 0; i < kW * kH; ++i) {
        const float a = combined[i * 4] / 255.0f;
        for (int k = 0; k < 3; ++k) {
            const float src = mFrame[i * 4 + k] / 255.0f;
            // Opacity and colour alpha are both 1, so the mask byte alone is the weight: 0 gives
            // the source and 255 the full colour.
            const float want = src + (q.colour[k] - src) * a;
            bad += std::abs(got[i * 4 + k] - static_cast<int>(std::lround(want * 255.0f))) > 2;
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(LipstickPassGLTest, InitializeSetsTablesAndLightDefaults) {
    SVFilterLipstickTeethWhiten pass;
    // Before Initialize the light colour is all zeros, so a shimmer would add nothing; the
    // defaults of 1 come from Initialize, not from the constructor.
    EXPECT_EQ(pass.LightColor(), (std::array<float, 4>{0, 0, 0, 0}));
    pass.Initialize();
    EXPECT_EQ(pass.LightColor(), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(pass.LightColorMode(), 0);
    EXPECT_FLOAT_EQ(pass.MetalLightAlpha(), 1.0f);
    // Slots 3, 4 and 5 are filled by Initialize itself. Slot 0 stays empty until the caller loads
    // the mask.
    EXPECT_NE(pass.Material(3), 0u);
    EXPECT_NE(pass.Material(4), 0u);
    EXPECT_NE(pass.Material(5), 0u);
    EXPECT_EQ(pass.Material(0), 0u);
    // Hand-checked entries of the tables.
    EXPECT_EQ(SVFilterLipstickTeethWhiten::kWeight1[128], 0xbf);
    EXPECT_EQ(SVFilterLipstickTeethWhiten::kWeight2[255], 0x51);
    EXPECT_EQ(SVFilterLipstickTeethWhiten::kCombineTable[255 * 4 + 1], 0xff);
}

TEST_F(LipstickPassGLTest, FailuresAreLoggedAndReturnZero) {
    LogCapture log;
    SVFilterLipstickTeethWhiten pass;
    // The calls remove one cause of failure at a time: first the box, then Initialize, then the
    // source. Their order matters, because each expectation relies on the earlier causes being
    // gone.
    EXPECT_EQ(pass.FilterToFBO(), 0u) << "without a mouth box";
    pass.SetMouthRect(0, 0, 8, 8);
    EXPECT_EQ(pass.FilterToFBO(), 0u) << "without Initialize";
    EXPECT_TRUE(log.HasError({"Not initialized"})) << log.Dump();
    pass.Initialize();
    EXPECT_EQ(pass.FilterToFBO(), 0u) << "without a source";
    EXPECT_TRUE(log.HasError({"No texture"})) << log.Dump();
    EXPECT_EQ(pass.FilterToFBOMesh(nullptr, nullptr, nullptr, nullptr, 0, nullptr), 0u);
    EXPECT_TRUE(log.HasError({"no mesh"})) << log.Dump();
}

TEST_F(LipstickPassGLTest, MeshPassDrawsOnlyTheMesh) {
    // One triangle pair covering the box, positions in clip space; the work images are
    // read at the frame coordinates, so they are frame-sized here.
    Pixels combined(kW * kH * 4, 0), smooth(kW * kH * 4, 255);
    // Only the lip mask is filled, so with strength 1 the expected result is the pure colour with
    // no trace of the frame.
    for (int i = 0; i < kW * kH; ++i) combined[i * 4] = 255;
    Params q;
    SVFilterLipstickTeethWhiten pass;
    pass.Initialize();
    pass.LoadMaterialData(combined.data(), kW, kH, 0, GL_RGBA);
    pass.LoadMaterialData(smooth.data(), kW, kH, 1, GL_RGBA);
    pass.SetColor(q.colour[0], q.colour[1], q.colour[2], 1.0f);
    pass.SetOpacity(1.0f);
    const GLuint target = Texture(mFrame, kW, kH);
    pass.BindSource(Texture(mFrame, kW, kH), kW, kH, 0);
    pass.SetTargetFrameBuffer(Framebuffer());
    pass.SetTargetTexture(target);
    // These bounds are the pixels 16 to 48 by 8 to 40 divided by the frame size. The edges fall
    // between pixels, so every pixel centre is clearly in or out.
    const float u0 = 16.0f / kW, u1 = 48.0f / kW, v0 = 8.0f / kH, v1 = 40.0f / kH;
    const float uv[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    float clip[8];
    // Maps 0..1 to -1..1 without flipping y: u0 = 0.25 becomes -0.5 and u1 = 0.75 becomes 0.5.
    for (int i = 0; i < 8; ++i) clip[i] = 2.0f * (uv[i] - 0.5f);
    // Two triangles that share the edge from vertex 1 to vertex 2 make up the rectangle.
    const GLushort indices[6] = {0, 1, 2, 2, 1, 3};
    // No mouth box has been set; the area drawn comes from the mesh alone.
    ASSERT_EQ(pass.FilterToFBOMesh(clip, uv, uv, nullptr, 6, indices), target);
    const Pixels got = ReadTexture(target, kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t o = static_cast<size_t>(y * kW + x) * 4;
            const bool inside = x >= 16 && x < 48 && y >= 8 && y < 40;
            for (int k = 0; k < 3; ++k) {
                const int want = inside ? static_cast<int>(std::lround(q.colour[k] * 255.0f)) : mFrame[o + k];
                ASSERT_LE(std::abs(got[o + k] - want), inside ? 1 : 0) << x << "," << y;
            }
        }
}

}  // namespace
}  // namespace Orvix::Test
