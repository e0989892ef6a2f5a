// The shipped shaders of the preset table on a live context: every preset program type
// builds from the shaders/ folder with no error logged, and the passes drawn through the
// programs give the pixels that their documented formulas give on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PoolGLTest.h"
#include "RenderTestUtil.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

using Pixels = std::vector<uint8_t>;

// Channels 0..1.
struct Rgba {
    // The zero defaults matter to Blur9, which adds its weighted taps into a fresh Rgba.
    double r = 0, g = 0, b = 0, a = 0;
};

// Pixels are tightly packed, four bytes each, row after row, so pixel (x, y) starts at byte (y *
// width + x) * 4.
struct Picture {
    int width = 0;
    int height = 0;
    Pixels rgba;

    // Clamped to the edge, as the textures are sampled.
    Rgba At(int x, int y) const {
        // A blur centred on column 1 asks for columns -3 to 5; the four taps at -3 to 0 all read
        // column 0.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
    }
};

// Calls fill once per pixel with a pointer to its four bytes. The buffer starts zeroed, so a
// channel that fill leaves alone stays 0.
Picture MakePicture(int width, int height, const std::function<void(int, int, uint8_t*)>& fill) {
    Picture picture{width, height, Pixels(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) fill(x, y, &picture.rgba[(static_cast<size_t>(y) * width + x) * 4]);
    return picture;
}

uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Mix(double a, double b, double k) { return a + (b - a) * k; }
// The weights add up to 1, so a neutral colour keeps its own level and differences of two greys
// stay on the 0..1 scale that the thresholds use.
double Grey(const Rgba& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
// The same curve as GLSL smoothstep; e0 and e1 must differ. For edges 0.1 and 0.3, v = 0.15 gives
// t = 0.25 and a result of 0.0625 * 2.5 = 0.156.
double SmoothStep(double e0, double e1, double v) {
    const double t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Applies f to red, green and blue; alpha as given.
Rgba PerChannel(const Rgba& c, double alpha, const std::function<double(double)>& f) {
    return {f(c.r), f(c.g), f(c.b), alpha};
}
// k = 0 gives a and k = 1 gives b. Alpha is not mixed: the caller passes the one that the pass
// should write.
Rgba MixRgb(const Rgba& a, const Rgba& b, double k, double alpha) {
    return {Mix(a.r, b.r, k), Mix(a.g, b.g, k), Mix(a.b, b.b, k), alpha};
}

// The side of the target of every pass case. The input pictures have the same size, apart from the
// packed video of double width, so target pixel (x, y) falls on the centre of texel (x, y) and the
// formulas need no filtering.
constexpr int kSize = 16;

// Inputs of the pass cases, each pixel different.
const Picture& Frame() {
    // The picture is built on the first call and lives until the program ends, so the pointers and
    // lambdas of the case table can refer to it freely. Red is 16x + y, which runs from 0 to 255
    // without repeating. Alpha stays between 200 and 215, so a pass that keeps alpha can be told
    // from one that writes 1.
    static const Picture p = MakePicture(kSize, kSize, [](int x, int y, uint8_t* o) {
        o[0] = Byte(16 * x + y);
        o[1] = Byte((16 * y + 3 * x) % 256);
        o[2] = Byte(16 * y + x);
        o[3] = Byte(200 + x);
    });
    return p;
}
// Not a blur of Frame() but an unrelated pattern. The two differ widely in places, so swapped
// samplers or a wrong mix weight show up in the result.
const Picture& Blurred() {
    static const Picture p = MakePicture(kSize, kSize, [](int x, int y, uint8_t* o) {
        o[0] = Byte((13 * x + 7 * y + 60) % 256);
        o[1] = Byte((5 * x + 17 * y) % 256);
        o[2] = Byte((11 * x + 3 * y + 90) % 256);
        o[3] = 255;
    });
    return p;
}
// Grey, so the formulas can read the weight from red alone. The sum reaches 480 and wraps at 256,
// which spreads low and high weights over the picture.
const Picture& Mask() {
    static const Picture p = MakePicture(kSize, kSize, [](int x, int y, uint8_t* o) {
        o[0] = o[1] = o[2] = Byte((12 * x + 20 * y) % 256);
        o[3] = 255;
    });
    return p;
}
const Picture& Material() {
    static const Picture p = MakePicture(kSize, kSize, [](int x, int y, uint8_t* o) {
        o[0] = Byte((37 * x + 11 * y) % 256);
        o[1] = Byte((5 * x + 29 * y) % 256);
        o[2] = Byte((19 * x + 3 * y + 40) % 256);
        // Alpha climbs along the diagonal from 0 at (0, 0) to 30 * 255 / 30 = 255 at (15, 15), so
        // blends by material alpha are tested from none to full.
        o[3] = Byte((x + y) * 255 / (2 * kSize - 2));
    });
    return p;
}
// A packed alpha video frame: picture on the left, alpha in the red of the right half.
const Picture& PackedVideo() {
    static const Picture p = MakePicture(2 * kSize, kSize, [](int x, int y, uint8_t* o) {
        // Green and blue of the alpha half are the constants 7 and 250, so a shader that takes
        // alpha from the wrong channel gives a flat alpha and fails.
        const bool alphaHalf = x >= kSize;
        o[0] = Byte(alphaHalf ? (9 * x + 5 * y) % 256 : 15 * x + y);
        o[1] = Byte(alphaHalf ? 7 : 15 * y);
        o[2] = Byte(alphaHalf ? 250 : (x * y) % 256);
        o[3] = 255;
    });
    return p;
}

// The picture is borrowed, not owned; it points to one of the static pictures above.
struct Input {
    const char* sampler;
    const Picture* picture;
};

// One draw and its answer: the program type to fetch from the pool, what to feed it, and the
// colour expected at each target pixel in 0..1. The functions run after the table has been built,
// so they must not hold references to locals of the code that made them.
struct PassCase {
    const char* name;
    int type;
    OvTest::QuadNames names;
    std::vector<Input> inputs;  // bound to texture units 0, 1, ... in this order
    std::function<void(CGLProgram&)> uniforms;
    std::function<Rgba(int x, int y)> expected;
    int tolerance;  // levels
};

const OvTest::QuadNames kBaseNames{};
const OvTest::QuadNames kVideoNames{"vPosition", {"vUV"}, "mvpMatrix"};
const OvTest::QuadNames kModelNames{"a_position", {"a_texCoord"}, "u_worldViewProjectionMatrix"};
const OvTest::QuadNames kFitFaceNames{"a_position", {"a_texcoord1", "a_texcoord2"}, "u_MVPMatrix"};
const OvTest::QuadNames kSegmentNames{"a_position", {"a_texcoord"}, "u_MVPMatrix"};
// The null names leave out the position and the matrix: vertices are placed by their texture
// coordinates.
const OvTest::QuadNames kPlacedByCoordinates{nullptr, {"texcoord"}, nullptr};

// Row 8 of Pascal's triangle. The entries add up to 256, so dividing by 256 keeps flat areas at
// their level.
const double kBinomial[9] = {1, 8, 28, 56, 70, 56, 28, 8, 1};

// One direction of a separable nine-tap blur: (dx, dy) is the step between taps, (1, 0) for a row
// and (0, 1) for a column. Alpha is set to 1 rather than blurred.
Rgba Blur9(const Picture& p, int x, int y, int dx, int dy) {
    Rgba sum;
    for (int k = -4; k <= 4; ++k) {
        const Rgba c = p.At(x + k * dx, y + k * dy);
        const double w = kBinomial[k + 4] / 256.0;
        sum.r += w * c.r;
        sum.g += w * c.g;
        sum.b += w * c.b;
    }
    sum.a = 1;
    return sum;
}

// The mix type picks the branch: 0 lays the material over the face by its alpha, 1 does so with
// the product of both, and 2 shows the face alone. It is captured by value because the lambdas run
// after this function has returned.
PassCase FitFaceCase(const char* name, int mixType) {
    return {name, 103, kFitFaceNames, {{"s_texture1", &Frame()}, {"s_texture2", &Material()}},
            [mixType](CGLProgram& p) { p.SetUniform1i("u_nMixType", mixType); },
            [mixType](int x, int y) {
                const Rgba f = Frame().At(x, y), m = Material().At(x, y);
                if (mixType == 0) return MixRgb(f, m, m.a, 1);
                // For example, face 0.8, material 0.5 and material alpha 0.5 give a product of 0.4
                // and a mix of 0.6.
                if (mixType == 1) return MixRgb(f, {f.r * m.r, f.g * m.g, f.b * m.b, 1}, m.a, 1);
                return Rgba{f.r, f.g, f.b, 1};
            },
            1};
}

// The swollen mask is the red of Blurred().
PassCase StrokeCase(const char* name, bool colourFill) {
    // Static, so the lambdas can use it without a capture after this function has returned.
    static const Rgba kColour{0.1, 0.8, 0.2, 0.9};
    return {name, 108, kSegmentNames,
            {{"s_texture", &Frame()}, {"s_textureMask", &Mask()}, {"s_textureMaskSwell", &Blurred()},
             {"s_textureMaterial", &Material()}},
            [colourFill](CGLProgram& p) {
                p.SetUniform1i("u_useColor", colourFill ? 1 : 0);
                p.SetUniform4f("u_color", float(kColour.r), float(kColour.g), float(kColour.b),
                               float(kColour.a));
            },
            [colourFill](int x, int y) {
                const Rgba f = Frame().At(x, y), fill = colourFill ? kColour : Material().At(x, y);
                const double m = Mask().At(x, y).r, s = Blurred().At(x, y).r;
                // The fill goes on first under the swollen mask, then the frame is put back where
                // the plain mask is set. With s = 1 the fill shows at its own alpha where m = 0,
                // and the untouched frame where m = 1, which leaves a stroke around the shape.
                return MixRgb(MixRgb(f, fill, s * fill.a, f.a), f, m, f.a);
            },
            1};
}

// The still-image tool's colour rule of the skin mask, in levels.
int SkinRule(int red, int blue, int meanRed, int meanBlue) {
    // Red at its mean gives a = 128, which doubles to the cap of 255, so blue at or below its mean
    // yields 255. Red 60 below and blue 40 above give a = 68, c = 136, b = 40 and v = 116, which
    // ends as 146.
    const int a = std::clamp(red - meanRed + 128, 0, 255);
    const int c = std::min(2 * a, 255);
    const int b = std::max(blue - meanBlue, 0);
    const int v = std::max(0, c - b / 2);
    // The result jumps at both limits: 89 gives 0 but 90 gives 120, and 160 gives 190 but 161
    // gives 255. Integer steps have to match exactly here, as the case that uses this rule allows
    // no difference.
    return v > 160 ? 255 : (v < 90 ? 0 : v + 30);
}

// Measures how far two colours lie apart: 0 up to a distance of 0.1, 1 from 0.3 on, and 0.5 at a
// distance of 0.2. Callers weight smoothing by 1 - Edge, so strong detail is kept.
double Edge(const Rgba& f, const Rgba& s) {
    return SmoothStep(0.1, 0.3, std::sqrt((f.r - s.r) * (f.r - s.r) + (f.g - s.g) * (f.g - s.g) +
                                          (f.b - s.b) * (f.b - s.b)));
}

// Builds the table that PassesGiveTheirFormulasPixels walks through. Each expected function
// restates the pass on the CPU with the same constants that its uniforms function sets, so a value
// changed in one must be changed in the other.
std::vector<PassCase> PassCases() {
    const Picture* frame = &Frame();
    const Picture* blurred = &Blurred();
    const Picture* mask = &Mask();
    const Picture* material = &Material();
    const float texel = 1.0f / kSize;
    return {
        {"flat colour", 44, kBaseNames, {},
         [](CGLProgram& p) { p.SetUniform4f("drawColor", 0.2f, 0.4f, 0.6f, 0.8f); },
         [](int, int) { return Rgba{0.2, 0.4, 0.6, 0.8}; }, 1},
        {"split copy of a packed alpha video", 45, kVideoNames, {{"materialMap", &PackedVideo()}},
         [](CGLProgram&) {},
         [](int x, int y) {
             const Rgba c = PackedVideo().At(x, y);
             return Rgba{c.r, c.g, c.b, PackedVideo().At(x + kSize, y).r};
         },
         1},
        {"flat-coloured model", 46, kModelNames, {},
         [](CGLProgram& p) { p.SetUniform4f("u_modelColor", 0.9f, 0.1f, 0.3f, 0.5f); },
         [](int, int) { return Rgba{0.9, 0.1, 0.3, 0.5}; }, 1},
        {"camera texture through a flipping texture matrix", 51, kBaseNames, {{"texture", frame}},
         [](CGLProgram& p) {
             // Column order: element 5 negates y and element 13 adds 1, so v becomes 1 - v. The
             // centre of row 0, 0.5 / 16, lands on 15.5 / 16, the centre of row 15.
             const float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};
             p.SetUniformMatrix4fv("textureMatrix", flip);
         },
         [](int x, int y) { return Frame().At(x, kSize - 1 - y); }, 1},
        {"dark circles lightened toward the surroundings", 52, kBaseNames,
         {{"inputImageTexture", frame}, {"inputImageTexture2", blurred}, {"maskTexture", mask}},
         [](CGLProgram& p) { p.SetUniform1f("strength", 0.8f); },
         [](int x, int y) {
             const Rgba f = Frame().At(x, y);
             // One gain is added to all three channels, and it is never negative, so nothing gets
             // darker. Surroundings of 0.6, a frame grey of 0.4 and a mask of 0.5 give 0.2 * 0.5 *
             // 0.8 = 0.08.
             const double gain =
                 std::max(Grey(Blurred().At(x, y)) - Grey(f), 0.0) * Mask().At(x, y).r * 0.8;
             return PerChannel(f, f.a, [&](double v) { return Clamp01(v + gain); });
         },
         1},
        {"bright eyes", 53, kBaseNames,
         {{"inputImageTexture", frame}, {"inputImageTexture2", blurred}, {"maskTexture", mask}},
         [](CGLProgram& p) { p.SetUniform1f("strength", 0.7f); },
         [](int x, int y) {
             const Rgba f = Frame().At(x, y), s = Blurred().At(x, y);
             const double m = (s.r + s.g + s.b) / 3, w = Mask().At(x, y).r * 0.7;
             return PerChannel(f, f.a, [&](double v) {
                 // Contrast is stretched 1.6 times around the mean of the blurred colour and
                 // raised by 12 levels, then mixed in by w. For v = 0.6, m = 0.5 and w = 0.7 the
                 // target is 0.707 and the result 0.675.
                 return Clamp01(v + w * (m + (v - m) * 1.6 + 12.0 / 255 - v));
             });
         },
         1},
        {"spot removal 1: horizontal blur", 54, kBaseNames, {{"inputImageTexture", frame}},
         [texel](CGLProgram& p) { p.SetUniform1f("texelWidth", texel); },
         [](int x, int y) { return Blur9(Frame(), x, y, 1, 0); }, 1},
        {"spot removal 2: vertical blur", 55, kBaseNames, {{"inputImageTexture", frame}},
         [texel](CGLProgram& p) { p.SetUniform1f("texelHeight", texel); },
         [](int x, int y) { return Blur9(Frame(), x, y, 0, 1); }, 1},
        {"spot removal 3: spots of the skin", 56, kBaseNames,
         {{"inputImageTexture", frame}, {"inputImageTexture2", blurred}, {"maskTexture", mask}},
         [](CGLProgram& p) { p.SetUniform1f("threshold", 0.05f); },
         [](int x, int y) {
             // A spot is a pixel darker than its surroundings; a brighter one gives a negative
             // difference and 0. The ramp starts at the threshold and is full at twice its value,
             // so a difference of 0.075 gives 0.5.
             const double spot = SmoothStep(0.05, 0.1, Grey(Blurred().At(x, y)) - Grey(Frame().At(x, y))) *
                                 Mask().At(x, y).r;
             return Rgba{spot, spot, spot, 1};
         },
         1},
        {"spot removal 4: spot mask grown", 57, kBaseNames, {{"inputImageTexture", mask}},
         [texel](CGLProgram& p) {
             p.SetUniform1f("texelWidth", texel);
             p.SetUniform1f("texelHeight", texel);
         },
         [](int x, int y) {
             // The largest mask value of the 3 x 3 neighbourhood. It only picks one of the stored
             // levels and computes no new one, so the case can demand an exact match.
             double m = 0;
             for (int dy = -1; dy <= 1; ++dy)
                 for (int dx = -1; dx <= 1; ++dx) m = std::max(m, Mask().At(x + dx, y + dy).r);
             return Rgba{m, m, m, 1};
         },
         0},
        {"spot removal 5: spots filled", 58, kBaseNames,
         {{"inputImageTexture", frame}, {"inputImageTexture2", blurred}, {"maskTexture", mask}},
         [](CGLProgram& p) { p.SetUniform1f("strength", 0.9f); },
         [](int x, int y) {
             const Rgba f = Frame().At(x, y);
             return MixRgb(f, Blurred().At(x, y), Mask().At(x, y).r * 0.9, f.a);
         },
         1},
        {"skin mask by colour", 59, kBaseNames, {{"texture", frame}},
         [](CGLProgram& p) { p.SetUniform3f("skinColor", 160 / 255.0f, 130 / 255.0f, 126 / 255.0f); },
         [](int x, int y) {
             // Raw bytes are read instead of At(), because the rule works in whole levels. The
             // means 160 and 126 are the red and blue of the skinColor uniform; its green plays no
             // part in the rule.
             const uint8_t* p = &Frame().rgba[(static_cast<size_t>(y) * kSize + x) * 4];
             const double m = SkinRule(p[0], p[2], 160, 126) / 255.0;
             return Rgba{m, m, m, 1};
         },
         0},
        {"beauty face", 60, kBaseNames, {{"inputImageTexture", frame}, {"inputImageTexture2", blurred}},
         [](CGLProgram& p) { p.SetUniform1f("filterOpacity", 0.75f); },
         [](int x, int y) {
             const Rgba f = Frame().At(x, y), s = Blurred().At(x, y);
             // Red has to exceed blue for a pixel to count as skin, and a lead of 0.25 or more
             // counts in full.
             const double skin = Clamp01((f.r - f.b) * 4);
             return MixRgb(f, s, skin * (1 - Edge(f, s)) * 0.75, f.a);
         },
         1},
        {"beauty face with a skin mask", 62, kBaseNames,
         {{"inputImageTexture", frame}, {"inputImageTexture2", blurred}, {"skinMaskTexture", mask}},
         [](CGLProgram& p) {
             p.SetUniform1f("filterOpacity", 0.75f);
             p.SetUniform1f("whiten", 0.5f);
         },
         [](int x, int y) {
             const Rgba f = Frame().At(x, y), s = Blurred().At(x, y);
             const double k = Mask().At(x, y).r;
             const Rgba smooth = MixRgb(f, s, k * (1 - Edge(f, s)) * 0.75, f.a);
             return PerChannel(smooth, f.a, [&](double v) {
                 // The logarithmic curve keeps 0 and 1 in place and lifts the middle: 0.5 becomes
                 // log(2.5) / log(4) = 0.661. With k = 1 half of that lift is applied, giving
                 // 0.58. It works on the smoothed colour, so the order of the two steps matters.
                 return Mix(v, std::log(1 + 3 * v) / std::log(4.0), k * 0.5);
             });
         },
         2},
        {"point warp without points", 69, kPlacedByCoordinates, {{"texture", frame}}, [](CGLProgram&) {},
         [](int x, int y) { return Frame().At(x, y); }, 0},
        FitFaceCase("fitted face, material over the face", 0),
        FitFaceCase("fitted face, material multiplied", 1),
        FitFaceCase("fitted face, the face alone", 2),
        StrokeCase("one-layer stroke of a colour", true),
        StrokeCase("one-layer stroke of a material", false),
        {"mask mix with an opacity", 117, kBaseNames,
         {{"texture", frame}, {"texture2", material}, {"maskTex", mask}},
         [](CGLProgram& p) { p.SetUniform1f("alpha", 0.6f); },
         [](int x, int y) {
             const Rgba a = Frame().At(x, y), b = Material().At(x, y);
             const double k = Mask().At(x, y).r * 0.6;
             // Alpha is mixed as well here, which is why MixRgb is not used.
             return Rgba{Mix(a.r, b.r, k), Mix(a.g, b.g, k), Mix(a.b, b.b, k), Mix(a.a, b.a, k)};
         },
         1},
    };
}

Pixels ToBytes(int width, int height, const std::function<Rgba(int, int)>& colour) {
    Pixels out(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba c = colour(x, y);
            uint8_t* p = &out[(static_cast<size_t>(y) * width + x) * 4];
            const double channels[4] = {c.r, c.g, c.b, c.a};
            for (int i = 0; i < 4; ++i)
                p[i] = Byte(static_cast<int>(std::lround(Clamp01(channels[i]) * 255)));
        }
    }
    return out;
}

class PresetShadersGLTest : public OvTest::PoolGLTest {
protected:
    // Draws the pooled program of the type over a new width x height target, the textures
    // bound to units 0, 1, ... under their sampler names; returns the target's pixels.
    Pixels Draw(int type, const OvTest::QuadNames& names,
                const std::vector<std::pair<const char*, GLuint>>& textures,
                const std::function<void(CGLProgram&)>& uniforms, int width, int height,
                GLuint* target = nullptr) {
        CGLProgram* program = mPool.GetProgram(type);
        // ASSERT macros need a void function, so the failure is recorded by hand and an empty
        // result is returned. Callers that index into the pixels have to check the size first.
        if (!program || program->Program() == 0) {
            ADD_FAILURE() << "program type " << type << " was not built";
            return {};
        }
        // The fixture owns the output texture and deletes it after the test, so it outlives this
        // call and can be the input of a later Draw.
        const GLuint output = Texture({}, width, height);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output, 0);
        // With blending on, the alpha written by the shader would mix its colour with the cleared
        // background instead of being stored as it is.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Has to come before the uniforms, since glUniform calls act on the program in use.
        glUseProgram(program->Program());
        for (size_t unit = 0; unit < textures.size(); ++unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, textures[unit].second);
            // A sampler uniform takes the number of the texture unit, not the name of the texture.
            program->SetUniform1i(textures[unit].first, static_cast<int>(unit));
        }
        uniforms(*program);
        OvTest::DrawQuad(program, width, height, names);
        glActiveTexture(GL_TEXTURE0);
        // Deleting a bound framebuffer would fall back to framebuffer 0, which need not be the one
        // the view draws to. The output texture survives the deletion.
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        glDeleteFramebuffers(1, &framebuffer);
        if (target) *target = output;
        return OvTest::ReadTexture(output, width, height);
    }
};

