#pragma once
// The CPU side of the lipstick part: the mouth box, the mouth-open test, the mouth masks,
// the lip statistics with their tone curve and factors, and the shimmer patch size.
// Pure functions on byte masks (rows of width bytes) and point lists; no GL.
//
// Lip points are the 30 dense lip points (dense 50-79): 0-8 upper outer lip from the
// left corner to the right, 9-15 upper inner lip, 16-22 lower inner lip (both from the
// left), 23-29 lower outer lip from the left. Landmark numbers are those of the 77-point
// layout.
#include <cstdint>

#include "nuvik/Matrix4.h"

namespace Orvix {

constexpr int kLipPointCount = 30;
constexpr int kLipWorkMaxWidth = 160;
constexpr int kLipstickModeCount = 7;  // modes 0..6

// The live path's fixed tone table (index = luma).
extern const uint8_t kLipLiveToneTable[256];

struct MouthBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Whole-pixel bounding box of the lip points grown by the mode's margin (35 pixels in
// mode 6, else 15), clamped to 0..frameWidth and 0..frameHeight.
MouthBox ComputeMouthBox(const nuvik::Vector2* lipPoints, int mode, int frameWidth,
                         int frameHeight);

// The mouth counts as open when the inner-lip gap exceeds 0.64 of the lip thickness
// (reference: the smaller of the mean lip thickness and a 4.5th of the mouth width).
// Landmarks in frame pixels (154 floats); false for null or a zero reference.
bool IsLipstickMouthOpen(const float* landmarks77);

// Limits a blurred lip mask (w x h work box) to the outer lip contour of BuildMouthMasks:
// multiplied by the filled contour shrunk by one pixel and blurred by two, so the colour
// stays inside the lip line with a soft edge of a few pixels. Null mask or lip: nothing.
void KeepInsideLipLine(uint8_t* mask, int w, int h, const nuvik::Vector2* lip,
                       const nuvik::Vector2* landmarks77);

// Fills the masks of a w x h work box: lipMask (outer lip minus the open mouth, blurred),
// glossMask (modes 2-5), innerMask (open mouth, blurred; zero when closed), lowerLipMask
// (between the lower outer and lower inner lip, eroded). lipMask is required (null is
// logged as "mouth mask null"); the others are skipped when null. Every mask given is
// written whole. landmarks77, when given, shape the outer contour (box coordinates).
void BuildMouthMasks(uint8_t* lipMask, uint8_t* glossMask, uint8_t* innerMask,
                     uint8_t* lowerLipMask, int w, int h, const nuvik::Vector2* lipPoints,
                     bool mouthOpen, const nuvik::Vector2* landmarks77, int mode);

// The lip statistics: a histogram of luma over the pixels whose lowerLipMask exceeds 128.
class LipHistogram {
public:
    LipHistogram(const uint8_t* luma, const uint8_t* lowerLipMask, int w, int h);
    int Count() const { return mCount; }
    // Walking from 255 down, the first level at which the counts reach trunc(q N); 0 when
    // none does (N = 0 gives 255).
    int Level(float q) const;

private:
    int mHistogram[256] = {};
    int mCount = 0;
};

struct LipTone {
    uint8_t curve[256] = {};
    float factorScale = 0.0f;
    float factorShift = 0.5f;
    float factorShrink = 1.0f;
    float factorThreshold = 1.0f;
};

// Tone curve and factors of a mode from the lip histogram; colour is the part's colour
// (0..1), stillImage the statistics flag of the still-image entry.
LipTone ComputeLipTone(const LipHistogram& histogram, int mode, const float colour[4],
                       bool stillImage);

// Size of the shimmer patch for an unscaled box, limited to a side x side image.
// frameScale (640 / frame width for still images, 1 live) multiplies both sides.
void ShimmerPatchSize(int boxWidth, int boxHeight, int side, float frameScale, int* patchWidth,
                      int* patchHeight);

}  // namespace Orvix
