/*
 * Scales each eye about its centre inside a ring whose points are equal in source and target, so
 * the warp ends at the ring. BuildEyeScale serves two of the builders: it scales landmarks by
 * weight, smooths the source and target loops separately and derives the ring from the target. The
 * ratio builder samples smoothed lid curves instead and takes one scale for both eyes from the
 * face's proportions. Both paths triangulate source points one eye at a time and pass a single
 * index list to FillFaceMesh.
 */
#include "reshape/EyeScaleMesh.h"

#include <algorithm>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

const int kLoops[2][11] = {{0, 1, 2, 3, 4, 5, 9, 8, 7, 6, 0}, {10, 11, 12, 13, 14, 15, 19, 18, 17, 16, 10}};
const int kCentres[2][4] = {{2, 3, 7, 8}, {12, 13, 17, 18}};
// Parallel to kLoops: entries 0, 5 and 10 are the eye corners. Entries 0 and 10 are the same
// landmark and need equal weights, or the scaled loop would not close.
const float kLoopWeights[11] = {1.05f, 1.15f, 1.25f, 1.25f, 1.15f, 1.05f, 1.15f, 1.25f, 1.25f, 1.15f, 1.05f};

float Strength(const std::vector<float>& params) {
    const float p0 = params.empty() ? 0.0f : params[0];
    return p0 > 0.0f ? p0 : 0.0f;
}

MeshPoint EyeCentre(const float* L, int eye) {
    const int* c = kCentres[eye];
    return (DensePoint(L, c[0]) + DensePoint(L, c[1]) + DensePoint(L, c[2]) + DensePoint(L, c[3])) * 0.25f;
}

bool BuildEyeScale(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                   float weightGain, float ringFactor) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    const float s = Strength(params);
    std::vector<MeshPoint> S, T;
    std::vector<uint16_t> indices;
    indices.reserve(1050);
    for (int e = 0; e < 2; ++e) {
        const MeshPoint c = EyeCentre(L, e);
        std::vector<MeshPoint> source(11), target(11);
        for (int j = 0; j < 11; ++j) {
            const MeshPoint p = DensePoint(L, kLoops[e][j]);
            // s = 0 gives 1 and s = 1 gives gain x weight. With weight 1.25 and s = 0.5 the factor
            // is 1.125 at gain 1 and 1.28125 at gain 1.25.
            const float f = (weightGain * kLoopWeights[j] - 1.0f) * s + 1.0f;
            source[static_cast<size_t>(j)] = p;
            target[static_cast<size_t>(j)] = c + (p - c) * f;
        }
        std::vector<MeshPoint> smoothSource, smoothTarget;
        SmoothPolyline(smoothSource, source, 0.5f);
        const int n = SmoothPolyline(smoothTarget, target, 0.5f);
        // Points pair up by index, so both smoothed loops need the same length; otherwise the
        // build fails before the mesh is filled.
        if (n <= 0 || static_cast<int>(smoothSource.size()) != n) return false;
        const int base = static_cast<int>(S.size());
        for (int i = 0; i < n; ++i) {
            S.push_back(smoothSource[static_cast<size_t>(i)]);
            T.push_back(smoothTarget[static_cast<size_t>(i)]);
        }
        for (int i = 0; i < n; ++i) {
            // Taken from the target contour, so the ring stays outside it however strong the
            // scaling is: a target point 40 from c gives a ring point at 60 with factor 1.5.
            const MeshPoint ring = c + (smoothTarget[static_cast<size_t>(i)] - c) * ringFactor;
            S.push_back(ring);
            T.push_back(ring);
        }
        AppendDelaunayIndices(S.data() + base, 2 * n, base, nullptr, 0, indices);
    }
    return FillFaceMesh(mesh, S, T, indices);
}

// Smoothed lid curve sampled at fixed positions (the curve repeats its last point when it
// is shorter than a position).
void SampleCurve(const float* L, const int (&ids)[6], const int* positions, int count,
                 std::vector<MeshPoint>& out, size_t at) {
    std::vector<MeshPoint> in;
    for (int i : ids) in.push_back(DensePoint(L, i));
    std::vector<MeshPoint> curve;
    SmoothPolyline(curve, in, 0.5f);
    for (int k = 0; k < count && !curve.empty(); ++k) {
        // The empty check in the loop condition keeps size() - 1 from wrapping round.
        const size_t from = std::min(static_cast<size_t>(positions[k]), curve.size() - 1);
        out[at + static_cast<size_t>(k)] = curve[from];
    }
}

}  // namespace

bool BuildEyeScaleMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildEyeScale(face, mesh, params, 1.0f, 1.5f);
}

bool BuildEyeScaleMesh2(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildEyeScale(face, mesh, params, 1.25f, 2.0f);
}

bool BuildEyeRatioEnlargeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    const float s = Strength(params);
    std::vector<MeshPoint> S(80), T(80);
    const int upper[11] = {0, 1, 3, 4, 5, 7, 8, 10, 11, 13, 14};
    // Leaves out positions 0 and 14 of the upper list, so the corners are not sampled twice; 11 +
    // 9 points fill the 20 contour slots of an eye.
    const int lower[9] = {1, 3, 4, 5, 7, 8, 10, 11, 13};
    const int curves[4][6] = {{0, 1, 2, 3, 4, 5}, {5, 9, 8, 7, 6, 0}, {10, 11, 12, 13, 14, 15}, {15, 19, 18, 17, 16, 10}};
    SampleCurve(L, curves[0], upper, 11, S, 0);
    SampleCurve(L, curves[1], lower, 9, S, 11);
    SampleCurve(L, curves[2], upper, 11, S, 40);
    SampleCurve(L, curves[3], lower, 9, S, 51);
    const MeshPoint centres[2] = {
        ((DensePoint(L, 2) + DensePoint(L, 7)) * 0.5f + (DensePoint(L, 3) + DensePoint(L, 8)) * 0.5f) * 0.5f,
        ((DensePoint(L, 12) + DensePoint(L, 17)) * 0.5f + (DensePoint(L, 13) + DensePoint(L, 18)) * 0.5f) * 0.5f};
    // With eye widths of 60 and 60 and a jaw of 200 the ratio is 0.6, so k is 0.05 s; a ratio of
    // 0.9 gives -0.01 s and the eyes shrink.
    const float jaw = Distance(DensePoint(L, 107), DensePoint(L, 89));
    const float eyes = Distance(DensePoint(L, 5), DensePoint(L, 0)) + Distance(DensePoint(L, 15), DensePoint(L, 10));
    // A zero jaw length (coincident landmarks) gives no move.
    const float k = jaw > 0.0f ? (0.85f - eyes / jaw) * s * 0.2f : 0.0f;
    for (int e = 0; e < 2; ++e) {
        const MeshPoint c = centres[e];
        for (int q = 0; q < 20; ++q) {
            const size_t i = static_cast<size_t>(40 * e + q);
            T[i] = S[i] + (S[i] - c) * k;
            // The ring sits at 1.63 x the source contour and k is at most 0.17 s, so the contour
            // cannot reach it until s is above 3.7.
            S[i + 20] = S[i] + (S[i] - c) * 0.63f;
            T[i + 20] = S[i + 20];
        }
    }
    std::vector<uint16_t> indices;
    AppendDelaunayIndices(S.data(), 40, 0, nullptr, 0, indices);
    AppendDelaunayIndices(S.data() + 40, 40, 40, nullptr, 0, indices);
    return FillFaceMesh(mesh, S, T, indices);
}

}  // namespace Orvix
