/*
 * Builds a mesh around the whole face and draws its outline in or out. Spline pieces through dense
 * points give 46 outline positions, which are scaled about dense point 48 into four more rings. A
 * rigid moving-least-squares step then runs separately for the outline and two outer rings, and
 * its result is copied to the targets according to how far the head is turned. Positions keep the
 * same number in each ring, so control table, write-back list and triangles all depend on the
 * order in which the outline is filled.
 */
#include "reshape/FaceOutlineMesh.h"

#include <cmath>

#include "nuvik/MlsRigid.h"
#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kRing = 46;
// Five rings of 46 points make 230, and the centre takes the last index.
constexpr int kPointCount = 231;
constexpr int kCentre = 230;
// Ring bases: outline, ring 1 (1.1), ring 2 (1.2), ring 3 (1.3), inner ring (0.8).
constexpr int kOutline = 0, kRing1 = 46, kRing2 = 92, kRing3 = 138, kInner = 184;

struct Control {
    int ring1;
    int outline;
    int which;  // 0 a, 1 b, 2 c, 3 d
    float coefficient;
};
// Each first number is the second plus 46, the same position one ring further out. Entries after
// the first mostly come in pairs from the two sides, such as 27 and 35; 31 and 0 stand alone.
const Control kControls[14] = {{77, 31, 0, 0.25f}, {73, 27, 3, 0.3f}, {81, 35, 3, 0.3f}, {70, 24, 2, 0.4f},
                               {84, 38, 2, 0.4f},  {66, 20, 1, 0.22f}, {88, 42, 1, 0.22f}, {63, 17, 1, 0.37f},
                               {91, 45, 1, 0.37f}, {51, 5, 1, 0.4f},  {59, 13, 1, 0.4f},  {48, 2, 1, 0.2f},
                               {56, 10, 1, 0.2f},  {46, 0, 1, 0.1f}};

// The closed order of the outline positions around the face.
std::vector<int> LoopOrder() {
    std::vector<int> loop;
    for (int i = 0; i <= 8; ++i) loop.push_back(i);
    // Positions 0 to 8 run from the top down one side and 9 to 16 from the top down the other, so
    // the jaw, 17 to 45, goes between them and the second side is walked backwards. The loop
    // closes from 9 to 0.
    for (int i = 17; i <= 45; ++i) loop.push_back(i);
    for (int i = 16; i >= 9; --i) loop.push_back(i);
    return loop;
}

// The area is signed: swapping two corners flips the sign.
float Area(MeshPoint p, MeshPoint q, MeshPoint r) {
    return (p.x * q.y + q.x * r.y + r.x * p.y - p.x * r.y - p.y * q.x - r.x * q.y) * 0.5f;
}

std::vector<MeshPoint> Fit(MeshPoint a, MeshPoint b, MeshPoint c, int count) {
    std::vector<MeshPoint> out;
    ResamplePolyline({a, b, c}, out, count);
    out.resize(static_cast<size_t>(count), out.empty() ? a : out.back());
    return out;
}

}  // namespace

void FaceOutlineControls(float p1, float p2, float p3, float p4, float out[4]) {
    // Zero means unset. The first non-zero value in the order a, d, c, b starts a chain and each
    // unset neighbour takes 0.4 of the one before it, so the assignment order matters. With p1 = 1
    // and the rest 0, a, d, c, b become 1, 0.4, 0.16, 0.064, then 1.5, 0.6, 0.24, 0.096.
    float a = p1, b = 0.15f * p2, c = p3, d = p4;
    if (a != 0.0f) {
        if (d == 0.0f) d = 0.4f * a;
        if (c == 0.0f) c = 0.4f * d;
        if (b == 0.0f) b = 0.4f * c;
    } else if (d != 0.0f) {
        a = 0.4f * d;
        if (c == 0.0f) c = 0.4f * d;
        if (b == 0.0f) b = 0.4f * c;
    } else if (c != 0.0f) {
        d = 0.4f * c;
        if (b == 0.0f) b = 0.4f * c;
        a = 0.4f * d;
    } else if (b != 0.0f) {
        c = 0.4f * b;
        d = 0.4f * c;
        a = 0.4f * d;
    }
    out[0] = 1.5f * a;
    out[1] = 1.5f * b;
    out[2] = 1.5f * c;
    out[3] = 1.5f * d;
}

