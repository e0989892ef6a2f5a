/*
 * Builds three rings of 15 vertices, where i, i + 15 and i + 30 belong together, and slides the
 * middle ring of the target along the line to the inner one. Both public builders run the same
 * routine and differ only in the two ring offsets and the pull scale. The inner and outer rings
 * are equal in source and target, which keeps the mesh borders still.
 */
#include "reshape/JawPullMesh.h"

#include <iterator>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

const int kInner[15] = {84, 128, 129, 130, 131, 132, 42, 41, 45, 148, 149, 150, 151, 152, 88};
const int kJaw[15] = {89, 91, 92, 93, 94, 96, 97, 98, 99, 100, 102, 103, 104, 105, 107};
const uint16_t kTriangles[] = {
    30, 0,  15, 44, 43, 29, 15, 31, 30, 31, 15, 16, 31, 16, 32, 16, 17, 32, 17, 18, 33, 32, 17, 33,
    18, 19, 33, 33, 19, 34, 19, 20, 34, 34, 20, 35, 20, 21, 35, 21, 36, 35, 36, 21, 22, 23, 38, 22,
    38, 23, 39, 22, 37, 36, 37, 22, 38, 23, 24, 39, 39, 24, 40, 24, 25, 40, 25, 26, 40, 40, 26, 41,
    26, 27, 41, 41, 27, 42, 27, 28, 42, 28, 29, 43, 29, 14, 44, 28, 43, 42, 0,  1,  15, 15, 1,  16,
    16, 1,  2,  2,  16, 17, 17, 3,  2,  17, 18, 3,  3,  4,  18, 19, 18, 4,  4,  5,  19, 19, 20, 5,
    5,  6,  20, 20, 21, 6,  6,  7,  21, 21, 22, 7,  7,  8,  22, 22, 23, 8,  8,  9,  23, 23, 24, 9,
    9,  10, 24, 24, 25, 10, 10, 11, 25, 25, 26, 11, 11, 12, 26, 26, 27, 12, 12, 13, 27, 27, 28, 13,
    13, 29, 28, 13, 14, 29};
static_assert(sizeof(kTriangles) / sizeof(kTriangles[0]) == 174, "58 triangles");

bool BuildJawPull(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                  float e1, float e2, float k) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    // An empty list gives s = 0 and so a target equal to the source. With k = 0.16, p0 = 2 moves a
    // jaw vertex 32 % of the way.
    const float s = (params.empty() ? 0.0f : params[0]) * k;
    const MeshPoint c = DensePoint(L, 48);
    std::vector<MeshPoint> S(45);
    for (int i = 0; i < 15; ++i) {
        const MeshPoint j = DensePoint(L, kJaw[i]);
        S[static_cast<size_t>(i)] = DensePoint(L, kInner[i]);
        // An offset e puts the vertex at 1 + e times the landmark's distance from L48: 0.17 turns
        // 100 pixels into 117.
        S[static_cast<size_t>(15 + i)] = j + (j - c) * e1;
        S[static_cast<size_t>(30 + i)] = j + (j - c) * e2;
    }
    // Has to follow the loop, which stored L41 in this slot.
    S[7] = (DensePoint(L, 42) + DensePoint(L, 45)) * 0.5f;
    std::vector<MeshPoint> T = S;
    for (size_t i = 15; i < 30; ++i) T[i] = T[i] + (S[i - 15] - T[i]) * s;
    return FillFaceMesh(mesh, S, T, std::vector<uint16_t>(std::begin(kTriangles), std::end(kTriangles)));
}

}  // namespace

bool BuildJawPullMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildJawPull(face, mesh, params, 0.0f, 0.3f, 0.04f);
}

bool BuildJawPullWideMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildJawPull(face, mesh, params, 0.17f, 0.39f, 0.16f);
}

}  // namespace Orvix
