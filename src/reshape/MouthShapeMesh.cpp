/*
 * Lays four smoothed lip lines, two rings pushed out from them and two fixed curves into one array
 * C, then moves a copy T and triangulates it. The blocks lie one after another, with nU, nD, nE,
 * nF, nR1 and nR2 marking their ends, and the later loops pair points by offsets between blocks.
 * Size, fullness, width and height are applied in that order, each on the result of the last. The
 * source rings also depend on the size control, so C is not the same for all parameters.
 */
#include "reshape/MouthShapeMesh.h"

#include <cmath>

#include "reshape/LowerFaceMesh.h"
#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

// A zero vector stays zero, so a point on the centre is not pushed anywhere.
MeshPoint Unit(MeshPoint v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 0.0f ? v * (1.0f / len) : MeshPoint();
}

std::vector<MeshPoint> Smoothed(const float* L, std::initializer_list<int> ids) {
    std::vector<MeshPoint> in, out;
    for (int i : ids) in.push_back(DensePoint(L, i));
    SmoothPolyline(out, in, 0.5f);
    return out;
}

std::vector<MeshPoint> Fitted(const float* L, std::initializer_list<int> ids, int count) {
    std::vector<MeshPoint> in, out;
    for (int i : ids) in.push_back(DensePoint(L, i));
    ResamplePolyline(in, out, count);
    return out;
}

}  // namespace

