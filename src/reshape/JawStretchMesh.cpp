/*
 * Surrounds control points with rings or box corners of vertices and joins them all by one
 * Delaunay triangulation. The stretch builders share one vertex routine driven by mirrored
 * weights, the warp builders another driven by 25 separate weights; a zero weight adds no vertices
 * in either. Most builders hand out equal source and target points together with the control
 * points, while the 2195 builder moves the target vertices itself.
 */
#include "reshape/JawStretchMesh.h"

#include <algorithm>
#include <cmath>

#include "reshape/ContourPullMesh.h"
#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

const int kStretch[11] = {89, 92, 93, 94, 96, 98, 100, 102, 103, 104, 107};
constexpr size_t kStretchParameterCount = 13;

// One circle of a ring set: its number of vertices and its radius as a multiple of the set's
// radius.
struct Ring {
    int count;
    float factor;
};
// Together with the centre point these sets hold 70, 58 and 46 vertices. The first ring lies at
// 1.1 times the radius, just outside the area the control point is meant to affect.
const Ring kLarge[] = {{24, 1.1f}, {18, 0.95f}, {12, 0.7f}, {9, 0.45f}, {6, 0.2f}};
const Ring kMedium[] = {{24, 1.1f}, {18, 0.95f}, {9, 0.7f}, {6, 0.4f}};
const Ring kSmall[] = {{24, 1.1f}, {12, 0.95f}, {6, 0.7f}, {3, 0.4f}};

void AppendRings(std::vector<MeshPoint>& out, MeshPoint a, float r, const Ring* rings, int count) {
    out.push_back(a);
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < rings[j].count; ++i) {
            const float t = static_cast<float>(i) * 6.2831855f / static_cast<float>(rings[j].count);
            out.push_back(MeshPoint(a.x + std::cos(t) * rings[j].factor * r, a.y + std::sin(t) * rings[j].factor * r));
        }
}

// Ring set of a stretch weight (every non-zero weight adds one).
void AppendStretchSet(std::vector<MeshPoint>& out, MeshPoint a, float r, float w) {
    // A larger weight also means a larger radius, so it gets more vertices. The limits are
    // exclusive: exactly 0.7 takes the medium set and exactly 0.4 the small one.
    if (w > 0.7f) AppendRings(out, a, r, kLarge, 5);
    else if (w > 0.4f) AppendRings(out, a, r, kMedium, 4);
    else AppendRings(out, a, r, kSmall, 4);
}

// Folds the 11 stretch points onto six values: k = 8 gives m = 2, the same entry as k = 2. The
// caller must have checked the list length, as the access is unchecked.
float Mirrored(const std::vector<float>& params, int first, int k) {
    const int m = k <= 5 ? k : 10 - k;
    return params[static_cast<size_t>(first + m)];
}

// Stretch points and their ring sets; false for a parameter list of another length.
bool StretchVertices(const float* L, const std::vector<float>& params, MeshPoint points[11],
                     std::vector<MeshPoint>& vertices) {
    if (params.size() != kStretchParameterCount) return false;
    const MeshPoint c = DensePoint(L, 48);
    // All 11 points are written, even those whose weight is zero, since callers read them without
    // looking at the weights.
    for (int k = 0; k < 11; ++k) {
        points[k] = DensePoint(L, kStretch[k]);
        if (k >= 4 && k <= 6) points[k] = points[k] + (points[k] - c) * 0.1f;
    }
    for (int k = 0; k < 11; ++k) {
        const float w = Mirrored(params, 1, k);
        if (w == 0.0f) continue;
        // The radius grows with weight and distance: w = 0.5 at 200 pixels from L48 gives 150
        // pixels and the medium set, whose outer ring then lies at 165.
        AppendStretchSet(vertices, points[k], w * Distance(c, points[k]) * 1.5f, w);
    }
    return true;
}

bool Triangulated(Reshape::FaceMesh* mesh, const std::vector<MeshPoint>& source, const std::vector<MeshPoint>& target) {
    std::vector<uint16_t> indices;
    indices.reserve(300);
    // The triangles come from the source positions and are reused for the target, so both point
    // lists must have the same order.
    AppendDelaunayIndices(source.data(), static_cast<int>(source.size()), 0, nullptr, 0, indices);
    return FillFaceMesh(mesh, source, target, indices);
}