std::vector<uint16_t> FaceOutlineTriangles() {
    const std::vector<int> loop = LoopOrder();
    std::vector<uint16_t> t;
    auto add = [&t](int a, int b, int c) {
        t.push_back(static_cast<uint16_t>(a));
        t.push_back(static_cast<uint16_t>(b));
        t.push_back(static_cast<uint16_t>(c));
    };
    // Each pair lists two neighbouring rings. Four bands of 92 triangles and a fan of 46 make 414.
    const int bands[4][2] = {{kOutline, kRing1}, {kRing1, kRing2}, {kRing2, kRing3}, {kInner, kOutline}};
    for (const auto& band : bands)
        for (size_t k = 0; k < loop.size(); ++k) {
            const int x = loop[k], y = loop[(k + 1) % loop.size()];
            add(band[0] + x, band[0] + y, band[1] + x);
            add(band[0] + y, band[1] + x, band[1] + y);
        }
    for (size_t k = 0; k < loop.size(); ++k) add(kCentre, kInner + loop[k], kInner + loop[(k + 1) % loop.size()]);
    return t;
}

bool BuildFaceOutlineMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh || params.size() < 5) return false;
    const float* L = face->points;
    auto P = [L](int i) { return DensePoint(L, i); };
    float controls[4];
    FaceOutlineControls(params[1], params[2], params[3], params[4], controls);

    const MeshPoint H = P(98), C = P(48);
    const MeshPoint J[11] = {MeshPoint(), P(89), P(90), P(92), P(94), P(96), P(107), P(106), P(104), P(102), P(100)};
    const MeshPoint M = (P(5) + P(10)) * 0.5f;
    // Estimates the top of the head by extending the line from H through M. With H.y = 300 and M.y
    // = 200, Q.y is 120.
    const MeshPoint Q(H.x + 2.0f * (M.x - H.x), H.y + 1.8f * (M.y - H.y));
    // This is the midpoint of Q and J[1] pushed a further third away from M, which rounds the
    // curve. The weights add up to 1, so moving the whole face moves the point with it.
    const MeshPoint R1 = Q * (2.0f / 3.0f) + J[1] * (2.0f / 3.0f) - M * (1.0f / 3.0f);
    const MeshPoint R2 = Q * (2.0f / 3.0f) + J[6] * (2.0f / 3.0f) - M * (1.0f / 3.0f);

    MeshPoint O[kRing];
    auto put = [&O](const std::vector<MeshPoint>& curve, int from, int first, int count) {
        for (int k = 0; k < count; ++k) O[first + k] = curve[static_cast<size_t>(from + k)];
    };
    put(Fit(Q, R1, J[1], 7), 0, 0, 7);
    // Refits positions 4 to 8 from the first curve's points 4 and 5, so it has to follow the line
    // above. Position 8 ends on J[1].
    put(Fit(O[4], O[5], J[1], 5), 0, 4, 5);
    put(Fit(Q, R2, J[6], 7), 1, 9, 6);
    put(Fit(O[12], O[13], J[6], 5), 0, 12, 5);
    // Starting at sample 1 skips the joint already stored by the previous piece.
    put(Fit(J[1], J[2], J[3], 7), 1, 17, 6);
    put(Fit(J[3], J[4], J[5], 7), 1, 23, 6);
    put(Fit(J[5], H, J[10], 7), 1, 29, 6);
    put(Fit(J[10], J[9], J[8], 7), 1, 35, 6);
    // Five samples are taken because the sixth would repeat J[6], already held by position 16.
    put(Fit(J[8], J[7], J[6], 7), 1, 41, 5);

    std::vector<MeshPoint> S(kPointCount);
    for (int i = 0; i < kRing; ++i) {
        S[static_cast<size_t>(kOutline + i)] = O[i];
        S[static_cast<size_t>(kRing1 + i)] = O[i] + (O[i] - C) * 0.1f;
        S[static_cast<size_t>(kRing2 + i)] = O[i] + (O[i] - C) * 0.2f;
        S[static_cast<size_t>(kRing3 + i)] = O[i] + (O[i] - C) * 0.3f;
        S[static_cast<size_t>(kInner + i)] = O[i] - (O[i] - C) * 0.2f;
    }
    S[kCentre] = C;
    // Targets start as a copy, so whatever the passes do not write stays still: the centre, ring
    // 3, the inner ring, and positions 0, 1 and 9.
    std::vector<MeshPoint> T = S;

    const float below = Area(C, O[16], O[31]);
    // The corner orders give both areas the same sign on an ordinary face. The ratio is the side
    // of position 8 over the side of position 16, so 1 means a frontal view.
    const float q = below != 0.0f ? Area(O[8], C, O[31]) / below : 1.0f;  // degenerate: no turn

    float srcX[14], srcY[14];
    for (int j = 0; j < 14; ++j) {
        // The small shift keeps controls off the ring 1 vertices, where inverse-distance weights
        // would blow up. The targets get the same shift, so it adds no movement.
        srcX[j] = S[static_cast<size_t>(kControls[j].ring1)].x + 0.01f;
        srcY[j] = S[static_cast<size_t>(kControls[j].ring1)].y + 0.01f;
    }
    std::vector<int> writeBack = {5, 6, 7, 8};
    for (int i = 17; i <= 45; ++i) writeBack.push_back(i);
    for (int i = 16; i >= 13; --i) writeBack.push_back(i);
    const struct {
        int base;
        float f;
    } passes[3] = {{kRing2, 0.9f}, {kRing1, 0.8f}, {kOutline, 1.0f}};
    for (const auto& pass : passes) {
        float dstX[14], dstY[14];
        for (int j = 0; j < 14; ++j) {
            const MeshPoint r1 = S[static_cast<size_t>(kControls[j].ring1)];
            const MeshPoint o = S[static_cast<size_t>(kControls[j].outline)];
            // The move is a fraction of the gap between ring 1 and the outline. With p1 = 1, entry
            // 0 gives 0.25 * 1.5 = 0.375 in the outline pass; a gap of 20 pixels moves it 7.5
            // pixels inwards.
            const MeshPoint to = r1 + MeshPoint(0.01f, 0.01f) -
                                 (r1 - o) * (kControls[j].coefficient * controls[kControls[j].which] * pass.f);
            dstX[j] = to.x;
            dstY[j] = to.y;
        }
        float inX[kRing], inY[kRing], outX[kRing], outY[kRing];
        for (int k = 0; k < kRing; ++k) {
            inX[k] = S[static_cast<size_t>(pass.base + k)].x;
            inY[k] = S[static_cast<size_t>(pass.base + k)].y;
        }
        // Coordinates go in and come out with y before x. If the solver fails, this ring keeps its
        // source positions and the other passes still run.
        if (!nuvik::MLSD2DpointsDefRigid(inY, inX, kRing, srcY, srcX, dstY, dstX, 14, outY, outX)) continue;
        auto blend = [&](int k, float w) {
            MeshPoint& t = T[static_cast<size_t>(pass.base + k)];
            t = t + (MeshPoint(outX[k], outY[k]) - t) * w;
        };
        auto set = [&](int k) { T[static_cast<size_t>(pass.base + k)] = MeshPoint(outX[k], outY[k]); };
        const bool bothHalves = q > 0.1f && q < 10.0f;
        if (bothHalves || q >= 10.0f) {
            blend(12, 0.75f);
            blend(11, 0.5f);
            blend(10, 0.25f);
        }
        if (bothHalves || q <= 0.1f) {
            // With both halves active, these weights fade from the fully moved position 5 to the
            // fixed position 1.
            blend(4, 0.75f);
            blend(3, 0.5f);
            blend(2, 0.25f);
        }
        if (bothHalves) {
            for (int k : writeBack) set(k);
        } else if (q >= 10.0f) {
            // The first 19 entries are 5 to 8 and 17 to 31, one side down to the chin.
            for (size_t n = 0; n < 19; ++n) set(writeBack[n]);
        } else {
            // The last 19 entries are 31 to 45 and 16 to 13, so the chin belongs to either half.
            for (size_t n = writeBack.size() - 19; n < writeBack.size(); ++n) set(writeBack[n]);
        }
    }
    return FillFaceMesh(mesh, S, T, FaceOutlineTriangles());
}

}  // namespace Orvix
