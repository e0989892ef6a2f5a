/*
 * Turns dense landmark points into byte masks of the face and the mouth, and measures or brightens
 * pixels under a mask. The regions are made by stacking polygon fills on one buffer, where a fill
 * value of -1 leaves that side of the polygon as it was. The pixel functions take planes of one
 * byte per pixel, except the brightening, which takes four-byte pixels. Two constant tables are
 * the only shared data, so calls depend on each other just through the buffers the caller passes
 * along.
 */
#include "photo/algorithms/SkinRegionMasks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nuvik/MaskFill.h"
#include "nuvik/MathUtils.h"
#include "nuvik/SFDSP.h"

namespace Orvix {
namespace {

using nuvik::Vector2;

Vector2 P(const float* d, int k) { return Vector2(d[2 * k], d[2 * k + 1]); }

// Fills the convex hull of the points, so their order does not matter. The hull buffer has room
// for every input point, but only the first n entries returned by CalcConvexHull are valid and
// passed on.
void FillHull(uint8_t* mask, int w, int h, const std::vector<Vector2>& points, int inside, int outside,
              nuvik::OVPolygonType type) {
    std::vector<Vector2> hull(points.size());
    const int n = nuvik::CMathUtils::CalcConvexHull(points.data(), static_cast<int>(points.size()), hull.data());
    nuvik::OVMaskFillUtil::FillMask(mask, w, h, hull.data(), n, type, inside, outside);
}

std::vector<Vector2> Range(const float* d, int first, int last) {
    std::vector<Vector2> out;
    for (int k = first; k <= last; ++k) out.push_back(P(d, k));
    return out;
}

// Calls SmoothLines2 twice: with a null output it only returns the number of points, which sizes
// the buffer for the second call. Both calls must get the same arguments, or the buffer no longer
// fits. dx and dy move the result from image coordinates into the caller's box; a run that yields
// no points adds nothing.
void AppendSmoothed(std::vector<Vector2>& outline, const std::vector<Vector2>& run, int segments, float dx, float dy) {
    const int n = nuvik::CMathUtils::SmoothLines2(run.data(), static_cast<int>(run.size()), 0.5f, segments, nullptr);
    if (n <= 0) return;
    std::vector<Vector2> out(n);
    nuvik::CMathUtils::SmoothLines2(run.data(), static_cast<int>(run.size()), 0.5f, segments, out.data());
    for (const Vector2& p : out) outline.emplace_back(p.x + dx, p.y + dy);
}

}  // namespace

// 255 up to a difference of 71, then falling to 0 at 184.
const uint8_t kBlemishWeight[256] = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255,
    254, 254, 254, 254, 254, 253, 253, 253, 253, 252, 252, 252, 251, 251, 250, 250, 249, 248, 248, 247, 246, 246,
    245, 244, 243, 242, 240, 240, 238, 236, 235, 233, 232, 229, 227, 225, 223, 220, 218, 215, 211, 208, 205, 201,
    197, 193, 188, 183, 180, 175, 169, 162, 157, 150, 143, 135, 120, 112, 105, 98, 93, 86, 80, 75, 72, 67, 62, 58,
    54, 50, 47, 44, 40, 37, 35, 32, 30, 28, 26, 23, 22, 20, 19, 17, 15, 15, 13, 12, 11, 10, 9, 9, 8, 7, 7, 6, 5, 5,
    4, 4, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1,
    // 184..255: 0
};

// Never falls and keeps 0 and 255 where they are, so nothing clips at the ends, while the middle
// tones are lifted: 128 becomes 136.
const uint8_t kBrightCurve[256] = {
    0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 33, 34,
    35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51,
    52, 53, 54, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
    70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85,
    87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102,
    103, 104, 105, 106, 107, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
    120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135,
    136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151,
    152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 162, 163, 164, 165, 166,
    167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182,
    182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197,
    197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 209, 210, 211,
    212, 213, 214, 215, 216, 217, 218, 219, 220, 220, 221, 222, 223, 224, 225, 226,
    227, 228, 229, 230, 231, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 240,
    241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 250, 251, 252, 253, 254, 255,
};

