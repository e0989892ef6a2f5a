/*
 * Builds meshes that scale the face contour towards or away from a centre point, one weight table
 * per reshape. Each public builder hands its table, strength rule and turn setting to
 * BuildContourScale, which adjusts the weights, scales the contour, smooths both versions and
 * encloses them between two fixed bands. The tables are shared constants, so the turn correction
 * works on a copy.
 */
#include "reshape/ContourScaleMesh.h"

#include <cmath>

#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kContourCount = 23;
constexpr int kCentre = 48;
// Runs from one side of the face over 98, at index 11, to the other, so entry i mirrors entry 22 -
// i. Every weight table follows this order.
const int kContour[kContourCount] = {83, 84, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,
                                     99, 100, 101, 102, 103, 104, 105, 106, 107, 88, 87};

// A weight is the contour point's distance from the centre at strength 1, relative to the
// original: below 1 pulls in, above 1 pushes out, and 1 keeps the point.
const float kSlimWeights[kContourCount] = {1.0f,  0.97f,  0.96f,  0.95f, 0.94f,  0.94f,
                                           0.94f, 0.95f,  0.955f, 0.965f, 0.975f, 1.0f,
                                           0.975f, 0.965f, 0.955f, 0.95f, 0.94f,  0.94f,
                                           0.94f, 0.95f,  0.96f,  0.97f,  1.0f};
const float kJawAngleWeights[kContourCount] = {1.0f, 0.985f, 0.99f, 1.01f, 1.04f, 1.09f,
                                               1.1f, 1.05f,  1.02f, 1.0f,  1.0f,  1.0f,
                                               1.0f, 1.0f,   1.02f, 1.05f, 1.1f,  1.09f,
                                               1.04f, 1.01f, 0.99f, 0.98f, 1.0f};
// Equals the jaw angle table except at 97, 98 and 99, which are drawn in by 3 to 4 percent while
// the jaw corners widen.
const float kJawChinWeights[kContourCount] = {1.0f, 0.985f, 0.99f, 1.01f, 1.04f, 1.09f,
                                              1.1f, 1.05f,  1.02f, 1.0f,  0.96f, 0.97f,
                                              0.96f, 1.0f,  1.02f, 1.05f, 1.1f,  1.09f,
                                              1.04f, 1.01f, 0.99f, 0.98f, 1.0f};
// Pulls in hardest at 96 and 100 (0.93) and pushes 93 and 103 out (1.04).
const float kLowerJawWeights[kContourCount] = {0.99f, 0.97f, 0.97f, 0.98f, 0.99f, 1.01f,
                                               1.04f, 1.01f, 0.95f, 0.93f, 0.96f, 1.0f,
                                               0.96f, 0.93f, 0.95f, 1.01f, 1.04f, 1.01f,
                                               0.99f, 0.98f, 0.97f, 0.97f, 0.99f};

const float kFace1306Weights[kContourCount] = {0.99f, 0.96f, 0.96f, 0.97f, 0.98f, 0.98f, 0.98f, 0.95f,
                                               0.94f, 0.94f, 0.94f, 0.98f, 0.94f, 0.94f, 0.94f, 0.95f,
                                               0.98f, 0.98f, 0.98f, 0.97f, 0.96f, 0.96f, 0.99f};
const float kFace1309Weights[kContourCount] = {1.0f,  1.01f, 1.01f, 1.04f, 1.06f, 1.09f, 1.1f,  1.05f,
                                               0.98f, 0.96f, 0.94f, 0.96f, 0.94f, 0.96f, 0.98f, 1.05f,
                                               1.1f,  1.09f, 1.06f, 1.04f, 1.01f, 1.01f, 1.0f};

// Positive turns a negative or missing strength into 0, which leaves the contour in place.
// AtLeastOne raises anything below 1 to 1, so its table applies in full even with an empty list.
// Neither has an upper limit.
enum class StrengthRule { Positive, AtLeastOne };

// Twice the signed area of the triangle, halved as the contour's turn test defines it.
float Area(MeshPoint p, MeshPoint q, MeshPoint r) {
    return (p.x * q.y + q.x * r.y + r.x * p.y - p.x * r.y - p.y * q.x - r.x * q.y) * 0.5f;
}

// A zero divisor gives the neutral ratio 1 (coincident landmarks).
float SafeRatio(float numerator, float denominator) {
    if (denominator == 0.0f || !std::isfinite(numerator / denominator)) return 1.0f;
    return numerator / denominator;
}

