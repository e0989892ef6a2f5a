/*
 * Builds two strips along the sides of the lower face that narrow the jaw and move the chin.
 * Landmarks are first pushed outwards by a small margin, then paired points are drawn towards each
 * other, with the head turn deciding how much each side takes. Source and target contours are
 * fitted through matching control points, so each column pairs a point with its moved place. Both
 * sides end at the same chin and lip points, where the strips meet.
 */
#include "reshape/JawContourMesh.h"

#include <algorithm>
#include <cmath>

#include "reshape/EyeStripMesh.h"
#include "reshape/MeshGeometry.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines

namespace {

constexpr int kColumns = 40;

std::vector<MeshPoint> Fit(std::initializer_list<MeshPoint> controls, int count) {
    std::vector<MeshPoint> out;
    ResamplePolyline(std::vector<MeshPoint>(controls), out, count);
    // Pads a short result to the count the strips rely on. The control list must not be empty, as
    // its first point is the fallback.
    out.resize(static_cast<size_t>(count), out.empty() ? *controls.begin() : out.back());
    return out;
}

float Ratio(float a, float b) { return b != 0.0f ? a / b : 1.0f; }

}  // namespace

float JawTurnShare(const float* L) {
    const MeshPoint n = (DensePoint(L, 44) + DensePoint(L, 47)) * 0.5f;
    const float dA = Distance(DensePoint(L, 91), n), dB = Distance(DensePoint(L, 105), n);
    // Distances of 60 and 40 give t = 18 and a result of 0.3. The builder gives that share to the
    // side of point 105 and the other 0.7 to the side of 91, so the side further from the nose
    // moves more.
    const float t = dA + dB > 0.0f ? 90.0f * (dA - dB) / (dA + dB) : 0.0f;
    return std::clamp(45.0f - t, 0.0f, 90.0f) / 90.0f;
}

bool BuildFaceMesh2100(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params) {
    if (!face || !face->points || !mesh) return false;
    const float* L = face->points;
    auto P = [L](int i) { return DensePoint(L, i); };
    const float p0 = params.size() > 0 ? params[0] : 0.0f;
    const float p1 = params.size() > 1 ? params[1] : 0.0f;
    const float s = p0 > 0.0f ? p0 : 0.0f;
    const float q = p1 >= 0.0f ? 0.1f * p1 : 0.05f * p1;
    // At s = 0, k2 equals the 0.2 used for V, so the extra chin control matches its source.
    // Changing one without the other would move the chin at rest.
    const float k1 = 0.05f * s, k2 = 0.2f - 0.106f * s;
    const float f = JawTurnShare(L);

    const float w0 = Distance(P(84), P(88));
    const float r1 = Ratio(Distance(P(91), P(105)), w0), r2 = Ratio(Distance(P(94), P(102)), w0);
    const MeshPoint X84 = P(84) - (P(88) - P(84)) * 0.024f, X88 = P(88) - (P(84) - P(88)) * 0.024f;
    const MeshPoint X91 = P(91) - (P(105) - P(91)) * 0.048f, X105 = P(105) - (P(91) - P(105)) * 0.048f;
    const MeshPoint X94 = P(94) - (P(102) - P(94)) * 0.084f, X102 = P(102) - (P(94) - P(102)) * 0.084f;
    const MeshPoint X98 = P(98) - (P(48) - P(98)) * 0.09f;
    const float e0 = Distance(X84, X88), e1 = Distance(X91, X105), e2 = Distance(X94, X102);
    // A zero width (coincident landmarks) gives no pull.
    const float m1 = e1 > 0.0f ? (e0 * r1 * (1.0f + k1) / (0.95f * e1) - 1.0f) * s : 0.0f;
    const float m2 = e2 > 0.0f ? (e0 * r2 * (1.0f + k1) / (0.85f * e2) - 1.0f) * s : 0.0f;

    const MeshPoint T84 = X84 + (X88 - X84) * ((1.0f - f) * 0.4f * k1);
    const MeshPoint T88 = X88 + (X84 - X88) * (f * 0.4f * k1);
    const MeshPoint T91 = X91 + (X105 - X91) * ((1.0f - f) * m1);
    const MeshPoint T105 = X105 + (X91 - X105) * (f * m1);
    const MeshPoint T94 = X94 + (X102 - X94) * ((1.0f - f) * m2);
    const MeshPoint T102 = X102 + (X94 - X102) * (f * m2);
    // The vector runs from the chin towards point 48, so subtracting it lengthens the chin for a
    // positive q and shortens it for a negative one.
    const MeshPoint T98 = X98 - (P(48) - X98) * q;
    const MeshPoint T98b = T98 - (P(48) - T98) * k2;
    const MeshPoint V = X98 - (P(48) - X98) * 0.2f;

    std::vector<MeshPoint> S, T;
    auto addSide = [&](const std::vector<MeshPoint>& source, const std::vector<MeshPoint>& target,
                       const std::vector<MeshPoint>& inner) {
        for (const MeshPoint& c : source) {
            // The outer ring comes from the source contour even for the target, which pins the
            // border.
            const MeshPoint ring = c - (P(48) - c) * 0.5f;
            S.push_back(ring);
            T.push_back(ring);
        }
        S.insert(S.end(), source.begin(), source.end());
        T.insert(T.end(), target.begin(), target.end());
        S.insert(S.end(), inner.begin(), inner.end());
        T.insert(T.end(), inner.begin(), inner.end());
    };
    auto innerLine = [&](int top, MeshPoint middle, int corner, int lip, int lipMiddle) {
        std::vector<MeshPoint> line = Fit({P(top), middle, P(corner)}, 35);
        const std::vector<MeshPoint> tail = Fit({P(corner), P(lip), P(lipMiddle)}, 6);
        // Dropping the tail's first point avoids doubling the corner: 35 + 6 - 1 = 40, the column
        // count of the other two rows.
        line.insert(line.end(), tail.begin() + 1, tail.end());
        return line;
    };
    addSide(Fit({P(87), X88, X105, X102, (T102 + V) * 0.5f, X98}, kColumns),
            Fit({P(87), T88, T105, T102, (T102 + T98b) * 0.5f, T98}, kColumns),
            innerLine(87, (P(88) + P(15)) * 0.5f, 58, 78, 76));
    addSide(Fit({P(83), X84, X91, X94, (T94 + V) * 0.5f, X98}, kColumns),
            Fit({P(83), T84, T91, T94, (T94 + T98b) * 0.5f, T98}, kColumns),
            innerLine(83, (P(84) + P(0)) * 0.5f, 50, 74, 76));
    // Two strips with 39 column steps of four triangles give 312.
    return FillFaceMesh(mesh, S, T, StripTriangles(2, kColumns));
}

}  // namespace Orvix
