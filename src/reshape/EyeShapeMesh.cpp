/*
 * Lays four rings around each eye from the landmarks, bends the inner three through five controls
 * and hands source and target to FillFaceMesh with a fixed triangle list. The controls work in
 * place on T, so each takes its distances and axes from what the earlier ones left, and changing
 * their order changes the result. Distances to the unmoved outer ring scale or cap the size, width
 * and eye-distance moves. Width and height shift the contour and ring 2, then let PushInnerRing
 * adjust the inner ring.
 */
#include "reshape/EyeShapeMesh.h"

#include <algorithm>
#include <cmath>

#include "nuvik/MathUtils.h"
#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

// Eye e owns slots 80e to 80e + 79: inner ring, contour, ring 2 and outer ring, 20 each; slots 160
// and 161 are the centres. Point j has the same place in each ring.
constexpr int kPointCount = 162;
constexpr int kLoopSegments = 2;  // the contour smoothing: one point between landmarks
const int kLoops[2][10] = {{0, 1, 2, 3, 4, 5, 9, 8, 7, 6}, {15, 14, 13, 12, 11, 10, 16, 17, 18, 19}};
// Brow, upper lid, cheek, lower lid (2), face side, outer corner, nose bridge, inner corner.
const int kRoom[2][9] = {{28, 3, 130, 7, 8, 84, 0, 41, 5}, {37, 12, 150, 18, 17, 88, 15, 41, 10}};
const float kT2[20] = {0.7f, 0.8f, 1.0f, 1.1f, 1.2f, 1.3f, 1.2f, 0.9f, 0.5f, 0.3f,
                       0.5f, 0.7f, 0.9f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.6f};
// Columns weigh the room towards the brow, cheek, face side and nose bridge. Point 0 reaches 0.5 x
// 0.6a + 0.8 x 0.7c: with a = 50 and c = 60 that is 48.6 beyond the contour.
const float kT3[20][4] = {{0.5f, 0, 0.8f, 0}, {0.7f, 0, 0.5f, 0}, {0.8f, 0, 0.3f, 0}, {0.9f, 0, 0.1f, 0},
                          {0.8f, 0, 0.1f, 0}, {0.9f, 0, 0, 0.2f}, {1.0f, 0, 0, 0.3f}, {1.0f, 0, 0, 0.4f},
                          {0.8f, 0, 0, 0.5f}, {0.4f, 0.3f, 0, 0.4f}, {0.2f, 0.3f, 0, 0.6f}, {0, 0.5f, 0, 0.7f},
                          {0, 0.6f, 0, 0.6f}, {0, 0.7f, 0, 0.4f}, {0, 0.8f, 0, 0.2f}, {0, 0.8f, 0.2f, 0},
                          {0, 0.8f, 0.4f, 0}, {0, 0.8f, 0.6f, 0}, {0, 0.7f, 0.7f, 0}, {0.3f, 0, 0.9f, 0}};
// Full weight at the two corners (0 and 10), falling to 0.1 at the lid middles (5 and 15).
const float kU[20] = {1.0f, 0.9f, 0.7f, 0.5f, 0.3f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f,
                      1.0f, 0.9f, 0.7f, 0.5f, 0.3f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
const float kV[20] = {0.01f, 0.12f, 0.185f, 0.21f, 0.22f, 0.23f,  0.21f,  0.2f,   0.19f, 0.15f,
                      0.01f, 0.07f, 0.1f,   0.135f, 0.147f, 0.165f, 0.161f, 0.135f, 0.12f, 0.08f};

float Length(MeshPoint v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The three inner rings of eye e (inner, contour, ring 2) as indices.
template <typename F>
void ForInnerRings(int e, F f) {
    for (int ring = 0; ring < 3; ++ring)
        for (int j = 0; j < 20; ++j) f(80 * e + 20 * ring + j);
}

// Pushes each inner-ring point out by 0.15 s when it then stays strictly inside its
// contour point.
void PushInnerRing(std::vector<MeshPoint>& T, int e, float s) {
    const int b = 80 * e;
    const MeshPoint o = T[static_cast<size_t>(160 + e)];
    for (int j = 0; j < 20; ++j) {
        MeshPoint& p = T[static_cast<size_t>(b + j)];
        const MeshPoint tried = p + (p - o) * (0.15f * s);
        // With s = 0.8 the scale tried is 1.12; a negative s pulls the point in. Callers move the
        // contour first, so the test uses its new place, and a point that fails stays where it
        // was.
        if (Length(tried - o) < Length(T[static_cast<size_t>(b + 20 + j)] - o)) p = tried;
    }
}

}  // namespace

std::vector<uint16_t> EyeShapeTriangles() {
    std::vector<uint16_t> t;
    t.reserve(840);
    auto add = [&t](int a, int b, int c) {
        t.push_back(static_cast<uint16_t>(a));
        t.push_back(static_cast<uint16_t>(b));
        t.push_back(static_cast<uint16_t>(c));
    };
    for (int e = 0; e < 2; ++e) {
        const int b = 80 * e, o = 160 + e;
        for (int j = 0; j < 20; ++j) add(b + j, b + (j + 1) % 20, o);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 20; ++j) {
                const int j1 = (j + 1) % 20;
                add(b + 20 * (k + 1) + j, b + 20 * (k + 1) + j1, b + 20 * k + j);
                add(b + 20 * k + j, b + 20 * k + j1, b + 20 * (k + 1) + j1);
            }
    }
    return t;
}