TEST_F(PresetShadersGLTest, EveryPresetTypeBuildsFromTheShippedShaders) {
    // Capturing starts before the first GetProgram, so errors logged while a program is being
    // built are counted.
    OvTest::LogCapture log;
    int presetTypes = 0;
    for (int type = -1; type <= 130; ++type) {
        std::string vertex, fragment;
        if (!CGLProgramPool::PresetFiles(type, &vertex, &fragment, nullptr)) continue;
        ++presetTypes;
        CGLProgram* program = mPool.GetProgram(type);
        ASSERT_NE(program, nullptr) << type;
        EXPECT_NE(program->Program(), 0u) << "type " << type << ": " << vertex << ", " << fragment;
    }
    // 52 rows of their own, types 52 and 53, the five spot-removal steps and the 26 warps.
    EXPECT_EQ(presetTypes, 85);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();

    // A second pool is needed because mPool has already been asked for every preset type, and its
    // size would not show what preloading adds.
    CGLProgramPool fresh;
    fresh.PreloadPrograms();
    EXPECT_EQ(fresh.Size(), 13u);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
}

TEST_F(PresetShadersGLTest, PassesGiveTheirFormulasPixels) {
    for (const PassCase& c : PassCases()) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so an error is reported under the case that caused it.
        OvTest::LogCapture log;  // a uniform or sampler name the shader lacks is logged
        std::vector<std::pair<const char*, GLuint>> textures;
        for (const Input& input : c.inputs) {
            textures.emplace_back(input.sampler,
                                  Texture(input.picture->rgba, input.picture->width, input.picture->height));
        }
        const Pixels drawn = Draw(c.type, c.names, textures, c.uniforms, kSize, kSize);
        const Pixels expected = ToBytes(kSize, kSize, c.expected);
        const int difference = OvTest::MaxDifference(drawn, expected);
        EXPECT_LE(difference, c.tolerance);
        // Both pictures are saved only on a mismatch, to let the drawn and expected results be
        // compared by eye.
        if (difference > c.tolerance) {
            SaveImage(std::string("preset_") + std::to_string(c.type) + "_drawn", drawn, kSize, kSize);
            SaveImage(std::string("preset_") + std::to_string(c.type) + "_expected", expected, kSize, kSize);
        }
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    }
}

