// Prints the two triangle tables of the face-fuse mesh (src/face/FaceFuseMesh.cpp):
// Delaunay triangulations of the reference dense face (RefDenseFace77 in the 1000 x 1500
// frame), one over points 0..168 and the eight frame points of CFaceFuseMesh::BuildFrame
// (344 triangles), one over points 0..170 less the four triangles in the middle of the
// mouth opening (310 triangles). Each triangle is wound with a positive turn (y down).
//   fuse_mesh_tables > tables.inc
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "face/FaceFuseMesh.h"
#include "face/FaceReferenceData.h"

namespace {

using Triangle = std::array<int, 3>;

// Triangulates the reference face twice and prints the results as C++ index arrays. main() scales
// the face, adds the frame points and picks the point numbers for each table; Delaunay() returns
// sorted, evenly wound triangles, and Print() writes them. Delaunay() finds point numbers again by
// position, so two used points at the same place would lose one number. The triangle counts go to
// the error stream, apart from the tables, and also decide the exit status.
std::vector<Triangle> Delaunay(const std::vector<cv::Point2f>& points, const std::vector<int>& use) {
    // Subdiv2D raises an error for a point outside this rectangle, so it reaches far beyond the
    // face, from -3000 to 5000 on both axes.
    cv::Subdiv2D subdiv(cv::Rect(-3000, -3000, 8000, 8000));
    std::map<std::pair<long, long>, int> ids;
    // Rounds to thousandths, so 512.3456 becomes 512346 and tiny float differences in the returned
    // corners still find their point.
    const auto key = [](float x, float y) { return std::make_pair(std::lround(x * 1000.0), std::lround(y * 1000.0)); };
    for (int i : use) {
        subdiv.insert(points[size_t(i)]);
        ids[key(points[size_t(i)].x, points[size_t(i)].y)] = i;
    }
    std::vector<cv::Vec6f> list;
    subdiv.getTriangleList(list);
    std::vector<Triangle> triangles;
    for (const cv::Vec6f& t : list) {
        Triangle tri;
        bool known = true;
        for (int k = 0; k < 3 && known; ++k) {
            const auto it = ids.find(key(t[2 * k], t[2 * k + 1]));
            known = it != ids.end();
            if (known) tri[size_t(k)] = it->second;
        }
        if (!known) continue;  // a corner of the enclosing triangle
        const cv::Point2f a = points[size_t(tri[0])], b = points[size_t(tri[1])], c = points[size_t(tri[2])];
        // Twice the signed area: (0, 0), (10, 0), (0, 10) gives +100. Values near zero are slivers
        // and are dropped; for a negative one, swapping the last two corners reverses the turn.
        const double cross = double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x);
        if (std::fabs(cross) < 1e-6) continue;
        if (cross < 0) std::swap(tri[1], tri[2]);
        triangles.push_back(tri);
    }
    // Sorting makes the printed order independent of the order in which the subdivision lists its
    // triangles.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// Puts six triangles on a line; the last triangle ends its line even when the row is not full.
void Print(const char* name, const std::vector<Triangle>& triangles) {
    std::printf("const uint16_t %s[%zu] = {\n", name, 3 * triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
        std::printf("%s%d, %d, %d,%s", i % 6 == 0 ? "    " : " ", triangles[i][0], triangles[i][1],
                    triangles[i][2], i % 6 == 5 || i + 1 == triangles.size() ? "\n" : "");
    std::printf("};\n");
}

}  // namespace

int main() {
    std::vector<float> face(2 * Orvix::CFaceFuseMesh::kFacePointCount);
    for (int i = 0; i < Orvix::CFaceFuseMesh::kFacePointCount; ++i) {
        face[size_t(2 * i)] = Orvix::RefDenseFace77[i][0] * Orvix::kReferenceFrameWidth;
        face[size_t(2 * i + 1)] = Orvix::RefDenseFace77[i][1] * Orvix::kReferenceFrameHeight;
    }
    float frame[16];
    Orvix::CFaceFuseMesh::BuildFrame(face.data(), frame);
    std::vector<cv::Point2f> points;
    // Face points go in first and frame points after them, so a position in this list is the
    // vertex number that gets printed.
    for (int i = 0; i < Orvix::CFaceFuseMesh::kFacePointCount; ++i) points.emplace_back(face[size_t(2 * i)], face[size_t(2 * i + 1)]);
    for (int i = 0; i < 8; ++i) points.emplace_back(frame[2 * i], frame[2 * i + 1]);

    std::vector<int> full, inner;
    for (int i = 0; i < Orvix::CFaceFuseMesh::kVertexCount; ++i) {
        if (i != 169 && i != 170) full.push_back(i);
        if (i < Orvix::CFaceFuseMesh::kFacePointCount) inner.push_back(i);
    }
    const std::vector<Triangle> fullTriangles = Delaunay(points, full);
    std::vector<Triangle> innerTriangles = Delaunay(points, inner);
    // Removal compares the three numbers in order, so each triangle must be written with the
    // starting corner and winding that Delaunay() produces.
    const Triangle mouth[4] = {{61, 62, 68}, {68, 62, 69}, {62, 70, 69}, {62, 63, 70}};
    for (const Triangle& m : mouth)
        innerTriangles.erase(std::remove(innerTriangles.begin(), innerTriangles.end(), m), innerTriangles.end());
    std::fprintf(stderr, "%zu and %zu triangles\n", fullTriangles.size(), innerTriangles.size());
    Print("kFullIndices", fullTriangles);
    std::printf("\n");
    Print("kInnerIndices", innerTriangles);
    return fullTriangles.size() == 344 && innerTriangles.size() == 310 ? 0 : 1;
}
