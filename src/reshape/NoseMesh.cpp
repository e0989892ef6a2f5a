/*
 * Narrows the nose by building 32 source points from landmarks and pulling five left-right pairs
 * together in a copy. BuildNose does the work for both entry points, which differ only in their
 * Rates. PairWeights finds where between two points the centre lies, and PullPair scales the pair
 * about it. Some source points are themselves spread or averaged from earlier ones, so the order
 * in which S is filled matters.
 */
#include "reshape/NoseMesh.h"

#include <iterator>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

const int kRing[15] = {132, 116, 119, 121, 120, 153, 154, 155, 156, 157, 140, 141, 139, 136, 148};
// Indices refer to the fixed order of S in BuildNose; renumbering a point there means changing
// this table as well.
const uint16_t kTriangles[] = {
    15, 16, 0,  16, 15, 6,  0,  1,  15, 8,  29, 28, 29, 8,  7,  3,  4,  29, 5,  7,  15, 7,  5,  29,
    15, 7,  6,  7,  10, 6,  10, 7,  8,  16, 6,  9,  28, 11, 8,  11, 28, 27, 18, 30, 19, 17, 16, 9,
    24, 31, 25, 21, 13, 22, 22, 13, 23, 30, 20, 19, 31, 26, 25, 4,  28, 29, 9,  6,  10, 8,  11, 10,
    15, 1,  5,  2,  1,  5,  3,  2,  5,  29, 3,  5,  17, 9,  18, 9,  30, 18, 11, 31, 26, 27, 11, 26,
    9,  13, 10, 9,  30, 13, 30, 20, 13, 13, 21, 20, 10, 13, 11, 11, 31, 13, 13, 24, 31, 13, 23, 24};
static_assert(sizeof(kTriangles) / sizeof(kTriangles[0]) == 120, "40 triangles");

struct Rates {
    float bridge, wings, lower, tip, sides;
};

// Weights (wa, wb) of the pair's weighted centre about r: wa = db / (da + db).
void PairWeights(MeshPoint a, MeshPoint b, MeshPoint r, float* wa, float* wb) {
    const float da = Distance(a, r), db = Distance(b, r);
    if (da + db <= 0.0f) {
        *wa = *wb = 0.5f;  // coincident landmarks: the midpoint
        return;
    }
    *wa = db / (da + db);
    *wb = da / (da + db);
}

void PullPair(std::vector<MeshPoint>& p, int a, int b, MeshPoint centre, float ka, float kb) {
    p[static_cast<size_t>(a)] = centre + (p[static_cast<size_t>(a)] - centre) * ka;
    p[static_cast<size_t>(b)] = centre + (p[static_cast<size_t>(b)] - centre) * kb;
}

// Pulls (or pushes, k > 1) a pair about its weighted centre with respect to point r;
// returns the weights.
void PullAbout(std::vector<MeshPoint>& p, int a, int b, int r, float k, float* wa = nullptr, float* wb = nullptr) {
    float wA = 0.5f, wB = 0.5f;
    PairWeights(p[static_cast<size_t>(a)], p[static_cast<size_t>(b)], p[static_cast<size_t>(r)], &wA, &wB);
    const MeshPoint c = p[static_cast<size_t>(a)] * wA + p[static_cast<size_t>(b)] * wB;
    PullPair(p, a, b, c, k, k);
    if (wa) *wa = wA;
    if (wb) *wb = wB;
}

bool BuildNose(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params, const Rates& r) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    auto P = [L](int i) { return DensePoint(L, i); };
    const float p0 = params.empty() ? 0.0f : params[0];
    // Negative strengths count as 0, which makes all pull factors 1 and leaves the targets on the
    // source. There is no upper limit: a pair meets when rate * s reaches 1.
    const float s = p0 > 0.0f ? p0 : 0.0f;
    std::vector<MeshPoint> S(32);
    S[0] = P(5);
    S[1] = (P(41) + P(5)) * 0.5f;
    S[2] = P(41);
    S[3] = (P(41) + P(10)) * 0.5f;
    S[4] = P(10);
    S[5] = P(41) * 0.66f + P(48) * 0.34f;
    S[6] = P(43);
    S[7] = P(41) * 0.34f + P(48) * 0.66f;
    S[8] = P(46);
    S[9] = P(44);
    S[10] = P(48);
    S[11] = P(47);
    S[12] = (P(49) + P(44)) * 0.5f;
    S[13] = P(49);
    S[14] = (P(49) + P(47)) * 0.5f;
    // Spreads the source points themselves, so the mesh reaches beyond the landmarks on both sides
    // before any narrowing.
    PullAbout(S, 6, 8, 7, 1.3f);
    PullAbout(S, 9, 11, 10, 1.25f);
    for (int i = 0; i < 15; ++i) S[static_cast<size_t>(15 + i)] = P(kRing[i]);
    // Replaces the two end values just copied from kRing with midpoints.
    S[15] = (P(42) + P(132)) * 0.5f;
    S[29] = (P(45) + P(148)) * 0.5f;
    // Only the height is replaced; the spread x stays. It follows both spreads, since it reads
    // S[6] and would otherwise be altered by the pull of 9 and 11.
    S[9].y = 0.5714f * S[12].y + 0.4289f * S[6].y;
    S[11].y = 0.5714f * S[14].y + 0.4289f * S[8].y;
    // Averages finished points, so it must come after S[9], S[11] and the ring are final.
    S[30] = (S[18] + S[12] + S[9] + S[19]) * 0.25f;
    S[31] = (S[25] + S[14] + S[11] + S[26]) * 0.25f;

    std::vector<MeshPoint> T = S;
    PullAbout(T, 6, 8, 7, 1.0f - r.bridge * s);
    float w9 = 0.5f, w11 = 0.5f;
    PullAbout(T, 9, 11, 10, 1.0f - r.wings * s, &w9, &w11);
    // Reuses the weights of pair 9 and 11, so these inner points follow the same left-right
    // balance.
    const MeshPoint c30 = T[30] * w9 + T[31] * w11;
    PullPair(T, 30, 31, c30, 1.0f - r.lower * s, 1.0f - r.lower * s);
    PullAbout(T, 12, 14, 13, 1.0f - r.tip * s);
    float w15 = 0.5f, w29 = 0.5f;
    PairWeights(T[15], T[29], T[5], &w15, &w29);
    const MeshPoint c15 = T[15] * w15 + T[29] * w29;
    // Multiplying each rate by the point's own weight makes both move equally far. With weights
    // 0.75 and 0.25, a rate of 0.16 and s = 1, each goes 0.16 * 0.75 * 0.25 = 0.03 of their
    // distance.
    PullPair(T, 15, 29, c15, 1.0f - r.sides * s * w15, 1.0f - r.sides * s * w29);
    return FillFaceMesh(mesh, S, T, std::vector<uint16_t>(std::begin(kTriangles), std::end(kTriangles)));
}

}  // namespace

bool BuildFaceMesh2101(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildNose(face, mesh, params, {0.13f, 0.09f, 0.12f, 0.14f, 0.16f});
}

bool BuildFaceMesh2104(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    // At s = 1 the pair 9 and 11 keeps 77% of its width here, against 91% with the rates above.
    return BuildNose(face, mesh, params, {0.33f, 0.23f, 0.3f, 0.35f, 0.4f});
}

}  // namespace Orvix
