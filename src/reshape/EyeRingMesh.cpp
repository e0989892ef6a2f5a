/*
 * Builds source and target points for five eye warps over one fixed set of triangles.
 * EyeRingSource turns dense landmarks into the 122 source points; a builder copies them to the
 * target and shifts the contour, with ring 1 following by a smaller share, so the warp fades out
 * before ring 2. FillFaceMesh then gets both point sets and the shared triangle list, which
 * depends on the same slot order. The four corner builders differ just in the sign, factor and
 * weight table they pass to BuildCornerMesh.
 */
#include "reshape/EyeRingMesh.h"

#include <cmath>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kPointCount = 122;

// Entries 0..10 follow the upper lid from the outer corner and 11..19 the lower lid, also from
// that corner, so the weights fall off twice. The second row starts with entry 10, the far end of
// the upper lid.
const float kRaiseWeights[20] = {0.22f, 0.15f, 0.13f, 0.1f,  0.072f, 0.04f, 0.03f, 0.03f, 0.03f, 0.03f,
                                 0.01f, 0.18f, 0.14f, 0.1f,  0.045f, 0.035f, 0.03f, 0.03f, 0.03f, 0.03f};
const float kRaiseWeights2[20] = {0.44f, 0.3f,  0.26f, 0.2f, 0.144f, 0.08f, 0.06f, 0.05f, 0.04f, 0.03f,
                                  0.01f, 0.36f, 0.28f, 0.2f, 0.09f,  0.07f, 0.06f, 0.05f, 0.04f, 0.03f};
const float kLowerWeights[20] = {0.22f, 0.15f, 0.13f, 0.1f,  0.075f, 0.05f, 0.03f, 0.03f, 0.03f, 0.02f,
                                 0.01f, 0.18f, 0.14f, 0.1f,  0.045f, 0.035f, 0.03f, 0.03f, 0.03f, 0.03f};
const float kLowerWeights2[20] = {0.44f, 0.3f,  0.26f, 0.2f, 0.15f, 0.1f,  0.06f, 0.05f, 0.04f, 0.03f,
                                  0.02f, 0.36f, 0.28f, 0.2f, 0.09f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f};
// Both ends of the upper lid (0 and 10) get 0.01, so the eye opens in the middle while its corners
// stay almost still.
const float kHeightenWeights[20] = {0.01f, 0.12f, 0.185f, 0.21f, 0.22f, 0.23f, 0.215f, 0.2f, 0.19f, 0.15f,
                                    0.01f, 0.08f, 0.12f,  0.135f, 0.161f, 0.165f, 0.147f, 0.135f, 0.1f, 0.07f};

// Per eye and band, whether loop edge k uses kind P (else Q).
const char* const kBandKinds[2][2] = {
    {"QQQQQPPPPPQQQQQPPPPP", "PQQQPPPPPQPQQPQPPPPP"},
    {"QQQQQPPPPPQQQQQPPPPP", "PQQQQQQPPQPPQQQPPPPP"},
};

std::vector<uint16_t> MakeEyeRingTriangles() {
    // Contour loop: upper lid 0..10, then the lower lid back from 19 to 11.
    int loop[20];
    // Loop order differs from slot order: edge k = 10 joins slots 10 and 19, and k = 19 joins 11
    // back to 0.
    for (int k = 0; k <= 10; ++k) loop[k] = k;
    for (int k = 11; k < 20; ++k) loop[k] = 30 - k;
    std::vector<uint16_t> t;
    t.reserve(600);
    auto add = [&t](int a, int b, int c) {
        t.push_back(static_cast<uint16_t>(a));
        t.push_back(static_cast<uint16_t>(b));
        t.push_back(static_cast<uint16_t>(c));
    };
    for (int e = 0; e < 2; ++e) {
        const int contour = 20 * e, centre = 40 + e, ring1 = 42 + 20 * e, ring2 = 82 + 20 * e;
        for (int k = 0; k < 20; ++k) add(centre, contour + loop[k], contour + loop[(k + 1) % 20]);
        for (int band = 0; band < 2; ++band) {
            const int inner = band == 0 ? contour : ring1;
            const int outer = band == 0 ? ring1 : ring2;
            for (int k = 0; k < 20; ++k) {
                const int x = loop[k], y = loop[(k + 1) % 20];
                const int a = inner + x, b = inner + y, a2 = outer + x, b2 = outer + y;
                // P cuts the quad along b to a2, Q along a to b2. The kind string is indexed by
                // loop position k, not by slot.
                if (kBandKinds[e][band][k] == 'P') {
                    add(a, b, a2);
                    add(b, a2, b2);
                } else {
                    add(a, b, b2);
                    add(a, a2, b2);
                }
            }
        }
    }
    return t;
}

// Smoothed lid curve thinned to positions 0, 1, 2, 4, 5, 7, 8, ...
std::vector<MeshPoint> LidCurve(const float* L, const int (&ids)[6]) {
    std::vector<MeshPoint> in;
    for (int i : ids) in.push_back(DensePoint(L, i));
    std::vector<MeshPoint> curve;
    SmoothPolyline(curve, in, 0.5f);
    // Each erase moves the tail down one place, so a step of 2 drops original positions 3, 6, 9
    // and so on.
    for (size_t pos = 3; curve.size() > 3 && pos < curve.size(); pos += 2)
        curve.erase(curve.begin() + static_cast<std::ptrdiff_t>(pos));
    return curve;
}

