/*
 * Computes on the CPU the pictures that the GL passes are compared with, using 8-bit RGBA images.
 * The filters turn each output pixel's centre into texture coordinates, read their blurred or
 * smoothed input through SampleLinear with clamped edges, and round back to bytes with ToByte.
 * ExpectedComposite chains them: types 0 and 1 blur the frame and pass it to BeautyFace with two
 * blended curves, other types smooth it with Bilateral9 and mix it in through SkinMaskMix.
 * FacePicture draws a repeatable test face, IsPlainSkin selects pixels in it, and the last
 * functions reduce pictures to single numbers.
 */
#include "BeautyReference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "filters/COVFilterGaussian2Mask.h"

namespace Orvix::Test {

namespace {

// Clamping comes first because sharpening can leave 0..1, and a value such as 300 would wrap to 44
// in the cast. Halves round away from zero, so 0.5 becomes 128.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Every byte starts at 0, alpha included, so callers must write alpha themselves or the picture
// stays transparent.
Image Blank(int width, int height) {
    Image out;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    return out;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Column and row are table positions, not texture coordinates, so there is no half-texel shift.
// Column 10.25 takes 0.75 of column 10 and 0.25 of column 11, and at the last position both
// neighbours are the same entry.
float SkinTableLinear(float column, float row) {
    const std::vector<uint8_t>& table = COVFilterGaussian2Mask::SkinTable();
    const int n = COVFilterGaussian2Mask::kTableSize;
    const int c0 = std::clamp(int(std::floor(column)), 0, n - 1), c1 = std::min(c0 + 1, n - 1);
    const int r0 = std::clamp(int(std::floor(row)), 0, n - 1), r1 = std::min(r0 + 1, n - 1);
    const float fc = column - std::floor(column), fr = row - std::floor(row);
    auto at = [&](int r, int c) { return table[static_cast<size_t>(r * n + c)] / 255.0f; };
    return (at(r0, c0) * (1 - fc) + at(r0, c1) * fc) * (1 - fr) +
           (at(r1, c0) * (1 - fc) + at(r1, c1) * fc) * fr;
}

float CurveLinear(const CurvePixels& curve, float v, int c) {
    const float x = Clamp01(v) * 255.0f;
    const int i0 = std::min(int(std::floor(x)), 255), i1 = std::min(i0 + 1, 255);
    const float f = x - float(i0);
    return (curve[static_cast<size_t>(i0 * 4 + c)] * (1 - f) + curve[static_cast<size_t>(i1 * 4 + c)] * f) /
           255.0f;
}

}  // namespace

float SampleLinear(const Image& image, float u, float v, int c) {
    // Texel centres lie at half positions, hence the shift by 0.5. In a picture 4 wide, u = 0.375
    // gives x = 1 and reads texel 1 unmixed.
    const float x = u * float(image.width) - 0.5f, y = v * float(image.height) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    // Each neighbour is clamped on its own. At u = 0 the pair -1 and 0 becomes 0 and 0, so the
    // edge texel is repeated and the fraction no longer matters.
    const int x0 = std::clamp(int(fx0), 0, image.width - 1), x1 = std::clamp(int(fx0) + 1, 0, image.width - 1);
    const int y0 = std::clamp(int(fy0), 0, image.height - 1), y1 = std::clamp(int(fy0) + 1, 0, image.height - 1);
    auto at = [&](int xx, int yy) { return image.At(xx, yy)[c] / 255.0f; };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

// Blurs along one line per call, so a full blur takes two calls, one with stepV at 0 and one with
// stepU at 0. Steps are in texture coordinates: 2 / 96 on a picture 96 wide is two pixels. The
// picture between the calls is rounded to bytes, as it would be in an 8-bit texture.
Image Gaussian9(const Image& source, float stepU, float stepV) {
    // These are the binomial coefficients of 8. They add up to 256, the divisor below, so a flat
    // area keeps its value.
    static const float kWeights[9] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
    Image out = Blank(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const float u = (x + 0.5f) / source.width, v = (y + 0.5f) / source.height;
            for (int c = 0; c < 4; ++c) {
                float sum = 0;
                for (int i = -4; i <= 4; ++i) sum += kWeights[i + 4] * SampleLinear(source, u + i * stepU, v + i * stepV, c);
                out.rgba[(static_cast<size_t>(y) * source.width + x) * 4 + c] = ToByte(sum / 256.0f);
            }
        }
    return out;
}

Image Bilateral9(const Image& source, int outWidth, int outHeight, float stepU, float stepV, float factor) {
    // The centre weight plus twice the four others is 0.18 + 2 * 0.41 = 1.
    static const float kBase[5] = {0.18f, 0.15f, 0.12f, 0.09f, 0.05f};
    Image out = Blank(outWidth, outHeight);
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            const float u = (x + 0.5f) / outWidth, v = (y + 0.5f) / outHeight;
            float centre[4];
            for (int c = 0; c < 4; ++c) centre[c] = SampleLinear(source, u, v, c);
            float sum[3] = {centre[0] * kBase[0], centre[1] * kBase[0], centre[2] * kBase[0]};
            // The centre always counts in full, so the total is at least 0.18 and the division
            // below cannot be by zero, even when all eight taps are rejected.
            float total = kBase[0];
            for (int i = 1; i <= 4; ++i)
                for (int side = -1; side <= 1; side += 2) {
                    float tap[3];
                    for (int c = 0; c < 3; ++c) tap[c] = SampleLinear(source, u + side * i * stepU, v + side * i * stepV, c);
                    const float d = std::sqrt((tap[0] - centre[0]) * (tap[0] - centre[0]) +
                                              (tap[1] - centre[1]) * (tap[1] - centre[1]) +
                                              (tap[2] - centre[2]) * (tap[2] - centre[2]));
                    // A tap loses weight in proportion to its colour distance from the centre and
                    // drops out once distance times factor reaches 1. With a factor of 2.746 that
                    // happens at a distance of about 0.364, which keeps strong edges sharp.
                    const float w = kBase[i] * (1.0f - std::min(d * factor, 1.0f));
                    for (int c = 0; c < 3; ++c) sum[c] += tap[c] * w;
                    total += w;
                }
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * outWidth + x) * 4];
            for (int c = 0; c < 3; ++c) p[c] = ToByte(sum[c] / total);
            // Alpha is the centre sample and takes no part in the weighting.
            p[3] = ToByte(centre[3]);
        }
    return out;
}