// The five spot-removal steps in a row take a dark spot off flat skin and leave the skin
// around it alone.
TEST_F(PresetShadersGLTest, SpotRemovalStepsTakeASpotOffTheSkin) {
    constexpr int kSide = 32;
    OvTest::LogCapture log;
    const uint8_t skin[3] = {200, 150, 130};
    const Picture frame = MakePicture(kSide, kSide, [&](int x, int y, uint8_t* o) {
        const bool spot = (x == 15 || x == 16) && (y == 15 || y == 16);
        // The spot is 80 levels darker in each channel, so its grey is 80 levels darker too,
        // whatever the weights.
        for (int c = 0; c < 3; ++c) o[c] = spot ? Byte(skin[c] - 80) : skin[c];
        o[3] = 255;
    });
    const GLuint frameTexture = Texture(frame.rgba, kSide, kSide);
    // A white mask makes the whole picture count as skin, so only the darkness test decides what a
    // spot is.
    const GLuint skinMask = Texture(Solid(kSide, kSide, 255, 255, 255), kSide, kSide);
    // At this spacing each pass meets just one column or row of the two-pixel spot, at the centre
    // tap of weight 70 / 256. Both passes together leave 80 * 0.273 * 0.273, about 6 levels of the
    // spot in the blurred picture.
    const float spacing = 2.0f / kSide;  // blur taps two pixels apart
    OvTest::QuadNames names;

    GLuint horizontal = 0, blurred = 0, spots = 0, grown = 0, result = 0;
    Draw(54, names, {{"inputImageTexture", frameTexture}},
         [&](CGLProgram& p) { p.SetUniform1f("texelWidth", spacing); }, kSide, kSide, &horizontal);
    Draw(55, names, {{"inputImageTexture", horizontal}},
         [&](CGLProgram& p) { p.SetUniform1f("texelHeight", spacing); }, kSide, kSide, &blurred);
    Draw(56, names,
         {{"inputImageTexture", frameTexture}, {"inputImageTexture2", blurred}, {"maskTexture", skinMask}},
         [](CGLProgram& p) { p.SetUniform1f("threshold", 10 / 255.0f); }, kSide, kSide, &spots);
    Draw(57, names, {{"inputImageTexture", spots}},
         [](CGLProgram& p) {
             // One pixel here, unlike the blur: the 2 x 2 spot grows to 4 x 4, which also covers
             // its rim.
             p.SetUniform1f("texelWidth", 1.0f / kSide);
             p.SetUniform1f("texelHeight", 1.0f / kSide);
         },
         kSide, kSide, &grown);
    const Pixels out =
        Draw(58, names, {{"inputImageTexture", frameTexture}, {"inputImageTexture2", blurred}, {"maskTexture", grown}},
             [](CGLProgram& p) { p.SetUniform1f("strength", 1.0f); }, kSide, kSide, &result);
    // Draw returns nothing if a program is lacking, and the loop below indexes into out.
    ASSERT_EQ(out.size(), frame.rgba.size());
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();

    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const size_t i = (static_cast<size_t>(y) * kSide + x) * 4;
            // Distance in pixels to the 2 x 2 spot, taking the larger of the two axes: 0 inside, 1
            // on the rim added by the growing step, 2 or more outside. The rim is replaced by
            // blurred skin and is left unchecked.
            const int distance = std::max(std::max(15 - x, x - 16), std::max(15 - y, y - 16));
            for (int c = 0; c < 3; ++c) {
                if (distance <= 0) {
                    // Was 80 levels darker than the skin.
                    EXPECT_LE(std::abs(int(out[i + c]) - skin[c]), 10) << x << "," << y;
                } else if (distance >= 2) {
                    // Outside the grown mask the mix weight is 0, so the frame has to come through
                    // exactly.
                    EXPECT_EQ(out[i + c], frame.rgba[i + c]) << x << "," << y;
                }
            }
        }
    }
}

