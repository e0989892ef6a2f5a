/*
 * Expands landmarks 0 to 44 into the larger contour layout by copying points, sampling curves
 * through three points and blending neighbours. Jaw, brows and eyes come from HermiteRun, while
 * the points between and below the brows are mixed from contour points already placed. The
 * numbered steps therefore depend on their order. Everything is gathered in a local array and
 * written out at the end.
 */
#include "face/FaceContour.h"

namespace Orvix {

namespace {

using nuvik::Vector2;

Vector2 Add(const Vector2& a, const Vector2& b) { return Vector2(a.x + b.x, a.y + b.y); }
Vector2 Sub(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y); }
Vector2 Mul(const Vector2& a, float s) { return Vector2(a.x * s, a.y * s); }
// a + f (b - a)
Vector2 Toward(const Vector2& a, const Vector2& b, float f) { return Add(a, Mul(Sub(b, a), f)); }

constexpr int kBrowSamples = 2;  // brow, eye and mouth runs give 4 points

}  // namespace

// Returns 2 * samples points on a curve from p0 through p1 to p2. p0 itself is left out, so
// callers store it themselves; p1 is at index samples - 1 and p2 comes last.
std::vector<Vector2> HermiteRun(const Vector2& p0, const Vector2& p1, const Vector2& p2, int samples,
                                float tension) {
    std::vector<Vector2> out;
    if (samples < 1) return out;
    // Doubling the end points gives the end tangents a one-sided difference, such as p1 - p0,
    // without a special case.
    const Vector2 e[5] = {p0, p0, p1, p2, p2};
    out.reserve(static_cast<size_t>(2 * samples));
    for (int s = 0; s < 2; ++s) {
        for (int i = 1; i <= samples; ++i) {
            const float t = float(i) / float(samples);
            const float t2 = t * t, t3 = t2 * t;
            // At t = 1 only h01 is left, so each segment lands exactly on its end point. At t =
            // 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
            const float h00 = 2 * t3 - 3 * t2 + 1, h01 = 3 * t2 - 2 * t3;
            const float h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
            const Vector2 m0 = Mul(Sub(e[s + 2], e[s]), tension);
            const Vector2 m1 = Mul(Sub(e[s + 3], e[s + 1]), tension);
            out.push_back(Add(Add(Mul(e[s + 1], h00), Mul(e[s + 2], h01)),
                              Add(Mul(m0, h10), Mul(m1, h11))));
        }
    }
    return out;
}