bool BuildEyeShapeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh || params.size() < 5) return false;
    const float* L = face->points;
    std::vector<MeshPoint> S(kPointCount);
    S[160] = DensePoint(L, 169);
    S[161] = DensePoint(L, 170);
    float radius[2] = {0.0f, 0.0f};
    // Unless both values reach 1e-8, both eyes fall back to their own estimate.
    const bool givenRadii = params.size() >= 6 && params[4] >= 1e-8f && params[5] >= 1e-8f;
    for (int e = 0; e < 2; ++e) {
        const int b = 80 * e;
        const MeshPoint o = S[static_cast<size_t>(160 + e)];
        MeshPoint loop[11];
        for (int k = 0; k < 10; ++k) loop[k] = DensePoint(L, kLoops[e][k]);
        loop[10] = loop[0];
        // This first call gives just the count that sizes the buffer; the max with 1 keeps the
        // buffer non-empty, so C can be filled even when n is 0.
        const int n = nuvik::CMathUtils::SmoothLines2(loop, 11, 0.5f, kLoopSegments, nullptr);
        std::vector<MeshPoint> smooth(static_cast<size_t>(std::max(n, 1)));
        nuvik::CMathUtils::SmoothLines2(loop, 11, 0.5f, kLoopSegments, smooth.data());
        MeshPoint C[20];
        for (int j = 0; j < 20; ++j) C[j] = smooth[static_cast<size_t>(std::min(j, std::max(n, 1) - 1))];

        if (givenRadii) {
            radius[e] = params[static_cast<size_t>(4 + e)];
        } else {
            float nearest = 1e7f;
            for (int j : {14, 15, 16}) nearest = std::min(nearest, Length(C[j] - o));
            radius[e] = 0.8f * nearest;
        }
        float dMax = 0.0f;
        for (int j = 0; j < 20; ++j) dMax = std::max(dMax, Length(C[j] - o));
        const int* r = kRoom[e];
        auto P = [L](int i) { return DensePoint(L, i); };
        const float a = Distance(P(r[0]), P(r[1]));
        const float b2 = (Distance(P(r[2]), P(r[3])) + Distance(P(r[2]), P(r[4]))) * 0.5f;
        const float c = Distance(P(r[5]), P(r[6]));
        const float d = Distance(P(r[7]), P(r[8])) * 0.5f;
        const float m = std::min({0.8f * a, b2, 0.6f * c, d});
        for (int j = 0; j < 20; ++j) {
            const MeshPoint offset = C[j] - o;
            const float len = Length(offset);
            const float q = len > 0.0f ? radius[e] / len : 1.0f;
            // Puts the inner point at 0.7 x min(radius, len) from the centre: radius 16 with len
            // 30 gives 11.2, with len 10 it gives 7. It therefore starts inside the contour
            // whenever len is above 0.
            const float f = q - 1.0f >= 1e-8f ? 0.7f : 0.7f * q;
            S[static_cast<size_t>(b + j)] = o + offset * f;
            S[static_cast<size_t>(b + 20 + j)] = C[j];
            S[static_cast<size_t>(b + 40 + j)] = C[j] + offset * (kT2[j] * (dMax > 0.0f ? m / dMax : 0.0f));
            const float reach = kT3[j][0] * 0.6f * a + kT3[j][1] * b2 + kT3[j][2] * 0.7f * c + kT3[j][3] * d;
            S[static_cast<size_t>(b + 60 + j)] = C[j] + (len > 0.0f ? offset * (reach / len) : MeshPoint());
        }
    }
    std::vector<MeshPoint> T = S;
    auto t = [&T](int i) -> MeshPoint& { return T[static_cast<size_t>(i)]; };
    auto dist = [&t](int i, int e) { return Length(t(i) - t(160 + e)); };

    // Size.
    const float size = 0.2f * params[0];
    for (int e = 0; e < 2; ++e) {
        // m becomes the smallest ratio of ring 2 distance to outer-ring distance; p0 = 1 with m =
        // 0.6 scales the three inner rings by 1.12.
        float m = 10000.0f;
        for (int j = 0; j < 20; ++j) {
            const float outer = dist(80 * e + 60 + j, e);
            if (outer > 0.0f) m = std::min(m, dist(80 * e + 40 + j, e) / outer);
        }
        const MeshPoint o = t(160 + e);
        ForInnerRings(e, [&](int i) { t(i) = t(i) + (t(i) - o) * (size * m); });
    }
    // Width (skipped at 0: the cap would divide by 0).
    const float width = 0.2f * params[4];
    if (width != 0.0f) {
        for (int e = 0; e < 2; ++e) {
            const int b = 80 * e;
            // Half the span from contour point 9 to point 19. Points 16..19 and 0..5 move along it
            // and 6..15 against it, which widens the eye when p4 is positive.
            const MeshPoint v = (t(b + 39) - t(b + 29)) * 0.5f;
            float gap = 10000.0f;
            for (int j = 0; j < 20; ++j) gap = std::min(gap, dist(b + 60 + j, e) - dist(b + 40 + j, e));
            float cap = 1.0f;
            for (int j = 0; j < 20; ++j) {
                const float move = Length(v * (kU[j] * width));
                if (move > 0.0f) cap = std::min(cap, gap / move);
            }
            // Holds the longest move to the narrowest gap between ring 2 and the outer ring: gap 6
            // and move 8 give 0.75. A negative gap becomes 0, so nothing shifts.
            cap = std::clamp(cap, 0.0f, 1.0f);
            for (int j = 0; j < 20; ++j) {
                float w = kU[j] * width * cap;
                if (j >= 6 && j <= 15) w = -w;
                t(b + 20 + j) = t(b + 20 + j) + v * w;
                t(b + 40 + j) = t(b + 40 + j) + v * w;
            }
            PushInnerRing(T, e, width);
        }
    }
    // Height.
    const float height = 0.8f * params[1];
    for (int e = 0; e < 2; ++e) {
        const int b = 80 * e;
        // Read before the loop moves points 4 and 14. With p1 = 1 those two part by 0.8 x (0.22 +
        // 0.147) / 2, about 15 % of the opening.
        const MeshPoint h = (t(b + 24) - t(b + 34)) * 0.5f;
        for (int j = 0; j < 20; ++j) {
            float w = kV[j] * height;
            if (j >= 11) w = -w;
            t(b + 20 + j) = t(b + 20 + j) + h * w;
            t(b + 40 + j) = t(b + 40 + j) + h * w;
        }
        if (height != 0.0f) PushInnerRing(T, e, height);
    }
    // Tilt: mirrored senses for the two eyes.
    const float theta = -0.06f * params[2];
    for (int e = 0; e < 2; ++e) {
        // In radians: p2 = 1 turns each eye by 0.06, about 3.4 degrees, about its own centre.
        const float angle = e == 0 ? theta : -theta;
        const float cs = std::cos(angle), sn = std::sin(angle);
        const MeshPoint o = t(160 + e);
        ForInnerRings(e, [&](int i) {
            // Copied because both new coordinates need the old x and y while t(i) is overwritten.
            const MeshPoint p = t(i);
            t(i) = MeshPoint(o.x + (p.x - o.x) * cs + (p.y - o.y) * sn, o.y + (p.y - o.y) * cs - (p.x - o.x) * sn);
        });
    }
    // Distance between the eyes.
    const float apart = 0.4f * params[3];
    if (apart != 0.0f) {
        for (int e = 0; e < 2; ++e) {
            const int b = 80 * e;
            float gap = 10000.0f;
            for (int k : {18, 19, 0, 1, 2, 8, 9, 10, 11}) gap = std::min(gap, dist(b + 60 + k, e) - dist(b + 40 + k, e));
            // For the second eye the first centre has already moved, but along this same line, so
            // dividing by len gives the same direction as long as the centres have not crossed. p3
            // = 1 with a gap of 10 shifts an eye by 4.
            const MeshPoint axis = t(161) - t(160);
            const float len = Length(axis);
            if (!(len > 0.0f)) continue;
            const MeshPoint delta = axis * ((e == 0 ? -apart : apart) * gap / len);
            ForInnerRings(e, [&](int i) { t(i) = t(i) + delta; });
            // ForInnerRings leaves out the centre, so it is shifted here to keep its place within
            // the rings.
            t(160 + e) = t(160 + e) + delta;
        }
    }
    return FillFaceMesh(mesh, S, T, EyeShapeTriangles());
}

}  // namespace Orvix
