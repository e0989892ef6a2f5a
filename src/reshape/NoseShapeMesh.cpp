/*
 * Reshapes the nose with five controls on a fixed mesh of 64 points. The landmarks are mixed into
 * a source array, and a copy receives pulls towards two lines: one through points 1 and 3 for
 * width, one through points 7 and 19 for length. PullToLine measures on the source and adds to the
 * target, so overlapping pulls sum up. The step towards the tip reads the target instead, which
 * ties it to its place between the two groups. Points 38 to 63 stay where they are and hold the
 * mesh's surroundings.
 */
#include "reshape/NoseShapeMesh.h"

#include <iterator>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

// Triangles are fixed, so the numbering of C must stay as it is.
const uint16_t kTriangles[] = {
    0, 12, 6, 2, 20, 26, 20, 2, 25, 1, 13, 7, 13, 1, 2, 1, 19, 25, 19, 1, 24, 1, 7, 12,
    2, 1, 25, 30, 8, 31, 2, 3, 14, 3, 2, 26, 2, 14, 8, 3, 4, 15, 4, 3, 27, 50, 5, 51,
    5, 50, 17, 17, 50, 49, 4, 5, 17, 6, 40, 39, 40, 6, 41, 2, 8, 13, 15, 14, 3, 14, 15, 9,
    10, 16, 11, 7, 30, 42, 4, 17, 16, 11, 33, 10, 33, 11, 47, 9, 10, 32, 10, 33, 32, 11, 48, 47,
    48, 11, 49, 15, 4, 16, 11, 16, 17, 11, 17, 49, 18, 63, 62, 24, 0, 18, 26, 27, 3, 27, 26, 21,
    34, 19, 60, 20, 34, 35, 28, 4, 27, 20, 21, 26, 21, 20, 35, 22, 28, 27, 28, 22, 23, 21, 22, 27,
    22, 21, 36, 36, 21, 35, 52, 29, 53, 29, 52, 5, 23, 22, 37, 55, 23, 37, 23, 55, 54, 28, 23, 29,
    29, 23, 53, 31, 9, 32, 43, 42, 30, 30, 31, 43, 43, 31, 44, 31, 32, 44, 32, 33, 45, 33, 47, 46,
    33, 46, 45, 34, 60, 59, 58, 35, 59, 35, 58, 36, 22, 36, 37, 35, 34, 59, 36, 58, 57, 57, 37, 36,
    37, 57, 56, 37, 56, 55, 42, 41, 7, 44, 32, 45, 51, 5, 52, 53, 23, 54, 60, 19, 61, 62, 61, 18,
    12, 1, 0, 1, 24, 0, 7, 8, 13, 7, 30, 8, 8, 14, 9, 8, 31, 9, 19, 20, 25, 19, 34, 20,
    6, 12, 7, 6, 41, 7, 18, 61, 19, 18, 19, 24, 6, 0, 38, 39, 6, 38, 38, 0, 18, 38, 63, 18,
    4, 28, 29, 4, 5, 29, 9, 10, 15, 15, 16, 10,
};
static_assert(sizeof(kTriangles) / sizeof(kTriangles[0]) == 300, "100 triangles");

// Pulls target points towards their feet on the line through source points a and b.
void PullToLine(const std::vector<MeshPoint>& S, std::vector<MeshPoint>& T, int a, int b, int first,
                int last, float w) {
    const MeshPoint pa = S[static_cast<size_t>(a)], ab = S[static_cast<size_t>(b)] - pa;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // Written as a negation so that a NaN length also returns here.
    if (!(len2 > 0.0f)) return;  // no line: no pull
    for (int i = first; i <= last; ++i) {
        const MeshPoint s = S[static_cast<size_t>(i)];
        // Not clamped to 0..1: the foot may lie beyond either end point, as the line is treated as
        // endless.
        const float t = ((s.x - pa.x) * ab.x + (s.y - pa.y) * ab.y) / len2;
        const MeshPoint foot = pa + ab * t;
        T[static_cast<size_t>(i)] = T[static_cast<size_t>(i)] + (foot - s) * w;
    }
}

}  // namespace

