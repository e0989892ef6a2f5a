/*
 * Computes in double precision the pixel a blend kind should give, for comparison with what the
 * GPU pass draws. ExpectedBlend folds opacity into the mix colour, chooses a layer and a coverage,
 * and then either finishes in its switch or falls through to the function that LookupBlendOfKind
 * returns. The functions keep no state and work on channels from 0 to 1; rounding to bytes is left
 * to the caller. Kinds with no rule here, such as 101 and 102, come back as the unchanged source.
 */
#include "BlendReference.h"

#include <algorithm>
#include <cmath>

namespace Orvix::Test {
namespace {

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
double Mix(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

// In the two-argument blends a is the picture and b the layer; the order matters for the
// asymmetric ones.
double Multiply(double a, double b) { return a * b; }
double Screen(double a, double b) { return a + b - a * b; }
double Overlay(double a, double b) { return a <= 0.5 ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b); }
double HardLight(double a, double b) { return Overlay(b, a); }
double SoftLight(double a, double b) {
    if (b <= 0.5) return a - (1 - 2 * b) * a * (1 - a);
    // The two branches meet at a = 0.25, where both give 0.5.
    const double d = a <= 0.25 ? ((16 * a - 12) * a + 4) * a : std::sqrt(a);
    return a + (2 * b - 1) * (d - a);
}
double Lighten(double a, double b) { return std::max(a, b); }
double Darken(double a, double b) { return std::min(a, b); }
double ColorBurn(double a, double b) {
    if (a >= 1) return 1;
    if (b <= 0) return 0;
    return 1 - std::min(1.0, (1 - a) / b);
}
double ColorDodge(double a, double b) {
    if (a <= 0) return 0;
    if (b >= 1) return 1;
    return std::min(1.0, a / (1 - b));
}
double Smoothstep(double v) { return v * v * (3 - 2 * v); }
// Zero up to 0.5, then a square rise to 1: 0.75 gives t = 0.5 and so 0.25.
double LevelCurve(double v) {
    const double t = Clamp01((v - 0.5) / 0.5);
    return t * t;
}
double ComicTone(double v) { return 0.4 * v + 0.6 * Smoothstep(v); }

// The weights add up to 1, so adding d to each channel raises the result by exactly d, which
// SetLum relies on.
double Lum(const Rgba& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

Rgba SetLum(Rgba c, double l) {
    const double d = l - Lum(c);
    for (int i = 0; i < 3; ++i) c[i] += d;
    const double L = Lum(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    // Out-of-range channels are pulled towards the grey L, which keeps the luminance. Red (1, 0,
    // 0) set to 0.1 shifts to (0.8, -0.2, -0.2), and scaling by 0.1 / 0.3 gives (0.333, 0, 0),
    // still 0.1.
    if (n < 0)
        for (int i = 0; i < 3; ++i) c[i] = L + (c[i] - L) * L / (L - n);
    if (x > 1)
        for (int i = 0; i < 3; ++i) c[i] = L + (c[i] - L) * (1 - L) / (x - L);
    return c;
}

BlendFunction LookupBlendOfKind(int kind) {
    if (kind >= 3 && kind <= 18) {
        static constexpr BlendFunction kPairs[] = {Multiply, SoftLight, Lighten,    Screen,
                                                   Overlay,  ColorBurn, ColorDodge, Darken};
        // Each function serves two neighbouring kinds, the odd one with a plain colour layer and
        // the even one with a textured layer: kind 12 gives 9 / 2 = 4, Overlay.
        return kPairs[(kind - 3) / 2];
    }
    switch (kind) {
        case 26: case 29: return Multiply;
        case 28: return Screen;
        case 30: case 31: case 53: case 54: return HardLight;
        default: return nullptr;
    }
}

std::array<double, 3> TestLookup4x4(const Rgba& c) { return {1 - c[2], c[0], c[1]}; }

Rgba ExpectedBlend(int kind, bool needMask, const BlendInputs& in) {
    const Rgba& s = in.source;
    const Rgba& m = in.material;
    // These kinds take the opacity alone and ignore the colour's alpha: alpha 0.6 with opacity 0.7
    // gives 0.7 here, but 0.42 for the others.
    const bool hasBrightness = kind == 30 || kind == 31 || kind == 53 || kind == 54;
    // "vMixColor" as the pass uploads it.
    const Rgba c = {in.color[0], in.color[1], in.color[2],
                    hasBrightness ? in.opacity : in.color[3] * in.opacity};
    // For kinds outside this list needMask changes nothing; 24, 52, 54 and 200 read in.mask
    // whatever the flag says.
    const bool maskVariant = needMask && ((kind >= 1 && kind <= 22) || kind == 30 || kind == 31);
    const double k = maskVariant ? in.mask : 1.0;
    const bool colourLayer = kind == 1 || kind == 19 || kind == 21 || kind == 30 ||
                             (kind >= 3 && kind <= 17 && kind % 2 == 1);
    Rgba layer = colourLayer ? Rgba{c[0], c[1], c[2], 1}
                             : Rgba{m[0] * c[0], m[1] * c[1], m[2] * c[2], 1};
    // Starting from the source keeps its alpha wherever only the three colour channels are written
    // below.
    Rgba out = s;
    auto mixAll = [&](const Rgba& b, double w) {
        w = Clamp01(w);
        for (int i = 0; i < 3; ++i) out[i] = Mix(s[i], b[i], w);
    };
    // The smoothed coverage w drives the hard light, while the highlight is scaled by the
    // unsmoothed w0: coverage 0.25 gives w = 0.156. The highlight is added after the mix and can
    // pass 1, hence the clamp.
    auto lipstick = [&](const Rgba& L, double coverage) {
        const double w0 = Clamp01(coverage);
        const double w = Smoothstep(w0);
        const double h = LevelCurve(Lum(s));
        for (int i = 0; i < 3; ++i)
            out[i] = Clamp01(Mix(s[i], HardLight(s[i], L[i]), w) + in.brightness * h * w0);
    };
    switch (kind) {
        case -1:
            return m;
        case 0:  // GL blending: source alpha, one minus source alpha (alpha too)
            for (int i = 0; i < 4; ++i) out[i] = m[i] * m[3] + in.destination[i] * (1 - m[3]);
            return out;
        case 23: {  // premultiplied video frame, GL blending one, one minus source alpha
            const double a = Clamp01(in.materialRight[0] * c[3]);
            for (int i = 0; i < 3; ++i) out[i] = m[i] * c[i] * a + in.destination[i] * (1 - a);
            out[3] = a + in.destination[3] * (1 - a);
            return out;
        }
        case 1: case 2: case 25:
            mixAll(layer, m[3] * c[3] * k);
            return out;
        case 19: case 20:
            mixAll(SetLum(layer, Lum(s)), m[3] * c[3] * k);
            return out;
        // The reverse of 19 and 20: the picture keeps its colour and takes the layer's luminance.
        case 21: case 22: case 27:
            mixAll(SetLum(s, Lum(layer)), m[3] * c[3] * k);
            return out;
        case 24:
            mixAll(Rgba{m[0] * c[0], m[1] * c[1], m[2] * c[2], 1}, m[3] * c[3] * in.mask);
            return out;
        case 200:
            mixAll(Rgba{m[0] * c[0], m[1] * c[1], m[2] * c[2], 1}, m[3] * c[3] * (1 - in.mask));
            return out;
        // The material only supplies coverage here, red times alpha; the function blends the
        // picture with the mix colour itself.
        case 28: case 29: {
            const BlendFunction f = LookupBlendOfKind(kind);
            mixAll(Rgba{f(s[0], c[0]), f(s[1], c[1]), f(s[2], c[2]), 1}, m[0] * m[3] * c[3]);
            return out;
        }
        case 30: case 31:
            lipstick(layer, m[3] * c[3] * k);
            return out;
        case 50: case 51: case 52: {
            const auto g = TestLookup4x4(s);
            const double w = kind == 50 ? c[3] : (kind == 51 ? m[3] * c[3] : in.mask * c[3]);
            mixAll(Rgba{g[0], g[1], g[2], 1}, w);
            return out;
        }
        case 53: case 54: {
            const auto g = TestLookup4x4(s);
            lipstick(Rgba{g[0], g[1], g[2], 1}, (kind == 53 ? m[3] : in.mask) * c[3]);
            return out;
        }
        case 100:
            // The material's colour is added without its own alpha, so it counts as already
            // multiplied by it.
            for (int i = 0; i < 3; ++i)
                out[i] = Clamp01(s[i] * (1 - Clamp01(m[3] * c[3])) + m[i] * c[i] * c[3]);
            return out;
        default:
            break;
    }
    if (const BlendFunction f = LookupBlendOfKind(kind)) {  // 3..18, 26
        mixAll(Rgba{f(s[0], layer[0]), f(s[1], layer[1]), f(s[2], layer[2]), 1}, m[3] * c[3] * k);
    }
    return out;
}

}  // namespace Orvix::Test