// Copies up to `count` points of the curve from `first` into S at `at`; a short curve
// repeats its last point so the slots stay filled.
void CopyCurve(std::vector<MeshPoint>& S, size_t at, const std::vector<MeshPoint>& curve,
               size_t first, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        size_t from = first + k;
        if (curve.empty()) return;
        if (from >= curve.size()) from = curve.size() - 1;
        S[at + k] = curve[from];
    }
}

// The 122 source points (contour rings, centres, rings 1 and 2).
void EyeRingSource(const float* L, std::vector<MeshPoint>& S) {
    // Sized first because CopyCurve writes by index and never grows S; an empty curve leaves its
    // slots at the default point.
    S.assign(kPointCount, MeshPoint());
    const int curve1[6] = {0, 1, 2, 3, 4, 5};
    const int curve2[6] = {0, 6, 7, 8, 9, 5};
    const int curve3[6] = {15, 14, 13, 12, 11, 10};
    const int curve4[6] = {15, 19, 18, 17, 16, 10};
    CopyCurve(S, 0, LidCurve(L, curve1), 0, 11);
    CopyCurve(S, 11, LidCurve(L, curve2), 1, 9);
    CopyCurve(S, 20, LidCurve(L, curve3), 0, 11);
    CopyCurve(S, 31, LidCurve(L, curve4), 1, 9);
    S[40] = DensePoint(L, 169);
    S[41] = DensePoint(L, 170);
    // One spacing serves both eyes: at a distance of 50 it is 20.5, so a contour point 30 from its
    // centre gets ring points at 50.5 and 71.
    const float r = 0.41f * Distance(S[0], S[40]);
    for (int i = 0; i < 40; ++i) {
        const MeshPoint o = S[static_cast<size_t>(i < 20 ? 40 : 41)];
        const MeshPoint d = S[static_cast<size_t>(i)] - o;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // A contour point lying on the centre has no direction; its ring points then fall on the
        // centre too, and nothing is divided by zero.
        const MeshPoint u = len > 0.0f ? d * (1.0f / len) : MeshPoint();
        S[static_cast<size_t>(42 + i)] = o + u * (len + r);
        S[static_cast<size_t>(82 + i)] = o + u * (len + 2.0f * r);
    }
}

float Strength(const std::vector<float>& params) {
    const float p0 = params.empty() ? 0.0f : params[0];
    return p0 > 0.0f ? p0 : 0.0f;
}

bool BuildCornerMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                     float direction, float factor, const float* weights) {
    if (!face || !face->points || !mesh) return false;
    std::vector<MeshPoint> S;
    EyeRingSource(face->points, S);
    std::vector<MeshPoint> T = S;
    const float k = Strength(params) * factor * direction;
    // Each eye moves along its own vector from the centre to upper-lid slot 5. With p0 = 0.5,
    // factor 1.8 and weight 0.22 the shift is 0.198 of that vector; direction -1 reverses it.
    const MeshPoint v[2] = {S[5] - S[40], S[25] - S[41]};
    for (int i = 0; i < 40; ++i) {
        const MeshPoint delta = v[i < 20 ? 0 : 1] * (weights[i % 20] * k);
        T[static_cast<size_t>(i)] = T[static_cast<size_t>(i)] + delta;
        T[static_cast<size_t>(42 + i)] = T[static_cast<size_t>(42 + i)] + delta * 0.92f;
    }
    return FillFaceMesh(mesh, S, T, EyeRingTriangles());
}

}  // namespace

const std::vector<uint16_t>& EyeRingTriangles() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference.
    static const std::vector<uint16_t> sTriangles = MakeEyeRingTriangles();
    return sTriangles;
}

bool BuildEyeHeightenMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh) return false;
    std::vector<MeshPoint> S;
    EyeRingSource(face->points, S);
    std::vector<MeshPoint> T = S;
    const float k = 2.0f * Strength(params);
    // Half the vector from lower-lid slot 15 to upper-lid slot 5. With p0 = 0.5, k is 1 and those
    // two slots move apart by (0.23 + 0.165) / 2, about 20 % of the opening.
    const MeshPoint axis[2] = {(S[5] - S[15]) * 0.5f, (S[25] - S[35]) * 0.5f};
    for (int i = 0; i < 40; ++i) {
        const int q = i % 20;
        const float sign = q <= 10 ? 1.0f : -1.0f;
        const MeshPoint delta = axis[i < 20 ? 0 : 1] * (sign * kHeightenWeights[q] * k);
        T[static_cast<size_t>(i)] = S[static_cast<size_t>(i)] + delta;
        T[static_cast<size_t>(42 + i)] = S[static_cast<size_t>(42 + i)] + delta * 0.62f;
    }
    return FillFaceMesh(mesh, S, T, EyeRingTriangles());
}

bool BuildEyeCornerRaiseMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildCornerMesh(face, mesh, params, 1.0f, 1.8f, kRaiseWeights);
}

bool BuildEyeCornerRaiseMesh2(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildCornerMesh(face, mesh, params, 1.0f, 1.0f, kRaiseWeights2);
}

bool BuildEyeCornerLowerMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildCornerMesh(face, mesh, params, -1.0f, 1.8f, kLowerWeights);
}

bool BuildEyeCornerLowerMesh2(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildCornerMesh(face, mesh, params, -1.0f, 1.0f, kLowerWeights2);
}

}  // namespace Orvix
