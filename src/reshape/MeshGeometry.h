#pragma once
// Routines the reshape mesh builders share: dense-point access, polyline smoothing and
// resampling through the image library, Delaunay index lists per point group, and filling
// a FaceMesh from working vectors. GL-free.
#include <cstdint>
#include <vector>

#include "nuvik/Matrix4.h"
#include "reshape/FaceMesh.h"

namespace Orvix {
namespace Reshape {

using MeshPoint = nuvik::Vector2;

// Dense point i of a face (points = 310 x, y pairs).
inline MeshPoint DensePoint(const float* points, int i) {
    return MeshPoint(points[2 * i], points[2 * i + 1]);
}

inline MeshPoint operator+(MeshPoint a, MeshPoint b) { return MeshPoint(a.x + b.x, a.y + b.y); }
inline MeshPoint operator-(MeshPoint a, MeshPoint b) { return MeshPoint(a.x - b.x, a.y - b.y); }
inline MeshPoint operator*(MeshPoint a, float k) { return MeshPoint(a.x * k, a.y * k); }
float Distance(MeshPoint a, MeshPoint b);

// Points per span of the smoothing for a step: 3 for the builders' step 0.5.
int SmoothSegmentsForStep(float step);

// Smooths the open polyline into a denser one through the same points (first and last
// kept); the output's former content is discarded. Returns the output count (0 for fewer
// than two input points).
int SmoothPolyline(std::vector<MeshPoint>& out, const std::vector<MeshPoint>& in, float step);

// `count` points along the interpolating curve through the input (first and last equal
// the first and last input point); the output's former content is discarded.
int ResamplePolyline(const std::vector<MeshPoint>& in, std::vector<MeshPoint>& out, int count);

// Delaunay triangles of points[0 .. count) (one group), then of the extra points, which
// are no mesh vertices: every triangle touching an extra point or the triangulation's own
// bounding corners is dropped. Kept triangles are appended as base + corner (low 16 bits)
// in the order the triangulation gives them. Points the triangulation refuses (not
// finite, far outside any frame) are left out of every triangle.
void AppendDelaunayIndices(const MeshPoint* points, int count, int base, const MeshPoint* extra,
                           int extraCount, std::vector<uint16_t>& indices);

// Allocates the record's arrays from the working vectors (same sizes) and fills them.
// False (record untouched) when the sizes differ or exceed 16-bit indexing.
bool FillFaceMesh(FaceMesh* mesh, const std::vector<MeshPoint>& source,
                  const std::vector<MeshPoint>& target, const std::vector<uint16_t>& indices);

}  // namespace Reshape
}  // namespace Orvix
