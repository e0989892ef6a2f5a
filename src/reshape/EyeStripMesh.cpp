/*
 * Builds meshes that push the eyelids away from the eye centre. Each public builder turns its
 * parameters into two per-column rules and a region size; a common routine then samples the curves
 * of both eyes, applies the rules and hands source points, target points and triangles to
 * FillFaceMesh. Row order ties the halves together: points are appended as outer, lid, middle for
 * each lid, and the triangle routine derives its indices from that same order. No state is kept
 * between calls.
 */
#include "reshape/EyeStripMesh.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kColumns = 15;
constexpr float kSeventh = 0.14285715f;

// The minimum is taken per component and keeps signs, so x may come from one argument and y from
// the other.
MeshPoint Min2(MeshPoint a, MeshPoint b) { return MeshPoint(std::min(a.x, b.x), std::min(a.y, b.y)); }

// Control points of one eye: corners A, C (with a margin), boundary ends E, G (region
// size), and the lid control points of the upper and lower lid.
struct EyeFrame {
    MeshPoint A, C, E, G, B[2], centre;
};

EyeFrame MakeEyeFrame(const float* L, int eye, float cornerMargin, float lidMargin, float region) {
    EyeFrame f;
    if (eye == 0) {
        const MeshPoint K = DensePoint(L, 0), K2 = DensePoint(L, 5), c = DensePoint(L, 169), s = DensePoint(L, 84);
        const MeshPoint mA = Min2(c - K, s - K), mC = Min2(K2 - c, K - s);
        const MeshPoint mE = Min2((c - K) * 1.5f, s - K), mG = Min2((K2 - c) * 1.5f, K - s);
        // The x sign differs from the other eye because Min2 gives a negative x when point 84 lies
        // left of the corner. With K.x = 100, s.x = 70 and c.x = 130 the minimum is -30, and a
        // margin of 0.3 puts A.x at 91, outside the corner.
        f.A = MeshPoint(K.x + cornerMargin * mA.x, K.y - cornerMargin * mA.y);
        f.C = MeshPoint(K2.x + cornerMargin * mC.x, K2.y - cornerMargin * mC.y);
        f.E = MeshPoint(K.x + region * mE.x, K.y - region * mE.y);
        f.G = MeshPoint(K2.x + region * mG.x, K2.y - region * mG.y);
        f.centre = c;
    } else {
        const MeshPoint K = DensePoint(L, 10), K2 = DensePoint(L, 15), c = DensePoint(L, 170), s = DensePoint(L, 88);
        const MeshPoint mA = Min2(c - K, s - K2), mC = Min2(K2 - c, s - K2);
        const MeshPoint mE = Min2((c - K) * 1.5f, s - K2), mG = Min2((K2 - c) * 1.5f, s - K2);
        f.A = MeshPoint(K.x - cornerMargin * mA.x, K.y - cornerMargin * mA.y);
        f.C = MeshPoint(K2.x + cornerMargin * mC.x, K2.y + cornerMargin * mC.y);
        f.E = MeshPoint(K.x - region * mE.x, K.y - region * mE.y);
        f.G = MeshPoint(K2.x + region * mG.x, K2.y + region * mG.y);
        f.centre = c;
    }
    const int lids[2][2][2] = {{{2, 3}, {7, 8}}, {{12, 13}, {17, 18}}};
    for (int lid = 0; lid < 2; ++lid) {
        const MeshPoint m = (DensePoint(L, lids[eye][lid][0]) + DensePoint(L, lids[eye][lid][1])) * 0.5f;
        // Subtracting the vector towards the centre moves the lid midpoint outwards: 10 pixels
        // above the centre with a margin of 0.51 becomes 15.1.
        f.B[lid] = m - (f.centre - m) * lidMargin;
    }
    return f;
}

std::vector<MeshPoint> Fit(MeshPoint p, MeshPoint q, MeshPoint r) {
    std::vector<MeshPoint> out;
    ResamplePolyline({p, q, r}, out, kColumns);
    // Callers index all 15 columns, so a short result is padded with its last point and an empty
    // one with p.
    out.resize(kColumns, out.empty() ? p : out.back());
    return out;
}

// Column profile s: n / 7 up to column 7, (15 - n) / 7 from column 8.
float Profile(int n) { return static_cast<float>(n <= 7 ? n : kColumns - n) * kSeventh; }