bool BuildNoseShapeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh || params.size() < 5) return false;
    const float* L = face->points;
    auto P = [L](int i) { return DensePoint(L, i); };
    std::vector<MeshPoint> C(64);
    auto mix2 = [&P](float a, int x, float b, int y) { return P(x) * a + P(y) * b; };
    C[0] = P(40);
    C[1] = P(41);
    C[2] = mix2(0.5f, 42, 0.5f, 45);
    C[3] = mix2(0.5f, 43, 0.5f, 46);
    C[4] = P(48);
    C[5] = P(49);
    C[6] = mix2(0.3f, 25, 0.7f, 40);
    C[7] = mix2(0.3f, 5, 0.7f, 41);
    C[8] = P(42);
    C[9] = P(43);
    C[10] = P(44);
    C[11] = mix2(0.3f, 44, 0.7f, 153);
    // Halfway between a side point and the middle of the nose: points 12 to 17 pair 6 to 11 with
    // 1, 2, 3, 4, 4 and 5. The second loop does the same for 18 to 23.
    for (int k = 0; k < 6; ++k) C[static_cast<size_t>(12 + k)] = (C[static_cast<size_t>(6 + k)] + C[static_cast<size_t>(k < 3 ? k + 1 : (k == 3 || k == 4 ? 4 : 5))]) * 0.5f;
    C[18] = mix2(0.3f, 30, 0.7f, 40);
    C[19] = mix2(0.3f, 10, 0.7f, 41);
    C[20] = P(45);
    C[21] = P(46);
    C[22] = P(47);
    C[23] = mix2(0.3f, 47, 0.7f, 157);
    for (int k = 0; k < 6; ++k) C[static_cast<size_t>(24 + k)] = (C[static_cast<size_t>(18 + k)] + C[static_cast<size_t>(k < 3 ? k + 1 : (k == 3 || k == 4 ? 4 : 5))]) * 0.5f;
    C[30] = P(132);
    C[31] = P(116);
    C[32] = P(119);
    C[33] = P(120) * 0.4f + P(44) * 0.4f + P(121) * 0.2f;
    C[34] = P(148);
    C[35] = P(136);
    C[36] = P(139);
    C[37] = P(141) * 0.2f + P(47) * 0.4f + P(140) * 0.4f;
    // Continues the line from landmark 41 through 40 by a quarter of its length. It must be set
    // before points 39 and 63, which mix it in.
    C[38] = P(40) + (P(40) - P(41)) * 0.25f;
    C[39] = P(25) * 0.6f + C[38] * 0.4f;
    C[40] = P(25);
    C[41] = mix2(0.7f, 25, 0.3f, 5);
    C[42] = P(5);
    C[43] = P(131);
    C[44] = P(115);
    C[45] = P(118);
    C[46] = P(121);
    C[47] = mix2(0.5f, 121, 0.5f, 120);
    C[48] = P(120);
    for (int k = 0; k < 5; ++k) C[static_cast<size_t>(49 + k)] = P(153 + k);
    C[54] = P(140);
    C[55] = mix2(0.5f, 141, 0.5f, 140);
    C[56] = P(141);
    C[57] = P(138);
    C[58] = P(135);
    C[59] = P(149);
    C[60] = P(10);
    C[61] = mix2(0.7f, 30, 0.3f, 10);
    C[62] = P(30);
    C[63] = P(30) * 0.6f + C[38] * 0.4f;

    const std::vector<MeshPoint>& S = C;
    std::vector<MeshPoint> T = C;
    auto t = [&T](int i) -> MeshPoint& { return T[static_cast<size_t>(i)]; };
    const float a = 0.11f * params[0], b = 0.08f * params[1], c = 0.1f * params[2];
    // Positive values pull towards the cross line with 0.08, negative ones push away with 0.06.
    const float d = params[3] > 0.0f ? 0.08f * params[3] : 0.06f * params[3];
    const float e = 0.3f * params[4];

    // Ranges overlap on purpose of summing: with the first three parameters at 1, point 9 gets
    // 0.11 + 0.075 + 0.064 = 0.249 of its way to the line.
    PullToLine(S, T, 1, 3, 7, 11, a);
    PullToLine(S, T, 1, 3, 19, 23, a);
    PullToLine(S, T, 1, 3, 12, 17, 0.8f * a + c);
    PullToLine(S, T, 1, 3, 24, 29, 0.8f * a + c);
    PullToLine(S, T, 1, 3, 6, 9, 0.75f * c);
    PullToLine(S, T, 1, 3, 18, 21, 0.75f * c);
    // Moves 30 to 33 away from their partners 43 to 46 when a is positive, by 8.8% of the gap at
    // params[0] = 1.
    for (int k = 0; k < 4; ++k) t(30 + k) = t(30 + k) - (S[static_cast<size_t>(43 + k)] - S[static_cast<size_t>(30 + k)]) * (0.8f * a);
    PullToLine(S, T, 1, 3, 14, 17, 0.8f * b);
    PullToLine(S, T, 1, 3, 9, 11, 0.8f * b);
    PullToLine(S, T, 1, 3, 32, 33, 0.8f * b);
    PullToLine(S, T, 1, 3, 26, 29, 0.8f * b);
    PullToLine(S, T, 1, 3, 21, 23, 0.8f * b);
    PullToLine(S, T, 1, 3, 36, 37, 0.8f * b);
    // The partners on this side run backwards: 34 pairs with 59, 37 with 56.
    for (int k = 0; k < 4; ++k) t(34 + k) = t(34 + k) - (S[static_cast<size_t>(59 - k)] - S[static_cast<size_t>(34 + k)]) * (0.8f * a);
    // Points 3 and 4 have not moved yet, so this is still their source midpoint; after the length
    // pulls below it would not be.
    const MeshPoint tip = (t(3) + t(4)) * 0.5f;
    // Works on the positions left by the width pulls. With params[4] = 1, e is 0.3, so 15 and 27
    // go 30% of the way, 16 and 28 go 18%, and 17 and 29 go 9%.
    for (auto [i, f] : {std::pair<int, float>{15, 1.0f}, {27, 1.0f}, {16, 0.6f}, {28, 0.6f}, {17, 0.3f}, {29, 0.3f}})
        t(i) = t(i) + (tip - t(i)) * (f * e);
    // The middle points take the full weight and those further out less, which spreads the change
    // in length. Points 7 and 19 define the line, so their own pull is zero.
    PullToLine(S, T, 7, 19, 1, 4, d);
    PullToLine(S, T, 7, 19, 7, 10, 0.55f * d);
    PullToLine(S, T, 7, 19, 19, 22, 0.55f * d);
    PullToLine(S, T, 7, 19, 13, 16, 0.7f * d);
    PullToLine(S, T, 7, 19, 25, 28, 0.7f * d);
    PullToLine(S, T, 7, 19, 30, 37, 0.32f * d);
    PullToLine(S, T, 7, 19, 5, 5, 0.4f * d);
    PullToLine(S, T, 7, 19, 11, 11, 0.2f * d);
    PullToLine(S, T, 7, 19, 17, 17, 0.27f * d);
    PullToLine(S, T, 7, 19, 29, 29, 0.27f * d);
    PullToLine(S, T, 7, 19, 23, 23, 0.2f * d);
    // S and T share one numbering and length, so the fixed table serves both.
    return FillFaceMesh(mesh, S, T, std::vector<uint16_t>(std::begin(kTriangles), std::end(kTriangles)));
}

}  // namespace Orvix