// The mesh warp moves the vertices: along the pull (here x) each pixel shows the source
// point that the warp carried there, found on the CPU by inverting the monotone move.
TEST_F(PresetShadersGLTest, MeshWarpPushesThePictureFromTheFirstPointTowardTheSecond) {
    constexpr int kSide = 64, kCells = 64;
    const Pixels gradient = OvTest::Gradient(kSide, kSide);
    const GLuint source = Texture(gradient, kSide, kSide);
    // The distance between the two points, pull, is also the radius of the circle that moves.
    const double p1x = 0.5, p1y = 0.5, pull = 0.125, strength = 0.5;  // size 0.5, scale 1

    std::vector<float> coords;
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            coords.push_back(float(i) / kCells);
            coords.push_back(float(j) / kCells);
        }
    }
    std::vector<GLushort> indices;
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            // A row has kCells + 1 = 65 vertices, so up is the vertex one row further. The first
            // cell becomes triangles 0, 1, 65 and 1, 66, 65. The highest index is 65 * 65 - 1 =
            // 4224, which fits a GLushort.
            const auto v = static_cast<GLushort>(j * (kCells + 1) + i);
            const auto up = static_cast<GLushort>(v + kCells + 1);
            indices.insert(indices.end(), {v, static_cast<GLushort>(v + 1), up, static_cast<GLushort>(v + 1),
                                           static_cast<GLushort>(up + 1), up});
        }
    }

    // Drawn by hand rather than through Draw, because the warp moves vertices: a plain quad has
    // none inside the circle, so nothing would move.
    CGLProgram* program = mPool.GetProgram(68);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->Program(), 0u);
    OvTest::LogCapture log;
    const GLuint target = Texture({}, kSide, kSide);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, kSide, kSide);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    program->SetUniform1i("texture", 0);
    program->SetUniform2f("p1", float(p1x), float(p1y));
    program->SetUniform2f("p2", float(p1x + pull), float(p1y));
    program->SetUniform1f("size", float(strength));
    program->SetUniform1f("scale", 1.0f);
    program->SetUniform1f("invAspectRatio", 1.0f);
    // GL reads the coordinates from client memory during the draw call, so coords must stay alive
    // and unchanged until then.
    program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, coords.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
    program->DisableVertexAttribArray("texcoord");
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &framebuffer);
    const Pixels drawn = OvTest::ReadTexture(target, kSide, kSide);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();

    // Where a source point at (s, y) lands along x.
    const auto moved = [&](double s, double y) {
        const double q = (s - p1x) * (s - p1x) + (y - p1y) * (y - p1y), r2 = pull * pull;
        // At the first point the move is 0.125 * 0.5 = 0.0625, or 4 of the 64 pixels, and it fades
        // to 0 at the radius of 8 pixels. The slope of the move stays within strength * pi / 2 =
        // 0.785, below 1, so points keep their order and the inverse is unique.
        return q < r2 ? s + pull * strength * (std::cos(M_PI * std::sqrt(q / r2)) + 1) * 0.5 : s;
    };
    int column[256];  // gradient red level -> column (-100: no level of the gradient)
    std::fill(std::begin(column), std::end(column), -100);
    // Neighbouring columns differ by at least 4 levels, so each has an entry of its own. A level
    // in between keeps -100 and fails the check below.
    for (int x = 0; x < kSide; ++x) column[x * 255 / (kSide - 1)] = x;
    int shifted = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double cx = (x + 0.5) / kSide, cy = (y + 0.5) / kSide;
            // Bisection keeps moved(lo) below cx and moved(hi) at or above it. Forty halvings of
            // 0.125 leave an error far below one pixel.
            double lo = cx - pull, hi = cx;  // moved() is monotone and moves by at most pull / 2
            for (int k = 0; k < 40; ++k) {
                const double mid = 0.5 * (lo + hi);
                (moved(mid, cy) < cx ? lo : hi) = mid;
            }
            // Where nothing moves, lo closes in on cx, so pixel 32 gives 32.5 and column 32.
            const int expectedColumn = std::clamp(static_cast<int>(std::floor(lo * kSide)), 0, kSide - 1);
            const uint8_t* p = &drawn[(static_cast<size_t>(y) * kSide + x) * 4];
            EXPECT_LE(std::abs(column[p[0]] - expectedColumn), 1) << x << "," << y;
            // The pull is purely along x, so green, which has to match at the same pixel of the
            // source, must not change at all.
            EXPECT_EQ(p[1], gradient[(static_cast<size_t>(y) * kSide + x) * 4 + 1]) << x << "," << y;
            // Counted from the CPU result, not from the drawn pixels: it shows that the chosen
            // warp is large enough for the one-column tolerance to mean something.
            if (x - expectedColumn >= 2) ++shifted;
        }
    }
    EXPECT_GT(shifted, 50);  // the warp moved a good part of the circle
}

}  // namespace
}  // namespace Orvix