// Moves of one builder: lid row target and middle row target per column.
struct StripRules {
    float region;  // boundary distance (r or p3)
    std::function<MeshPoint(int eye, int lid, int n, MeshPoint lidPoint, MeshPoint centre)> lidTarget;
    std::function<MeshPoint(int n, MeshPoint middle, const EyeFrame& f)> middleTarget;
};

bool BuildStrips(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, float cornerMargin, float lidMargin,
                 const StripRules& rules) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    std::vector<MeshPoint> S, T;
    S.reserve(180);
    T.reserve(180);
    for (int eye = 0; eye < 2; ++eye) {
        const EyeFrame f = MakeEyeFrame(L, eye, cornerMargin, lidMargin, rules.region);
        const std::vector<MeshPoint> middle = Fit(f.A, f.centre, f.C);
        // Both strips of an eye take their middle row from these targets. Separate targets per lid
        // could pull the common line apart and open a gap through the eye.
        std::vector<MeshPoint> middleTarget(kColumns);
        for (int n = 0; n < kColumns; ++n) middleTarget[static_cast<size_t>(n)] = rules.middleTarget(n, middle[static_cast<size_t>(n)], f);
        for (int lid = 0; lid < 2; ++lid) {
            const std::vector<MeshPoint> lidCurve = Fit(f.A, f.B[lid], f.C);
            const MeshPoint k7 = lidCurve[7];
            // The outer control starts from the lid curve's middle sample, so it grows with the
            // lid margin too. With region 0.35 the factor is 1.05: a lid 10 pixels above the
            // centre puts this control 20.5 pixels above it.
            const std::vector<MeshPoint> outer = Fit(f.E, k7 + (k7 - f.centre) * (3.0f * rules.region), f.G);
            for (int n = 0; n < kColumns; ++n) {
                S.push_back(outer[static_cast<size_t>(n)]);
                // Equal source and target pin the border, so the strip joins the untouched picture
                // without a step.
                T.push_back(outer[static_cast<size_t>(n)]);
            }
            for (int n = 0; n < kColumns; ++n) {
                S.push_back(lidCurve[static_cast<size_t>(n)]);
                T.push_back(rules.lidTarget(eye, lid, n, lidCurve[static_cast<size_t>(n)], f.centre));
            }
            for (int n = 0; n < kColumns; ++n) {
                S.push_back(middle[static_cast<size_t>(n)]);
                T.push_back(middleTarget[static_cast<size_t>(n)]);
            }
        }
    }
    return FillFaceMesh(mesh, S, T, StripTriangles(4, kColumns));
}

const float kW1[15] = {1, 2.5f, 4.5f, 5, 6, 6, 6, 6.5f, 6, 6, 6, 5.7f, 5, 2.5f, 1};
const float kW2[15] = {1, 3, 5, 7, 7.5f, 7, 6.5f, 6, 5.5f, 5, 4.5f, 4, 3, 2, 1};

// Middle-row target shared by 1311 and 2102: towards the corner of its half.
MeshPoint LidRingMiddle(int n, MeshPoint m, const EyeFrame& f, float d, bool offsetProfile) {
    const float s = Profile(n);
    const float a = offsetProfile ? 0.97f * s + 0.03f : s;
    // Columns 0 to 7 go towards A and 8 to 14 towards C, so the line stretches most between
    // columns 7 and 8.
    const MeshPoint corner = n <= 7 ? f.A : f.C;
    // The pull eases off again near the centre: without the offset its factor is 0 at column 0,
    // about 0.33 at column 5 and 0.25 at column 7.
    return m - (f.centre - corner) * (d * a * (1.0f - 0.75f * s));
}

// An empty list counts as strength 0, so its callers still build a mesh, with targets equal to
// sources.
float PositiveStrength(const std::vector<float>& params) {
    const float p0 = params.empty() ? 0.0f : params[0];
    return p0 > 0.0f ? p0 : 0.0f;  // not a number gives 0 as well
}

}  // namespace

