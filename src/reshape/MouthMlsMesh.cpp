/*
 * Turns the 74 source points of the mouth layout into moved copies and passes both sets, with
 * their triangles, to FillFaceMesh. Size is worked out first, as a distance d along a fixed
 * direction u from the mouth centre, and written to T in one pass. Thickness and height then edit
 * T in that order, so each step starts from the result of the one before. Missing input, fewer
 * than three parameters or too short a lip curve end the build before the mesh is touched.
 */
#include "reshape/MouthMlsMesh.h"

#include <cmath>

#include "nuvik/MlsRigid.h"
#include "reshape/MeshGeometry.h"
#include "reshape/MouthRegionMesh.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kPointCount = 74;

// Lip region index sets.
bool IsLip(int i) { return (i >= 0 && i <= 29) || (i >= 64 && i <= 71); }

}  // namespace

bool BuildMouthMlsMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh || params.size() < 3) return false;
    const float* L = face->points;
    // The layout is the mouth-region layout: lips, ring, border, resampled lower line.
    std::vector<MeshPoint> S;
    if (!MouthRegionSource(L, S)) return false;
    const float p0 = params[0], p1 = params[1], p2 = params[2];

    const MeshPoint c = (S[12] + S[19]) * 0.5f;
    float d[kPointCount];
    MeshPoint u[kPointCount];
    for (int i = 0; i < kPointCount; ++i) {
        const MeshPoint v = S[static_cast<size_t>(i)] - c;
        d[i] = std::sqrt(v.x * v.x + v.y * v.y);
        u[i] = d[i] > 0.0f ? v * (1.0f / d[i]) : MeshPoint();  // a closed mouth has no direction
    }
    std::vector<MeshPoint> T = S;
    auto t = [&T](int i) -> MeshPoint& { return T[static_cast<size_t>(i)]; };
    // A point with distance 0 also has a zero direction, so it lands on c whatever its scale.
    auto place = [&](int i) { t(i) = c + u[i] * d[i]; };

    if (p0 > 0.0f) {
        for (int i = 0; i < kPointCount; ++i) {
            if (IsLip(i)) d[i] *= 1.0f - 0.2f * p0;
            else if (i >= 30 && i <= 51) d[i] *= 1.0f - 0.15f * p0;
        }
        // The border distances were not scaled, so placing all points puts the border back where
        // it was.
        for (int i = 0; i < kPointCount; ++i) place(i);
    } else {
        // Growth comes from a negative f, which makes 1 - 0.14f larger than 1. Each corner test
        // below can only raise f, so the tighter corner limits the growth of the whole mouth.
        float f = p0;
        const float m0 = 0.92f * (0.3f * (1.0f - 0.01f * p0) * d[50] + 0.7f * (1.0f - 0.16f * p0) * d[51]);
        // Solves (1 - 0.14f) * d[0] = m0. With p0 = -1, d[0] = 100 and d[50] = d[51] = 110, m0 is
        // about 112.8 while the corner would reach 114, so f becomes about -0.92.
        if ((1.0f - 0.14f * p0) * d[0] > m0 && d[0] > 0.0f) f = (1.0f - m0 / d[0]) / 0.14f;
        const float m8 = 0.92f * (0.7f * (1.0f - 0.16f * f) * d[37] + 0.3f * (1.0f - 0.01f * f) * d[38]);
        if ((1.0f - 0.14f * f) * d[8] > m8 && d[8] > 0.0f) f = (1.0f - m8 / d[8]) / 0.14f;
        // A corner already past its limit gives a positive f, which would shrink the lips; a tenth
        // of p0 is used instead.
        if (f > 0.0f) f = p0 / 10.0f;
        for (int i = 0; i < kPointCount; ++i)
            if (IsLip(i)) d[i] *= 1.0f - 0.14f * f;
        d[50] *= 1.0f - 0.01f * f;
        d[38] *= 1.0f - 0.01f * f;
        d[51] *= 1.0f - 0.16f * f;
        d[37] *= 1.0f - 0.16f * f;
        d[30] *= 1.0f - 0.03f * f;
        d[36] *= 1.0f - 0.03f * f;
        const float blend0 = 0.3f * d[50] + 0.7f * d[51];
        // With that fallback a corner can still lie beyond the skin beside it, so it is drawn in
        // to 0.92 of the blended distance. This holds for p0 = 0 too.
        if (d[0] > blend0) d[0] = 0.92f * blend0;
        const float blend8 = 0.7f * d[37] + 0.3f * d[38];
        if (d[8] > blend8) d[8] = 0.92f * blend8;
        for (int i = 31; i <= 35; ++i) d[i] *= 1.0f - 0.09f * f;
        for (int i = 39; i <= 49; ++i) d[i] *= 1.0f - 0.09f * f;
        // Points 37 and 51 keep their source positions; their scaled distances serve only as
        // corner limits.
        for (int i = 0; i < kPointCount; ++i)
            if (i != 37 && i != 51) place(i);
    }

    // Lip thickness.
    const bool thinner = p1 < 0.0f;
    const float upper[8] = {0, thinner ? 0.42f : 0.43f, 0.4f, 0.36f, 0.34f, 0.36f, 0.4f, thinner ? 0.42f : 0.43f};
    const float rigid = thinner ? 0.4f : 0.45f;
    // Controls of the rigid step, taken before the upper lip moves.
    const int fromIds[5] = {0, 8, 26, 23, 29};
    MeshPoint from[5], to[5];
    // The offset keeps a control from coinciding with a point it deforms, where an
    // inverse-distance weight has no finite value. The corners carry it at both ends and so stay
    // put.
    for (int k = 0; k < 5; ++k) from[k] = t(fromIds[k]) + MeshPoint(0.01f, 0.01f);
    to[0] = t(0) + MeshPoint(0.01f, 0.01f);
    to[1] = t(8) + MeshPoint(0.01f, 0.01f);
    to[2] = t(26) + (t(19) - t(26)) * (p1 * rigid);
    to[3] = t(23) + (t(16) - t(23)) * (p1 * rigid);
    to[4] = t(29) + (t(22) - t(29)) * (p1 * rigid);
    // Positive p1 closes the gap to the inner point eight indices on, negative p1 opens it: p1 =
    // 0.5 at k = 2 covers 0.2 of the gap.
    for (int k = 1; k <= 7; ++k) t(k) = t(k) + (t(k + 8) - t(k)) * (p1 * upper[k]);
    {
        std::vector<int> moved = {0, 8};
        for (int i = 23; i <= 29; ++i) moved.push_back(i);
        for (int i = 64; i <= 71; ++i) moved.push_back(i);
        const int n = static_cast<int>(moved.size());
        std::vector<float> inY(n), inX(n), outY(n), outX(n);
        float fromY[5], fromX[5], toY[5], toX[5];
        for (int k = 0; k < 5; ++k) {
            fromX[k] = from[k].x;
            fromY[k] = from[k].y;
            toX[k] = to[k].x;
            toY[k] = to[k].y;
        }
        for (int k = 0; k < n; ++k) {
            inX[k] = t(moved[static_cast<size_t>(k)]).x;
            inY[k] = t(moved[static_cast<size_t>(k)]).y;
        }
        // The y arrays go before the x arrays. If the call returns false, these points keep their
        // positions.
        if (nuvik::MLSD2DpointsDefRigid(inY.data(), inX.data(), n, fromY, fromX, toY, toX, 5, outY.data(), outX.data()))
            for (int k = 0; k < n; ++k) t(moved[static_cast<size_t>(k)]) = MeshPoint(outX[k], outY[k]);
    }
    const struct {
        int a, b;
        float w;
    } skin[18] = {{51, 0, 0.35f},  {30, 9, 0.3f},   {31, 10, 0.24f}, {32, 11, 0.22f}, {33, 12, 0.21f}, {34, 13, 0.22f},
                  {35, 14, 0.24f}, {36, 15, 0.3f},  {37, 8, 0.35f},  {48, 16, 0.35f}, {47, 17, 0.31f}, {46, 17, 0.31f},
                  {45, 18, 0.27f}, {44, 19, 0.25f}, {43, 20, 0.27f}, {42, 21, 0.31f}, {41, 21, 0.31f}, {40, 22, 0.35f}};
    // Runs after the lip steps because it aims at the moved lip points. For p1 = 0.5 point 33 goes
    // 10.5% of the way to point 12; for p1 = -0.5 it backs off by 4%.
    for (const auto& k : skin) t(k.a) = t(k.a) + (t(k.b) - t(k.a)) * (p1 * (thinner ? 0.08f : k.w));

    // Mouth height.
    const MeshPoint v = (DensePoint(L, 49) - (DensePoint(L, 62) * 0.5f + DensePoint(L, 54) * 0.5f)) * (0.15f * p2);
    for (int i = 0; i < kPointCount; ++i) {
        if (IsLip(i)) t(i) = t(i) + v;
        else if (i >= 30 && i <= 51) t(i) = t(i) + v * 0.73f;
    }
    std::vector<uint16_t> indices;
    indices.reserve(300);
    AppendDelaunayIndices(T.data(), kPointCount, 0, nullptr, 0, indices);
    return FillFaceMesh(mesh, S, T, indices);
}

}  // namespace Orvix
