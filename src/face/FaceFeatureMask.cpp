#include "face/FaceFeatureMask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "face/FaceReferenceData.h"
#include "nuvik/MathUtils.h"
#include "nuvik/Mls.h"

namespace Orvix {

namespace {

using nuvik::Vector2;

constexpr int kControlCount = 10;
// The landmarks (106-point layout) that steer a template: eye corners, brows, pupils.
constexpr int kTemplateControls[kControlCount] = {51, 55, 35, 40, 59, 61, 65, 44, 48, 69};

Vector2 RefLandmark(int k) { return Vector2(RefLandmarks106[k][0], RefLandmarks106[k][1]); }
Vector2 Mid(const Vector2& a, const Vector2& b) { return Vector2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); }
float Dist(const Vector2& a, const Vector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }
float Slope(const Vector2& a, const Vector2& b) {
    return b.x - a.x != 0.0f ? std::atan((b.y - a.y) / (b.x - a.x)) : 0.0f;
}

}  // namespace

bool FillEyebrowPolygons(const float* dense, int width, int height, uint8_t* mask) {
    if (dense == nullptr || mask == nullptr || width <= 0 || height < 0) return false;
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (area == 0) return true;
    const auto d = [dense](int k) { return Vector2(dense[2 * k], dense[2 * k + 1]); };
    // Eyes and mouth: the upper line, then the lower line backwards. The brows of the
    // dense layout already run round (upper edge, then the lower edge back), so they are
    // taken in order (an empty backward run).
    const auto ring = [&d](int first, int upperEnd, int lowerFrom, int lowerTo) {
        std::vector<Vector2> p;
        for (int i = first; i <= upperEnd; ++i) p.push_back(d(i));
        for (int i = lowerFrom; i >= lowerTo; --i) p.push_back(d(i));
        return p;
    };
    const std::vector<Vector2> polygons[5] = {
        ring(0, 5, 9, 6), ring(10, 15, 19, 16), ring(20, 29, 0, 1), ring(30, 39, 0, 1),
        ring(50, 58, 79, 73)};
    std::vector<uint8_t> any(area, 0);
    std::vector<uint8_t> one(area);
    for (const std::vector<Vector2>& polygon : polygons) {
        nuvik::CMathUtils::FillRect2(one.data(), width, height, polygon.data(), int(polygon.size()),
                                     255, 0);
        for (size_t i = 0; i < area; ++i) any[i] |= one[i];
    }
    for (size_t i = 0; i < area; ++i) mask[i] = any[i] == 255 ? 0 : 255;
    return true;
}

int MapPointsByMLS(const float* sourceControls, const float* points, const float* targetControls,
                   float* output) {
    if (!sourceControls || !points || !targetControls || !output) return 0;
    float srcX[kControlCount], srcY[kControlCount], dstX[kControlCount], dstY[kControlCount];
    for (int i = 0; i < kControlCount; ++i) {
        srcX[i] = sourceControls[2 * i] * kReferenceFrameWidth;
        srcY[i] = sourceControls[2 * i + 1] * kReferenceFrameHeight;
        dstX[i] = targetControls[2 * i];
        dstY[i] = targetControls[2 * i + 1];
    }
    float inX[2], inY[2], outX[2], outY[2];
    for (int i = 0; i < 2; ++i) {
        inX[i] = points[2 * i] * kReferenceFrameWidth;
        inY[i] = points[2 * i + 1] * kReferenceFrameHeight;
    }
    if (!nuvik::MLS::MLSD2DpointsDefAffine(inY, inX, 2, srcY, srcX, dstY, dstX, kControlCount, outY,
                                           outX))
        return 0;
    for (int i = 0; i < 2; ++i) {
        output[2 * i] = outX[i];
        output[2 * i + 1] = outY[i];
    }
    return 2;
}

bool BuildTemplateRegionMask(const CCalFaceMask& faceMask, float* output, int left, int top,
                             int width, int height, int side) {
    if (output == nullptr || (side != 0 && side != 1)) return false;
    const Vector2* l = faceMask.CurrentLandmarks();
    if (l == nullptr) return false;

    // 1. The two eye centres of the reference moved onto the face.
    float source[2 * kControlCount], target[2 * kControlCount];
    for (int i = 0; i < kControlCount; ++i) {
        const Vector2 r = RefLandmark(kTemplateControls[i]);
        source[2 * i] = r.x;
        source[2 * i + 1] = r.y;
        target[2 * i] = l[kTemplateControls[i]].x;
        target[2 * i + 1] = l[kTemplateControls[i]].y;
    }
    const Vector2 refCentres[2] = {Mid(RefLandmark(51), RefLandmark(55)),
                                   Mid(RefLandmark(61), RefLandmark(65))};
    const float points[4] = {refCentres[0].x, refCentres[0].y, refCentres[1].x, refCentres[1].y};
    float moved[4];
    if (MapPointsByMLS(source, points, target, moved) != 2) return false;

    // 2. Tilt: the face's line across the eyes (L75 toward the mid-point of L75 and L85)
    // against the same line of the reference.
    const auto refFrame = [](int k) {
        return Vector2(RefLandmarks106[k][0] * kReferenceFrameWidth,
                       RefLandmarks106[k][1] * kReferenceFrameHeight);
    };
    const float tilt = Slope(l[75], Mid(l[75], l[85])) - Slope(refFrame(75), Mid(refFrame(75), refFrame(85)));

    // 3. Scale: the eye's width (at least half the distance from its inner corner to the
    // brow's outer end, L33 or L46), on the face over the reference frame.
    const int outer = side == 0 ? 51 : 65, inner = side == 0 ? 55 : 61, browEnd = side == 0 ? 33 : 46;
    const auto extent = [outer, inner, browEnd](const auto& at) {
        return std::max(Dist(at(outer), at(inner)), 0.5f * Dist(at(inner), at(browEnd)));
    };
    const float faceExtent = extent([l](int k) { return l[k]; });
    const float refExtent = std::max(extent(refFrame), 1e-3f);
    const float unit = faceExtent / refExtent;  // pixels per reference-frame unit
    const float sx = unit * kReferenceFrameWidth, sy = unit * kReferenceFrameHeight;

    // 4. Reference centre -> scaled -> turned -> onto the moved point.
    const Vector2 centre = refCentres[side];
    nuvik::Matrix4 m;
    m.translate(-centre.x, -centre.y, 0.0f);
    m.scale(sx, sy, 1.0f);
    m.rotate(tilt * 180.0f / 3.1415925f, 0.0f, 0.0f, 1.0f);
    m.translate(moved[2 * side], moved[2 * side + 1], 0.0f);

    // 5. The corners.
    const float x0 = float(left) / kReferenceFrameWidth, y0 = float(top) / kReferenceFrameHeight;
    const float x1 = float(left + width) / kReferenceFrameWidth;
    const float y1 = float(top + height) / kReferenceFrameHeight;
    const Vector2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
        const nuvik::Vector3 p = m * nuvik::Vector3(corners[i].x, corners[i].y, 0.0f);
        output[2 * i] = p.x;
        output[2 * i + 1] = p.y;
    }
    return true;
}

}  // namespace Orvix
