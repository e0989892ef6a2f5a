/*
 * Retouches tones in place on RGBA bytes, leaving alpha as it is. The operations are independent
 * and keep no state between calls, so a caller may run them in whatever order suits the look. Each
 * one rejects unusable input first, then derives a table or a per-pixel weight, and finally
 * rewrites the three colour bytes. The spatial effects take their geometry from face points and
 * fade to zero at their borders, so no seam shows. Some operations accept a row stride, while
 * AdjustTone and the teeth whitening assume tightly packed rows.
 */
#include "nuvik/FaceTone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nuvik/MathUtils.h"
#include "nuvik/PhotoAdjust.h"
#include "nuvik/SFDSP.h"

namespace nuvik {
namespace {

// Integer luma in 16.16 fixed point. The three factors add up to 65536, so equal channels return
// their own value and white stays exactly 255.
int Grey(const uint8_t* p) { return static_cast<int>((19595u * p[0] + 38469u * p[1] + 7472u * p[2]) >> 16); }

}  // namespace

// Levels are measured inside the box only, but the resulting table is applied to the whole image,
// so face and background shift together.
void CAutoContrast::Run(uint8_t* pixels, int w, int h, int stride, int useBox, const OvRectF* box) {
    if (pixels == nullptr || w <= 0 || h <= 0 || stride < 4 * w) return;
    int x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (useBox != 0 && box != nullptr) {
        x0 = std::clamp(static_cast<int>(box->x), 0, w);
        y0 = std::clamp(static_cast<int>(box->y), 0, h);
        x1 = std::clamp(static_cast<int>(box->x + box->width), 0, w);
        y1 = std::clamp(static_cast<int>(box->y + box->height), 0, h);
        // A box that is empty after clipping to the image falls back to the whole picture, which
        // also keeps n above zero.
        if (x1 <= x0 || y1 <= y0) {
            x0 = y0 = 0;
            x1 = w;
            y1 = h;
        }
    }
    long histogram[256] = {};
    long n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            ++histogram[Grey(pixels + static_cast<size_t>(y) * stride + 4 * x)];
            ++n;
        }
    }
    // Half a per cent of the samples may be cut off at each end: 10000 pixels give 50. Below 200
    // pixels the quota is 0 and only empty levels are skipped.
    const long clip = n / 200;
    int lo = 0, hi = 255;
    // Stops at the first level whose pixels would exceed the quota; the next loop does the same
    // from the bright end.
    for (long c = 0; lo < 255 && c + histogram[lo] <= clip; ++lo) c += histogram[lo];
    for (long c = 0; hi > 0 && c + histogram[hi] <= clip; --hi) c += histogram[hi];
    if (hi - lo < 16 || hi - lo >= 250) return;  // too flat to stretch, or already spanning the range
    uint8_t table[256];
    // Linear stretch with clipping: for lo 50 and hi 200, level 125 becomes 75 * 255 / 150 = 127,
    // and levels below 50 become 0. The range check above keeps the divisor at 16 or more.
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) row[4 * x + c] = table[row[4 * x + c]];
        }
    }
}

