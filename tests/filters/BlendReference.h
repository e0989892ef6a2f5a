#pragma once
// CPU references of the blend passes, used only by the tests. Every formula here is
// written again from the usual definition of the blend mode (the shaders carry the same
// formulas in their header comments); values are 0..1.
#include <array>
#include <cstdint>
#include <vector>

namespace Orvix::Test {

using Rgba = std::array<double, 4>;

// Separable blend modes, a = base (the picture), b = layer.
double Multiply(double a, double b);                 // a b
double Screen(double a, double b);                   // a + b - a b
double Overlay(double a, double b);                  // a <= .5 ? 2ab : 1 - 2(1-a)(1-b)
double HardLight(double a, double b);                // Overlay(b, a)
double SoftLight(double a, double b);                // W3C soft light
double Lighten(double a, double b);                  // max(a, b)
double Darken(double a, double b);                   // min(a, b)
double ColorBurn(double a, double b);                // 1 - min(1, (1-a)/b); a = 1 -> 1, b = 0 -> 0
double ColorDodge(double a, double b);               // min(1, a/(1-b)); a = 0 -> 0, b = 1 -> 1
// Curves of the highlight maps and the comic tone.
double Smoothstep(double v);                         // v^2 (3 - 2v)
double LevelCurve(double v);                         // clamp((v - .5) / .5, 0, 1)^2
double ComicTone(double v);                          // .4 v + .6 Smoothstep(v)
// Non-separable modes: Lum = .3 r + .59 g + .11 b; SetLum adds the luminance
// difference and clips into 0..1 about the luminance.
double Lum(const Rgba& c);
Rgba SetLum(Rgba c, double l);

// The separable blend of a lookup kind (3..18 by pair, 26, 28, 29, 30/31 hard light);
// null for other kinds.
using BlendFunction = double (*)(double, double);
BlendFunction LookupBlendOfKind(int kind);

// Everything one pixel of a blend pass sees.
struct BlendInputs {
    Rgba source{};       // srcMap at the pixel
    Rgba material{};     // materialMap at the pixel
    Rgba materialRight{};// kind 23: the alpha half of the video frame
    double mask = 0;     // maskMap red
    Rgba destination{};  // what the target held before (GL blending kinds)
    Rgba color{1, 1, 1, 1};
    double opacity = 1;
    double brightness = 0;
};

// The expected output of a blend kind; the 4x4 lookup map of the tests maps
// (r, g, b) to (1 - b, r, g).
Rgba ExpectedBlend(int kind, bool needMask, const BlendInputs& in);
std::array<double, 3> TestLookup4x4(const Rgba& c);

inline uint8_t ToByte(double v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<uint8_t>(v * 255.0 + 0.5);
}

}  // namespace Orvix::Test
