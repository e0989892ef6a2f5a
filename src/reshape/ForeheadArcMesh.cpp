/*
 * Builds a band along the forehead arc and moves its middle rows towards or away from dense point
 * 40. Seven points are smoothed into 13 columns, and each row is that curve shifted by a fixed
 * share of the way to the point. The sign of the strength sets the direction, and the outermost
 * and innermost rows stay fixed to contain the warp. Row numbers do not follow position: from the
 * point outwards they run 2, 1, 0, 3, 4.
 */
#include "reshape/ForeheadArcMesh.h"

#include "nuvik/MathUtils.h"
#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kColumns = 13;
constexpr int kCentre = 5 * kColumns;  // vertex 65
const int kArc[7] = {83, 82, 81, 80, 85, 86, 87};
const float kRowFactor[5] = {0.0f, 0.3f, 0.6f, -0.2f, -0.55f};
const float kProfile[kColumns] = {0, 0.2f, 0.4f, 0.65f, 0.7f, 0.85f, 0.9f, 0.85f, 0.7f, 0.65f, 0.4f, 0.2f, 0};
// The arc smoothing: one interpolated point per span (7 points -> 13).
constexpr int kArcSegments = 2;

}  // namespace

std::vector<uint16_t> ForeheadBandTriangles() {
    std::vector<uint16_t> t;
    t.reserve(324);
    auto add = [&t](int a, int b, int c) {
        t.push_back(static_cast<uint16_t>(a));
        t.push_back(static_cast<uint16_t>(b));
        t.push_back(static_cast<uint16_t>(c));
    };
    auto v = [](int row, int column) { return row * kColumns + column; };
    // The fan closes the band at row 2, the row nearest the centre. Its 12 triangles and the 96 of
    // the four row pairs make 108.
    for (int i = 0; i + 1 < kColumns; ++i) add(kCentre, v(2, i), v(2, i + 1));
    const struct {
        int low, high;
        bool inner;  // the pairs between the curve and the nose point
    } pairs[4] = {{1, 2, true}, {0, 1, true}, {0, 3, false}, {3, 4, false}};
    for (const auto& p : pairs) {
        for (int i = 0; i + 1 < kColumns; ++i) {
            bool crossUp;  // diagonal (low, i + 1) - (high, i)
            // The split direction changes along the arc, and the outer pairs use a different
            // pattern from the inner ones.
            if (p.inner) crossUp = (i <= 2) || (i >= 6 && i <= 8);
            else crossUp = (i >= 4 && i <= 5) || (i >= 8);
            const int l0 = v(p.low, i), l1 = v(p.low, i + 1), h0 = v(p.high, i), h1 = v(p.high, i + 1);
            if (crossUp) {
                add(l0, l1, h0);
                add(l1, h0, h1);
            } else {
                add(l0, l1, h1);
                add(l0, h0, h1);
            }
        }
    }
    return t;
}

bool BuildFaceMesh2111(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh || params.empty()) return false;
    const float* L = face->points;
    const float s0 = params[0];
    const MeshPoint c = DensePoint(L, 40);
    MeshPoint arc[7];
    for (int k = 0; k < 7; ++k) arc[k] = DensePoint(L, kArc[k]);
    // The first call, without an output array, just returns the point count. Six spans of two
    // segments plus the end point give 13, and checking this first keeps the second call within q.
    if (nuvik::CMathUtils::SmoothLines2(arc, 7, 0.5f, kArcSegments, nullptr) != kColumns) return false;
    MeshPoint q[kColumns];
    nuvik::CMathUtils::SmoothLines2(arc, 7, 0.5f, kArcSegments, q);

    std::vector<MeshPoint> S(5 * kColumns + 1);
    // A negative factor steps away from c, which places rows 3 and 4 beyond the curve.
    for (int i = 0; i < kColumns; ++i)
        for (int j = 0; j < 5; ++j) S[static_cast<size_t>(j * kColumns + i)] = q[i] + (c - q[i]) * kRowFactor[j];
    S[kCentre] = c;
    std::vector<MeshPoint> T = S;
    const float row3 = s0 < 0.0f ? 0.13f : 0.07f;
    const struct {
        int row;
        float factor;
    } moves[3] = {{0, 0.2f}, {1, 0.18f}, {3, row3}};
    for (int i = 0; i < kColumns; ++i)
        for (const auto& m : moves) {
            MeshPoint& p = T[static_cast<size_t>(m.row * kColumns + i)];
            // At column 6 with strength 1, row 0 moves 0.18 of the way to c, and row 1 goes from
            // 0.3 to about 0.41. Row 2 waits at 0.6, so the rows keep their order.
            p = (c - p) * (m.factor * kProfile[i] * s0) + p;
        }
    return FillFaceMesh(mesh, S, T, ForeheadBandTriangles());
}

}  // namespace Orvix