// The blurred picture may have another size than the frame, because it is read through texture
// coordinates. The output has the size of the frame.
Image SkinMaskMix(const Image& frame, const Image& blurred, float opacity) {
    Image out = Blank(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* f = frame.At(x, y);
            const float r = f[0] / 255.0f, g = f[1] / 255.0f, b = f[2] / 255.0f;
            const float u = (x + 0.5f) / frame.width, v = (y + 0.5f) / frame.height;
            // Red must exceed blue for any score, and a lead of a quarter of the range already
            // gives the full 1. For 222 against 150 it is 4 * 72 / 255 = 1.13, clamped to 1.
            const float score = Clamp01((r - b) * 4.0f);
            const float lum = 0.299f * r + 0.587f * g + 0.114f * b;
            // Luminance picks the column and the score the row. Swapping them would still read
            // valid entries but give a wrong mask.
            const float k = SkinTableLinear(lum * 255.0f, score * 255.0f) * opacity;
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const float fc = f[c] / 255.0f;
                p[c] = ToByte(fc + (SampleLinear(blurred, u, v, c) - fc) * k);
            }
            p[3] = f[3];
        }
    return out;
}

Image BeautyFace(const Image& frame, const Image& blurred, const CurvePixels& curve1,
                 const CurvePixels& curve2, float skinRed, float skinBlue, float sharpen) {
    Image out = Blank(frame.width, frame.height);
    const int w = frame.width, h = frame.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            float c[3], bl[3], around[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = frame.At(x, y)[k] / 255.0f;
                bl[k] = SampleLinear(blurred, u, v, k);
                // The four direct neighbours are summed, not averaged, to be set against 4 * c
                // below, so a flat area gives no sharpening. At the border the pixel itself stands
                // in for the missing neighbour.
                around[k] = (frame.At(std::max(x - 1, 0), y)[k] + frame.At(std::min(x + 1, w - 1), y)[k] +
                             frame.At(x, std::max(y - 1, 0))[k] + frame.At(x, std::min(y + 1, h - 1))[k]) / 255.0f;
            }
            // The three factors multiply, so failing one of them rules a pixel out. With the
            // thresholds 127 / 255 and 140 / 255, the colour (222, 172, 150) gives 1.86, 1.69 and
            // 1.24, all clamped to 1.
            const float skin = Clamp01((c[0] - skinRed) * 5.0f) * Clamp01((c[0] - c[2]) * 6.0f) *
                               Clamp01((skinBlue + 0.35f - c[2]) * 4.0f);
            const float distance = std::sqrt((c[0] - bl[0]) * (c[0] - bl[0]) + (c[1] - bl[1]) * (c[1] - bl[1]) +
                                             (c[2] - bl[2]) * (c[2] - bl[2]));
            const float e = Clamp01((distance - 0.15f) / 0.2f);
            // A smooth step from 0 at a distance of 0.15 to 1 at 0.35, with 0.5 at 0.25. Where
            // frame and blur differ that much there is a real contour, and the blur is held back.
            const float edge = e * e * (3.0f - 2.0f * e);
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k) {
                const float mixAmount = skin * (1.0f - edge);
                // Skin moves towards the blurred colour while the rest is sharpened; a pixel with
                // skin 0.5 gets half of each. The sum can leave 0..1, so it is clamped before the
                // curve lookup.
                float s = c[k] + (bl[k] - c[k]) * mixAmount + (1.0f - skin) * sharpen * (4.0f * c[k] - around[k]) * 0.25f;
                s = Clamp01(s);
                const float t = CurveLinear(curve1, s, k);
                // The second curve is applied to the result of the first, not to s, and counts
                // only as far as the pixel is skin. The first curve applies to the whole picture.
                const float t2 = CurveLinear(curve2, t, k);
                p[k] = ToByte(t + (t2 - t) * skin);
            }
            p[3] = frame.At(x, y)[3];
        }
    return out;
}

