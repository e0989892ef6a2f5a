/*
 * Builds the shared 74-point mouth layout from the face landmarks and derives two families of lip
 * meshes from it. Each builder keeps the source points in S, edits a copy T, and ends with
 * ApplyShift and Finish, which triangulates T and fills the mesh. One family scales the source
 * about the mouth centre first and then reshapes the contours; the other moves the corners first
 * and scales last. The rigid steps read and write selected points of T, so their place in the
 * sequence matters.
 */
#include "reshape/MouthRegionMesh.h"

#include <cmath>

#include "nuvik/MlsRigid.h"
#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kPointCount = 74;
// Keeps controls off the points they deform; many controls are themselves among those points, at
// distance zero without it.
constexpr float kControlOffset = 0.001f;
const int kRing[22] = {120, 153, 154, 155, 156, 157, 140, 147, 143, 168, 167,
                       166, 165, 164, 163, 162, 161, 160, 159, 158, 123, 127};
const int kLipCurve[9] = {50, 73, 74, 75, 76, 77, 78, 79, 58};
// The highest pick is 22, which is why MouthRegionSource demands at least 23 curve points.
const int kCurvePicks[8] = {1, 4, 7, 10, 13, 16, 19, 22};

// One control point of an MLS step: where it starts and where it goes; a control point
// that stays gets the offset on both ends.
struct Control {
    MeshPoint from;
    MeshPoint to;
    bool stays;
};

Control Stay(MeshPoint p) { return {p, p, true}; }
Control Move(MeshPoint from, MeshPoint to) { return {from, to, false}; }

// Deforms the given points (in place) by the controls.
void RigidStep(const std::vector<Control>& controls, std::vector<MeshPoint>& points) {
    const int n = static_cast<int>(controls.size()), m = static_cast<int>(points.size());
    std::vector<float> fromY(n), fromX(n), toY(n), toX(n), inY(m), inX(m), outY(m), outX(m);
    // The start is offset for each control, the end only for one that stays. A stay at x = 10 maps
    // 10.001 to 10.001, while a move from 10 to 12 maps 10.001 to 12.
    for (int i = 0; i < n; ++i) {
        const Control& c = controls[static_cast<size_t>(i)];
        fromX[i] = c.from.x + kControlOffset;
        fromY[i] = c.from.y + kControlOffset;
        toX[i] = c.to.x + (c.stays ? kControlOffset : 0.0f);
        toY[i] = c.to.y + (c.stays ? kControlOffset : 0.0f);
    }
    for (int k = 0; k < m; ++k) {
        inX[k] = points[static_cast<size_t>(k)].x;
        inY[k] = points[static_cast<size_t>(k)].y;
    }
    // On failure the points are left as they came in, and the caller carries on with them.
    if (!nuvik::MLSD2DpointsDefRigid(inY.data(), inX.data(), m, fromY.data(), fromX.data(), toY.data(),
                                     toX.data(), n, outY.data(), outX.data()))
        return;
    for (int k = 0; k < m; ++k) points[static_cast<size_t>(k)] = MeshPoint(outX[k], outY[k]);
}

// Gathers T at the indices, runs the step, writes the results back.
void RigidStepOn(const std::vector<Control>& controls, std::vector<MeshPoint>& T, const std::vector<int>& ids) {
    std::vector<MeshPoint> pts;
    for (int i : ids) pts.push_back(T[static_cast<size_t>(i)]);
    RigidStep(controls, pts);
    for (size_t k = 0; k < ids.size(); ++k) T[static_cast<size_t>(ids[k])] = pts[k];
}

// Both ends of a span are included, so {0, 0} yields the single index 0.
std::vector<int> Range(std::initializer_list<std::pair<int, int>> spans) {
    std::vector<int> ids;
    for (auto [a, b] : spans)
        for (int i = a; i <= b; ++i) ids.push_back(i);
    return ids;
}

// Measured on the source landmarks, not on T, so the shift does not depend on the deformation done
// before it.
MeshPoint Shift(const float* L, float strength) {
    const MeshPoint mid = (DensePoint(L, 62) + DensePoint(L, 54)) * 0.5f;
    return (DensePoint(L, 49) - mid) * (strength * 0.15f);
}

