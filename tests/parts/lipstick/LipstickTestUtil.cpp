/*
 * Edits a flat landmark array, with point k's x at 2k and y at 2k + 1, to shape a synthetic mouth,
 * then reads the lips back as polygons and measures points against them. The edits do not touch
 * the dense points, so RefreshDense has to run between a change to the record's landmarks and
 * LipPoints. Both polygon builders index into the 30 points that LipPoints returns.
 */
#include "LipstickTestUtil.h"

#include <cmath>
#include <limits>

#include "face/InterFacePoint.h"

namespace Orvix::Test {

namespace {

void Mid(float* lm, int to, int a, int b) {
    lm[2 * to] = 0.5f * (lm[2 * a] + lm[2 * b]);
    lm[2 * to + 1] = 0.5f * (lm[2 * a + 1] + lm[2 * b + 1]);
}

}  // namespace

void PlaceUpperLipPoints(float* lm) {
    Mid(lm, 69, 22, 33);
    Mid(lm, 70, 33, 34);
    Mid(lm, 71, 35, 36);
    Mid(lm, 72, 36, 24);
}

void LowerTheLowerLip(float* lm, float dy) {
    // Adds to the current y, so repeated calls add up.
    for (int k : {25, 37, 38, 61, 62, 42, 43, 44, 67, 68}) lm[2 * k + 1] += dy;
}

void CloseTheMouth(float* lm) {
    // Each pair is an upper and a lower inner point; both move to their midpoint, so y values of
    // 100 and 110 both become 105.
    const int pairs[5][2] = {{39, 44}, {65, 67}, {40, 43}, {66, 68}, {41, 42}};
    for (const auto& p : pairs) {
        const float x = 0.5f * (lm[2 * p[0]] + lm[2 * p[1]]);
        const float y = 0.5f * (lm[2 * p[0] + 1] + lm[2 * p[1] + 1]);
        lm[2 * p[0]] = lm[2 * p[1]] = x;
        lm[2 * p[0] + 1] = lm[2 * p[1] + 1] = y;
    }
}

void RefreshDense(SyntheticFace& face) {
    Face& record = face.Record();
    const nuvik::OvRectF& r = record.Rect();
    const RectF rect{r.x, r.y, r.width, r.height};
    face.Dense().SetFaces(1, record.ImageWidth(), record.ImageHeight(), record.Landmarks(), &rect);
    face.Dense().SetCurrentFace(0);
}

std::vector<nuvik::Vector2> LipPoints(SyntheticFace& face) {
    const FacePoint* dense = face.Dense().Points().GetFacePoints(0);
    return std::vector<nuvik::Vector2>(dense + 50, dense + 80);
}

std::vector<nuvik::Vector2> OuterLipPolygon(const std::vector<nuvik::Vector2>& lip) {
    std::vector<nuvik::Vector2> p(lip.begin(), lip.begin() + 9);
    // The lower edge runs backwards so that the outline closes without crossing itself.
    for (int k = 29; k >= 23; --k) p.push_back(lip[static_cast<size_t>(k)]);
    return p;
}

std::vector<nuvik::Vector2> InnerLipPolygon(const std::vector<nuvik::Vector2>& lip) {
    std::vector<nuvik::Vector2> p(lip.begin() + 9, lip.begin() + 16);
    for (int k = 22; k >= 16; --k) p.push_back(lip[static_cast<size_t>(k)]);
    return p;
}

float SignedDistance(const std::vector<nuvik::Vector2>& polygon, float x, float y) {
    bool inside = false;
    float best = std::numeric_limits<float>::max();
    const size_t n = polygon.size();
    // j trails i and starts at the last vertex, which closes the outline. For the square 0..10,
    // point (3, 5) gives 3 and (12, 5) gives -2.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const nuvik::Vector2& a = polygon[i];
        const nuvik::Vector2& b = polygon[j];
        // The first test rejects horizontal edges, so the division never has a zero divisor.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0.0f ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0f;
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        best = std::fmin(best, std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)));
    }
    return inside ? best : -best;
}

}  // namespace Orvix::Test
