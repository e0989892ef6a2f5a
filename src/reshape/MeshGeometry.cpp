/*
 * Supplies the steps the mesh builders chain together: smooth or resample a curve, triangulate the
 * points, then copy everything into the caller's mesh record. Curves and triangles come from the
 * image library, and the code here sizes its buffers, maps its results back to the builders'
 * vertex numbers and turns failures into empty output or false.
 */
#include "reshape/MeshGeometry.h"

#include <algorithm>
#include <cmath>

#include "nuvik/MathUtils.h"
#include "nuvik/Subdiv2D.h"

namespace Orvix {
namespace Reshape {

namespace {
// The triangulation rectangle of every builder: far larger than any frame.
const nuvik::OvRectF kDelaunayRect{-100000.0f, -100000.0f, 200000.0f, 200000.0f};
constexpr float kSmoothTension = 0.5f;  // Catmull-Rom
}  // namespace

float Distance(MeshPoint a, MeshPoint b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

int SmoothSegmentsForStep(float step) {
    if (!(step > 0.0f)) return 1;
    // Rounds 1.5 / step: 0.5 gives 3 and 1 gives 2. Large steps would round to 0, so the result is
    // held at 1 or more.
    return std::max(1, static_cast<int>(std::lround(1.5f / step)));
}

// The output is cleared before the input is read, so the two must be different vectors.
int SmoothPolyline(std::vector<MeshPoint>& out, const std::vector<MeshPoint>& in, float step) {
    out.clear();
    const int segments = SmoothSegmentsForStep(step);
    const int count = static_cast<int>(in.size());
    // This first call has no output buffer and only returns the number of points; the second, with
    // the same arguments, writes them into the resized vector.
    const int total = nuvik::CMathUtils::SmoothLines2(in.data(), count, kSmoothTension, segments,
                                                      nullptr);
    if (total <= 0) return 0;
    out.resize(static_cast<size_t>(total));
    nuvik::CMathUtils::SmoothLines2(in.data(), count, kSmoothTension, segments, out.data());
    return total;
}

// As with smoothing, input and output must be separate vectors. A result shorter than count is cut
// to what was written, so callers needing a fixed length have to pad it.
int ResamplePolyline(const std::vector<MeshPoint>& in, std::vector<MeshPoint>& out, int count) {
    out.clear();
    if (count <= 0) return 0;
    std::vector<MeshPoint> buffer(static_cast<size_t>(count));
    const int written = nuvik::CMathUtils::LagrangePolyfit(in.data(), static_cast<int>(in.size()),
                                                           buffer.data(), count);
    if (written <= 0) return 0;
    buffer.resize(static_cast<size_t>(written));
    out = std::move(buffer);
    return written;
}

void AppendDelaunayIndices(const MeshPoint* points, int count, int base, const MeshPoint* extra,
                           int extraCount, std::vector<uint16_t>& indices) {
    // Without points the index list is left as it was, not cleared.
    if (!points || count <= 0) return;
    nuvik::Subdiv2D subdiv(kDelaunayRect);
    // Insertion position in the triangulation -> group point (or -1 for an extra point).
    std::vector<int> groupIndex;
    groupIndex.reserve(static_cast<size_t>(count + extraCount));
    // Refused points get no entry, so later positions shift: if point 1 of 0, 1, 2 is refused,
    // position 1 stands for point 2. The table undoes that shift.
    for (int i = 0; i < count; ++i)
        if (subdiv.insert(points[i]) >= 0) groupIndex.push_back(i);
    for (int i = 0; extra && i < extraCount; ++i)
        if (subdiv.insert(extra[i]) >= 0) groupIndex.push_back(-1);
    std::vector<int> triangles;
    subdiv.getTrianglePointListt(triangles);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        int corner[3];
        bool keep = true;
        for (int k = 0; k < 3 && keep; ++k) {
            const int at = triangles[t + static_cast<size_t>(k)];
            // Positions outside the table belong to corners the triangulation added itself, and an
            // entry of -1 marks an extra point; either one discards the whole triangle.
            if (at < 0 || at >= static_cast<int>(groupIndex.size())) keep = false;
            else corner[k] = groupIndex[static_cast<size_t>(at)];
            if (keep && corner[k] < 0) keep = false;
        }
        if (!keep) continue;
        for (int k = 0; k < 3; ++k) indices.push_back(static_cast<uint16_t>((base + corner[k]) & 0xFFFF));
    }
}

bool FillFaceMesh(FaceMesh* mesh, const std::vector<MeshPoint>& source,
                  const std::vector<MeshPoint>& target, const std::vector<uint16_t>& indices) {
    // The checks come before the first allocation, so a refused call leaves the record as it was.
    // The size limit keeps every vertex number within uint16_t.
    if (!mesh || source.size() != target.size() || source.size() > 65535u) return false;
    const size_t n = source.size();
    // The arrays are made with new[] and belong to the record from here on. Pointers it held
    // before are overwritten without being released, so it should own none on entry.
    mesh->sourcePoints = new float[n * 2];
    mesh->targetPoints = new float[n * 2];
    for (size_t i = 0; i < n; ++i) {
        mesh->sourcePoints[2 * i] = source[i].x;
        mesh->sourcePoints[2 * i + 1] = source[i].y;
        mesh->targetPoints[2 * i] = target[i].x;
        mesh->targetPoints[2 * i + 1] = target[i].y;
    }
    mesh->pointCount = static_cast<int32_t>(n);
    // At least one element is allocated even for an empty index list; indexCount still reports 0.
    mesh->indices = new uint16_t[std::max<size_t>(indices.size(), 1)];
    std::copy(indices.begin(), indices.end(), mesh->indices);
    mesh->indexCount = static_cast<int32_t>(indices.size());
    return true;
}

}  // namespace Reshape
}  // namespace Orvix
