#include "photo/render/PhotoRegionMasks.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "nuvik/MaskFill.h"
#include "nuvik/MathUtils.h"
#include "nuvik/SFDSP.h"

namespace Orvix {

namespace {

constexpr int kOutline[14] = {248, 249, 250, 88, 107, 106, 105, 104, 103, 102, 101, 100, 99, 98};
constexpr float kWiden[14] = {0.3f, 0.5f, 0.6f, 1.7f, 1.7f, 1.2f, 0.7f, 0.4f,
                              0.2f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f};

float Distance(const FacePoint& a, const FacePoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// The axis ends A (beyond P40) and B (beyond P76).
void AxisEnds(const FacePoint* p, FacePoint& a, FacePoint& b) {
    const double len = std::sqrt(double(p[40].x - p[76].x) * (p[40].x - p[76].x) +
                                 double(p[40].y - p[76].y) * (p[40].y - p[76].y));
    const float inv = len > 0.0 ? static_cast<float>(1.0 / len) : 0.0f;
    const float ux = (p[40].x - p[76].x) * inv, uy = (p[40].y - p[76].y) * inv;
    const float da = Distance(p[243], p[40]), db = Distance(p[98], p[76]);
    a = FacePoint(p[40].x + ux * da, p[40].y + uy * da);
    b = FacePoint(p[76].x - ux * db, p[76].y - uy * db);
}

// Side test: >= 0 keeps the point.
float Side(const FacePoint& a, const FacePoint& q, const FacePoint& b) {
    return (q.x - a.x) * (b.y - a.y) - (q.y - a.y) * (b.x - a.x);
}

}  // namespace

void PhotoRegionMasks::RefineHairMask(uint8_t* mask, int width, int height) {
    if (!mask || width < 1 || height < 1) return;
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<uint8_t> copy(n);
    for (size_t i = 0; i < n; ++i) copy[i] = mask[i] ? 255 : 0;
    nuvik::ExpansionErosionBinary(copy.data(), width, height, 2, false);
    for (size_t i = 0; i < n; ++i)
        if (copy[i] == 0) mask[i] = 0;
    nuvik::SFDSP::BlurOneChannel(mask, width, height, 2);
}

void PhotoRegionMasks::SmoothedRegionMask(const FacePoint* p, uint8_t* mask, int width, int height,
                                          float scale) {
    if (!mask || width < 1 || height < 1) return;
    std::memset(mask, 0, static_cast<size_t>(width) * height);
    if (!p) return;
    FacePoint a, b;
    AxisEnds(p, a, b);
    FacePoint q[14];
    for (int i = 0; i < 14; ++i) q[i] = p[kOutline[i]];
    const float across = Distance(p[90], p[48]);
    const float ratio = across > 0.0f ? Distance(p[106], p[48]) / across : 1.0f;
    if (ratio < 0.35f) {
        for (int i = 0; i < 14; ++i) {
            const float f = kWiden[i] * (0.5f - ratio) + 1.0f;
            q[i] = FacePoint(p[48].x + (q[i].x - p[48].x) * f, p[48].y + (q[i].y - p[48].y) * f);
        }
    }
    std::vector<nuvik::Vector2> outline{b, a};
    for (int i = 0; i < 14; ++i)
        if (Side(a, q[i], b) >= 0.0f) outline.push_back(q[i]);
    const int count = static_cast<int>(outline.size());
    const int n = nuvik::CMathUtils::SmoothLines2(outline.data(), count, 0.5f, 2, nullptr);
    if (n < 3) return;
    std::vector<nuvik::Vector2> smooth(n);
    nuvik::CMathUtils::SmoothLines2(outline.data(), count, 0.5f, 2, smooth.data());
    for (auto& v : smooth) {
        v.x *= scale;
        v.y *= scale;
    }
    nuvik::OVMaskFillUtil::FillMask(mask, width, height, smooth.data(), n, nuvik::kPolygonPlain,
                                    255, 0);
    nuvik::SFDSP::BlurOneChannel(mask, width, height, 4);
}

void PhotoRegionMasks::SmoothedRegionRect(const FacePoint* p, float& left, float& top,
                                          float& right, float& bottom) {
    left = top = right = bottom = 0.0f;
    if (!p) return;
    nuvik::Vector2 pts[16];
    AxisEnds(p, pts[1], pts[0]);
    for (int i = 0; i < 14; ++i) pts[2 + i] = p[kOutline[i]];
    int l = 0, t = 0, r = 0, bt = 0;
    nuvik::CMathUtils::GetOutSideRect(pts, 16, l, t, r, bt);
    left = static_cast<float>(l - 30);
    top = static_cast<float>(t - 30);
    right = static_cast<float>(r + 30);
    bottom = static_cast<float>(bt + 30);
}

}  // namespace Orvix