void ApplyShift(std::vector<MeshPoint>& T, MeshPoint d) {
    for (int i : Range({{0, 29}, {64, 71}})) T[static_cast<size_t>(i)] = T[static_cast<size_t>(i)] + d;
    for (int i = 30; i <= 51; ++i) T[static_cast<size_t>(i)] = T[static_cast<size_t>(i)] + d * 0.73f;
}

// The triangulation runs over the target points, and its indices serve S as well because both
// share one numbering. T must hold kPointCount points.
bool Finish(Reshape::FaceMesh* mesh, const std::vector<MeshPoint>& S, const std::vector<MeshPoint>& T) {
    std::vector<uint16_t> indices;
    indices.reserve(300);
    AppendDelaunayIndices(T.data(), kPointCount, 0, nullptr, 0, indices);
    return FillFaceMesh(mesh, S, T, indices);
}

// The constants in which 1305 and 1308 differ.
struct ShrinkVariant {
    float pushLast;     // push-out factor of point 7
    bool sevenControls;
    float ring36;       // T36 follow-up factor
    float ring45, ring44, ring43;
};

bool BuildShrinkMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                     const ShrinkVariant& v) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    std::vector<MeshPoint> S;
    if (!MouthRegionSource(L, S)) return false;
    std::vector<MeshPoint> T = S;
    auto t = [&T](int i) -> MeshPoint& { return T[static_cast<size_t>(i)]; };
    const MeshPoint c = (S[19] + S[12]) * 0.5f;
    // Reads S and overwrites T, so anything done to point i earlier is lost; it has to come before
    // the push, ring and rigid edits of that point.
    auto shrinkFromSource = [&](int i, float f) { t(i) = c + (S[static_cast<size_t>(i)] - c) * f; };

    // The inner points 9 to 15 must be shrunk before the push below, which measures the gap
    // between them and points 1 to 7.
    for (int i = 0; i <= 22; ++i) shrinkFromSource(i, 0.86f);
    const float push[7] = {0.1f, 0.17f, 0.18f, 0.17f, 0.18f, 0.17f, v.pushLast};
    // Gives back the lip thickness lost in the shrink: at k = 2 the gap is 0.86 * 1.17 = 1.006 of
    // its source size.
    for (int k = 1; k <= 7; ++k) t(k) = t(k) + (t(k) - t(k + 8)) * push[k - 1];
    for (int i : Range({{23, 29}, {64, 71}})) shrinkFromSource(i, 0.86f);

    // Controls copy their positions here, after the shrink, so later writes to T do not alter
    // them. Both corners are held while the points between them bend.
    std::vector<Control> controls = {Stay(t(0)), Stay(t(8))};
    if (v.sevenControls) {
        // Only this control goes towards its partner, by 3% of the gap; the minus signs in the
        // others move them away from theirs.
        controls.push_back(Move(t(26), t(26) + (t(19) - t(26)) * 0.03f));
        controls.push_back(Move(t(23), t(23) - (t(16) - t(23)) * 0.12f));
        controls.push_back(Move(t(29), t(29) - (t(22) - t(29)) * 0.12f));
        controls.push_back(Move(t(25), t(25) - (t(18) - t(25)) * 0.14f));
        controls.push_back(Move(t(27), t(27) - (t(20) - t(27)) * 0.14f));
    } else {
        controls.push_back(Move(t(26), t(26) - (t(19) - t(26)) * 0.15f));
        controls.push_back(Move(t(24), t(24) - (t(17) - t(24)) * 0.11f));
        controls.push_back(Move(t(28), t(28) - (t(21) - t(28)) * 0.11f));
    }
    RigidStepOn(controls, T, Range({{0, 0}, {8, 8}, {23, 29}, {64, 71}}));

    // The ring moves in by 11.34% of its distance to the centre against 14% for the lips. The
    // edits below come after it because it rewrites these points from S.
    for (int i = 30; i <= 51; ++i) shrinkFromSource(i, 0.8866f);
    t(30) = t(30) + (t(1) - t(9)) * (0.1f * 0.33f);
    t(36) = t(36) + (t(7) - t(15)) * (v.ring36 * 0.33f);
    const float ring[5] = {0.17f, 0.18f, 0.17f, 0.18f, 0.17f};
    // Carries the ring along with the push of the outer lip points, using the gap after that push.
    // For j = 0, point 31 moves by 0.17 * 0.82 = 0.139 of the gap between points 2 and 10.
    for (int j = 0; j < 5; ++j) t(31 + j) = t(31 + j) + (t(2 + j) - t(10 + j)) * (ring[j] * 0.82f);
    const struct {
        int m, p;
        float f;
    } away[9] = {{48, 16, 0.17f}, {47, 17, 0.15f}, {46, 17, 0.15f}, {45, 18, v.ring45}, {44, 19, v.ring44},
                 {43, 20, v.ring43}, {42, 21, 0.15f}, {41, 21, 0.15f}, {40, 22, 0.17f}};
    // Subtracting moves the ring point away from its lip point: a factor of 0.15 widens their gap
    // to 1.15 times its size.
    for (const auto& a : away) t(a.m) = t(a.m) - (t(a.p) - t(a.m)) * a.f;

    // A missing parameter counts as strength 0, which leaves the shape changes above in force and
    // drops only the shift.
    ApplyShift(T, Shift(L, params.empty() ? 0.0f : params[0]));
    return Finish(mesh, S, T);
}