// Edits the mask in place and only ever clears pixels, so the caller must fill it with the wanted
// values first. Invalid arguments leave it as it was.
void BuildFaceRegionMask(const float* dense, uint8_t* mask, int width, int height) {
    if (dense == nullptr || mask == nullptr || width <= 0 || height <= 0) return;
    FillHull(mask, width, height, Range(dense, 80, 107), -1, 0, nuvik::kPolygonCircle);
    // Here the values are swapped against the face fill: inside is cleared, and -1 outside
    // preserves what the earlier fills left.
    for (const auto& group : {Range(dense, 0, 9), Range(dense, 10, 19), Range(dense, 20, 29), Range(dense, 30, 39),
                              Range(dense, 50, 79)}) {
        FillHull(mask, width, height, group, 0, -1, nuvik::kPolygonOutline);
    }
    FillHull(mask, width, height,
             {P(dense, 44), P(dense, 48), P(dense, 47), P(dense, 153), P(dense, 155), P(dense, 157)}, 0, -1,
             nuvik::kPolygonOutline);
}

// Finds the box first, then draws the lips in box coordinates. The output arguments are written
// only on success, so after a null return they still hold whatever the caller had in them.
uint8_t* BuildMouthMask(const float* d, int* x0, int* y0, int* x1, int* y1, int* bw, int* bh, int width, int height) {
    if (d == nullptr || width <= 0 || height <= 0) return nullptr;
    // d[100] and d[101] are x and y of point 50, which starts the box; the loop then widens it
    // with 51 to 79.
    int bx0 = static_cast<int>(d[100]), bx1 = bx0, by0 = static_cast<int>(d[101]), by1 = by0;
    for (int k = 51; k <= 79; ++k) {
        const float x = d[2 * k], y = d[2 * k + 1];
        if (bx0 > x) bx0 = static_cast<int>(x);
        if (x > bx1) bx1 = static_cast<int>(x);
        if (by0 > y) by0 = static_cast<int>(y);
        if (y > by1) by1 = static_cast<int>(y);
    }
    // The margin is added before clipping, so a mouth near the border gets a smaller margin there.
    bx0 = std::max(bx0 - 15, 0);
    by0 = std::max(by0 - 15, 0);
    bx1 = std::min(bx1 + 15, width - 1);
    by1 = std::min(by1 + 15, height - 1);
    const int w = bx1 - bx0 + 1, h = by1 - by0 + 1;
    // Happens when the lips lie outside the image: at width 100 and lips from x 130 to 160, the
    // box runs from 115 to 99 and w is -15.
    if (w <= 0 || h <= 0) return nullptr;

    // One fortieth of the way from point 54 to point 76. Adding it once moves the points on the
    // side of 54 inwards, and adding it -3 times moves the side of 76 inwards by three times as
    // much. With 40 pixels between the two, that is 1 and 3 pixels.
    const Vector2 dd((d[2 * 76] - d[2 * 54]) * 0.025f, (d[2 * 76 + 1] - d[2 * 54 + 1]) * 0.025f);
    const auto add = [](Vector2 p, Vector2 q, float f) { return Vector2(p.x + f * q.x, p.y + f * q.y); };
    const auto mid = [](Vector2 p, Vector2 q) { return Vector2((p.x + q.x) / 2, (p.y + q.y) / 2); };
    std::vector<Vector2> outline;
    const float ox = static_cast<float>(-bx0), oy = static_cast<float>(-by0);
    // The three runs go 50 to 58, 58 to 76 and 76 back to 50. Each starts where the one before
    // ended, so together they form one closed ring; changing their order would make the outline
    // cross itself.
    AppendSmoothed(outline,
                   {P(d, 50), add(P(d, 51), dd, 1), add(P(d, 53), dd, 1), add(P(d, 54), dd, 1), add(P(d, 55), dd, 1),
                    add(P(d, 57), dd, 1), P(d, 58)},
                   4, ox, oy);
    AppendSmoothed(outline, {P(d, 58), add(mid(P(d, 78), P(d, 79)), dd, -3), add(P(d, 77), dd, -3), add(P(d, 76), dd, -3)},
                   6, ox, oy);
    AppendSmoothed(outline,
                   {add(P(d, 76), dd, -3), add(P(d, 75), dd, -3), add(P(d, 74), dd, -3), add(P(d, 73), dd, -3), P(d, 50)},
                   6, ox, oy);
    auto* mask = new uint8_t[static_cast<size_t>(w) * h]();
    nuvik::OVMaskFillUtil::FillMask(mask, w, h, outline.data(), static_cast<int>(outline.size()), nuvik::kPolygonOutline,
                                    255, 0);
    // The gap between points 62 and 69 is compared with the distance 49 to 54, so the test does
    // not depend on the face's size. A gap of 12 against 30 gives 0.4 and cuts the opening out; 6
    // against 30 gives 0.2 and leaves the lips filled.
    const float inner = std::hypot(d[2 * 69] - d[2 * 62], d[2 * 69 + 1] - d[2 * 62 + 1]);
    const float wide = std::hypot(d[2 * 54] - d[2 * 49], d[2 * 54 + 1] - d[2 * 49 + 1]);
    if (wide > 0.0f && inner / wide > 0.3f) {
        std::vector<Vector2> open;
        // Runs along one edge from 50 to 58 and returns along the other, so the polygon closes
        // without crossing. The fill below is given a fixed 16 points, which must match this list.
        for (int k : {50, 59, 60, 61, 62, 63, 64, 65, 58, 72, 71, 70, 69, 68, 67, 66}) {
            open.emplace_back(d[2 * k] + ox, d[2 * k + 1] + oy);
        }
        nuvik::OVMaskFillUtil::FillMask(mask, w, h, open.data(), 16, nuvik::kPolygonOutline, 0, -1);
    }
    *x0 = bx0;
    *y0 = by0;
    *x1 = bx1;
    *y1 = by1;
    *bw = w;
    *bh = h;
    return mask;
}