bool BuildMouthShapeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh || params.size() < 4) return false;
    const float* L = face->points;
    auto P = [L](int i) { return DensePoint(L, i); };
    const float d1 = Distance(P(94), P(50)), d2 = Distance(P(102), P(58));
    // Compares the landmark distances on the two sides of the face; a zero d2 gives 0, which the
    // width step treats like a small ratio.
    const float r = d2 > 0.0f ? d1 / d2 : 0.0f;
    const float s = LipTurnFactor(L);
    const float a = s * params[0], b1 = s * params[1], b2 = s * params[1], c = 0.5f * s * params[2];
    const float h = s * params[3];

    std::vector<MeshPoint> C;
    // Keeps the first point and drops each later index divisible by 3: ten points leave 0, 1, 2,
    // 4, 5, 7 and 8.
    auto takeEnds = [&C](const std::vector<MeshPoint>& q) {
        for (size_t i = 0; i < q.size(); ++i)
            if (i == 0 || i % 3 != 0) C.push_back(q[i]);
    };
    // Also leaves out both ends, because these lines start and end at the mouth corners and would
    // add them again for each line.
    auto takeInner = [&C](const std::vector<MeshPoint>& q) {
        for (size_t i = 1; i + 1 < q.size(); ++i)
            if (i % 3 != 0) C.push_back(q[i]);
    };
    takeEnds(Smoothed(L, {50, 51, 52, 53}));
    C.push_back(P(53) * 0.5f + P(54) * 0.5f);
    C.push_back(P(54));
    C.push_back(P(55) * 0.5f + P(54) * 0.5f);
    takeEnds(Smoothed(L, {55, 56, 57, 58}));
    const int nU = static_cast<int>(C.size());
    takeInner(Smoothed(L, {50, 59, 60, 61, 62, 63, 64, 65, 58}));
    const int nD = static_cast<int>(C.size());
    takeInner(Smoothed(L, {50, 66, 67, 68, 69, 70, 71, 72, 58}));
    const int nE = static_cast<int>(C.size());
    takeInner(Smoothed(L, {50, 73, 74, 75, 76, 77, 78, 79, 58}));
    const int nF = static_cast<int>(C.size());

    const MeshPoint M = P(62) * 0.5f + P(69) * 0.5f;
    const float dA = Distance(P(54), P(155)), dB = Distance(P(76), P(163));
    const float rA = (a > 0.0f ? 1.0f : 0.8f) * s * dA, rB = (a > 0.0f ? 1.0f : 0.8f) * s * dB;
    // Ring point nF + i belongs to lip point i, a pairing the fullness step relies on. The sum is
    // a finished temporary before push_back can reallocate C.
    for (int i = 0; i < nU; ++i) C.push_back(C[static_cast<size_t>(i)] + Unit(C[static_cast<size_t>(i)] - M) * rA);
    const int nR1 = static_cast<int>(C.size());
    for (int i = nE; i < nF; ++i) C.push_back(C[static_cast<size_t>(i)] + Unit(C[static_cast<size_t>(i)] - M) * rB);
    const int nR2 = static_cast<int>(C.size());
    for (const MeshPoint& p : Fitted(L, {126, 49, 146}, 17)) C.push_back(p);
    const std::vector<MeshPoint> chin = Fitted(L, {93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103}, 17);
    // The chin curve goes in without its two ends. It and the curve before it lie past nR2, where
    // no loop below reaches.
    for (size_t i = 1; i + 1 < chin.size(); ++i) C.push_back(chin[i]);
    const int N = static_cast<int>(C.size());

    std::vector<MeshPoint> T = C;
    auto t = [&T](int i) -> MeshPoint& { return T[static_cast<size_t>(i)]; };
    auto valid = [N](int i) { return i >= 0 && i < N; };

    const float a2 = a > 0.0f ? 0.6f * a : a;
    // Growth is damped: a = 1 gives a2 = 0.6, so lips move out by 5.4% and rings by 4.2%. With a =
    // -1 they move in by 9% and 7%.
    for (int j = 0; j < nR2; ++j) t(j) = t(j) + (t(j) - M) * ((j < nF ? 0.09f : 0.07f) * a2);

    const float b1p = b1 > 0.0f ? 0.65f * b1 : b1;
    // The ring goes first, while the lip point it is measured from has not yet moved for fullness.
    for (int j = nF; j < nR1; ++j) t(j) = t(j) + (t(j) - t(j - nF)) * (0.4f * b1p);
    const MeshPoint U = Unit(P(49) - (P(54) * 0.5f + P(62) * 0.5f));
    for (int j = 1; j <= nU - 2; ++j) {
        const int k = nU + j - 1;
        // The bounds matter because smoothing decides how many points each line has; a point
        // without a partner is left alone.
        if (valid(k) && k < nD) t(j) = t(j) + U * (Distance(t(j), t(k)) * 0.25f * b1p);
    }
    const float b2p = b2 > 0.0f ? 0.6f * b2 : b2;
    for (int j = nR1; j < nR2; ++j) t(j) = t(j) + (t(j) - t(nE + j - nR1)) * (0.5f * b2p);
    for (int j = nE; j < nF; ++j) {
        const int k = nU + j - nE;
        // Minus U sends this line the opposite way to the first one, so positive fullness spreads
        // the two apart.
        if (valid(k) && k < nD) t(j) = t(j) - U * (Distance(t(j), t(k)) * 0.25f * b2p);
    }

    const struct {
        int lo, hi;
        float w;
    } segments[6] = {{0, nU, -0.5f * c},   {nU, nD, -0.5f * c},  {nD, nE, -0.5f * c},
                     {nE, nF, -0.5f * c},  {nF, nR1, -0.4f * c}, {nR1, nR2, -0.4f * c}};
    for (const auto& seg : segments) {
        // In a block of 7 with lo = 0, half is 3: a small r handles points 3 to 6, a large one
        // points 0 to 3, and otherwise all seven move.
        const int half = (seg.hi - seg.lo) / 2;
        int from = seg.lo, to = seg.hi - 1;
        if (r < 0.23f) from = seg.lo + half;
        else if (r > 0.0f && 1.0f / r < 0.23f) to = seg.hi - half - 1;
        for (int j = from; j <= to; ++j) {
            const int m = seg.lo + seg.hi - 1 - j;
            // Positive c narrows and negative c widens. The middle point of an odd block mirrors
            // itself and does not move. Updates are in place, so later points see partners that
            // have already moved.
            t(j) = t(j) + (t(j) - (t(j) + t(m)) * 0.5f) * seg.w;
        }
    }

    MeshPoint D = (P(49) - (P(54) * 0.5f + P(62) * 0.5f)) * (0.15f * h);
    // Lowers the shift when growth and fullness are both strong, which takes a above 1 and b1
    // above about 0.92.
    if (b1p > 0.6f && a2 > 0.6f) D = D * 0.62f;
    for (int j = 0; j < nR2; ++j) t(j) = t(j) + (j < nF ? D : D * 0.6f);

    std::vector<uint16_t> indices;
    indices.reserve(300);
    // N is known only at run time, as the line lengths come from the smoothing.
    AppendDelaunayIndices(T.data(), N, 0, nullptr, 0, indices);
    return FillFaceMesh(mesh, C, T, indices);
}

}  // namespace Orvix