bool BuildCornerMoveMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                         float cornerFactor, bool pullTowards, float stepDFactor) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    std::vector<MeshPoint> S;
    if (!MouthRegionSource(L, S)) return false;
    std::vector<MeshPoint> T = S;
    auto t = [&T](int i) -> MeshPoint& { return T[static_cast<size_t>(i)]; };
    // The sign of cornerFactor sets the direction. With landmark 49 lying 40 units from 54, 0.143
    // moves the corners 5.72 towards it and -0.25 moves them 10 the other way.
    const MeshPoint v = (DensePoint(L, 49) - DensePoint(L, 54)) * cornerFactor;
    const MeshPoint s0 = S[0], s8 = S[8];
    const Control corner0 = Move(s0, s0 + v), corner8 = Move(s8, s8 + v);

    // Steps A, B, C: the corners move, three lip points stay; the corners themselves are
    // deformed with the run and dropped afterwards.
    const struct {
        int fixedA, fixedB, fixedC, first, last;
    } runs[3] = {{3, 5, 4, 1, 7}, {11, 13, 12, 9, 15}, {18, 20, 19, 16, 22}};
    // The runs touch separate index ranges and share only the corner controls, so none depends on
    // another.
    for (const auto& r : runs) {
        std::vector<Control> controls = {corner0, corner8, Stay(t(r.fixedA)), Stay(t(r.fixedB)), Stay(t(r.fixedC))};
        std::vector<MeshPoint> pts = {s0};
        for (int i = r.first; i <= r.last; ++i) pts.push_back(t(i));
        pts.push_back(s8);
        RigidStep(controls, pts);
        // The corner s0 sits at pts[0], hence the + 1.
        for (int i = r.first; i <= r.last; ++i) t(i) = pts[static_cast<size_t>(i - r.first + 1)];
    }
    // Step D.
    const float sign = pullTowards ? 1.0f : -1.0f;
    // Has to follow the third run, since points 17 and 21 are the aims here and that run has moved
    // them.
    std::vector<Control> controls = {corner0, corner8,
                                     Move(t(24), t(24) + (t(17) - t(24)) * (sign * stepDFactor)),
                                     Move(t(28), t(28) + (t(21) - t(28)) * (sign * stepDFactor)), Stay(t(26))};
    const std::vector<int> ids = Range({{23, 29}, {64, 71}});
    std::vector<MeshPoint> pts = {s0};
    for (int i : ids) pts.push_back(t(i));
    pts.push_back(s8);
    RigidStep(controls, pts);
    for (size_t k = 0; k < ids.size(); ++k) t(ids[k]) = pts[k + 1];

    // The corners get their exact targets, so all four lip contours meet in the same two points.
    t(0) = s0 + v;
    t(8) = s8 + v;
    // Ring points near the corners take a share of the same move; the ring points not listed here
    // stay until the scaling below.
    for (int i : {37, 39, 51}) t(i) = t(i) + v * 0.55f;
    for (int i : {38, 50}) t(i) = t(i) + v * 0.66f;
    t(48) = t(48) + v * 0.44f;
    t(49) = t(49) + v * 0.99f;

    // Here the scaling works on T, so the corner moves survive it, and the centre is taken from
    // the already deformed lips.
    const MeshPoint c = (t(19) + t(12)) * 0.5f;
    for (int i : Range({{0, 29}, {64, 71}})) t(i) = c + (t(i) - c) * 0.956f;
    for (int i = 30; i <= 51; ++i) t(i) = c + (t(i) - c) * 0.967f;

    ApplyShift(T, Shift(L, params.empty() ? 0.0f : params[0]));
    return Finish(mesh, S, T);
}

}  // namespace

