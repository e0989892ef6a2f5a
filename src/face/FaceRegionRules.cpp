// Region rules of the dense face. The rules turn and scale with the face: every curve is
// taken in the frame of its own chord and every other construction is a mean or a
// linear blend of points.
#include "face/FaceRegionRules.h"

#include <cmath>
#include <initializer_list>

#include "nuvik/MathUtils.h"

namespace Orvix {
namespace {

inline FacePoint L(const float* lm, int k) { return FacePoint(lm[2 * k], lm[2 * k + 1]); }
inline FacePoint Mid(const FacePoint& a, const FacePoint& b) {
    return FacePoint((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}
inline FacePoint Lerp(const FacePoint& a, const FacePoint& b, float t) {
    return FacePoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}
inline float Dist(const FacePoint& a, const FacePoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Curve(c...; n) samples [from, to] written to dense from `at`.
void Samples(std::initializer_list<FacePoint> control, int n, int from, int to,
             FacePoint* dense, int at) {
    // At most 8 control points and an n of 16 fit here. The curve is finished before the first
    // write, so a rule may pass control points from the dense range it is filling.
    FacePoint ctrl[8];
    int m = 0;
    for (const FacePoint& p : control) ctrl[m++] = p;
    FacePoint out[16];
    ResampleLagrangeCurve(ctrl, m, out, n);
    for (int k = from; k <= to; ++k) dense[at++] = out[k];
}

// Divides the gap between the inner lips by the lip thickness, so the answer does not depend on
// face size. The thickness is the mean of both lips, capped at the mouth width over 4.5. Lips of
// 10 and 14 pixels on a mouth 45 wide give a mean of 12, capped to 10; with threshold 0.54 the gap
// must then exceed 5.4 pixels.
bool MouthOpen(const float* lm, int lowerOuter, int lowerInner, int upperInner, int upperOuter,
               int cornerA, int cornerB, float threshold) {
    if (lm == nullptr) return false;
    const float lower = Dist(L(lm, lowerOuter), L(lm, lowerInner));
    const float upper = Dist(L(lm, upperInner), L(lm, upperOuter));
    float thickness = (lower + upper) * 0.5f;
    const float cap = Dist(L(lm, cornerA), L(lm, cornerB)) / 4.5f;
    if (cap < thickness) thickness = cap;
    if (!(thickness > 0.0f)) return false;
    return Dist(L(lm, lowerInner), L(lm, upperInner)) / thickness > threshold;
}

// The lower outer lip D73-D79 from 7 control points, left corner to right corner.
void LowerOuterLip(const FacePoint control[7], FacePoint* dense, int at) {
    // The null output asks for the count alone, so smooth is filled only once the size is known to
    // fit. 19 is the least count that covers the last fixed pick, index 18.
    const int count = nuvik::CMathUtils::SmoothLines2(control, 7, 0.5f, 6, nullptr);
    FacePoint smooth[64];
    if (count < 19 || count > 64) return;
    nuvik::CMathUtils::SmoothLines2(control, 7, 0.5f, 6, smooth);
    const int picks[4] = {5, 10, 15, 18};
    int written = 0;
    for (int p : picks) dense[at + written++] = smooth[p];
    if (count > 22) {
        // From index 21 on, one sample in five is taken, never past count - 2. A count of 33 gives
        // extra = 3 and indices 21, 26 and 31, which completes the seven points.
        const int extra = (count - 23) / 5 + 1;
        for (int k = 0; k < extra && written < 7; ++k) dense[at + written++] = smooth[21 + 5 * k];
    }
}

}  // namespace

void ResampleLagrangeCurve(const FacePoint* control, int controlCount, FacePoint* out, int n) {
    nuvik::CMathUtils::LagrangePolyfit(control, controlCount, out, n);
}

bool IsMouthOpen77(const float* landmarks) {
    return MouthOpen(landmarks, 25, 43, 40, 23, 24, 22, 0.54f);
}

bool IsMouthOpen106(const float* landmarks) {
    return MouthOpen(landmarks, 95, 104, 100, 89, 92, 86, 0.29f);
}

// The first point lies between dense brow points D25 and D30, so the brows must be mapped before.
// n[1] must also precede n[2] and n[5], which are halved from it.
int FitNose106(const float* lm, int start, FacePoint* d) {
    FacePoint* n = d + start;
    n[0] = Mid(d[25], d[30]);
    n[1] = Mid(L(lm, 75), L(lm, 85));
    n[2] = Mid(n[1], L(lm, 76));
    n[3] = L(lm, 76);
    n[4] = Mid(L(lm, 77), L(lm, 78));
    n[5] = Mid(L(lm, 84), n[1]);
    n[6] = L(lm, 84);
    n[7] = Mid(L(lm, 82), L(lm, 83));
    n[8] = L(lm, 74);
    n[9] = L(lm, 80);
    return start + 10;
}

// Reads landmarks only, so unlike the 106-point rule it does not depend on mapped brows. Two
// straight lines leave n[1], to L18 and to L20, and each gives its two inner samples.
int FitNose77(const float* lm, int start, FacePoint* d) {
    FacePoint* n = d + start;
    n[0] = Mid(L(lm, 2), L(lm, 11));
    n[1] = Mid(L(lm, 6), L(lm, 15));
    const FacePoint leftLine[2] = {n[1], L(lm, 18)};
    FacePoint four[4];
    nuvik::CMathUtils::LagrangePolyfit(leftLine, 2, four, 4);
    n[2] = four[1];
    n[3] = four[2];
    n[4] = L(lm, 18);
    Samples({n[1], L(lm, 20)}, 4, 1, 2, n, 5);
    n[7] = L(lm, 20);
    n[8] = L(lm, 21);
    n[9] = L(lm, 19);
    return start + 10;
}

int FitLips106(const float* lm, int start, FacePoint* d) {
    FacePoint* p = d + start;
    p[0] = L(lm, 86);
    p[1] = L(lm, 87);
    p[2] = Mid(L(lm, 87), L(lm, 88));
    p[3] = L(lm, 88);
    p[4] = L(lm, 89);
    p[5] = L(lm, 90);
    p[6] = Mid(L(lm, 90), L(lm, 91));
    p[7] = L(lm, 91);
    p[8] = L(lm, 92);
    // Each inner lip line is two curves meeting at a middle landmark. Samples 1-4 end on that
    // landmark and samples 1-3 continue after it, so it appears once and the mouth corners,
    // already in p[0] and p[8], are left out. That gives seven points a line.
    Samples({L(lm, 86), L(lm, 99), L(lm, 100)}, 5, 1, 4, p, 9);
    Samples({L(lm, 100), L(lm, 101), L(lm, 92)}, 5, 1, 3, p, 13);
    Samples({L(lm, 86), L(lm, 105), L(lm, 104)}, 5, 1, 4, p, 16);
    Samples({L(lm, 104), L(lm, 103), L(lm, 92)}, 5, 1, 3, p, 20);
    const FacePoint lower[7] = {L(lm, 86), L(lm, 97), L(lm, 96), L(lm, 95),
                                L(lm, 94), L(lm, 93), L(lm, 92)};
    LowerOuterLip(lower, p, 23);
    return start + 30;
}

// Keeps the slot order of FitLips106, because later rules address lip points by dense number
// whichever layout was used.
int FitLips77(const float* lm, int start, FacePoint* d) {
    FacePoint* p = d + start;
    const int upper[9] = {22, 33, 70, 34, 23, 35, 71, 36, 24};
    for (int k = 0; k < 9; ++k) p[k] = L(lm, upper[k]);
    p[9] = Mid(L(lm, 39), L(lm, 63));
    p[10] = L(lm, 39);
    p[11] = L(lm, 65);
    p[12] = L(lm, 40);
    p[13] = L(lm, 66);
    p[14] = L(lm, 41);
    p[15] = Mid(L(lm, 41), L(lm, 64));
    p[16] = Mid(L(lm, 44), L(lm, 63));
    p[17] = L(lm, 44);
    p[18] = L(lm, 67);
    p[19] = L(lm, 43);
    p[20] = L(lm, 68);
    p[21] = L(lm, 42);
    p[22] = Mid(L(lm, 42), L(lm, 64));
    const FacePoint lower[7] = {L(lm, 22), L(lm, 61), L(lm, 38), L(lm, 25),
                                L(lm, 37), L(lm, 62), L(lm, 24)};
    LowerOuterLip(lower, p, 23);
    return start + 30;
}

void FitForeheadArc(const FacePoint& m, const FacePoint& chin, const FacePoint& leftTemple,
                    const FacePoint& rightTemple, const FacePoint& eyeAxis, FacePoint* d) {
    const float len = std::hypot(eyeAxis.x, eyeAxis.y);
    // Coinciding eye points give no direction, so the eye line falls back to horizontal.
    const float hx = len > 0.0f ? eyeAxis.x / len : 1.0f;
    const float hy = len > 0.0f ? eyeAxis.y / len : 0.0f;
    const float vx = -hy, vy = hx;
    const float dx = m.x - chin.x, dy = m.y - chin.y;
    // For an upright face with the chin at (100, 300) and M at (100, 200), along is 0 and across
    // is -180, which puts the top at (100, 120).
    const float along = (dx * hx + dy * hy) * 2.0f;
    const float across = (dx * vx + dy * vy) * 1.8f;
    const FacePoint top(chin.x + along * hx + across * vx, chin.y + along * hy + across * vy);
    // The weights add up to 1, so the control point moves with the face. It lies two thirds of the
    // way from M to the far corner of the parallelogram over top and temple: top (100, 120),
    // temple (40, 200) and M (100, 200) give about (60, 146.7).
    const auto corner = [&](const FacePoint& temple) {
        return FacePoint((2.0f / 3.0f) * top.x + (2.0f / 3.0f) * temple.x - (1.0f / 3.0f) * m.x,
                         (2.0f / 3.0f) * top.y + (2.0f / 3.0f) * temple.y - (1.0f / 3.0f) * m.y);
    };
    Samples({top, corner(leftTemple), leftTemple}, 5, 0, 4, d, 80);
    Samples({top, corner(rightTemple), rightTemple}, 5, 1, 4, d, 85);
}

// Needs the nose point D40 and the finished arc. The end samples are dropped because they are D82
// and D86 themselves.
int FitForeheadLine(const float* /*landmarks*/, int start, FacePoint* d) {
    Samples({d[82], Mid(d[40], d[80]), d[86]}, 7, 1, 5, d, start);
    return start + 5;
}

namespace {
// One cheek; `m` maps the left-side dense numbers used by the rule to this side's.
struct CheekSide {
    int jaw89, jaw90, jaw91, jaw92, jaw93, jaw94, nose42, nose43, nose44, corner, otherCorner,
        eye7, temple84, first;
};

// Builds twenty points from nose, mouth, eye and outline points already in d. Later rules read
// some by absolute number: c[7], c[10] and c[11] are D120, D123 and D124 on the left, D140, D143
// and D144 on the right.
void FitCheek(const CheekSide& s, int start, FacePoint* d) {
    FacePoint* c = d + start;
    const FacePoint corner = d[s.corner];
    const FacePoint other = d[s.otherCorner];
    // A point just outside the mouth corner, a tenth of the mouth width away.
    const FacePoint k(corner.x + 0.1f * (corner.x - other.x), corner.y + 0.1f * (corner.y - other.y));
    Samples({d[s.jaw89], d[s.nose43]}, 6, 1, 4, c, 0);
    Samples({d[s.jaw90], d[s.nose44]}, 5, 1, 3, c, 4);
    Samples({Mid(d[s.nose44], corner), d[s.jaw91]}, 4, 0, 2, c, 7);
    Samples({k, d[s.jaw94]}, 4, 1, 2, c, 10);
    // The rule now feeds on its own results: c[10] starts this line and c[2] helps to start the
    // last curve, so the calls above must stay first.
    Samples({c[10], d[s.jaw93]}, 3, 1, 1, c, 12);
    FacePoint six[6];
    const FacePoint line[2] = {d[s.jaw92], k};
    ResampleLagrangeCurve(line, 2, six, 6);
    c[13] = six[2];
    c[14] = six[4];
    Samples({Mid(d[s.eye7], c[2]), d[s.temple84], d[s.nose42]}, 7, 1, 5, c, 15);
}
}  // namespace

int FitLeftCheek(const float* /*landmarks*/, int start, FacePoint* d) {
    FitCheek({89, 90, 91, 92, 93, 94, 42, 43, 44, 50, 58, 7, 84, 113}, start, d);
    return start + 20;
}

int FitRightCheek(const float* /*landmarks*/, int start, FacePoint* d) {
    // Dense jaw points run from left to right, so this side lists them backwards and swaps the
    // mouth corners, which keeps the point k on the outer side.
    FitCheek({107, 106, 105, 104, 103, 102, 45, 46, 47, 58, 50, 18, 88, 133}, start, d);
    return start + 20;
}

// Runs from the left cheek to the right one twice, above the mouth through p and below it through
// a, c and b, so both cheeks must be filled before.
int FitNoseMouthRing(const float* /*landmarks*/, int start, FacePoint* d) {
    FacePoint* r = d + start;
    const FacePoint p = Mid(d[54], d[49]);
    Samples({d[120], p}, 4, 1, 2, r, 0);
    r[2] = p;
    Samples({p, d[140]}, 4, 1, 2, r, 3);
    const FacePoint a = Lerp(d[74], d[96], 0.4f);
    const FacePoint b = Lerp(d[78], d[100], 0.4f);
    const FacePoint c = Lerp(d[76], d[98], 0.3333f);
    Samples({d[123], a, c}, 7, 1, 5, r, 5);
    r[10] = c;
    Samples({c, b, d[143]}, 7, 1, 5, r, 11);
    return start + 16;
}

int FitForeheadGrid(int start, FacePoint* d) {
    FacePoint* g = d + start;  // g[0] is D175
    Samples({d[84], d[83], d[82], d[81], d[80]}, 9, 0, 8, g, 0);
    Samples({d[80], d[85], d[86], d[87], d[88]}, 9, 1, 8, g, 9);
    FacePoint c[5];
    // Five points lead from the forehead top down to D40. Each is joined to arc samples left and
    // right of the top in rows of 3, 3, 5, 5 and 7 points; these 23 and the 17 on the arc make 40.
    for (int k = 0; k < 5; ++k) c[k] = Lerp(d[80], d[40], (k + 1) / 6.0f);
    // Takes absolute dense numbers and subtracts 175, so the rule works only with that start.
    const auto at = [&](int i) -> const FacePoint& { return g[i - 175]; };
    FacePoint* o = g + 17;  // D192
    o[0] = Mid(at(181), c[0]); o[1] = c[0]; o[2] = Mid(c[0], at(185));
    o[3] = Mid(at(180), c[1]); o[4] = c[1]; o[5] = Mid(c[1], at(186));
    o[6] = Lerp(at(179), c[2], 1.0f / 3.0f); o[7] = Lerp(at(179), c[2], 2.0f / 3.0f); o[8] = c[2];
    o[9] = Lerp(c[2], at(187), 1.0f / 3.0f); o[10] = Lerp(c[2], at(187), 2.0f / 3.0f);
    o[11] = Lerp(at(178), c[3], 1.0f / 3.0f); o[12] = Lerp(at(178), c[3], 2.0f / 3.0f); o[13] = c[3];
    o[14] = Lerp(c[3], at(188), 1.0f / 3.0f); o[15] = Lerp(c[3], at(188), 2.0f / 3.0f);
    for (int k = 0; k < 3; ++k) {
        o[16 + k] = Lerp(at(177), c[4], (k + 1) / 4.0f);
        o[20 + k] = Lerp(c[4], at(189), (k + 1) / 4.0f);
    }
    o[19] = c[4];
    return start + 40;
}

// Copies D80-D107 three times, pushed away from D48 in the same order. A point 100 pixels from the
// centre lands at 110, 120 and 130.
int ExpandOutlines(int start, FacePoint* d) {
    const FacePoint centre = d[48];
    const float factors[3] = {0.1f, 0.2f, 0.3f};
    for (int ring = 0; ring < 3; ++ring) {
        for (int k = 0; k < 28; ++k) {
            const FacePoint& p = d[80 + k];
            d[start + 28 * ring + k] = FacePoint(p.x + (p.x - centre.x) * factors[ring],
                                                 p.y + (p.y - centre.y) * factors[ring]);
        }
    }
    return start + 84;
}

// Built like the lower half of FitNoseMouthRing, but 0.7 instead of 0.4 of the way toward the jaw
// and from the next cheek points, D124 and D144.
int FitChin(int start, FacePoint* d) {
    const FacePoint a = Lerp(d[74], d[96], 0.7f);
    const FacePoint b = Lerp(d[76], d[98], 0.6666f);
    const FacePoint c = Lerp(d[78], d[100], 0.7f);
    Samples({d[124], a, b}, 7, 1, 5, d, start);
    d[start + 5] = b;
    Samples({b, c, d[144]}, 7, 1, 5, d, start + 6);
    return start + 11;
}

}  // namespace Orvix
