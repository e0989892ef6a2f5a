/*
 * Builds two lower-face meshes, each as a set of nested outlines whose outermost one stays fixed
 * while inner ones move. The 2400 builder derives a U-shaped curve by geometry and uses a
 * generated triangle table that depends on its vertex order. The 2105 builder smooths the lip
 * landmarks into an outline, scales every effect by the head-turn factor and triangulates the
 * moved points, so its target must be complete before the indices are made.
 */
#include "reshape/LowerFaceMesh.h"

#include <algorithm>
#include <cmath>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

const float kOuterWeights[17] = {0.3f,  0.3f,  0.3f,  0.3f,  0.31f, 0.32f, 0.33f, 0.35f, 0.36f,
                                 0.35f, 0.33f, 0.32f, 0.31f, 0.3f,  0.3f,  0.3f,  0.3f};
// The entries of -1 have no landmark of their own; slots 0, 8 and 16 are filled with constructed
// points.
const int kInner[17] = {-1, 84, 128, 129, 130, 131, 132, 42, -1, 45, 148, 149, 150, 151, 152, 88, -1};

std::vector<MeshPoint> Fit(std::initializer_list<MeshPoint> controls, int count) {
    std::vector<MeshPoint> out;
    ResamplePolyline(std::vector<MeshPoint>(controls), out, count);
    // The resampling may deliver fewer points than asked for. Padding with the last one, or with
    // the first control point if there is none, guarantees the count the callers index by.
    out.resize(static_cast<size_t>(count), out.empty() ? *controls.begin() : out.back());
    return out;
}

std::vector<MeshPoint> Smooth(const float* L, std::initializer_list<int> ids) {
    std::vector<MeshPoint> in, out;
    for (int i : ids) in.push_back(DensePoint(L, i));
    SmoothPolyline(out, in, 0.5f);
    return out;
}

MeshPoint Unit(MeshPoint v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    // A zero-length vector has no direction; the test keeps the division from producing
    // infinities.
    return len > 0.0f ? v * (1.0f / len) : MeshPoint();
}

}  // namespace

std::vector<uint16_t> LowerFaceRingTriangles() {
    std::vector<uint16_t> t;
    auto add = [&t](int a, int b, int c) {
        t.push_back(static_cast<uint16_t>(a));
        t.push_back(static_cast<uint16_t>(b));
        t.push_back(static_cast<uint16_t>(c));
    };
    // Middle ring with its ends taken as inner points 0 and 16; outer ring 34..50.
    auto m = [](int k) { return k == 0 ? 0 : k == 16 ? 16 : 17 + k; };
    auto o = [](int k) { return 34 + k; };
    for (int k = 0; k < 16; ++k) {
        if (k < 7) {
            add(o(k), o(k + 1), m(k));
            add(m(k), m(k + 1), o(k + 1));
        } else if (k == 7) {
            add(m(8), o(8), o(7));
            add(m(7), m(8), o(7));
        } else {
            add(m(k), o(k + 1), o(k));
            add(m(k), m(k + 1), o(k + 1));
        }
    }
    // Inner strip: the end quads collapse to triangles.
    add(0, 1, m(1));
    for (int k = 1; k < 15; ++k) {
        add(k, m(k), k + 1);
        add(m(k), k + 1, m(k + 1));
    }
    add(15, m(15), 16);
    return t;
}

bool BuildFaceMesh2400(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh || params.empty()) return false;
    const float* L = face->points;
    auto P = [L](int i) { return DensePoint(L, i); };
    const float d = 0.1f * params[0];
    // The two upper anchors move out by 10 % of their distance from L48 and the chin anchor by 40
    // %, so the middle curve runs outside the jaw landmarks.
    const MeshPoint A = P(84) + (P(84) - P(48)) * 0.1f;
    const MeshPoint B = P(88) + (P(88) - P(48)) * 0.1f;
    const MeshPoint C = P(98) + (P(98) - P(48)) * 0.4f;
    const float a = B.y - A.y, b = A.x - B.x, c = B.x * A.y - B.y * A.x;
    const float norm = a * a + b * b;
    // A degenerate line (A = B) has no foot point: nothing to draw.
    if (!(norm > 0.0f)) return false;
    const float e = a * C.y - b * C.x;
    // F is the foot of the perpendicular from C onto the line AB. For A = (0, 0), B = (100, 0) and
    // C = (40, 80) it is (40, 0), so D1 = (0, 80) and D2 = (100, 80) become the lower corners of a
    // rectangle level with C.
    const MeshPoint F(-(e * b + a * c) / norm, (e * a - b * c) / norm);
    const MeshPoint D1 = A + (C - F), D2 = B + (C - F);
    // Pulling the corners 35 % towards L48 rounds the U that the two resampled halves follow.
    const MeshPoint E1 = D1 + (P(48) - D1) * 0.35f, E2 = D2 + (P(48) - D2) * 0.35f;

    std::vector<MeshPoint> S(51);
    for (int k = 0; k < 17; ++k)
        if (kInner[k] >= 0) S[static_cast<size_t>(k)] = P(kInner[k]);
    S[0] = A;
    S[8] = (P(45) + P(42)) * 0.5f;
    S[16] = B;
    const std::vector<MeshPoint> first = Fit({A, E1, C}, 9), second = Fit({C, E2, B}, 9);
    for (int k = 0; k < 9; ++k) S[static_cast<size_t>(17 + k)] = first[static_cast<size_t>(k)];
    // Starts at 1 because second[0] is C again, already stored as the last point of the first
    // half.
    for (int k = 1; k < 9; ++k) S[static_cast<size_t>(25 + k)] = second[static_cast<size_t>(k)];
    for (int k = 0; k < 17; ++k) {
        const MeshPoint mid = S[static_cast<size_t>(17 + k)];
        S[static_cast<size_t>(34 + k)] = mid + (mid - P(48)) * kOuterWeights[k];
    }
    std::vector<MeshPoint> T = S;
    // Each middle point moves towards the inner point 17 places before it, by 10 % of the gap for
    // p0 = 1. The two ends have no gap and stay put.
    for (size_t i = 17; i <= 33; ++i) T[i] = S[i] - (S[i] - S[i - 17]) * d;
    return FillFaceMesh(mesh, S, T, LowerFaceRingTriangles());
}

