/*
 * Retouches faces directly in an RGBA picture: it slims the outline, enlarges and brightens the
 * eyes, and removes small dark spots. The two shape changes go through local warps, each reading
 * from a fresh copy of the picture, so a later warp builds on the result of the earlier ones. Eye
 * brightening measures a mean and then changes each pixel from its own value. Spot removal
 * collects a hole mask over all faces first and fills it once at the end. Alpha is left alone by
 * the warps and the brightening.
 */
#include "nuvik/FaceRetouch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "nuvik/IntelligentFill.h"
#include "nuvik/MathUtils.h"
#include "nuvik/SFDSP.h"

namespace nuvik {
namespace {

struct P2 {
    float x, y;
};

// Points are stored as x, y pairs, so point k takes floats 2k and 2k + 1. The highest point read
// in this file is 170, which means RunBigEyes needs at least 342 floats.
P2 Pt(const float* d, int k) { return {d[2 * k], d[2 * k + 1]}; }
float Dist(P2 a, P2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Bilinear sample of an RGBA image at (x, y), clamped to the image.
void Sample(const std::vector<uint8_t>& img, int w, int h, float x, float y, uint8_t* out) {
    x = std::clamp(x, 0.0f, static_cast<float>(w - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(h - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    // On the last column or row the neighbour is the pixel itself, so the blend never reads past
    // the image.
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const float fx = x - x0, fy = y - y0;
    for (int c = 0; c < 3; ++c) {
        const auto at = [&](int yy, int xx) { return static_cast<float>(img[(static_cast<size_t>(yy) * w + xx) * 4 + c]); };
        const float v = (at(y0, x0) * (1 - fx) + at(y0, x1) * fx) * (1 - fy) + (at(y1, x0) * (1 - fx) + at(y1, x1) * fx) * fy;
        // Adding 0.5 before the truncating cast rounds to the nearest value.
        out[c] = static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
    }
}

// Local translation warp: the disc of radius R around c moves by m at its centre, less and
// less towards the rim, where it meets the untouched picture. The weight (1 - d²/R²)² falls
// to 0 at the rim with a zero slope, so the moved picture joins the rest without a step or a
// kink; it falls evenly across the whole disc (Gustafson's liquify weight stays near 1 almost
// to the rim when m is small against R, and drops within a pixel or two there, which bent
// straight lines beside the face into stair steps). The mapping stays one to one while |m|
// is under 0.65 R (the weight's steepest slope is 1.54 / R); the thin face pushes 0.28 R at most.
void TranslateWarp(uint8_t* pixels, int w, int h, P2 c, float R, P2 m) {
    const float m2 = m.x * m.x + m.y * m.y;
    if (R <= 1.0f || m2 <= 0.0f) return;
    // The source positions overlap the pixels being written, so reading in place would pick up
    // pixels that have already moved.
    const std::vector<uint8_t> copy(pixels, pixels + static_cast<size_t>(w) * h * 4);
    const int x0 = std::max(static_cast<int>(c.x - R), 0), x1 = std::min(static_cast<int>(c.x + R) + 1, w - 1);
    const int y0 = std::max(static_cast<int>(c.y - R), 0), y1 = std::min(static_cast<int>(c.y + R) + 1, h - 1);
    const float R2 = R * R;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = x - c.x, dy = y - c.y, d2 = dx * dx + dy * dy;
            if (d2 >= R2) continue;
            const float t = 1.0f - d2 / R2;
            const float k = t * t;
            // The mapping runs backwards: each target pixel fetches its colour from k * m behind
            // it, which moves the content forward by m and leaves no gaps. Halfway to the rim t is
            // 0.75 and k about 0.56, so the picture moves by a little over half of m there.
            Sample(copy, w, h, x - k * m.x, y - k * m.y, pixels + (static_cast<size_t>(y) * w + x) * 4);
        }
    }
}

// Local scaling warp: magnification 1 / (1 - a) at the centre, none at the radius.
void ScaleWarp(uint8_t* pixels, int w, int h, P2 c, float R, float a) {
    if (R <= 1.0f || a <= 0.0f) return;
    const std::vector<uint8_t> copy(pixels, pixels + static_cast<size_t>(w) * h * 4);
    const int x0 = std::max(static_cast<int>(c.x - R), 0), x1 = std::min(static_cast<int>(c.x + R) + 1, w - 1);
    const int y0 = std::max(static_cast<int>(c.y - R), 0), y1 = std::min(static_cast<int>(c.y + R) + 1, h - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = x - c.x, dy = y - c.y, r = std::hypot(dx, dy);
            if (r >= R) continue;
            // Fetching from nearer the centre enlarges the content. With a = 0.25, s is 0.75 at
            // the centre, about 0.81 at half the radius and 1 at the rim, so the disc joins the
            // untouched picture without a step.
            const float s = 1.0f - a * (1.0f - (r / R) * (r / R));
            Sample(copy, w, h, c.x + dx * s, c.y + dy * s, pixels + (static_cast<size_t>(y) * w + x) * 4);
        }
    }
}

}  // namespace

// Pushes eight outline points toward point 41, one warp after another. Sizes follow the distance
// between points 89 and 107, so the effect scales with the face: a distance of 200 gives discs of
// radius 36 and, at full strength, a push of 10 pixels. The points are not updated between warps,
// and where discs overlap the pushes add up. A strength that is zero, negative or NaN changes
// nothing.
void CThinFace::RunThinFace(const float* dense, uint8_t* pixels, int w, int h, float strength) {
    if (dense == nullptr || pixels == nullptr || w <= 0 || h <= 0 || !(strength > 0.0f)) return;
    strength = std::min(strength, 1.0f);
    const P2 nose = Pt(dense, 41);
    const float faceWidth = Dist(Pt(dense, 89), Pt(dense, 107));
    const float radius = 0.18f * faceWidth;
    for (int k : {90, 92, 94, 96, 100, 102, 104, 106}) {
        const P2 c = Pt(dense, k);
        const float len = Dist(c, nose);
        // A point lying exactly on the nose point has no direction, and normalising it would
        // divide by zero.
        if (len <= 0.0f) continue;
        const float push = strength * 0.05f * faceWidth;
        TranslateWarp(pixels, w, h, c, radius, {(nose.x - c.x) / len * push, (nose.y - c.y) / len * push});
    }
}

// Enlarges each eye around its centre point, in a disc of 1.2 times the corner distance: corners
// 40 pixels apart give a radius of 48. Capping the strength at 1 keeps the warp's a at 0.25 or
// less, so the centre grows by at most a third and the mapping never folds over.
void CThinFace::RunBigEyes(const float* dense, uint8_t* pixels, int w, int h, float strength) {
    if (dense == nullptr || pixels == nullptr || w <= 0 || h <= 0 || !(strength > 0.0f)) return;
    strength = std::min(strength, 1.0f);
    const struct {
        int centre, cornerA, cornerB;
    } eyes[2] = {{169, 0, 5}, {170, 10, 15}};
    for (const auto& e : eyes) {
        const float R = 1.2f * Dist(Pt(dense, e.cornerA), Pt(dense, e.cornerB));
        ScaleWarp(pixels, w, h, Pt(dense, e.centre), R, 0.25f * strength);
    }
}

// Brightens each eye and raises its contrast in two passes: the first takes the mean brightness
// inside the given radius, the second moves pixels away from that mean. The mean must be complete
// before the first write, or changed pixels would shift it. Strength is not capped here as it is
// in the shape changes; only the final clamp limits the result.
void COVBrightEye::Run(uint8_t* pixels, int w, int h, const float* dense, float x1, float y1, float r1, float x2,
                       float y2, float r2, float strength) {
    if (pixels == nullptr || w <= 0 || h <= 0 || !(strength > 0.0f)) return;
    (void)dense;
    const float eyes[2][3] = {{x1, y1, r1}, {x2, y2, r2}};
    for (const auto& e : eyes) {
        const float R = 1.4f * e[2];
        if (!(R > 1.0f)) continue;
        const int x0 = std::max(static_cast<int>(e[0] - R), 0), xe = std::min(static_cast<int>(e[0] + R) + 1, w - 1);
        const int y0 = std::max(static_cast<int>(e[1] - R), 0), ye = std::min(static_cast<int>(e[1] + R) + 1, h - 1);
        if (x0 > xe || y0 > ye) continue;
        double sum = 0;
        int n = 0;
        for (int y = y0; y <= ye; ++y) {
            for (int x = x0; x <= xe; ++x) {
                if (std::hypot(x - e[0], y - e[1]) > e[2]) continue;
                const uint8_t* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
                sum += (p[0] + p[1] + p[2]) / 3.0;
                ++n;
            }
        }
        // The disc can miss every pixel centre inside the picture; there is then no mean to work
        // from.
        if (n == 0) continue;
        const float mean = static_cast<float>(sum / n);
        for (int y = y0; y <= ye; ++y) {
            for (int x = x0; x <= xe; ++x) {
                const float d = std::hypot(x - e[0], y - e[1]);
                if (d >= R) continue;
                // Full strength inside the radius, then a linear fade to 0 at 1.4 times the
                // radius. For radius 10 the fade ends at 14, and a pixel at distance 12 gets half
                // the strength.
                const float weight = strength * (d <= e[2] ? 1.0f : (R - d) / (R - e[2]));
                uint8_t* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
                for (int c = 0; c < 3; ++c) {
                    // Contrast grows by 1.6 around the mean, plus a lift of 12. With mean 100 a
                    // channel of 120 aims for 144, while one of 80 stays at 80; channels more than
                    // 20 below the mean get darker.
                    const float target = mean + (p[c] - mean) * 1.6f + 12.0f;
                    p[c] = static_cast<uint8_t>(std::clamp(p[c] + weight * (target - p[c]) + 0.5f, 0.0f, 255.0f));
                }
            }
        }
    }
}

// Finds spots darker than the skin around them inside each face outline and has them filled in.
// The mask holds one byte per pixel of the whole picture, and each face array must reach point
// 107. Null faces are skipped. False means bad arguments or no spot found, and the pixels are then
// unchanged.
bool FaceFleckCleaner::Run(uint8_t* pixels, int w, int h, const uint8_t* mask, const float* const* faces,
                           int faceCount, void* reserved, bool strong) {
    (void)reserved;
    if (pixels == nullptr || mask == nullptr || faces == nullptr || w <= 0 || h <= 0 || faceCount <= 0) return false;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> grey(n);
    for (size_t i = 0; i < n; ++i) {
        // The weights add up to 65536, so the shift by 16 maps white to exactly 255.
        grey[i] = static_cast<uint8_t>((19595u * pixels[4 * i] + 38469u * pixels[4 * i + 1] + 7472u * pixels[4 * i + 2]) >> 16);
    }
    // Shared by all faces. The picture is not touched until every face has been searched, so one
    // face's repair cannot influence the detection in another.
    std::vector<uint8_t> holes(n, 0);
    bool any = false;
    for (int f = 0; f < faceCount; ++f) {
        const float* d = faces[f];
        if (d == nullptr) continue;
        Vector2 outline[28], hull[28];
        for (int k = 0; k < 28; ++k) outline[k] = Vector2(d[2 * (80 + k)], d[2 * (80 + k) + 1]);
        const int hullCount = CMathUtils::CalcConvexHull(outline, 28, hull);
        int left = 0, top = 0, right = 0, bottom = 0;
        CMathUtils::GetOutSideRect(hull, hullCount, left, top, right, bottom);
        // The outline may reach beyond the picture; clipping the box first keeps the row copies
        // and mask reads below inside their buffers.
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, w - 1);
        bottom = std::min(bottom, h - 1);
        if (right <= left || bottom <= top) continue;
        const float faceWidth = static_cast<float>(right - left);
        // One percent of the box width is the unit for both the wide blur and the size limit. A
        // width of 300 gives spot 3, a blur argument of 12 and a limit of 14 pixels.
        const int spot = std::max(1, static_cast<int>(0.01f * faceWidth));
        const int bw = right - left + 1, bh = bottom - top + 1;
        std::vector<uint8_t> fine(static_cast<size_t>(bw) * bh), coarse(fine.size());
        for (int y = 0; y < bh; ++y) std::memcpy(&fine[static_cast<size_t>(y) * bw], &grey[static_cast<size_t>(top + y) * w + left], bw);
        coarse = fine;
        SFDSP::BlurOneChannel(fine.data(), bw, bh, 1);
        SFDSP::BlurOneChannel(coarse.data(), bw, bh, 4 * spot);
        const int threshold = strong ? 6 : 10;
        std::vector<uint8_t> found(fine.size(), 0);
        for (int y = 0; y < bh; ++y) {
            for (int x = 0; x < bw; ++x) {
                const size_t i = static_cast<size_t>(y) * bw + x, g = static_cast<size_t>(top + y) * w + left + x;
                // A pixel counts when it is darker than its wider surroundings by more than the
                // threshold; brighter pixels give a negative difference and are passed over. These
                // cheap tests come first so that the polygon test runs on few pixels.
                if (mask[g] <= 128 || coarse[i] - fine[i] <= threshold) continue;
                if (!CMathUtils::InsidePolygon(hull, hullCount, static_cast<float>(left + x), static_cast<float>(top + y))) continue;
                found[i] = 255;
            }
        }
        // Only small spots: drop components wider than the spot limit.
        cv::Mat labels, stats, centroids;
        // Wraps found without copying, so the vector must stay alive and keep its size while the
        // components are computed.
        const cv::Mat foundMat(bh, bw, CV_8UC1, found.data());
        const int count = cv::connectedComponentsWithStats(foundMat, labels, stats, centroids, 8, CV_32S);
        for (int y = 0; y < bh; ++y) {
            for (int x = 0; x < bw; ++x) {
                const int l = labels.at<int>(y, x);
                // Label 0 is the background.
                if (l <= 0 || l >= count) continue;
                // Either side over the limit rejects the whole component, so long thin lines are
                // dropped as well as large patches. With spot 3 a component 14 pixels wide is kept
                // and one of 15 is not.
                if (std::max(stats.at<int>(l, cv::CC_STAT_WIDTH), stats.at<int>(l, cv::CC_STAT_HEIGHT)) > 4 * spot + 2) continue;
                // Grow by one pixel to take the spot's rim.
                for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, bh - 1); ++yy) {
                    for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, bw - 1); ++xx) {
                        holes[static_cast<size_t>(top + yy) * w + left + xx] = 255;
                    }
                }
                // Set only for a component that passed the size limit, so rejected ones alone do
                // not start a fill.
                any = true;
            }
        }
    }
    if (!any) return false;
    IntelligentFill fill;
    fill.Run(pixels, w, h, holes.data(), 3.0f);
    return true;
}

}  // namespace nuvik
