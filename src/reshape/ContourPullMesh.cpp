/*
 * Builds a mesh that pulls the picture around chosen contour points towards one centre point. A
 * first pass finds each control's pull and lays rings of vertices around it; a second moves a copy
 * of all those vertices by every active control. The untouched copy supplies the texture positions
 * and the triangles, the moved one the drawn positions.
 */
#include "reshape/ContourPullMesh.h"

#include <cmath>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kControlCount = 25;
constexpr size_t kFullCount = 51;
constexpr int kCentre = 41;
// Runs along the face from one forehead end over the jaw to the other, so entry k mirrors entry 24
// - k around 98. The weight and gain tables, and a caller's 51 values, use this order.
const int kControls[kControlCount] = {82,  83,  84,  89,  90,  91,  92,  93,  94,  95,  96,  97, 98,
                                      99,  100, 101, 102, 103, 104, 105, 106, 107, 88,  87,  86};
const float kWeights[kControlCount] = {0, 0, 0, 0.5f, 1.0f, 0, 0, 0.51f, 1.0f, 0, 0.52f, 0.41f, 0,
                                       0.41f, 0.52f, 0, 1.0f, 0.51f, 0, 0, 1.0f, 0.5f, 0, 0, 0};
const float kGains[kControlCount] = {0, 0, 0, 0.1f, 0.2f, 0, 0, 0.09f, 0.22f, 0, 0.16f, 0.06f, 0,
                                     0.06f, 0.16f, 0, 0.22f, 0.09f, 0, 0, 0.2f, 0.1f, 0, 0, 0};

struct Ring {
    int count;
    float factor;
};

// Adds the control point and its rings, denser for a stronger pull: 70, 58 or 46 vertices. The
// outermost ring lies at 1.1 r, outside the control's own circle, so that control leaves it still
// and the warp ends inside the mesh. Weights up to 0.01, negative ones included, add nothing.
void AppendRingSet(std::vector<MeshPoint>& out, MeshPoint a, float r, float w) {
    static const Ring kLarge[] = {{24, 1.1f}, {18, 0.95f}, {12, 0.7f}, {9, 0.45f}, {6, 0.2f}};
    static const Ring kMedium[] = {{24, 1.1f}, {18, 0.95f}, {9, 0.7f}, {6, 0.4f}};
    static const Ring kSmall[] = {{24, 1.1f}, {12, 0.95f}, {6, 0.7f}, {3, 0.4f}};
    const Ring* rings = nullptr;
    int ringCount = 0;
    if (w > 0.7f) rings = kLarge, ringCount = 5;
    else if (w > 0.4f) rings = kMedium, ringCount = 4;
    else if (w > 0.01f) rings = kSmall, ringCount = 4;
    if (!rings) return;
    out.push_back(a);
    for (int j = 0; j < ringCount; ++j) {
        for (int i = 0; i < rings[j].count; ++i) {
            const float t = static_cast<float>(i) * 6.2831855f / static_cast<float>(rings[j].count);
            out.push_back(MeshPoint(a.x + std::cos(t) * rings[j].factor * r, a.y + std::sin(t) * rings[j].factor * r));
        }
    }
}

}  // namespace

const int* ContourPullIndices() { return kControls; }
const float* ContourPullDefaultWeights() { return kWeights; }
const float* ContourPullDefaultGains() { return kGains; }

bool BuildFaceMesh2199(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                       int32_t width, int32_t height) {
    if (!face || !face->points || !mesh || params.empty() || width <= 0 || height <= 0) return false;
    const float* L = face->points;
    const float s0 = params[0];
    const bool full = params.size() == kFullCount;
    // Element 0 is the strength, 1 to 25 the weights and 26 to 50 the gains; at any other size the
    // elements after the first are ignored.
    const float* w = full ? params.data() + 1 : kWeights;
    const float* g = full ? params.data() + 26 : kGains;
    const MeshPoint c = DensePoint(L, kCentre);
    MeshPoint A[kControlCount], B[kControlCount];
    std::vector<MeshPoint> points;
    for (int k = 0; k < kControlCount; ++k) {
        A[k] = B[k] = DensePoint(L, kControls[k]);
        if (w[k] == 0.0f || g[k] == 0.0f) continue;
        // Weight 0.5 puts B on the centre, weight 1 as far beyond it. The length of this pull is
        // also the radius of the area that follows.
        B[k] = A[k] + (c - A[k]) * (w[k] * 2.0f);
        AppendRingSet(points, A[k], Distance(A[k], B[k]), w[k]);
    }
    std::vector<MeshPoint> target = points;
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const float aspect = fw / fh;
    // Moves add up: each control measures the vertices where earlier controls left them, so the
    // table order affects the result where circles overlap.
    for (int k = 0; k < kControlCount; ++k) {
        if (w[k] == 0.0f || g[k] == 0.0f) continue;
        const MeshPoint a(A[k].x / fw, A[k].y / fh);
        const float dx = B[k].x / fw - a.x, dy = B[k].y / fh - a.y;
        // Scaling x by the aspect puts both axes in units of the frame height, which makes the
        // area a true circle in pixels.
        const float r2 = dy * dy + (dx * aspect) * (dx * aspect);
        for (MeshPoint& p : target) {
            const float ex = (p.x / fw - a.x) * aspect, ey = p.y / fh - a.y;
            const float d2 = ey * ey + ex * ex;
            // Also skips a control lying on the centre, where r2 is 0 and the division below would
            // be 0 / 0.
            if (!(d2 < r2)) continue;
            const float angle = static_cast<float>(3.1415927f * std::sqrt(static_cast<double>(d2 / r2)));
            const float f = static_cast<float>((std::cos(static_cast<double>(angle)) + 1.0) * 0.5);
            // The move in pixels (normalised move x frame size): no round trip through the
            // normalised position, so a zero move leaves the vertex bit for bit.
            const float move = g[k] * f * s0 * s0;
            // The falloff f is 1 at the control, 0.5 at half the radius and 0 at the rim. A
            // control 200 pixels from the centre with weight 1 has a pull of 400 pixels; with gain
            // 0.2 and strength 1 its own vertex moves 80 pixels, with strength 0.5 only 20.
            p.x += dx * move * fw;
            p.y += dy * move * fh;
        }
    }
    std::vector<uint16_t> indices;
    indices.reserve(300);
    // Triangulated once on the source points; the target shares the indices, so both arrays must
    // keep the same order.
    AppendDelaunayIndices(points.data(), static_cast<int>(points.size()), 0, nullptr, 0, indices);
    return FillFaceMesh(mesh, points, target, indices);
}

}  // namespace Orvix
