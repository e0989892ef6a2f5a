#pragma once
// Delaunay triangulation of inserted points, and a point set without duplicates.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "nuvik/Matrix4.h"
#include "nuvik/OvRect.h"

namespace nuvik {

// Points whose coordinates are equal within the tolerance are stored once.
class CUniquePointSet {
public:
    explicit CUniquePointSet(float tolerance = 1e-3f) : mTolerance(tolerance) {}
    // Index of the point in the set, adding it when new.
    int Add(const Vector2& p);
    int Size() const { return static_cast<int>(mPoints.size()); }
    const Vector2& At(int i) const { return mPoints[static_cast<size_t>(i)]; }
    const std::vector<Vector2>& Points() const { return mPoints; }
    void Clear() {
        mPoints.clear();
        mCells.clear();
    }

private:
    float mTolerance;
    std::vector<Vector2> mPoints;
    // Points by grid cell of the tolerance's size; a match lies in one of the 3 x 3
    // cells around a point's own.
    std::unordered_multimap<uint64_t, int> mCells;
};

class Subdiv2D {
public:
    // The triangulation spans the rectangle; points outside it are refused.
    explicit Subdiv2D(const OvRectF& rect);
    ~Subdiv2D();
    Subdiv2D(const Subdiv2D&) = delete;
    Subdiv2D& operator=(const Subdiv2D&) = delete;

    // Inserts a point; returns its index in insertion order (from 0), or -1 when refused.
    int insert(const Vector2& p);
    // The triangles as index triples in insertion order. Triangles that touch the
    // bounding vertices of the triangulation carry -1 in their place.
    void getTrianglePointListt(std::vector<int>& indices) const;
    int pointCount() const { return static_cast<int>(mIds.size()); }

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    std::vector<int> mIds;  // OpenCV vertex id of each inserted point
};

}  // namespace nuvik