float LipTurnFactor(const float* L) {
    const float a = Distance(DensePoint(L, 94), DensePoint(L, 50));
    const float b = Distance(DensePoint(L, 102), DensePoint(L, 58));
    if (!(a > 0.0f) || !(b > 0.0f)) return 0.0f;
    const float r = a / b;
    // Taking the smaller of r and 1 / r makes the factor the same for a turn to either side:
    // distances of 60 and 80 give sqrt(0.75), about 0.87, and equal ones give 1.
    return std::sqrt(std::min(r, 1.0f / r));
}

bool BuildFaceMesh2105(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    auto P = [L](int i) { return DensePoint(L, i); };
    const float g = LipTurnFactor(L);
    const float m0 = g * (params.size() > 0 ? params[0] : 0.0f);
    const float m1 = g * (params.size() > 1 ? params[1] : 0.0f);

    std::vector<MeshPoint> outline;
    auto takeEnds = [&outline](const std::vector<MeshPoint>& curve) {
        // Smoothing puts three points on each span, so index multiples of 3 are the landmarks
        // themselves. Apart from the first they are dropped: a ten-point curve keeps 0, 1, 2, 4,
        // 5, 7 and 8.
        for (size_t i = 0; i < curve.size(); ++i)
            if (i == 0 || i % 3 != 0) outline.push_back(curve[i]);
    };
    takeEnds(Smooth(L, {50, 51, 52, 53}));
    outline.push_back((P(53) + P(54)) * 0.5f);
    outline.push_back(P(54));
    outline.push_back((P(55) + P(54)) * 0.5f);
    takeEnds(Smooth(L, {55, 56, 57, 58}));
    const std::vector<MeshPoint> lower = Smooth(L, {50, 73, 74, 75, 76, 77, 78, 79, 58});
    for (size_t i = 1; i + 1 < lower.size(); ++i)
        if (i % 3 != 0) outline.push_back(lower[i]);

    // With K outline points the vertices are 0 to K - 1 outline, K to 2K - 1 first ring, 2K mouth
    // centre and the last K the outer ring. The ring spacing h is a fifth of the mouth width times
    // the turn factor, so at factor 0 both rings fall onto the outline and nothing moves.
    const size_t K = outline.size();
    const MeshPoint Z = (P(62) + P(69)) * 0.5f;
    const float h = 0.2f * Distance(P(58), P(50)) * g;
    std::vector<MeshPoint> S;
    S.reserve(3 * K + 1);
    S.insert(S.end(), outline.begin(), outline.end());
    for (const MeshPoint& q : outline) S.push_back(q + Unit(q - Z) * h);
    S.push_back(Z);
    for (const MeshPoint& q : outline) S.push_back(q + Unit(q - Z) * (1.7f * h));

    // The shift is at most a fraction of h: p1 = 1 without a head turn moves the lips by half the
    // ring spacing towards L49.
    const MeshPoint t = Unit(P(49) - (P(54) + P(62)) * 0.5f) * (m1 * 0.5f * h);
    std::vector<MeshPoint> T = S;
    for (size_t i = 0; i < K; ++i) {
        const MeshPoint q = outline[i];
        T[i] = q + (Z - q) * (0.13f * m0) + t;
        const MeshPoint ring = S[K + i];
        // The first ring follows with about 60 % of the outline's movement, easing the change
        // towards the fixed outer ring.
        T[K + i] = ring + (Z - ring) * (0.077f * m0) + t * 0.61f;
    }
    T[2 * K] = Z + t;
    std::vector<uint16_t> indices;
    indices.reserve(300);
    AppendDelaunayIndices(T.data(), static_cast<int>(T.size()), 0, nullptr, 0, indices);
    return FillFaceMesh(mesh, S, T, indices);
}

}  // namespace Orvix