// Handles each eye on its own: places a band and a cheek strip in units of the eye height,
// averages the strip, then lifts darker band pixels toward that average. An eye whose band or
// strip is clipped away is skipped without affecting the other.
bool CBlackEyeCleaner::Run(uint8_t* pixels, int w, int h, int stride, const float* d, int bx, int by, int bw, int bh,
                           float strength) {
    // Writing the test as a negated comparison also rejects a NaN strength.
    if (pixels == nullptr || d == nullptr || w <= 0 || h <= 0 || stride < 4 * w || !(strength > 0.0f)) return false;
    strength = std::min(strength, 1.0f);
    const int clipX0 = std::clamp(bx, 0, w), clipY0 = std::clamp(by, 0, h);
    const int clipX1 = std::clamp(bx + bw, 0, w), clipY1 = std::clamp(by + bh, 0, h);
    bool done = false;
    // Point indices per eye: both corners, four lower lid points and one upper lid point.
    const struct {
        int cornerA, cornerB, lid[4], upper;
    } eyes[2] = {{0, 5, {6, 7, 8, 9}, 2}, {10, 15, {16, 17, 18, 19}, 12}};
    for (const auto& e : eyes) {
        float lidY = 0.0f;
        for (int k : e.lid) lidY += d[2 * k + 1] / 4.0f;
        // The minimum of 2 pixels keeps the band from collapsing when the eye is closed.
        const float eyeH = std::max(lidY - d[2 * e.upper + 1], 2.0f);
        const float left = std::min(d[2 * e.cornerA], d[2 * e.cornerB]), right = std::max(d[2 * e.cornerA], d[2 * e.cornerB]);
        const int x0 = std::max(static_cast<int>(left), clipX0), x1 = std::min(static_cast<int>(right) + 1, clipX1);
        // With the lid at row 100 and an eye height of 20, the band covers about rows 104 to 128
        // and the cheek strip rows 136 to 148.
        const int y0 = std::max(static_cast<int>(lidY + 0.2f * eyeH), clipY0);
        const int y1 = std::min(static_cast<int>(lidY + 1.4f * eyeH) + 1, clipY1);
        const int r0 = std::min(static_cast<int>(lidY + 1.8f * eyeH), clipY1 - 1);
        const int r1 = std::min(static_cast<int>(lidY + 2.4f * eyeH) + 1, clipY1);
        if (x1 <= x0 || y1 <= y0 || r1 <= r0) continue;
        // Cheek reference: mean grey of a strip below the band.
        long sum = 0, n = 0;
        for (int y = r0; y < r1; ++y) {
            for (int x = x0; x < x1; ++x) {
                sum += Grey(pixels + static_cast<size_t>(y) * stride + 4 * x);
                ++n;
            }
        }
        if (n == 0) continue;
        const float cheek = static_cast<float>(sum) / n;
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, rx = (x1 - x0) * 0.5f, ry = (y1 - y0) * 0.5f;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Normalised distance in the ellipse inscribed in the band: 0 at its centre, 1 on
                // its rim, where the weight below reaches zero.
                const float ex = (x - cx) / rx, ey = (y - cy) / ry, e2 = ex * ex + ey * ey;
                if (e2 >= 1.0f) continue;
                uint8_t* p = pixels + static_cast<size_t>(y) * stride + 4 * x;
                const float g = static_cast<float>(Grey(p));
                // Pixels already as bright as the cheek are kept, so the band is never darkened.
                if (g >= cheek) continue;
                const float weight = strength * (1.0f - e2);
                // One gain for all three channels keeps their differences. With cheek 140, grey
                // 100 and strength 0.5, the centre gains 20.
                const float gain = (cheek - g) * weight;
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(p[c] + gain + 0.5f, 0.0f, 255.0f));
                done = true;
            }
        }
    }
    return done;
}

void CSkinlighten::skinLighten(uint8_t* pixels, int w, int h, int stride, int left, int top, int right, int bottom,
                               int amount) {
    if (pixels == nullptr || w <= 0 || h <= 0 || stride < 4 * w || amount <= 0) return;
    const float a = std::min(amount, 100) / 100.0f;
    const float beta = 3.0f;
    uint8_t curve[256];
    for (int v = 0; v < 256; ++v) {
        // Logarithmic curve fixed at 0 and 255 that lifts the middle most: 127 becomes 168.
        curve[v] = static_cast<uint8_t>(std::clamp(255.0f * std::log1p(beta * v / 255.0f) / std::log1p(beta) + 0.5f, 0.0f, 255.0f));
    }
    left = std::clamp(left, 0, w);
    right = std::clamp(right, 0, w);
    top = std::clamp(top, 0, h);
    bottom = std::clamp(bottom, 0, h);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            uint8_t* p = pixels + static_cast<size_t>(y) * stride + 4 * x;
            // High red and low blue score as skin: red 100 with blue 80 gives 200 - 40 = 160.
            const int skin = std::max(0, std::min(2 * p[0], 255) - p[2] / 2);  // the skin table
            // Scores up to 90 get no effect and 160 or more get the full amount, with a linear
            // ramp between them so that skin borders stay soft.
            const float weight = a * std::clamp((skin - 90) / 70.0f, 0.0f, 1.0f);
            if (weight <= 0.0f) continue;
            // The curve never falls below its input, so this blend stays within the byte range
            // without a clamp.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + weight * (curve[p[c]] - p[c]) + 0.5f);
        }
    }
}

void AdjustTone(uint8_t* pixels, int w, int h, float value, bool allChannels) {
    if (pixels == nullptr || w <= 0 || h <= 0 || !allChannels) return;
    // Maps 0..1 to a target of 64..192 for middle grey; 0.75 gives 160. A result of 128 means no
    // change and returns early.
    const int middle = static_cast<int>(std::lround(128.0f + 128.0f * (std::clamp(value, 0.0f, 1.0f) - 0.5f)));
    if (middle == 128) return;
    uint8_t curve[256];
    SFDSP_Photo::GeneCurveMiddle(curve, 128, middle);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        for (int c = 0; c < 3; ++c) pixels[4 * i + c] = curve[pixels[4 * i + c]];
    }
}