CurvePixels BlendedCurve(const CurveTable& table, float w) {
    CurvePixels out{};
    for (int i = 0; i < 256; ++i) {
        // Truncates like the curves it stands for: entry 0 of table A is 16, so a weight of 0.65
        // gives 10.4 and stores 10. The clamp keeps weights outside 0..1 from producing values the
        // cast cannot hold.
        const float v = std::clamp(std::trunc((1.0f - w) * float(i) + float(table[static_cast<size_t>(i)]) * w), 0.0f, 255.0f);
        for (int c = 0; c < 3; ++c) out[static_cast<size_t>(i * 4 + c)] = static_cast<uint8_t>(v);
        out[static_cast<size_t>(i * 4 + 3)] = 255;
    }
    return out;
}

static Image FrameBlur(const Image& frame) {
    const float step = 1.0f / 400.0f;
    // The product is taken from left to right and starts with a float, so the two integer sizes
    // are never divided by each other.
    return Gaussian9(Gaussian9(frame, step, 0), 0, step * frame.height / frame.width);
}

Image ExpectedComposite(int fbType, const Image& frame, float degree) {
    switch (fbType) {
        case 0:
            // Types 0 and 1 differ only in the table of the second curve, B here and C in the next
            // case.
            return BeautyFace(frame, FrameBlur(frame), BlendedCurve(BeautyCurveTableA(), degree),
                              BlendedCurve(BeautyCurveTableB(), degree), 127.0f / 255, 140.0f / 255, 0.45f);
        case 1:
            return BeautyFace(frame, FrameBlur(frame), BlendedCurve(BeautyCurveTableA(), degree),
                              BlendedCurve(BeautyCurveTableC(), degree), 127.0f / 255, 140.0f / 255, 0.45f);
        // For these types the degree is the opacity of the smoothed picture, not a curve weight,
        // so degree 0 returns the frame unchanged.
        default: {
            // A square frame counts as upright and is smoothed at 360 x 640.
            const bool wide = frame.height < frame.width;
            const int ww = wide ? 640 : 360, wh = wide ? 360 : 640;
            // The tap distance in pixels of the working picture grows with the shorter side of the
            // frame: 750 x 1000 gives 750 / 375 * 2.7 = 5.4. Dividing by the working width or
            // height turns it into a texture step.
            const float spread = std::min(frame.width, frame.height) / 375.0f * 2.7f;
            const Image first = Bilateral9(frame, ww, wh, spread / ww, 0, 2.746f);
            // The vertical pass reads the result of the horizontal one, but the skin mask is taken
            // from the untouched frame.
            return SkinMaskMix(frame, Bilateral9(first, ww, wh, 0, spread / wh, 2.746f), degree);
        }
    }
}

