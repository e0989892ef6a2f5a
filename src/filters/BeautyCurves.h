#pragma once
// Tone curves of the beauty-face passes and the pass they share.
//
// Tables A, B and C map an input level 0..255 to an output level; all three are
// non-decreasing. A lifts the dark end (16 at 0) and brightens the mid-tones (+19 at
// 157); B darkens the deep shadows slightly (-10 at 16) and brightens the mid-tones
// strongly (+37 at 121); C stays within -4..+6 of identity. Each is the piecewise linear
// line through its knots, rounded to whole levels.
//
// A curve is 256 RGBA pixels: level i holds (v, v, v, 255) with
// v = (1 - w) x i + table[i] x w truncated toward zero and clamped to 0..255 (a weight
// outside 0..1 cannot wrap around).
#include <GL/glew.h>

#include <array>
#include <cstdint>

namespace Orvix {

class SVFilterBase;

using CurveTable = std::array<uint8_t, 256>;
using CurvePixels = std::array<uint8_t, 256 * 4>;

const CurveTable& BeautyCurveTableA();
const CurveTable& BeautyCurveTableB();
const CurveTable& BeautyCurveTableC();

void BuildBeautyCurve(const CurveTable& table, float weight, CurvePixels* out);

// Makes an empty 256 x 1 RGBA curve texture.
GLuint CreateCurveTexture();
// Re-specifies a curve texture from the pixels; linear filtering, clamp to edge.
void UploadCurveTexture(GLuint texture, const CurvePixels& pixels);

// The uniforms of the beauty-face pass.
struct BeautyFaceUniforms {
    float skinRed = 0.0f;
    float skinBlue = 0.0f;
    float sharpen = 0.0f;
};

// The pass of program type 61 for a pass whose sources 0 (frame) and 2 (blurred frame)
// and materials 0 and 1 (curves) are set: frame buffer, source check, draw; returns the
// pass's output (target) texture or 0 after logging "bin fbo fail" or "invalid source
// texture or material texture!".
GLuint RunBeautyFacePass(SVFilterBase& pass, const BeautyFaceUniforms& uniforms);

}  // namespace Orvix