// Indices are narrowed to 16 bits, so 3 * strips * columns must not exceed 65536. Each step
// between columns adds four triangles, hence the 12 indices in the reserve.
std::vector<uint16_t> StripTriangles(int strips, int columns) {
    std::vector<uint16_t> t;
    t.reserve(static_cast<size_t>(strips) * (columns - 1) * 12);
    auto add = [&t](int a, int b, int c) {
        t.push_back(static_cast<uint16_t>(a));
        t.push_back(static_cast<uint16_t>(b));
        t.push_back(static_cast<uint16_t>(c));
    };
    for (int k = 0; k < strips; ++k) {
        const int base = 3 * columns * k;
        auto o = [&](int j) { return base + j; };
        auto l = [&](int j) { return base + columns + j; };
        auto m = [&](int j) { return base + 2 * columns + j; };
        for (int s = 1; s < columns; ++s) {
            // The diagonals alternate so that both quads of a step meet at an even lid column:
            // steps 2 and 3 both use l(2). The outer and middle halves therefore mirror each other
            // across the lid row.
            if (s % 2 == 0) {
                add(o(s), l(s), o(s - 1));
                add(l(s - 1), l(s), o(s - 1));
                add(l(s - 1), l(s), m(s - 1));
                add(m(s), l(s), m(s - 1));
            } else {
                add(o(s), l(s - 1), o(s - 1));
                add(o(s), l(s - 1), l(s));
                add(m(s), l(s - 1), l(s));
                add(m(s), l(s - 1), m(s - 1));
            }
        }
    }
    return t;
}

bool BuildEyeEnlargeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    // Unlike the other two builders, this one refuses a short list, because entries up to
    // params[6] are read below.
    if (params.size() < 7) return false;
    const float p0 = params[0];
    const float k = p0 > 0.0f ? params[1] * p0 : 0.0f;
    const float p2 = params[2], p6 = params[6];
    StripRules rules;
    rules.region = params[3];
    rules.lidTarget = [=](int, int lid, int n, MeshPoint K, MeshPoint O) {
        const float u = Profile(n);
        // Raises the profile from p6 at u = 0 to 1 at u = 1; with p6 = 0.2 and u = 3/7 the weight
        // is about 0.54.
        const float w = u * (1.0f - p6) + p6;
        // The lower lid keeps its full push where u is 0 and falls to p2 of it where u is 1.
        const float taper = lid == 1 ? 1.0f - u * (1.0f - p2) : 1.0f;
        return K + (K - O) * (k * w * taper);
    };
    rules.middleTarget = [=](int n, MeshPoint I, const EyeFrame& f) {
        const float u = Profile(n);
        const float w = u * (1.0f - p6) + p6;
        const float r = 1.0f - 0.75f * u;
        return I + ((n <= 7 ? f.A : f.C) - f.centre) * (k * w * r);
    };
    // The lid margin is the corner margin plus an extra, so raising params[4] widens both.
    return BuildStrips(face, mesh, params[4], params[4] + params[5], rules);
}

bool BuildFaceMesh1311(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    const float d = PositiveStrength(params) * 0.24f;
    StripRules rules;
    rules.region = 0.35f;
    rules.lidTarget = [=](int eye, int lid, int n, MeshPoint Lp, MeshPoint c) {
        const float* table = lid == 0 ? kW1 : kW2;
        // The tables are not symmetric. Entry 0 belongs to the end beside dense 84 or 88, which is
        // column 0 for the first eye and column 14 for the second.
        const float w = table[eye == 0 ? n : kColumns - 1 - n];
        const float damp = lid == 0 ? 0.19f : 0.05f;
        // At column 7 of the upper lid w is 6.5, so u is about 0.77; with strength 1 the point
        // moves out by about 0.18 of its distance from the centre.
        const float u = (0.97f * w / 7.0f + 0.03f) * (1.0f - damp * w / 7.0f);
        return Lp - (c - Lp) * (d * u);
    };
    rules.middleTarget = [=](int n, MeshPoint m, const EyeFrame& f) { return LidRingMiddle(n, m, f, d, true); };
    return BuildStrips(face, mesh, 0.3f, 0.51f, rules);
}

bool BuildFaceMesh2102(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    const float d = PositiveStrength(params) * 0.25f;
    StripRules rules;
    rules.region = 0.45f;
    rules.lidTarget = [=](int, int lid, int n, MeshPoint Lp, MeshPoint c) {
        const float s = Profile(n);
        // At column 7 the upper lid takes the whole of d and the lower lid a quarter: 0.25 against
        // 0.0625 for strength 1.
        const float u = lid == 0 ? s : s * (1.0f - 0.75f * s);
        return Lp - (c - Lp) * (d * u);
    };
    // Without the offset the weight at column 0 is 0, so that end of the middle row stays still.
    rules.middleTarget = [=](int n, MeshPoint m, const EyeFrame& f) { return LidRingMiddle(n, m, f, d, false); };
    return BuildStrips(face, mesh, 0.3f, 0.8f, rules);
}

}  // namespace Orvix