namespace {

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// 0 background, 1 skin, 2 feature.
int Region(int x, int y, int width, int height) {
    // The layout is given in fractions of the picture and tested at pixel centres, so it scales
    // with the size.
    const float fx = x + 0.5f, fy = y + 0.5f, w = float(width), h = float(height);
    // The face is tested first; the eyes and the mouth count only inside it.
    if (!InEllipse(fx, fy, 0.5f * w, 0.5f * h, 0.28f * w, 0.4f * h)) return 0;
    if (InEllipse(fx, fy, 0.4f * w, 0.4f * h, 0.05f * w, 0.04f * h) ||
        InEllipse(fx, fy, 0.6f * w, 0.4f * h, 0.05f * w, 0.04f * h) ||
        InEllipse(fx, fy, 0.5f * w, 0.7f * h, 0.1f * w, 0.035f * h))
        return 2;
    return 1;
}

}  // namespace

bool IsPlainSkin(int x, int y, int width, int height) {
    // Skin with a margin of 6 % of the width from every border of its region.
    const int m = std::max(2, width * 6 / 100);
    // Only nine points are tested, the pixel and eight others m away. The lower bound of 2 on m
    // also keeps these loops moving: at a width of 16 or less the integer division gives 0, and a
    // step of 0 would never end.
    for (int dy = -m; dy <= m; dy += m)
        for (int dx = -m; dx <= m; dx += m) {
            const int xx = std::clamp(x + dx, 0, width - 1), yy = std::clamp(y + dy, 0, height - 1);
            if (Region(xx, yy, width, height) != 1) return false;
        }
    return true;
}

Image FacePicture(int width, int height) {
    Image out = Blank(width, height);
    // The seed is fixed, so the picture is the same on every run. Each skin pixel draws from this
    // one sequence in scan order, so an added or reordered call changes all noise after it.
    uint32_t seed = 12345u;
    auto noise = [&seed](int amplitude) {
        seed = seed * 1664525u + 1013904223u;
        // The remainder covers 2 * amplitude + 1 values, so amplitude 14 turns 0..28 into -14..14.
        return int((seed >> 16) % uint32_t(2 * amplitude + 1)) - amplitude;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
            int r, g, b;
            switch (Region(x, y, width, height)) {
                case 0: r = 40 + 60 * x / width; g = 70 + 40 * y / height; b = 170; break;
                case 1: {
                    // This offset is shared by the three channels and varies brightness; the
                    // smaller draws for green and blue vary the hue a little. Separate statements
                    // fix the order of the draws.
                    const int n = noise(14);
                    r = 222 + n;
                    g = 172 + n + noise(4);
                    b = 150 + n + noise(4);
                    break;
                }
                default: r = 60; g = 30; b = 35; break;
            }
            p[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
            p[3] = 255;
        }
    return out;
}

int MaxDiff(const Image& a, const Image& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    // Pictures of different size give 256, more than two bytes can differ, so they fail any
    // sensible limit.
    return a.rgba.size() == b.rgba.size() ? worst : 256;
}

double ShareAbove(const Image& a, const Image& b, int tolerance) {
    // Pictures that cannot be compared, or are empty, count as entirely different, so a test
    // expecting a small share fails.
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1.0;
    size_t count = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > tolerance) ++count;
    // The share is of bytes, not pixels, and includes alpha. A pixel with one wrong channel adds a
    // quarter of a pixel.
    return double(count) / double(a.rgba.size());
}

// Averages how far each chosen pixel lies from the mean of its 3 x 3 block, per colour channel. A
// value of 109 among eight of 100 has a mean of 101 and adds 8. The outermost pixels are skipped
// because their blocks would reach outside the picture.
double Roughness(const Image& image, bool (*pick)(int, int, int, int)) {
    double sum = 0;
    size_t count = 0;
    for (int y = 1; y + 1 < image.height; ++y)
        for (int x = 1; x + 1 < image.width; ++x) {
            if (!pick(x, y, image.width, image.height)) continue;
            for (int c = 0; c < 3; ++c) {
                double mean = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) mean += image.At(x + dx, y + dy)[c];
                sum += std::abs(image.At(x, y)[c] - mean / 9.0);
                ++count;
            }
        }
    // When no pixel was picked the result is 0, the same as for a perfectly flat area.
    return count ? sum / double(count) : 0.0;
}

}  // namespace Orvix::Test