// Returns false for missing input or when the two smoothed contours do not pair up. An empty
// parameter list is accepted and goes through the strength rule.
bool BuildContourScale(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                       const float* table, StrengthRule rule, bool correctTurn) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    const float p0 = params.empty() ? 0.0f : params[0];
    float s = 0.0f;
    if (rule == StrengthRule::Positive) s = p0 > 0.0f ? p0 : 0.0f;
    else s = p0 > 1.0f ? p0 : 1.0f;

    const MeshPoint c = DensePoint(L, kCentre);
    float weights[kContourCount];
    for (int i = 0; i < kContourCount; ++i) weights[i] = table[i];
    if (correctTurn) {
        // Both triangles share the edge from the centre to 98, so q compares how far 84 and 89 lie
        // from that line. It picks the side of the face to correct; a zero divisor gives 1 and so
        // the first side.
        const float q = SafeRatio(Area(c, DensePoint(L, 84), DensePoint(L, 98)),
                                  Area(c, DensePoint(L, 89), DensePoint(L, 98)));
        const float d91 = Distance(DensePoint(L, 91), c);
        const float d105 = Distance(DensePoint(L, 105), c);
        if (q >= 1.0f) {
            const float r = SafeRatio(d105, d91);
            // Scales the offset from 1, not the weight itself, so a neutral weight stays neutral.
            // With 91 at 100 pixels and its mirror 105 at 80, r is 0.8 and weight 1.04 becomes
            // 1.032: at strength 1 both points then move 3.2 pixels. The end points and 98 keep
            // their table weights.
            for (int i = 1; i <= 10; ++i) weights[i] = 1.0f + (weights[i] - 1.0f) * r;
        } else {
            const float r = SafeRatio(d91, d105);
            for (int i = 12; i <= 21; ++i) weights[i] = 1.0f + (weights[i] - 1.0f) * r;
        }
    }

    std::vector<MeshPoint> a(kContourCount), b(kContourCount);
    for (int i = 0; i < kContourCount; ++i) {
        a[static_cast<size_t>(i)] = DensePoint(L, kContour[i]);
        // Strength scales the offset as well: weight 0.94 at strength 0.5 gives 0.97, so a point
        // 200 pixels from the centre lands at 194.
        const float f = (weights[i] - 1.0f) * s + 1.0f;
        b[static_cast<size_t>(i)] = c + (a[static_cast<size_t>(i)] - c) * f;
    }
    std::vector<MeshPoint> smoothA, smoothB;
    // Both contours are smoothed with the same setting, because point i of one must match point i
    // of the other; unequal counts are refused below.
    SmoothPolyline(smoothA, a, 0.5f);
    const int n = SmoothPolyline(smoothB, b, 0.5f);
    if (n <= 0 || static_cast<int>(smoothA.size()) != n) return false;

    const size_t un = static_cast<size_t>(n);
    // Three bands of n vertices each: the contour, then the outer band, then the inner one. Only
    // the contour differs between source and target, so the warp fades out towards both fixed
    // bands.
    std::vector<MeshPoint> source(3 * un), target(3 * un);
    for (size_t i = 0; i < un; ++i) {
        source[i] = smoothA[i];
        target[i] = smoothB[i];
        // The outer band is measured from the moved contour, so widening cannot push the contour
        // past it: a point moved from 100 to 110 pixels gets its outer vertex at 137.5 and its
        // inner one at 80.
        source[un + i] = target[un + i] = c + (target[i] - c) * 1.25f;
        source[2 * un + i] = target[2 * un + i] = c + (source[i] - c) * 0.8f;
    }
    std::vector<uint16_t> indices;
    indices.reserve(1000);
    // The triangles come from the source layout and serve the target too, so the band order must
    // be the same in both.
    AppendDelaunayIndices(source.data(), 3 * n, 0, &c, 1, indices);
    return FillFaceMesh(mesh, source, target, indices);
}

}  // namespace

// The one builder here without turn correction: both sides use the table as it stands.
bool BuildContourSlimMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildContourScale(face, mesh, params, kSlimWeights, StrengthRule::Positive, false);
}

// The one builder here with the AtLeastOne rule, so strength 0 still widens the jaw by the full
// table.
bool BuildJawAngleWidenMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildContourScale(face, mesh, params, kJawAngleWeights, StrengthRule::AtLeastOne, true);
}

bool BuildJawWidenChinMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildContourScale(face, mesh, params, kJawChinWeights, StrengthRule::Positive, true);
}

bool BuildLowerJawNarrowMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildContourScale(face, mesh, params, kLowerJawWeights, StrengthRule::Positive, true);
}

bool BuildFaceMesh1306(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildContourScale(face, mesh, params, kFace1306Weights, StrengthRule::Positive, true);
}

bool BuildFaceMesh1309(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    return BuildContourScale(face, mesh, params, kFace1309Weights, StrengthRule::Positive, true);
}

const int* ContourScaleIndices() { return kContour; }

// Returns the table before any turn correction, in the order of ContourScaleIndices. Ids 1106 and
// 2103 share one table; an id without a table here gives null, which the caller must check.
const float* ContourScaleWeights(int reshapeType) {
    switch (reshapeType) {
        case 1104: return kSlimWeights;
        case 1105: return kJawAngleWeights;
        case 1106:
        case 2103: return kJawChinWeights;
        case 1304: return kLowerJawWeights;
        case 1306: return kFace1306Weights;
        case 1309: return kFace1309Weights;
        default: return nullptr;
    }
}

}  // namespace Orvix
