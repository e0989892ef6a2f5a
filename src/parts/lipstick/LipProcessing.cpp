/*
 * Turns lip points and a luma image into the masks, tone curve and factors that colour the lips.
 * The box comes first, since the masks are drawn in its coordinates. BuildMouthMasks then yields
 * the lower-lip mask that LipHistogram samples, and ComputeLipTone reads its levels from that
 * histogram. KeepInsideLipLine traces the same outer contour as BuildMouthMasks, so both must be
 * given the same points. Nothing is kept between calls.
 */
#include "parts/lipstick/LipProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "nuvik/MaskFill.h"
#include "nuvik/MathUtils.h"
#include "nuvik/SFDSP.h"
#include "platform/Log.h"

namespace Orvix {

// One entry for each byte value, so a luma byte can index it without a range check.
const uint8_t kLipLiveToneTable[256] = {
    0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 5, 5,
    7, 8, 9, 11, 13, 14, 17, 18, 19, 21, 22, 25, 26, 28, 29, 31,
    33, 34, 36, 38, 39, 40, 42, 45, 46, 47, 49, 50, 52, 54, 55, 57,
    59, 60, 61, 63, 65, 67, 68, 69, 71, 72, 75, 76, 78, 79, 80, 81,
    84, 85, 86, 88, 89, 90, 91, 94, 95, 97, 98, 100, 101, 102, 103, 105,
    107, 108, 110, 111, 112, 113, 114, 115, 117, 118, 121, 122, 123, 125, 126, 127,
    128, 129, 130, 132, 133, 134, 135, 137, 138, 139, 140, 141, 142, 143, 145, 146,
    147, 148, 149, 151, 152, 153, 154, 155, 156, 158, 159, 160, 160, 161, 162, 163,
    164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 174, 175, 176, 177, 178,
    179, 180, 181, 182, 183, 184, 184, 185, 186, 187, 188, 189, 190, 191, 192, 192,
    193, 193, 194, 195, 196, 197, 198, 199, 199, 199, 200, 201, 202, 202, 203, 204,
    205, 206, 206, 207, 208, 209, 209, 210, 211, 212, 212, 212, 213, 214, 215, 216,
    217, 217, 218, 218, 218, 219, 220, 220, 221, 222, 223, 223, 224, 225, 225, 226,
    226, 227, 228, 228, 229, 230, 230, 231, 232, 232, 233, 233, 233, 234, 235, 236,
    237, 237, 238, 238, 238, 239, 240, 241, 241, 242, 243, 243, 243, 243, 244, 245,
    246, 247, 247, 248, 248, 248, 249, 250, 251, 251, 252, 253, 253, 253, 254, 254,
};

namespace {

using nuvik::Vector2;

Vector2 Mid(const Vector2& a, const Vector2& b) {
    return Vector2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

float Dist(const float* lm, int a, int b) {
    return std::hypot(lm[2 * a] - lm[2 * b], lm[2 * a + 1] - lm[2 * b + 1]);
}

// The smoothed curve through the points appended to out.
void AppendSmooth(const std::vector<Vector2>& points, int segments, std::vector<Vector2>* out) {
    // SmoothLines2 runs twice: the call without an output buffer only gives the point count, which
    // sizes the buffer for the second. Both calls need identical arguments, or the buffer would
    // not fit.
    const int n = static_cast<int>(points.size());
    const int count = nuvik::CMathUtils::SmoothLines2(points.data(), n, 0.5f, segments, nullptr);
    if (count <= 0) return;
    std::vector<Vector2> smooth(static_cast<size_t>(count));
    nuvik::CMathUtils::SmoothLines2(points.data(), n, 0.5f, segments, smooth.data());
    out->insert(out->end(), smooth.begin(), smooth.end());
}

// Sets the polygon's inside to 255. The callers hand in a zeroed mask, so what lies outside the
// polygon is 0.
void Fill(uint8_t* mask, int w, int h, const std::vector<Vector2>& polygon) {
    nuvik::OVMaskFillUtil::FillMask(mask, w, h, polygon.data(), static_cast<int>(polygon.size()),
                                    nuvik::kPolygonOutline, 255, -1);
}

}  // namespace

MouthBox ComputeMouthBox(const Vector2* lipPoints, int mode, int frameWidth, int frameHeight) {
    MouthBox box;
    if (!lipPoints) return box;
    int left = 0, top = 0, right = 0, bottom = 0;
    nuvik::CMathUtils::GetOutSideRect(lipPoints, kLipPointCount, left, top, right, bottom);
    // In a 640 pixel wide frame, lips from x = 300 to 400 give 285 to 415 in mode 0, a width of
    // 130. Lips wholly beyond one border have both edges clamped onto it, which makes the box
    // empty. The max with 0 keeps the clamp's bounds in order for a negative frame size.
    const int margin = mode == 6 ? 35 : 15;
    left = std::clamp(left - margin, 0, std::max(0, frameWidth));
    top = std::clamp(top - margin, 0, std::max(0, frameHeight));
    right = std::clamp(right + margin, 0, std::max(0, frameWidth));
    bottom = std::clamp(bottom + margin, 0, std::max(0, frameHeight));
    box.left = left;
    box.top = top;
    box.width = right - left;
    box.height = bottom - top;
    return box;
}

bool IsLipstickMouthOpen(const float* lm) {
    if (!lm) return false;
    const float a = Dist(lm, 25, 43);
    const float b = Dist(lm, 40, 23);
    const float c = Dist(lm, 43, 40);
    const float d = Dist(lm, 24, 22);
    // Only ratios of distances count, so the scale of the landmarks does not matter. With
    // thicknesses of 20 and a width of 90 the reference is 20: a gap of 13 gives 0.65, open, and a
    // gap of 12 gives 0.6, closed. The width term caps the reference for thick lips.
    const float reference = std::min((a + b) * 0.5f, d / 4.5f);
    // Written as a negation so that a NaN reference is refused along with zero.
    if (!(reference > 0.0f)) return false;
    return c / reference > 0.64f;
}

namespace {

// The outer lip contour, smoothed: upper lip from corner to corner, then the lower lip
// back; its lower part also in *lowerPart when given.
std::vector<Vector2> OuterLipContour(const Vector2* lip, const Vector2* lm,
                                     std::vector<Vector2>* lowerPart = nullptr) {
    std::vector<Vector2> outer, lower;
    if (lm) {
        AppendSmooth({lm[22], lm[69], lm[33], lm[70], lm[34], lm[23], lm[35], lm[71], lm[36],
                      lm[72], lm[24]},
                     8, &outer);
        AppendSmooth({lm[24], lm[62], lm[37], lm[25], lm[38], lm[61], lm[22]}, 8, &lower);
    } else {
        AppendSmooth({lip[0], lip[1], lip[3], lip[4], lip[5], lip[7], lip[8]}, 8, &outer);
        AppendSmooth({lip[8], Mid(lip[8], lip[29]), lip[29], lip[28], lip[27], Mid(lip[27], lip[26]),
                      lip[26], Mid(lip[26], lip[25]), lip[25], lip[24], lip[23],
                      Mid(lip[23], lip[0]), lip[0]},
                     6, &lower);
    }
    // The upper part runs from left to right and the lower part back to the left, so joining them
    // gives one closed ring. Reversing either would make the outline cross itself.
    outer.insert(outer.end(), lower.begin(), lower.end());
    if (lowerPart) *lowerPart = lower;
    return outer;
}

}  // namespace

void KeepInsideLipLine(uint8_t* mask, int w, int h, const Vector2* lip, const Vector2* lm) {
    if (!mask || !lip || w <= 0 || h <= 0) return;
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t> within(size, 0);
    Fill(within.data(), w, h, OuterLipContour(lip, lm));
    // Shrinking before blurring places most of the soft edge inside the line; the other order
    // would let it spill outwards.
    nuvik::ExpansionErosionBinary(within.data(), w, h, 1, false);
    nuvik::SFDSP::stackBlurOneChannel(within.data(), w, h, 2);
    // Rounded product of two byte masks: 255 in the contour leaves the value as it is, 0 clears
    // it, and 200 with 128 gives 100.
    for (size_t i = 0; i < size; ++i) mask[i] = static_cast<uint8_t>((mask[i] * within[i] + 127) / 255);
}

void BuildMouthMasks(uint8_t* lipMask, uint8_t* glossMask, uint8_t* innerMask,
                     uint8_t* lowerLipMask, int w, int h, const Vector2* lip, bool mouthOpen,
                     const Vector2* lm, int mode) {
    if (!lipMask) {
        OV_LOGE("mouth mask null");
        return;
    }
    if (w <= 0 || h <= 0 || !lip) return;
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::memset(lipMask, 0, size);

    // Keeps the lower outer lip, running from the right corner to the left, for the lower-lip mask
    // at the end.
    std::vector<Vector2> lower;
    Fill(lipMask, w, h, OuterLipContour(lip, lm, &lower));

    if (mode == 6) {
        nuvik::ExpansionErosionBinary(lipMask, w, h, 3, false);
        nuvik::SFDSP::stackBlurOneChannel(lipMask, w, h, 20);
    }

    // The opening is cut out of lipMask only here, so a caller passing a null innerMask gets a lip
    // mask that still covers an open mouth.
    if (innerMask) {
        std::memset(innerMask, 0, size);
        if (mouthOpen) {
            const auto scaled = [](const Vector2& p) { return Vector2(p.x * 0.999f, p.y * 0.999f); };
            // Upper inner lip from left to right, then the lower inner lip back, as one ring. The
            // four points at the corners are pulled slightly towards the box origin: 100 becomes
            // 99.9.
            const std::vector<Vector2> inner = {scaled(lip[9]), lip[10], lip[11], lip[12], lip[13],
                                                lip[14], scaled(lip[15]), scaled(lip[22]), lip[21],
                                                lip[20], lip[19], lip[18], lip[17], scaled(lip[16])};
            Fill(innerMask, w, h, inner);
            // Must come before the blur of innerMask, while the filled pixels are still exactly
            // 255.
            for (size_t i = 0; i < size; ++i)
                if (innerMask[i] > 254) lipMask[i] = 0;
            nuvik::SFDSP::stackBlurOneChannel(innerMask, w, h, 5);
        }
    }

    if (glossMask) {
        if (mode >= 2 && mode <= 5) {
            // Copied after the opening is cut but before lipMask gets its last blur, so the gloss
            // edge is shaped by its own erosion and radius.
            std::memcpy(glossMask, lipMask, size);
            nuvik::ExpansionErosionBinary(glossMask, w, h, 1, false);
            nuvik::SFDSP::stackBlurOneChannel(glossMask, w, h, mode == 5 ? 3 : 5);
        } else {
            std::memset(glossMask, 0, size);
        }
    }

    nuvik::SFDSP::stackBlurOneChannel(lipMask, w, h, (mode == 0 || mode == 5) ? 3 : 5);

    if (lowerLipMask) {
        std::memset(lowerLipMask, 0, size);
        // The lower inner lip from left to right completes the stored right-to-left outer part,
        // giving a ring around the lower lip alone.
        AppendSmooth({lip[16], lip[17], lip[18], lip[19], lip[20], lip[21], lip[22]}, 6, &lower);
        Fill(lowerLipMask, w, h, lower);
        nuvik::ExpansionErosionBinary(lowerLipMask, w, h, 3, false);
    }
}

LipHistogram::LipHistogram(const uint8_t* luma, const uint8_t* lowerLipMask, int w, int h) {
    // Bad input leaves the counts at zero, which Level answers with 255.
    if (!luma || !lowerLipMask || w <= 0 || h <= 0) return;
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < size; ++i) {
        if (lowerLipMask[i] > 128) {
            ++mHistogram[luma[i]];
            ++mCount;
        }
    }
}

int LipHistogram::Level(float q) const {
    // Counted from the bright end: with 100 pixels and q = 0.2, the result is the highest level
    // that at least 20 pixels reach or exceed. A larger q therefore gives an equal or darker
    // level.
    const int goal = static_cast<int>(q * static_cast<float>(mCount));
    int sum = 0;
    for (int level = 255; level >= 0; --level) {
        sum += mHistogram[level];
        if (sum >= goal) return level;
    }
    return 0;
}

LipTone ComputeLipTone(const LipHistogram& histogram, int mode, const float colour[4],
                       bool stillImage) {
    LipTone tone;
    const int p90 = histogram.Level(0.9f);
    const int p70 = histogram.Level(0.7f);
    const int p10 = histogram.Level(0.1f);
    // Flat at p10 below p70, then falling in a line towards p90. With p10 = 150, p70 = 100 and p90
    // = 60, input 50 gives 150 x 1.62 = 243, and input 178 gives 150 - 78 x 90 / 156 = 105,
    // boosted to 170. As p70 is at most 255, the divisor is at least 1.
    for (int i = 0; i < 256; ++i) {
        int c = p10;
        if (i >= p70)
            c = static_cast<int>(static_cast<float>(p10) -
                                 static_cast<float>(i - p70) * static_cast<float>(p10 - p90) /
                                     static_cast<float>(256 - p70));
        const int boosted = static_cast<int>(static_cast<float>(c) * 1.62f);
        tone.curve[i] = static_cast<uint8_t>(std::clamp(boosted, 0, 255));
    }
    const auto level = [&](float q) { return static_cast<float>(histogram.Level(q)); };
    switch (mode) {
        case 1:
            tone.factorThreshold = level(0.2f) / 255.0f;
            break;
        case 2:
            tone.factorScale = 0.25f;
            // The shift is chosen so that scale x level + shift comes to 136 / 255 for the
            // measured level. In mode 3 a level of 120 gives (128 - 60 + 8) / 255, and 60 + 76 is
            // 136 again.
            tone.factorShift = (128.0f - level(0.35f) * 0.25f + 8.0f) / 255.0f;
            tone.factorThreshold = level(0.2f) / 255.0f;
            break;
        case 3:
            tone.factorScale = 0.5f;
            tone.factorShift = (128.0f - level(0.5f) * 0.5f + 8.0f) / 255.0f;
            tone.factorShrink = 0.5f;
            break;
        case 4:
            if (stillImage) {
                tone.factorScale = 0.8f;
                tone.factorShift = (128.0f - level(0.8f) * 0.8f + 8.0f) / 255.0f;
            } else {
                tone.factorScale = 0.5f;
                tone.factorShift = (128.0f - level(0.5f) * 0.5f + 8.0f) / 255.0f;
            }
            tone.factorShrink = 0.5f;
            break;
        case 5: {
            const float y = static_cast<float>(static_cast<int>(colour[0] * 255.0f)) * 0.299f +
                            static_cast<float>(static_cast<int>(colour[1] * 255.0f)) * 0.587f +
                            static_cast<float>(static_cast<int>(colour[2] * 255.0f)) * 0.114f;
            const int Y = static_cast<int>(y + 0.5f);
            const int g = histogram.Level(0.05f);
            // A brighter colour or brighter lips lower the scale. With Y = 100 and g = 204 the
            // bracket is 80 x 50 + 100 x 50 = 9000, so k = 3.5 - 0.009 x 90 = 2.69. For colours in
            // 0..1 it stays between about 1.2 and 3.5.
            const float k = 3.5f - 0.009f *
                                       (static_cast<float>(g * Y) / 255.0f * 50.0f +
                                        static_cast<float>(Y) * 50.0f) /
                                       100.0f;
            tone.factorScale = k;
            // Centres on 128 without the extra 8, and may be negative: level 100 with k = 2.69
            // gives -141 / 255.
            tone.factorShift =
                std::trunc(128.0f - level(stillImage ? 0.7f : 0.2f) * k) / 255.0f;
            tone.factorShrink = 0.3f;
            break;
        }
        default:  // 0, 6 and above: the defaults
            break;
    }
    return tone;
}

void ShimmerPatchSize(int boxWidth, int boxHeight, int side, float frameScale, int* patchWidth,
                      int* patchHeight) {
    int pw = boxWidth, ph = boxHeight;
    if (side < boxWidth && boxWidth > 0) {
        ph = static_cast<int>(static_cast<float>(side) / static_cast<float>(boxWidth) *
                              static_cast<float>(boxHeight));
        pw = side;
    }
    // Tests the height left by the first step but scales from the original box, so the proportions
    // hold. A 400 x 800 box with side 200 first becomes 200 x 400, then 100 x 200.
    if (side < ph && boxHeight > 0) {
        pw = static_cast<int>(static_cast<float>(side) / static_cast<float>(boxHeight) *
                              static_cast<float>(boxWidth));
        ph = side;
    }
    // Applied after the fit, so a scale above 1 can pass the side again; the clamps below catch
    // that.
    pw = static_cast<int>(static_cast<float>(pw) * frameScale);
    ph = static_cast<int>(static_cast<float>(ph) * frameScale);
    *patchWidth = std::clamp(pw, 0, side);
    *patchHeight = std::clamp(ph, 0, side);
}

}  // namespace Orvix
