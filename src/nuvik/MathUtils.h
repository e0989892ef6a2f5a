#pragma once
// Point-list geometry of the image library: curve resampling and smoothing, affine maps
// from three point pairs, segment intersection, point in polygon, hulls and boxes.
#include <cstdint>

#include "nuvik/Matrix4.h"
#include "nuvik/OvRect.h"

namespace nuvik {

class CMathUtils {
public:
    // outCount points along the Lagrange polynomial through the inCount control points,
    // first and last included. The polynomial is taken in the frame of the chord from
    // the first to the last control point (so the result turns and scales with the
    // points); the chord length is kept at 0.001 or more and every basis denominator
    // below 0.0001 in magnitude becomes 0.0001. Returns outCount, or 0 when inCount < 1,
    // outCount < 2 or a pointer is null.
    static int LagrangePolyfit(const Vector2* in, int inCount, Vector2* out, int outCount);

    // A cardinal spline through the points (tension 0.5 is Catmull-Rom; the end points
    // are repeated for the end tangents) with `segments` points per span plus the last
    // point. Returns the number of points, (count - 1) * segments + 1; with a null
    // output only the number is returned. Fewer than 2 points or segments < 1 give 0.
    static int SmoothLines2(const Vector2* in, int count, float tension, int segments,
                            Vector2* out);

    // The affine map (x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5) taking the three
    // source points to the three target points. False (and the identity) when the
    // source points are collinear.
    static bool getAffineTransform(const Vector2 src[3], const Vector2 dst[3], double m[6]);
    static void transform(const Vector2* in, int count, const double m[6], Vector2* out);

    // Whether the segments ab and cd meet (touching counts).
    static bool intersect(const Vector2& a, const Vector2& b, const Vector2& c,
                          const Vector2& d);

    // Even-odd point-in-polygon test; the polygon may repeat its first vertex at the end.
    static bool InsidePolygon(const Vector2* polygon, int count, float x, float y);

    // Unit vector from a to b; (0, 0) when they coincide.
    static Vector2 CalcUnitVector(const Vector2& a, const Vector2& b);

    // Convex hull, its points in order around it; returns its size.
    // `out` needs room for `count` points.
    static int CalcConvexHull(const Vector2* in, int count, Vector2* out);

    // Bounding box of the points; an empty rectangle for no points.
    static OvRectF GetOutSideRect(const Vector2* in, int count);
    // The integer bounding box: floor of the minimum, ceiling of the maximum.
    static void GetOutSideRect(const Vector2* in, int count, int& left, int& top, int& right,
                               int& bottom);

    // Polygon fills of an 8-bit width x height mask (rows of width bytes). A pixel is
    // inside when its centre is. Null or empty input changes nothing.
    // FillRect2: inside gets `inside`, every other pixel `outside`.
    static void FillRect2(uint8_t* mask, int width, int height, const Vector2* polygon,
                          int count, uint8_t inside, uint8_t outside);
    // FillRect3 and FillRect5: inside gets the value, the rest is unchanged.
    static void FillRect3(uint8_t* mask, int width, int height, const Vector2* polygon,
                          int count, uint8_t value);
    static void FillRect5(uint8_t* mask, int width, int height, const Vector2* polygon,
                          int count, uint8_t value);
    // FillRect6: outside gets the value, the inside is unchanged.
    static void FillRect6(uint8_t* mask, int width, int height, const Vector2* polygon,
                          int count, uint8_t value);
};

}  // namespace nuvik