// Projects each pixel onto the axis from the middle of the eye line to the nose tip. The position
// along the axis sets the fade, and the distance from it selects bridge or flank.
void CNoseRecover::noseRecover(uint8_t* pixels, int w, int h, int stride, const double* pt, int low, int high) {
    if (pixels == nullptr || pt == nullptr || w <= 0 || h <= 0 || stride < 4 * w) return;
    low = std::clamp(low, -100, 0);
    high = std::clamp(high, 0, 100);
    if (low == 0 && high == 0) return;
    const double topX = (pt[0] + pt[2]) / 2, topY = (pt[1] + pt[3]) / 2;  // eye line middle
    const double tipX = pt[4], tipY = pt[5];
    const double mouthWidth = std::hypot(pt[8] - pt[6], pt[9] - pt[7]);
    const double ax = tipX - topX, ay = tipY - topY, len = std::hypot(ax, ay);
    // Degenerate points would make the divisions by the axis length and by the bridge width below
    // meaningless.
    if (len < 2.0 || mouthWidth < 2.0) return;
    const double ux = ax / len, uy = ay / len;      // along the nose
    // Widths scale with the mouth, so the effect follows the face size: a 100 pixel mouth gives 8
    // and 22 pixels.
    const double bridge = 0.08 * mouthWidth;         // half width of the bridge
    const double flank = 0.22 * mouthWidth;          // outer edge of the flanks
    const int x0 = std::max(static_cast<int>(std::min(topX, tipX) - flank) - 1, 0);
    const int x1 = std::min(static_cast<int>(std::max(topX, tipX) + flank) + 1, w - 1);
    const int y0 = std::max(static_cast<int>(std::min(topY, tipY)) - 1, 0);
    const int y1 = std::min(static_cast<int>(std::max(topY, tipY)) + 1, h - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double rx = x - topX, ry = y - topY;
            const double along = (rx * ux + ry * uy) / len;  // 0 at the eye line, 1 at the tip
            if (along < 0.15 || along > 0.95) continue;
            const double across = std::fabs(rx * uy - ry * ux);
            // Full effect between 0.30 and 0.80 of the axis, ramping to zero at 0.15 and 0.95.
            const double fadeAlong = std::min({1.0, (along - 0.15) / 0.15, (0.95 - along) / 0.15});
            double amount = 0.0;
            if (across < bridge) {
                // Strongest on the axis and zero at the bridge edge, where the flank term also
                // starts from zero, so the two zones join smoothly.
                amount = high / 100.0 * 0.25 * (1.0 - across / bridge);
            } else if (across < flank) {
                const double t = (across - bridge) / (flank - bridge);
                // The half sine peaks midway across the flank and is zero or negative, since low
                // is at most 0.
                amount = low / 100.0 * 0.25 * std::sin(t * M_PI);
            }
            amount *= fadeAlong;
            if (amount == 0.0) continue;
            uint8_t* p = pixels + static_cast<size_t>(y) * stride + 4 * x;
            for (int c = 0; c < 3; ++c) {
                // Lightening moves toward 255 and darkening scales toward 0. An amount of 0.1
                // takes 155 to 165, and -0.1 takes 150 to 135.
                const double v = amount > 0 ? p[c] + (255 - p[c]) * amount : p[c] * (1.0 + amount);
                p[c] = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
            }
        }
    }
}

bool CTeethWhiteNew::Run(uint8_t* pixels, const uint8_t* lut, int lutWidth, int w, int h, const float* d,
                         float strength) {
    if (pixels == nullptr || lut == nullptr || d == nullptr || lutWidth < 2 || w <= 0 || h <= 0 || !(strength > 0.0f)) {
        return false;
    }
    strength = std::min(strength, 1.0f);
    Vector2 inner[16];
    int k = 0;
    // The 16 points must form one closed ring: from corner 50 along 59..65 to corner 58, then back
    // along 72..66. Another order would make the polygon cross itself.
    inner[k++] = Vector2(d[100], d[101]);
    for (int i = 59; i <= 65; ++i) inner[k++] = Vector2(d[2 * i], d[2 * i + 1]);
    inner[k++] = Vector2(d[116], d[117]);
    for (int i = 72; i >= 66; --i) inner[k++] = Vector2(d[2 * i], d[2 * i + 1]);
    int left = 0, top = 0, right = 0, bottom = 0;
    CMathUtils::GetOutSideRect(inner, 16, left, top, right, bottom);
    // Clipping to the image keeps the pixel index valid when the mouth reaches past the edge.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, w - 1);
    bottom = std::min(bottom, h - 1);
    bool done = false;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (!CMathUtils::InsidePolygon(inner, 16, x + 0.5f, y + 0.5f)) continue;
            uint8_t* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
            const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
            // Integer form of a saturation limit of 110/255. A pixel of 200, 180, 150 passes
            // (12750 against 22000), while 180, 90, 90 is skipped (22950 against 19800).
            if (mx < 90 || (mx - mn) * 255 > 110 * mx) continue;  // teeth: bright and pale
            for (int c = 0; c < 3; ++c) {
                // Scales the byte to the look-up width; at 256 columns the column equals the
                // value.
                const int column = p[c] * (lutWidth - 1) / 255;
                const float mapped = lut[4 * column + c];
                p[c] = static_cast<uint8_t>(std::clamp(p[c] + strength * (mapped - p[c]) + 0.5f, 0.0f, 255.0f));
            }
            done = true;
        }
    }
    return done;
}

}  // namespace nuvik
