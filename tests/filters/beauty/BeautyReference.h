#pragma once
// CPU twins of the blur, skin-mask and beauty-face shaders, written from the shaders'
// stated formulas: GL linear sampling with clamp to edge, float arithmetic, 8-bit
// results rounded to nearest like a GL colour buffer.
#include <cstdint>
#include <vector>

#include "filters/BeautyCurves.h"

namespace Orvix::Test {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // row 0 first

    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// GL_LINEAR sample of channel c at texture coordinates (u, v), clamp to edge, 0..1.
float SampleLinear(const Image& image, float u, float v, int c);

// Nine-tap binomial Gaussian, one pass, taps at i x (stepU, stepV).
Image Gaussian9(const Image& source, float stepU, float stepV);
// One pass of the bilateral blur into an outWidth x outHeight image.
Image Bilateral9(const Image& source, int outWidth, int outHeight, float stepU, float stepV,
                 float factor);
// The skin-mask mix (frame, blurred copy of any size, opacity).
Image SkinMaskMix(const Image& frame, const Image& blurred, float opacity);
// The beauty-face pass.
Image BeautyFace(const Image& frame, const Image& blurred, const CurvePixels& curve1,
                 const CurvePixels& curve2, float skinRed, float skinBlue, float sharpen);

// Curve of level i: trunc((1 - w) i + table[i] w) clamped to 0..255, grey, alpha 255.
CurvePixels BlendedCurve(const CurveTable& table, float w);
// The CPU composition of the beautify composite of an FBType (0, 1, 2) at a degree:
// frame-relative Gaussian + beauty face (curves A/B or A/C), or bilateral at the working
// size + skin mask.
Image ExpectedComposite(int fbType, const Image& frame, float degree);

// A synthetic frame: bluish background gradient, a noisy skin-coloured face ellipse with
// two dark eyes and a dark mouth (sharp edges), deterministic.
Image FacePicture(int width, int height);
// Inside the face ellipse, away from the eyes and mouth (a skin pixel)?
bool IsPlainSkin(int x, int y, int width, int height);

// Largest channel difference, and the share of channel values that differ by more than
// tolerance.
int MaxDiff(const Image& a, const Image& b);
double ShareAbove(const Image& a, const Image& b, int tolerance);
// Mean absolute difference of a pixel's rgb from the mean of its 3 x 3 neighbours, over
// the pixels where pick(x, y) holds (a measure of noise).
double Roughness(const Image& image, bool (*pick)(int, int, int, int));

}  // namespace Orvix::Test