// Needs a non-null L that covers landmark indices up to 168. When it returns false, S holds 74
// default points and is not to be used.
bool MouthRegionSource(const float* L, std::vector<MeshPoint>& S) {
    S.assign(kPointCount, MeshPoint());
    std::vector<MeshPoint> lip;
    for (int i : kLipCurve) lip.push_back(DensePoint(L, i));
    std::vector<MeshPoint> curve;
    if (SmoothPolyline(curve, lip, 0.5f) < 23) return false;
    // Source points 0 to 29 are landmarks 50 to 79 in order, so point i is landmark 50 + i.
    for (int i = 0; i < 30; ++i) S[static_cast<size_t>(i)] = DensePoint(L, 50 + i);
    for (int i = 0; i < 22; ++i) S[static_cast<size_t>(30 + i)] = DensePoint(L, kRing[i]);
    // The second landmark gets the rest of the weight: blend(44, 0.81f, 153) takes 0.81 of 44 and
    // 0.19 of 153.
    auto blend = [L](int a, float wa, int b) { return DensePoint(L, a) * wa + DensePoint(L, b) * (1.0f - wa); };
    S[52] = blend(44, 0.81f, 153);
    S[53] = DensePoint(L, 49);
    S[54] = blend(47, 0.81f, 157);
    S[55] = (DensePoint(L, 141) + (DensePoint(L, 147) + DensePoint(L, 140)) * 0.5f) * 0.5f;
    S[56] = blend(145, 0.72f, 147);
    // Works out as half of landmark 141 and a quarter each of 147 and 140; point 63 follows the
    // same pattern.
    S[57] = blend(101, 0.69f, 168);
    S[58] = blend(100, 0.69f, 165);
    S[59] = blend(98, 0.69f, 163);
    S[60] = blend(96, 0.69f, 161);
    S[61] = blend(95, 0.69f, 158);
    S[62] = blend(125, 0.72f, 127);
    S[63] = (DensePoint(L, 121) + (DensePoint(L, 127) + DensePoint(L, 120)) * 0.5f) * 0.5f;
    for (int k = 0; k < 8; ++k) S[static_cast<size_t>(64 + k)] = curve[static_cast<size_t>(kCurvePicks[k])];
    S[72] = blend(124, 0.88f, 95);
    S[73] = blend(144, 0.88f, 101);
    return true;
}

bool BuildFaceMesh1305(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    // Braces follow the field order of ShrinkVariant; true selects the seven-control lower-lip
    // step.
    return BuildShrinkMesh(face, mesh, params, {0.103f, true, 0.103f, 0.12f, 0.08f, 0.12f});
}

bool BuildFaceMesh1308(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildShrinkMesh(face, mesh, params, {0.1f, false, 0.1f, 0.15f, 0.17f, 0.15f});
}

bool BuildFaceMesh1307(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    // Positive factor and true: corners go towards landmark 49 and points 24 and 28 towards their
    // partners.
    return BuildCornerMoveMesh(face, mesh, params, 0.143f, true, 0.19f);
}

bool BuildFaceMesh1310(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    // Both directions are reversed here, and points 24 and 28 move away by 13% of the gap.
    return BuildCornerMoveMesh(face, mesh, params, -0.25f, false, 0.13f);
}

}  // namespace Orvix