void BuildFaceContour(const float* landmarks, float* output) {
    if (landmarks == nullptr || output == nullptr) return;
    const auto L = [landmarks](int k) { return Vector2(landmarks[2 * k], landmarks[2 * k + 1]); };
    Vector2 o[kFaceContourPointCount];
    // Copies run points [0, count) of a run to o[first...].
    const auto put = [&o](int first, const std::vector<Vector2>& run, size_t count) {
        for (size_t i = 0; i < count && i < run.size(); ++i) o[first + int(i)] = run[i];
    };

    // 1. Jaw.
    o[0] = L(26);
    put(1, HermiteRun(L(26), L(27), L(28), 5, 0.5f), 10);
    // Six samples give 12 points; the twelfth is L(30), which is stored separately as o[22].
    put(11, HermiteRun(L(28), L(29), L(30), 6, 0.5f), 11);
    o[22] = L(30);
    put(23, HermiteRun(L(30), L(31), L(32), 5, 0.5f), 10);

    // 2. First brow.
    const Vector2 x = Add(L(2), Mul(Sub(L(1), L(3)), 0.9f));
    o[37] = x;
    o[33] = L(0);
    put(34, HermiteRun(L(0), L(1), x, kBrowSamples, 0.5f), 4);
    o[38] = L(2);
    put(39, HermiteRun(L(2), L(3), L(0), kBrowSamples, 0.5f), 4);
    // Replaces the sampled point, so it must follow both runs: it reads o[35] from the first and
    // o[40] and o[41] from the second.
    o[34] = Add(o[41], Mul(Sub(o[35], o[40]), 0.8f));

    // 3. Second brow (replaces o[42]).
    const Vector2 y = Add(L(11), Mul(Sub(L(10), L(12)), 0.9f));
    o[42] = y;
    put(43, HermiteRun(y, L(10), L(9), kBrowSamples, 0.5f), 4);
    o[46] = L(9);
    put(47, HermiteRun(L(9), L(12), L(11), kBrowSamples, 0.5f), 4);
    o[45] = Add(o[47], Mul(Sub(o[44], o[48]), 0.8f));

    // 4. First eye.
    o[59] = L(8);
    o[60] = Mul(Add(Add(L(4), L(5)), Add(L(6), L(7))), 0.25f);
    o[51] = L(4);
    put(52, HermiteRun(L(4), L(5), L(6), kBrowSamples, 1.0f), 4);
    // The fourth point would repeat L(4), already held by o[51], so three are taken.
    put(56, HermiteRun(L(6), L(7), L(4), kBrowSamples, 1.0f), 3);

    // 5. Second eye.
    o[69] = L(17);
    o[70] = Mul(Add(Add(L(13), L(14)), Add(L(15), L(16))), 0.25f);
    o[61] = L(15);
    put(62, HermiteRun(L(15), L(14), L(13), kBrowSamples, 1.0f), 4);
    put(66, HermiteRun(L(13), L(16), L(15), kBrowSamples, 1.0f), 3);

    // 6. Between the brows.
    o[71] = Add(L(21), Mul(Sub(Mul(Add(o[38], o[50]), 0.5f), L(21)), 0.736f));
    o[72] = Toward(o[71], L(21), 0.34f);
    o[73] = Toward(o[71], L(21), 0.67f);
    o[74] = L(21);

    // 7. Copied.
    o[77] = L(18);
    o[80] = L(19);
    o[83] = L(20);

    // 8. Beside the brows.
    o[75] = Mul(Add(o[71], o[55]), 0.5f);
    o[75] = Toward(o[75], o[72], 0.04f);
    o[85] = Mul(Add(o[71], o[61]), 0.5f);
    o[85] = Toward(o[85], o[72], 0.04f);

    // 9.
    o[79] = Add(Mul(o[77], 0.51f), Mul(o[80], 0.49f));
    o[81] = Add(Mul(o[83], 0.51f), Mul(o[80], 0.49f));
    // Extends the line from o[74] through o[79] by 30%: heights 100 and 120 give 126.
    o[78] = Add(o[79], Mul(Sub(o[79], o[74]), 0.3f));
    o[82] = Add(o[81], Mul(Sub(o[81], o[74]), 0.3f));

    // 10. The second side is pushed along o83 - o74.
    o[76] = Add(Mul(o[73], 0.51f), Mul(o[77], 0.49f));
    o[76] = Add(o[76], Mul(Sub(o[76], o[74]), 0.2f));
    o[84] = Add(Mul(o[73], 0.51f), Mul(o[83], 0.49f));
    o[84] = Add(o[84], Mul(Sub(o[83], o[74]), 0.2f));

    // 11. Mouth.
    o[86] = L(22);
    o[87] = L(33);
    o[88] = L(34);
    o[89] = L(23);
    o[90] = L(35);
    o[91] = L(36);
    o[92] = L(24);
    // The first sample is the half-way point of the first segment: the middle of L(24) and L(37)
    // plus an eighth of L(37) - L(25).
    o[93] = HermiteRun(L(24), L(37), L(25), kBrowSamples, 1.0f)[0];
    o[94] = L(37);
    o[95] = L(25);
    o[96] = L(38);
    o[97] = HermiteRun(L(22), L(38), L(25), kBrowSamples, 1.0f)[0];
    o[98] = L(22);
    o[99] = L(39);
    o[100] = L(40);
    o[101] = L(41);
    o[102] = L(24);
    o[103] = L(42);
    o[104] = L(43);
    o[105] = L(44);

    // Landmarks are no longer read here, so output may overlap the input.
    for (int i = 0; i < kFaceContourPointCount; ++i) {
        output[2 * i] = o[i].x;
        output[2 * i + 1] = o[i].y;
    }
}

}  // namespace Orvix