// Neighbours count even when they lie outside the mask, and pixels on the border simply have fewer
// of them. A pixel of 128 between 131, 131, 125 and 125 sums to 12 and is still smooth; one step
// more makes it rough.
int SmoothnessScore(const uint8_t* detail, const uint8_t* mask, int width, int height) {
    if (height < 1 || width < 1 || detail == nullptr || mask == nullptr) return 100;
    long counted = 0, rough = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (mask[i] <= 200) continue;
            ++counted;
            int g = 0;
            const int v = detail[i];
            if (x + 1 < width) g += std::abs(detail[i + 1] - v);
            if (y + 1 < height) g += std::abs(detail[i + width] - v);
            if (x > 0) g += std::abs(detail[i - 1] - v);
            if (y > 0) g += std::abs(detail[i - width] - v);
            if (g > 12) ++rough;
        }
    }
    // The division rounds down: one rough pixel out of three gives 66.
    return counted == 0 ? 100 : static_cast<int>((counted - rough) * 100 / counted);
}

// Plane a first serves as the blur buffer, so it must not be the same memory as grey, and b must
// be computed from a[i] before a[i] is overwritten with the weight. With skin at 255, a pixel 40
// darker than its surroundings has d = 88 and weight 249, while one 40 brighter has d = 168 and
// weight 5, so the curve acts mainly on dark marks.
void BuildBlemishMaps(const uint8_t* grey, int width, int height, const uint8_t* skin, uint8_t* a, uint8_t* b,
                      int radius) {
    const size_t n = static_cast<size_t>(width) * height;
    std::memcpy(a, grey, n);
    nuvik::SFDSP::BlurOneChannel(a, width, height, radius);
    for (size_t i = 0; i < n; ++i) {
        const int d = std::clamp(grey[i] - a[i] + 128, 0, 255);
        b[i] = static_cast<uint8_t>(d);
        a[i] = static_cast<uint8_t>(kBlemishWeight[d] * skin[i] / 255);
    }
}

// A null mask applies the curve in full, and the fourth byte of each pixel is left alone. With
// mask 51, a value of 128 becomes (136 * 51 + 128 * 204) / 255 = 129.
void ApplyBrightCurve(uint8_t* pixels, int width, int height, const uint8_t* mask) {
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            uint8_t& p = pixels[4 * i + c];
            p = mask == nullptr ? kBrightCurve[p]
                                : static_cast<uint8_t>((kBrightCurve[p] * mask[i] + p * (255 - mask[i])) / 255);
        }
    }
}

// Interpolates between the support points X (smoothness, falling) and L (level, rising), so
// rougher skin gets a higher level. For c = 55 the segment from 60 to 50 applies: 90 - 5 / 10 * 10
// = 85. Values above 100 give 0, since the first segment is flat.
int SuggestLevel(int c) {
    static const int X[9] = {100, 90, 80, 75, 70, 65, 60, 50, 0};
    static const int L[9] = {0, 0, 10, 20, 35, 60, 80, 90, 100};
    for (int k = 1; k <= 8; ++k) {
        if (c >= X[k]) {
            return static_cast<int>(L[k] - static_cast<float>(c - X[k]) / static_cast<float>(X[k - 1] - X[k]) *
                                               static_cast<float>(L[k] - L[k - 1]));
        }
    }
    // Reached only for a negative c, because the last support point is 0.
    return 100;
}

}  // namespace Orvix