bool BuildWarp(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& pullWeights,
               nuvik::Vector2 from[25], nuvik::Vector2 to[25], bool rings) {
    // Missing weights count as zero and entries past the 25th are ignored, so a list of another
    // length is accepted here.
    float w[25] = {};
    for (size_t k = 0; k < 25 && k < pullWeights.size(); ++k) w[k] = pullWeights[k];
    if (!face || !face->points || !mesh || !from || !to) return false;
    const float* L = face->points;
    const MeshPoint c = DensePoint(L, 41);
    std::vector<MeshPoint> vertices;
    for (int k = 0; k < 25; ++k) {
        from[k] = to[k] = DensePoint(L, ContourPullIndices()[k]);
        if (w[k] == 0.0f) continue;
        // The factor 2 means a weight of 0.5 lands the point on L41. The length of the move then
        // sets the size of its patch: a 20 pixel move gives a box 40 pixels wide centred on the
        // start point.
        to[k] = from[k] + (c - from[k]) * (w[k] * 2.0f);
        const float r = Distance(to[k], from[k]);
        if (rings) {
            AppendRings(vertices, from[k], r, kSmall, 4);
        } else {
            const MeshPoint p = from[k];
            vertices.push_back(MeshPoint(p.x - r, p.y - r));
            vertices.push_back(MeshPoint(p.x - r, p.y + r));
            vertices.push_back(MeshPoint(p.x + r, p.y - r));
            vertices.push_back(MeshPoint(p.x + r, p.y + r));
        }
    }
    // With no weight set this still succeeds and fills a mesh without points; the from/to pairs
    // are then equal.
    return Triangulated(mesh, vertices, vertices);
}

}  // namespace

bool BuildFaceStretchMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                          nuvik::Vector2 stretchPoints[11]) {
    if (!face || !face->points || !mesh || !stretchPoints) return false;
    std::vector<MeshPoint> vertices;
    if (!StretchVertices(face->points, params, stretchPoints, vertices)) return false;
    // Only the six weights shape this mesh. When they are all zero the call fails, but the stretch
    // points have been written by then.
    if (vertices.empty()) return false;
    return Triangulated(mesh, vertices, vertices);
}

bool BuildFaceMesh2195(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                       int32_t width, int32_t height) {
    if (!face || !face->points || !mesh || width <= 0 || height <= 0) return false;
    MeshPoint points[11];
    std::vector<MeshPoint> source;
    if (!StretchVertices(face->points, params, points, source)) return false;
    const float s0 = params[0];
    const float fh = static_cast<float>(height);
    // Positions in units of the frame height.
    auto toUnits = [fh](MeshPoint p) { return MeshPoint(p.x / fh, p.y / fh); };
    const MeshPoint c = toUnits(DensePoint(face->points, 48));
    std::vector<MeshPoint> units;
    for (const MeshPoint& p : source) units.push_back(toUnits(p));
    // The points act one after another on the same vertices, so a later one measures its distance
    // from positions that earlier ones have already moved. Reordering the loop changes the result
    // where patches overlap.
    for (int k = 0; k < 11; ++k) {
        const float w = Mirrored(params, 1, k), g = Mirrored(params, 7, k);
        if (w == 0.0f || g == 0.0f) continue;
        const MeshPoint s = toUnits(points[k]);
        const MeshPoint v = (c - s) * (g * s0 * 0.5f);
        const float reach = Distance(c, s) * 1.5f * w;
        for (MeshPoint& p : units) {
            // The pull is full at the stretch point and zero from the reach outwards: a vertex at
            // half the reach gets a = 0.5. The test on reach avoids a division by zero when the
            // point sits on L48.
            const float a = reach != 0.0f ? std::clamp(1.0f - Distance(s, p) / reach, 0.0f, 1.0f) : 0.0f;
            p = p + v * a;
        }
    }
    // Dividing by the height and multiplying back can change the last bits of a coordinate, so the
    // target starts as a copy and only vertices that really moved are converted back.
    std::vector<MeshPoint> target = source;
    for (size_t i = 0; i < target.size(); ++i) {
        // Vertices no stretch point reached keep their exact source position.
        if (units[i].x != toUnits(source[i]).x || units[i].y != toUnits(source[i]).y)
            target[i] = MeshPoint(units[i].x * fh, units[i].y * fh);
    }
    return Triangulated(mesh, source, target);
}

bool BuildFaceWarp2Mesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& pullWeights,
                        nuvik::Vector2 from[25], nuvik::Vector2 to[25]) {
    return BuildWarp(face, mesh, pullWeights, from, to, false);
}

bool BuildFaceWarp3Mesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& pullWeights,
                        nuvik::Vector2 from[25], nuvik::Vector2 to[25]) {
    return BuildWarp(face, mesh, pullWeights, from, to, true);
}

}  // namespace Orvix
