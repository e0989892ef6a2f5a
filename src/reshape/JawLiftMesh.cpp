/*
 * Works out the curves of a lower-face warp from the dense landmarks, packs them into one vertex
 * vector, copies that as the target and then moves part of the copy. The inner line and the outer
 * ring are the same in source and target, which pins both borders of the mesh. The packing order,
 * the triangle list and the partner table all speak in the same vertex numbers, so a change to one
 * needs the others changed with it.
 */
#include "reshape/JawLiftMesh.h"

#include <iterator>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kPointCount = 66;
// Entry 7 is only a placeholder: its point is replaced by the midpoint of its two neighbours.
const int kInner[15] = {84, 128, 129, 130, 131, 132, 42, 0, 45, 148, 149, 150, 151, 152, 88};
const int kJaw[21] = {84, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,
                      99, 100, 101, 102, 103, 104, 105, 106, 107, 88};
const float kWiden[21] = {0.0f,  0.01f, 0.01f, 0.02f, 0.02f, 0.02f, 0.03f,
                          0.05f, 0.07f, 0.09f, 0.1f,  0.09f, 0.07f, 0.05f,
                          0.03f, 0.02f, 0.02f, 0.02f, 0.01f, 0.01f, 0.0f};
// Guide-line partner of each chin point (mesh positions).
const int kChinPartner[9] = {20, 21, 22, 23, 25, 27, 28, 29, 30};
const uint16_t kTriangles[] = {
    15, 46, 0,  46, 15, 47, 3,  4,  21, 4,  5,  22, 5,  6,  24, 6,  7,  25, 4,  22, 21, 7,  8,  25,
    5,  23, 22, 23, 5,  24, 8,  9,  26, 6,  25, 24, 9,  10, 27, 10, 11, 29, 25, 8,  26, 64, 63, 35,
    14, 65, 64, 47, 15, 16, 16, 17, 48, 47, 16, 48, 17, 18, 49, 18, 19, 50, 17, 49, 48, 26, 9,  27,
    27, 10, 28, 28, 10, 29, 59, 44, 31, 44, 59, 43, 31, 32, 60, 31, 60, 59, 32, 33, 61, 32, 61, 60,
    33, 34, 62, 61, 33, 62, 34, 35, 63, 35, 14, 64, 34, 63, 62, 19, 36, 50, 36, 37, 51, 36, 51, 50,
    37, 38, 52, 37, 52, 51, 38, 39, 53, 39, 54, 53, 54, 39, 40, 40, 55, 54, 55, 40, 56, 40, 41, 56,
    56, 41, 57, 41, 42, 57, 42, 43, 58, 42, 58, 57, 58, 43, 59, 45, 0,  46, 49, 18, 50, 52, 38, 53,
    0,  15, 1,  15, 16, 1,  16, 17, 1,  17, 18, 1,  1,  18, 19, 1,  2,  19, 2,  19, 20, 2,  21, 20,
    2,  3,  21, 14, 13, 35, 13, 34, 35, 13, 33, 34, 13, 32, 33, 13, 31, 32, 12, 13, 31, 12, 30, 31,
    29, 30, 12, 12, 11, 29, 25, 40, 39, 25, 41, 40, 25, 26, 41, 26, 27, 41, 27, 42, 41, 28, 27, 42,
    28, 43, 42, 29, 28, 43, 29, 44, 43, 30, 29, 44, 30, 31, 44, 24, 25, 39, 23, 24, 39, 22, 23, 39,
    38, 22, 39, 22, 37, 38, 37, 21, 22, 20, 21, 37, 36, 20, 37, 19, 20, 36};
static_assert(sizeof(kTriangles) / sizeof(kTriangles[0]) == 282, "94 triangles");

}  // namespace

bool BuildJawLiftMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    const float a = 0.15f * (params.size() > 0 ? params[0] : 0.0f);
    const float b = 0.15f * (params.size() > 1 ? params[1] : 0.0f);
    const MeshPoint c = DensePoint(L, 48);
    const MeshPoint g = DensePoint(L, 49);

    MeshPoint A[15], B[21], E[21], D[13];
    for (int k = 0; k < 15; ++k) A[k] = DensePoint(L, kInner[k]);
    A[7] = (A[6] + A[8]) * 0.5f;
    for (int k = 0; k < 21; ++k) {
        const MeshPoint p = DensePoint(L, kJaw[k]);
        B[k] = p + (p - c) * kWiden[k];
        E[k] = B[k] + (B[k] - c) * 0.6f;
    }
    // The guide line takes six equal steps from B[5] to L49 and six more to B[15], so D[0], D[6]
    // and D[12] are exactly those three points.
    for (int j = 0; j <= 5; ++j) D[j] = B[5] + (g - B[5]) * (static_cast<float>(j) / 6.0f);
    for (int j = 0; j <= 6; ++j) D[6 + j] = g + (B[15] - g) * (static_cast<float>(j) / 6.0f);

    // Packing order: 0-14 inner line, 15-18 and 32-35 jaw sides, 19-31 guide line, 36-44 chin,
    // 45-65 outer ring. B[0], B[5], B[15] and B[20] are left out because inner and guide points
    // already sit there.
    std::vector<MeshPoint> S(kPointCount);
    for (int k = 0; k < 15; ++k) S[static_cast<size_t>(k)] = A[k];
    for (int k = 0; k < 4; ++k) S[static_cast<size_t>(15 + k)] = B[1 + k];
    for (int k = 0; k < 13; ++k) S[static_cast<size_t>(19 + k)] = D[k];
    for (int k = 0; k < 4; ++k) S[static_cast<size_t>(32 + k)] = B[16 + k];
    for (int k = 0; k < 9; ++k) S[static_cast<size_t>(36 + k)] = B[6 + k];
    for (int k = 0; k < 21; ++k) S[static_cast<size_t>(45 + k)] = E[k];
    std::vector<MeshPoint> T = S;
    auto s = [&S](int i) { return S[static_cast<size_t>(i)]; };
    auto t = [&T](int i) -> MeshPoint& { return T[static_cast<size_t>(i)]; };

    for (int j = 0; j < 4; ++j) {
        // The four side points aim at 20, 40, 60 and 80 % of the first inner span, mirrored on the
        // other side; p0 = 1 takes them 15 % of the way.
        const float f = 0.2f * static_cast<float>(j + 1);
        t(15 + j) = s(15 + j) + (s(0) + (s(1) - s(0)) * f - s(15 + j)) * a;
        t(35 - j) = s(35 - j) + (s(14) + (s(13) - s(14)) * f - s(35 - j)) * a;
    }
    for (int j = 0; j <= 12; ++j) t(19 + j) = s(19 + j) + (s(1 + j) - s(19 + j)) * a;
    // Chin points first copy the shift of their guide partner, so the guide line must have been
    // moved before this loop.
    for (int i = 0; i < 9; ++i) {
        const int m = kChinPartner[i];
        t(36 + i) = s(36 + i) + (t(m) - s(m));
    }
    // The lift starts from the shifted chin point but aims at the unmoved partner s(m), so the
    // effects of p0 and p1 do not simply add up.
    for (int i = 0; i < 9; ++i) {
        const int m = kChinPartner[i];
        t(36 + i) = t(36 + i) + (s(m) - t(36 + i)) * b;
    }
    const std::vector<uint16_t> indices(std::begin(kTriangles), std::end(kTriangles));
    return FillFaceMesh(mesh, S, T, indices);
}

}  // namespace Orvix
