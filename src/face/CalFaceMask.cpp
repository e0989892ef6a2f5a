/*
 * Turns stored face points into 8-bit masks for the face outline, lips, brows, eyes and under-eye
 * bands, and measures mouth opening and tilt. SetFaceData has to run first: it stores the points
 * in image pixels and selects face 0, and the mask methods that need a face read the one
 * SetCurrentFace chose. Most region masks follow one path: MakeBox finds a clipped box, the
 * outline is moved into box coordinates, filled and blurred, and the caller receives the bytes
 * together with the box that places them. A null mask means no face, bad arguments or a box
 * outside the image.
 */
#include "face/CalFaceMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "face/FaceReferenceData.h"
#include "nuvik/MaskFill.h"
#include "nuvik/MathUtils.h"
#include "nuvik/SFCurve.h"
#include "nuvik/SFDSP.h"

using nuvik::CMathUtils;
using nuvik::OVMaskFillUtil;
using nuvik::SFDSP;
using nuvik::Vector2;

namespace Orvix {

namespace {

// Both counts are also the stride between faces in the packed input. Point i of face f starts at
// float (f * count + i) * 2, so dense point 5 of face 1 is at float 630.
constexpr int kDenseCount = 310;
constexpr int kLandmarkCount = 106;

Vector2 Add(const Vector2& a, const Vector2& b) { return Vector2(a.x + b.x, a.y + b.y); }
Vector2 Sub(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y); }
Vector2 Mul(const Vector2& a, float s) { return Vector2(a.x * s, a.y * s); }
float Dist(const Vector2& a, const Vector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Each side is widened to size_t before the multiplication, so a large image does not overflow
// int, and a negative side counts as 0.
size_t Area(int width, int height) {
    return static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
}

MaskBytes NewMask(int width, int height, uint8_t value) {
    MaskBytes mask(new uint8_t[Area(width, height)]);
    // new[] leaves the bytes unset, and the fills that follow write only part of the mask, so the
    // background value has to be laid down here.
    std::memset(mask.get(), value, Area(width, height));
    return mask;
}

// Takes the points by value, so the caller's outline stays in image coordinates while the moved
// copy is used with the box's own mask.
std::vector<Vector2> Relative(std::vector<Vector2> points, const MaskBox& box) {
    for (Vector2& p : points) p = Vector2(p.x - float(box.left), p.y - float(box.top));
    return points;
}

// Convex hull of dense points first..first+count-1 filled with `value` (inside).
void ClearHull(uint8_t* mask, int width, int height, const Vector2* points, int count, bool outside) {
    // A hull has no more corners than its input, so count entries are enough. Both branches write
    // 0; `outside` only selects which side of the hull is cleared.
    std::vector<Vector2> hull(static_cast<size_t>(count));
    const int n = CMathUtils::CalcConvexHull(points, count, hull.data());
    if (outside)
        CMathUtils::FillRect6(mask, width, height, hull.data(), n, 0);
    else
        CMathUtils::FillRect5(mask, width, height, hull.data(), n, 0);
}

// The step is in radians and has to be a full turn divided by count, as in 25 points at
// 0.25132722. The first point is not repeated at the end.
std::vector<Vector2> Circle(const Vector2& centre, float radius, int count, float step) {
    std::vector<Vector2> points;
    for (int i = 0; i < count; ++i) {
        const float a = float(i) * step;
        points.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
    return points;
}

// Nearest-pixel read that clamps to the border: in an image 640 wide, x = 700 reads column 639.
// Width and height must be at least 1.
uint8_t SampleImage(const uint8_t* image, int width, int height, float x, float y) {
    const int ix = std::min(std::max(int(x), 0), width - 1);
    const int iy = std::min(std::max(int(y), 0), height - 1);
    return image[static_cast<size_t>(iy) * size_t(width) + size_t(ix)];
}

}  // namespace

CCalFaceMask::CCalFaceMask() {
    for (auto& face : mDense)
        for (Vector2& p : face) p = Vector2();
    for (auto& face : mLandmarks)
        for (Vector2& p : face) p = Vector2();
}

void CCalFaceMask::SetFaceData(const float* dense, const float* landmarks, int count, int width,
                               int height, const float* radius1, const float* radius2) {
    // Rejected input returns before anything is written, so the previous faces, image size and
    // selection stay in force.
    if (dense == nullptr || count < 1 || width < 1 || height < 1) return;
    count = std::min(count, kMaskFaceCapacity);
    for (int f = 0; f < count; ++f) {
        for (int i = 0; i < kDenseCount; ++i) {
            const float* p = dense + (static_cast<size_t>(f) * kDenseCount + size_t(i)) * 2;
            mDense[f][i] = Vector2(p[0], p[1]);
        }
        for (int i = 0; i < kLandmarkCount; ++i) {
            if (landmarks) {
                const float* p = landmarks + (static_cast<size_t>(f) * kLandmarkCount + size_t(i)) * 2;
                mLandmarks[f][i] = Vector2(p[0], p[1]);
            } else {
                // Overwriting the slots keeps landmarks of an earlier call from being combined
                // with the new dense points.
                mLandmarks[f][i] = Vector2();
            }
        }
        mEyeRadius1[f] = radius1 ? radius1[f] : 0.0f;
        mEyeRadius2[f] = radius2 ? radius2[f] : 0.0f;
    }
    // The count has to be stored before SetCurrentFace(0), which refuses any index that is not
    // below it.
    mFaceCount = count;
    mImageWidth = width;
    mImageHeight = height;
    SetCurrentFace(0);
}

bool CCalFaceMask::SetCurrentFace(int face) {
    if (face < 0 || face >= mFaceCount) return false;
    // The current pointers refer into the stored arrays, so a later SetFaceData changes the points
    // behind them. A refused index leaves the former selection untouched.
    mCurrentFace = face;
    mCurrentDense = mDense[face];
    mCurrentLandmarks = mLandmarks[face];
    return true;
}

float CCalFaceMask::EyeRadius1(int face) const {
    return face >= 0 && face < kMaskFaceCapacity ? mEyeRadius1[face] : 0.0f;
}

float CCalFaceMask::EyeRadius2(int face) const {
    return face >= 0 && face < kMaskFaceCapacity ? mEyeRadius2[face] : 0.0f;
}

// Factor from stored image pixels to output pixels, taken from the widths alone: a 1280-wide image
// and a 640-wide output give 0.5. The output therefore needs the same aspect ratio for the
// vertical positions to fit.
float CCalFaceMask::ScaleFor(int outWidth) const {
    if (mImageWidth < 1 || outWidth == mImageWidth) return 1.0f;
    return float(outWidth) / float(mImageWidth);
}

// Bounds the points, grows the bounds, rounds them outwards and clips them to the image. Edges are
// inclusive: x from 10.4 to 20.2 without growth gives left 10, right 21 and width 12. The box can
// already be partly written when the result is false, so callers must not use it then.
bool CCalFaceMask::MakeBox(const Vector2* points, int count, float growX, float growY, int width,
                           int height, MaskBox& box) {
    if (points == nullptr || count < 1 || width < 1 || height < 1) return false;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const auto clampTo = [](float v, int hi) {
        // The negated comparison also sends NaN to 0, which keeps it away from the integer
        // conversion.
        if (!(v > 0.0f)) return 0;
        if (v > float(hi)) return hi;
        return int(v);
    };
    box.left = clampTo(std::floor(minX - growX), width - 1);
    box.right = clampTo(std::ceil(maxX + growX), width - 1);
    box.top = clampTo(std::floor(minY - growY), height - 1);
    box.bottom = clampTo(std::ceil(maxY + growY), height - 1);
    // A region wholly outside the image clamps to an edge line: no box.
    if (maxX + growX < 0.0f || minX - growX > float(width - 1) || maxY + growY < 0.0f ||
        minY - growY > float(height - 1))
        return false;
    box.width = box.right - box.left + 1;
    box.height = box.bottom - box.top + 1;
    return box.width >= 1 && box.height >= 1;
}

// Averages the pixels whose centres lie inside the polygon, rounding down. A polygon that covers
// no pixel, or lies outside the image, yields 0, the same answer as a black area.
int CCalFaceMask::PolygonMean(const uint8_t* image, int width, int height, const Vector2* polygon,
                              int count) {
    if (image == nullptr || polygon == nullptr || count < 3 || width < 1 || height < 1) return 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    CMathUtils::GetOutSideRect(polygon, count, left, top, right, bottom);
    // The rectangle is clipped before the loops because the image is then indexed without further
    // checks.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    // With 255 per pixel a 32-bit sum would overflow after about 8.4 million pixels.
    int64_t sum = 0;
    int64_t n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (!CMathUtils::InsidePolygon(polygon, count, float(x) + 0.5f, float(y) + 0.5f)) continue;
            sum += image[static_cast<size_t>(y) * size_t(width) + size_t(x)];
            ++n;
        }
    }
    return n > 0 ? int(sum / n) : 0;
}

// Left, top, right and bottom are inclusive and clipped to the mask: left -5 and right 9 write the
// ten columns 0 to 9. A span that is reversed or wholly outside writes nothing, which lets the
// column fills of the brow and under-eye masks pass unclipped positions.
bool CCalFaceMask::FillRectangle(uint8_t* mask, int width, int height, int left, int top, int right,
                                 int bottom, uint8_t value) {
    if (mask == nullptr) return false;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    if (right - left + 1 < 1 || bottom - top + 1 < 1) return false;
    for (int y = top; y <= bottom; ++y)
        std::memset(mask + static_cast<size_t>(y) * size_t(width) + size_t(left), value,
                    size_t(right - left + 1));
    return true;
}

// ---- whole-image masks -----------------------------------------------------------------

void CCalFaceMask::CalcFaceHullMask(uint8_t* mask, int width, int height, int flags) const {
    // Each flag only clears bytes to 0, so the caller has to supply a prefilled buffer, and
    // several flags add up in it. The points are scaled once to the width of that buffer.
    if (mask == nullptr || !HasFace() || width < 1 || height < 1) return;
    const float s = ScaleFor(width);
    Vector2 d[kDenseCount];
    for (int i = 0; i < kDenseCount; ++i) d[i] = Mul(mCurrentDense[i], s);
    if (flags & kHullFace) ClearHull(mask, width, height, d + 80, 28, true);
    if (flags & kHullFirstEye) ClearHull(mask, width, height, d + 0, 10, false);
    if (flags & kHullSecondEye) ClearHull(mask, width, height, d + 10, 10, false);
    if (flags & kHullFirstBrow) ClearHull(mask, width, height, d + 20, 10, false);
    if (flags & kHullSecondBrow) ClearHull(mask, width, height, d + 30, 10, false);
    if (flags & kHullMouth) {
        // The mouth is filled as an ordered outline because a convex hull would close its dips.
        // Points 73 to 79 run in the opposite sense to 50 to 58, so they are appended backwards to
        // close the loop without crossing it.
        std::vector<Vector2> mouth(d + 50, d + 59);
        for (int i = 79; i >= 73; --i) mouth.push_back(d[i]);
        OVMaskFillUtil::FillMask(mask, width, height, mouth.data(), int(mouth.size()),
                                 nuvik::kPolygonOutline, 0, -1);
    }
    if (flags & kHullFirstUpperLid) ClearHull(mask, width, height, d + 0, 6, false);
}

// Uses the same 28 outline points as kHullFace but clears the inside of their hull, so the
// surroundings of the face keep the caller's values.
void CCalFaceMask::CalcOutlineHullMask(uint8_t* mask, int width, int height) const {
    if (mask == nullptr || !HasFace() || width < 1 || height < 1) return;
    const float s = ScaleFor(width);
    Vector2 d[28];
    for (int i = 0; i < 28; ++i) d[i] = Mul(mCurrentDense[80 + i], s);
    ClearHull(mask, width, height, d, 28, false);
}

// ---- lips and mouth ---------------------------------------------------------------------

MaskBytes CCalFaceMask::CalcLipMask(MaskBox& box, bool excludeOpening) const {
    if (!HasFace()) return nullptr;
    const Vector2* d = mCurrentDense;
    const Vector2 u = CMathUtils::CalcUnitVector(d[54], d[76]);
    // One step is 2.5% of the distance between points 54 and 76. The lower edge moves outwards by
    // two steps and the box allows three plus 15 pixels: a distance of 80 gives a step of 2, a
    // shift of 4 and a vertical margin of 21.
    const float step = 0.025f * Dist(d[76], d[54]);
    if (!MakeBox(d + 50, 30, 15.0f, 3.0f * step + 15.0f, mImageWidth, mImageHeight, box)) return nullptr;

    const Vector2 o = Mul(u, 2.0f * step);
    // The outline is smoothed in three runs that share their end points: 58, the shifted 76, and
    // 50. Changing an end in one run means changing it in its neighbour too, or the closed outline
    // gets a gap or a spike.
    const Vector2 upper[7] = {d[50], d[51], d[53], d[54], d[55], d[57], d[58]};
    const Vector2 lower1[4] = {d[58], Add(Mul(Add(d[78], d[79]), 0.5f), o), Add(d[77], o), Add(d[76], o)};
    const Vector2 lower2[5] = {Add(d[76], o), Add(d[75], o), Add(d[74], o), Add(d[73], o), d[50]};
    std::vector<Vector2> outline;
    const auto append = [&outline](const Vector2* points, int count, int segments) {
        // The first call has no output buffer and only returns the number of points, the second
        // fills a buffer of that size. Both need identical arguments, otherwise the buffer may not
        // fit.
        const int n = CMathUtils::SmoothLines2(points, count, 0.5f, segments, nullptr);
        std::vector<Vector2> run(static_cast<size_t>(std::max(n, 0)));
        if (n > 0) CMathUtils::SmoothLines2(points, count, 0.5f, segments, run.data());
        outline.insert(outline.end(), run.begin(), run.end());
    };
    append(upper, 7, 4);
    append(lower1, 4, 6);
    append(lower2, 5, 6);
    outline = Relative(outline, box);

    MaskBytes mask = NewMask(box.width, box.height, 0);
    OVMaskFillUtil::FillMask(mask.get(), box.width, box.height, outline.data(), int(outline.size()),
                             nuvik::kPolygonOutline, 255, -1);
    if (excludeOpening) {
        // Goes along one edge of the opening from 50 to 58 and back along the other. This fill
        // writes 0 over the finished lip shape, so it has to come second.
        static const int kOpening[15] = {50, 59, 60, 61, 62, 63, 64, 65, 58, 72, 71, 70, 69, 68, 67};
        std::vector<Vector2> opening;
        for (int i : kOpening) opening.push_back(d[i]);
        opening = Relative(opening, box);
        OVMaskFillUtil::FillMask(mask.get(), box.width, box.height, opening.data(), 15,
                                 nuvik::kPolygonOutline, 0, -1);
    }
    return mask;
}

// Fills the eight-point mouth interior into a mask whose rectangle the caller chose. No scale is
// applied, so left, top, width and height are in stored image pixels; the polygon is only shifted
// by the corner.
MaskBytes CCalFaceMask::FillPolygon8(int left, int top, int width, int height) const {
    if (!HasFace() || width < 1 || height < 1) return nullptr;
    static const int kInterior[8] = {67, 68, 69, 70, 71, 78, 77, 76};
    std::vector<Vector2> polygon;
    for (int i : kInterior)
        polygon.emplace_back(mCurrentDense[i].x - float(left), mCurrentDense[i].y - float(top));
    MaskBytes mask = NewMask(width, height, 0);
    CMathUtils::FillRect2(mask.get(), width, height, polygon.data(), 8, 255, 0);
    return mask;
}

// Compares the gap between landmarks 104 and 100 with a lip thickness averaged from two distances.
// The thickness is capped at the 92 to 86 distance divided by 4.5, so thick lips do not hide an
// opening: thickness 20, distance 81 and gap 5.5 give a cap of 18 and a ratio of 0.306, which is
// open, where the uncapped 0.275 would not be.
bool CCalFaceMask::CalcMouthRatio() const {
    if (!HasFace()) return false;
    const Vector2* l = mCurrentLandmarks;
    float thickness = (Dist(l[100], l[89]) + Dist(l[95], l[104])) * 0.5f;
    const float limit = Dist(l[92], l[86]) / 4.5f;
    thickness = std::min(thickness, limit);
    // Coinciding landmarks give a thickness of 0; leaving here avoids dividing by it and reports a
    // closed mouth.
    if (!(thickness > 0.0f)) return false;
    return Dist(l[104], l[100]) / thickness > 0.29f;
}

// ---- brows ------------------------------------------------------------------------------

MaskBytes CCalFaceMask::CalcBezierMaskLeft(const uint8_t* image, int width, int height,
                                           MaskBox& box) const {
    return BrowMask(image, width, height, box, true);
}

MaskBytes CCalFaceMask::CalcBezierMaskRight(const uint8_t* image, int width, int height,
                                            MaskBox& box) const {
    return BrowMask(image, width, height, box, false);
}

// Builds a soft brow shape and weighs it by the brightness of the skin above it. Two coordinate
// systems meet here: box, polygon and returned mask are in stored image pixels, while `image` may
// have another width and is read through the factor s.
MaskBytes CCalFaceMask::BrowMask(const uint8_t* image, int width, int height, MaskBox& box,
                                 bool left) const {
    if (image == nullptr || width < 1 || height < 1 || !HasFace()) return nullptr;
    const Vector2* b = mCurrentDense + (left ? 30 : 20);
    const Vector2 anchor = mCurrentLandmarks[left ? 48 : 40];
    const Vector2 reachFrom = mCurrentLandmarks[left ? 44 : 35];
    const float s = ScaleFor(width);

    // 1. Box and brow polygon (stored image pixels): B0..B5 the upper edge from the left
    // end, B6..B9 the lower edge from the right end.
    const float h = std::fabs(b[1].x - b[0].x);
    const float v = std::fabs(b[7].y - b[2].y);
    if (!MakeBox(b, 10, h, v, mImageWidth, mImageHeight, box)) return nullptr;
    // The polygon grows by half of h and v while the box grew by the whole of them. With h = 12
    // and v = 20 the shape widens by 6 and 10 pixels, and about as much stays free around it for
    // the blur.
    std::vector<Vector2> polygon = {Add(b[0], Vector2(-h / 2, -v / 2))};
    for (int i = 1; i <= 4; ++i) polygon.push_back(Add(b[i], Vector2(0, -v / 2)));
    polygon.push_back(Add(b[5], Vector2(h / 2, 0)));
    // The dense layout's lower brow edge (B6..B9) runs from the right end back to the left.
    for (int i = 6; i <= 9; ++i) polygon.push_back(Add(b[i], Vector2(0, v / 2)));
    polygon = Relative(polygon, box);

    // 2., 3. Filled, blurred, toned and blurred again.
    MaskBytes brow = NewMask(box.width, box.height, 0);
    if (left)
        CMathUtils::FillRect2(brow.get(), box.width, box.height, polygon.data(), 10, 255, 0);
    else
        OVMaskFillUtil::FillMask(brow.get(), box.width, box.height, polygon.data(), 10,
                                 nuvik::kPolygonOutline, 255, -1);
    // The radius follows the shorter side, so the softness scales with the brow: a box of 80 by 24
    // gives 6.
    const int radius = std::min(box.width, box.height) / 4;
    SFDSP::BlurOneChannel(brow.get(), box.width, box.height, radius);
    // The control points reach 255 at an input of only 30, so the curve lifts the faint rim left
    // by the first blur towards solid. The second blur is needed afterwards to soften the steeper
    // edge this produces.
    const nuvik::OvPointI controls[3] = {{0, 0}, {30, 255}, {255, 255}};
    uint8_t table[256];
    nuvik::SFCurve::getBezierPoints(controls, 3, table);
    for (size_t i = 0; i < Area(box.width, box.height); ++i) brow[i] = table[brow[i]];
    SFDSP::BlurOneChannel(brow.get(), box.width, box.height, radius);

    // 4. The upper points pushed away from the anchor (image pixels at scale).
    const float reach = (anchor.y - reachFrom.y) * s * 1.1f;
    // Both arrays are in pixels of `image`, because PolygonMean reads the skin there. The push
    // length is the landmark height difference, scaled and enlarged by a tenth: 60 stored pixels
    // at s = 0.5 give 33.
    Vector2 upper[6], pushed[6];
    for (int k = 0; k < 6; ++k) {
        upper[k] = Mul(b[k], s);
        pushed[k] = Add(upper[k], Mul(CMathUtils::CalcUnitVector(Mul(anchor, s), upper[k]), reach));
    }

    // 5. Skin above each upper segment, written into its columns.
    MaskBytes skin = NewMask(box.width, box.height, 255);
    for (int k = 0; k < 5; ++k) {
        const Vector2 quad[4] = {upper[k], upper[k + 1], pushed[k + 1], pushed[k]};
        const int mean = PolygonMean(image, width, height, quad, 4);
        // Columns come from the unscaled points since the skin buffer has the box's size. The last
        // segment runs on to the right edge, columns left of the first point keep 255, and a
        // column shared by two segments takes the later value.
        const int x0 = int(std::lround(std::min(b[k].x, b[k + 1].x))) - box.left;
        const int x1 = k == 4 ? box.width - 1
                              : int(std::lround(std::max(b[k].x, b[k + 1].x))) - box.left;
        FillRectangle(skin.get(), box.width, box.height, x0, 0, x1, box.height - 1, uint8_t(mean));
    }
    // 6., 7. At least the image, then the brow weighed by it.
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            const size_t i = static_cast<size_t>(y) * size_t(box.width) + size_t(x);
            const uint8_t pixel =
                SampleImage(image, width, height, float(box.left + x) * s, float(box.top + y) * s);
            // Taking the larger value keeps the weight from falling below the pixel itself, which
            // also covers segments whose mean came out as 0. The product then dims the brow: 200
            // with a skin value of 180 becomes 141.
            skin[i] = std::max(skin[i], pixel);
            brow[i] = uint8_t(int(brow[i]) * int(skin[i]) / 255);
        }
    }
    return brow;
}

// ---- eyes -------------------------------------------------------------------------------

MaskBytes CCalFaceMask::CalcEllipseMaskLeft(int outWidth, MaskBox& box, Vector2& centre, float a,
                                            float b) const {
    return EllipseMask(outWidth, box, centre, a, b, true);
}

MaskBytes CCalFaceMask::CalcEllipseMaskRight(int outWidth, MaskBox& box, Vector2& centre, float a,
                                             float b) const {
    return EllipseMask(outWidth, box, centre, a, b, false);
}

MaskBytes CCalFaceMask::CalcEllipseRectMaskLeft(int outWidth, MaskBox& box, Vector2& centre, float a,
                                                float b, float t) const {
    return EllipseRectMask(outWidth, box, centre, a, b, t, true);
}

MaskBytes CCalFaceMask::CalcEllipseRectMaskRight(int outWidth, MaskBox& box, Vector2& centre,
                                                 float a, float b, float t) const {
    return EllipseRectMask(outWidth, box, centre, a, b, t, false);
}

namespace {

// The 30-point eye outline (upper lid, then lower lid), scaled about the centre by a.
std::vector<Vector2> EyeOutline(const Vector2* e, float s, const Vector2& centre, float a) {
    Vector2 upperIn[6], lowerIn[6];
    for (int i = 0; i < 6; ++i) upperIn[i] = Mul(e[i], s);
    // The lower lid starts at corner 5 and ends at corner 0, where the upper lid began, so the two
    // fitted curves join into one closed loop. Another order would make the outline cross itself.
    const int lowerOrder[6] = {5, 9, 8, 7, 6, 0};
    for (int i = 0; i < 6; ++i) lowerIn[i] = Mul(e[lowerOrder[i]], s);
    Vector2 upper[15], lower[15];
    CMathUtils::LagrangePolyfit(upperIn, 6, upper, 15);
    CMathUtils::LagrangePolyfit(lowerIn, 6, lower, 15);
    std::vector<Vector2> outline(upper, upper + 15);
    outline.insert(outline.end(), lower, lower + 15);
    for (Vector2& p : outline) p = Add(centre, Mul(Sub(p, centre), a));
    return outline;
}

}  // namespace

// Intersects a disc around the eye landmark with the eye opening, so lids cut off the disc. Unlike
// the brow mask, box and centre are in pixels of the requested output width. Factor a enlarges
// both the disc and the eye outline, factor b only the disc.
MaskBytes CCalFaceMask::EllipseMask(int outWidth, MaskBox& box, Vector2& centre, float a, float b,
                                    bool left) const {
    if (!HasFace() || outWidth < 1) return nullptr;
    const float s = ScaleFor(outWidth);
    // The output height is not passed in but derived from the width's scale: a 1280 by 720 image
    // at output width 640 gives 360.
    const int outHeight = std::max(1, int(std::lround(float(mImageHeight) * s)));
    const Vector2 c = Mul(mCurrentLandmarks[left ? 59 : 69], s);
    // A stored radius of 12 with s = 0.5, a = 1.2 and b = 1.5 becomes 10.8 output pixels. The ten
    // pixels added to the box leave room for the blurred edge.
    const float r = (left ? mEyeRadius1[mCurrentFace] : mEyeRadius2[mCurrentFace]) * s * a * b;
    const Vector2 corners[2] = {Sub(c, Vector2(r, r)), Add(c, Vector2(r, r))};
    if (!MakeBox(corners, 2, 10.0f, 10.0f, outWidth, outHeight, box)) return nullptr;
    centre = c;
    const Vector2 rc = Sub(c, Vector2(float(box.left), float(box.top)));

    MaskBytes disk = NewMask(box.width, box.height, 0);
    const std::vector<Vector2> circle = Circle(rc, r, 25, 0.25132722f);
    OVMaskFillUtil::FillMask(disk.get(), box.width, box.height, circle.data(), 25,
                             nuvik::kPolygonCircle, 255, -1);

    const std::vector<Vector2> outline =
        Relative(EyeOutline(mCurrentDense + (left ? 0 : 10), s, c, a), box);
    // Starts fully set and is cleared outside the outline, which leaves the eye opening at 255.
    // Blurring it before the merge softens the lid edge separately from the disc edge.
    MaskBytes eye = NewMask(box.width, box.height, 255);
    CMathUtils::FillRect6(eye.get(), box.width, box.height, outline.data(), 30, 0);
    SFDSP::BlurOneChannel(eye.get(), box.width, box.height, 5);
    // The disc only decides where the eye values are copied, its own values are lost. The blur
    // after this loop is what softens the rim again.
    for (size_t i = 0; i < Area(box.width, box.height); ++i)
        if (disk[i] != 0) disk[i] = eye[i];
    SFDSP::BlurOneChannel(disk.get(), box.width, box.height, 3);
    return disk;
}

// Works like EllipseMask, but the centre slides along the line between the two eye corners instead
// of sitting on a landmark, and the blurs are only 1 wide, which gives a crisper edge.
MaskBytes CCalFaceMask::EllipseRectMask(int outWidth, MaskBox& box, Vector2& centre, float a,
                                        float b, float t, bool left) const {
    if (!HasFace() || outWidth < 1) return nullptr;
    const float s = ScaleFor(outWidth);
    const int outHeight = std::max(1, int(std::lround(float(mImageHeight) * s)));
    const Vector2* e = mCurrentDense + (left ? 0 : 10);
    // t = 0 is the corner at point 0 and t = 1 the corner at point 5: corners at x = 100 and 140
    // with t = 0.25 give 110 before scaling.
    const Vector2 c = Mul(Add(Mul(e[0], 1.0f - t), Mul(e[5], t)), s);
    const float r = (left ? mEyeRadius1[mCurrentFace] : mEyeRadius2[mCurrentFace]) * s * a * b;
    const Vector2 corners[2] = {Sub(c, Vector2(r, r)), Add(c, Vector2(r, r))};
    if (!MakeBox(corners, 2, 10.0f, 10.0f, outWidth, outHeight, box)) return nullptr;
    centre = c;
    const Vector2 rc = Sub(c, Vector2(float(box.left), float(box.top)));

    MaskBytes disk = NewMask(box.width, box.height, 0);
    const std::vector<Vector2> circle = Circle(rc, r, 25, 0.25132722f);
    CMathUtils::FillRect3(disk.get(), box.width, box.height, circle.data(), 25, 255);
    const std::vector<Vector2> outline = Relative(EyeOutline(e, s, c, a), box);
    MaskBytes eye = NewMask(box.width, box.height, 255);
    CMathUtils::FillRect6(eye.get(), box.width, box.height, outline.data(), 30, 0);
    SFDSP::BlurOneChannel(eye.get(), box.width, box.height, 1);
    for (size_t i = 0; i < Area(box.width, box.height); ++i)
        if (disk[i] != 0) disk[i] = eye[i];
    SFDSP::BlurOneChannel(disk.get(), box.width, box.height, 1);
    return disk;
}

// Finds a bright colour in the part of the eye outside the iris. The caller's eye mask is changed
// in place: the iris disc is cut out and the rest made binary. Box, mask and rgba all have to be
// at stored image scale. On false, r, g and b are not written.
bool CCalFaceMask::CalcErodedPolygonMask(const uint8_t* rgba, uint8_t* mask, int left, int top,
                                         int boxWidth, int boxHeight, int subType, int side, int& r,
                                         int& g, int& b) const {
    if (rgba == nullptr || mask == nullptr || boxWidth < 1 || boxHeight < 1 || !HasFace()) return false;
    if (side != 0 && side != 1) return false;
    const Vector2 origin{static_cast<float>(left), static_cast<float>(top)};
    const Vector2 c = Sub(mCurrentLandmarks[side == 0 ? 59 : 69], origin);
    const float radius = side == 0 ? mEyeRadius1[mCurrentFace] : mEyeRadius2[mCurrentFace];
    const std::vector<Vector2> iris = Circle(c, radius, 20, 0.31415924f);
    OVMaskFillUtil::FillMask(mask, boxWidth, boxHeight, iris.data(), 20, nuvik::kPolygonCircle, 0, -1);
    const size_t area = Area(boxWidth, boxHeight);
    // The erosion works on two-valued data, so blurred mask edges are first split at 128.
    for (size_t i = 0; i < area; ++i) mask[i] = mask[i] >= 128 ? 255 : 0;

    std::vector<Vector2> polygon;
    const int o = side == 0 ? 0 : 10;
    // Subtype 5 limits the search to the eye half at corner 0, subtype 7 to the half at corner 5.
    // For other subtypes the polygon stays empty and the whole mask is searched.
    if (subType == 5) {
        for (int i : {0, 1, 2, 7, 6}) polygon.push_back(Sub(mCurrentDense[o + i], origin));
    } else if (subType == 7) {
        for (int i : {3, 4, 5, 9, 8}) polygon.push_back(Sub(mCurrentDense[o + i], origin));
    }
    // The rows of the caller's box index the image from (left, top); pixels outside the
    // image are not sampled.
    const int imageWidth = mImageWidth, imageHeight = mImageHeight;
    r = g = b = 0;
    int outBrightness = 0;
    std::vector<uint8_t> copy(area);
    // Tries erosion radii 6, 3 and 1, each time on a fresh copy of the mask. The strongest erosion
    // stays farthest from lids and iris; a weaker one is tried only when fewer than 20 pixels were
    // left to examine.
    for (int radiusStep = 6; radiusStep > 0; radiusStep /= 2) {
        std::copy(mask, mask + area, copy.begin());
        nuvik::ExpansionErosionBinary(copy.data(), boxWidth, boxHeight, radiusStep, false);
        int counted = 0, best = -1, br = 0, bg = 0, bb = 0;
        for (int y = 0; y < boxHeight; ++y) {
            for (int x = 0; x < boxWidth; ++x) {
                if (copy[static_cast<size_t>(y) * size_t(boxWidth) + size_t(x)] <= 128) continue;
                if (!polygon.empty() &&
                    !CMathUtils::InsidePolygon(polygon.data(), int(polygon.size()), float(x) + 0.5f,
                                               float(y) + 0.5f))
                    continue;
                const int ix = left + x, iy = top + y;
                if (ix < 0 || iy < 0 || ix >= imageWidth || iy >= imageHeight) continue;
                const uint8_t* p = rgba + (static_cast<size_t>(iy) * size_t(imageWidth) + size_t(ix)) * 4;
                const int brightness = (p[0] + p[1] + p[2]) / 3;
                ++counted;
                // Means of 225 and above are passed over as highlights yet still count as
                // examined: (230, 225, 226) averages 227 and cannot become the colour.
                if (brightness < 225 && brightness > best) {
                    best = brightness;
                    br = p[0];
                    bg = p[1];
                    bb = p[2];
                }
            }
        }
        // A later pass replaces the colour only with a brighter one, so a good result from strong
        // erosion survives the weaker passes.
        if (best > outBrightness) {
            outBrightness = best;
            r = br;
            g = bg;
            b = bb;
        }
        if (counted >= 20) break;
    }
    // Black here means that no usable pixel was found or all were black; a dark grey of 50 stands
    // in, and the call still succeeds.
    if (r == 0 && g == 0 && b == 0) r = g = b = 50;
    return true;
}

// Fills the ten-point eye outline enlarged by 13% about its mean point. A corner 30 pixels from
// that point moves out by 3.9, so the 20-pixel box margin usually holds both the enlargement and
// the blur.
MaskBytes CCalFaceMask::CalcBlurredRectMask(MaskBox& box, int side) const {
    if (!HasFace() || (side != 0 && side != 1)) return nullptr;
    const Vector2* e = mCurrentDense + (side == 0 ? 0 : 10);
    Vector2 c;
    for (int i = 0; i < 10; ++i) c = Add(c, e[i]);
    c = Mul(c, 0.1f);
    if (!MakeBox(e, 10, 20.0f, 20.0f, mImageWidth, mImageHeight, box)) return nullptr;
    std::vector<Vector2> polygon;
    // The lower lid is taken as 9, 8, 7, 6, from corner 5 back to corner 0, so that the polygon
    // closes in order.
    for (int i : {0, 1, 2, 3, 4, 5, 9, 8, 7, 6}) polygon.push_back(Add(c, Mul(Sub(e[i], c), 1.13f)));
    polygon = Relative(polygon, box);
    MaskBytes mask = NewMask(box.width, box.height, 0);
    OVMaskFillUtil::FillMask(mask.get(), box.width, box.height, polygon.data(), 10,
                             nuvik::kPolygonOutline, 255, -1);
    SFDSP::BlurOneChannel(mask.get(), box.width, box.height, 5);
    return mask;
}

// ---- under-eye bands --------------------------------------------------------------------

MaskBytes CCalFaceMask::CalcRectMaskLeft(const uint8_t* image, int width, int height, MaskBox& box,
                                         const Vector2* quad) const {
    return UnderEyeMask(image, width, height, box, quad, true);
}

MaskBytes CCalFaceMask::CalcRectMaskRight(const uint8_t* image, int width, int height, MaskBox& box,
                                          const Vector2* quad) const {
    return UnderEyeMask(image, width, height, box, quad, false);
}

// Builds a brightness map rather than a shape: each column range holds the mean of the skin below
// the eye, raised to the image where that is brighter. The box spans the ten eye points and the
// caller's four corners, which are in stored image pixels like the box.
MaskBytes CCalFaceMask::UnderEyeMask(const uint8_t* image, int width, int height, MaskBox& box,
                                     const Vector2* quad, bool left) const {
    if (image == nullptr || quad == nullptr || width < 1 || height < 1 || !HasFace()) return nullptr;
    const float s = ScaleFor(width);
    const Vector2* e = mCurrentDense + (left ? 0 : 10);
    Vector2 all[14];
    for (int i = 0; i < 10; ++i) all[i] = e[i];
    for (int i = 0; i < 4; ++i) all[10 + i] = quad[i];
    if (!MakeBox(all, 14, 0.0f, 0.0f, mImageWidth, mImageHeight, box)) return nullptr;

    // The polygon arrives by value and is scaled to the pixels of `image` here, so callers pass
    // stored coordinates and the lid points stay unchanged.
    const auto mean = [&](std::vector<Vector2> polygon) {
        for (Vector2& p : polygon) p = Mul(p, s);
        return uint8_t(PolygonMean(image, width, height, polygon.data(), int(polygon.size())));
    };
    const auto column = [&](float x) { return int(std::lround(x)) - box.left; };
    MaskBytes mask = NewMask(box.width, box.height, 0);
    const float bottom = float(box.bottom);
    // From the box's left edge to the first corner.
    FillRectangle(mask.get(), box.width, box.height, 0, 0, column(e[0].x), box.height - 1,
                  mean({quad[2], quad[3], e[0]}));
    // Below each lower-lid segment.
    const int lid[6] = {0, 6, 7, 8, 9, 5};
    // Walks the lower lid from corner 0 to corner 5 and averages the area between each segment and
    // the box bottom. The value fills the full height of its columns; neighbours share their
    // border column, where the later fill wins.
    for (int k = 0; k < 5; ++k) {
        const Vector2 a = e[lid[k]], b = e[lid[k + 1]];
        const uint8_t value = mean({a, b, Vector2(b.x, bottom), Vector2(a.x, bottom)});
        FillRectangle(mask.get(), box.width, box.height, column(std::min(a.x, b.x)), 0,
                      column(std::max(a.x, b.x)), box.height - 1, value);
    }
    // From the last corner to the box's right edge.
    FillRectangle(mask.get(), box.width, box.height, column(e[5].x), 0, box.width - 1,
                  box.height - 1, mean({quad[0], quad[1], e[5]}));

    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            const size_t i = static_cast<size_t>(y) * size_t(box.width) + size_t(x);
            mask[i] = std::max(mask[i], SampleImage(image, width, height, float(box.left + x) * s,
                                                    float(box.top + y) * s));
        }
    }
    // Neighbouring column ranges differ in level, and this wide blur turns the steps between them
    // into gradual changes. It has to follow the comparison with the image so that both are
    // smoothed together.
    SFDSP::BlurOneChannel(mask.get(), box.width, box.height, 10);
    return mask;
}

// ---- shaped region mask -----------------------------------------------------------------

void CCalFaceMask::DirectionalBlur(uint8_t* mask, int width, int height, float degrees, int length) {
    // Replaces each pixel with the mean of samples along a line centred on it. The added half turn
    // only reverses the direction of that symmetric line, and dy is negated because rows count
    // downwards.
    if (mask == nullptr || width < 1 || height < 1 || length < 1) return;
    const double a = (double(degrees) + 180.0) * 2.0 * 3.1415926 / 360.0;
    // Takes about one and a half samples per pixel of length, so the line has no gaps: length 10
    // gives 16 samples.
    const int n = (length + 1) * 3 / 2;
    const double dx = std::cos(a), dy = -std::sin(a);
    // Samples come from this copy, since reading the mask being written would smear already
    // blurred pixels again.
    std::vector<uint8_t> copy(mask, mask + Area(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            int count = 0;
            for (int k = 0; k < n; ++k) {
                const double f = n > 1 ? -0.5 + double(k) / double(n - 1) : 0.0;
                const double sx = x + f * length * dx, sy = y + f * length * dy;
                // Samples beyond the border are left out of both sum and count, so the edges are
                // not darkened by them.
                if (sx < 0.0 || sy < 0.0 || sx > width - 1 || sy > height - 1) continue;
                const int x0 = int(sx), y0 = int(sy);
                const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
                const double fx = sx - x0, fy = sy - y0;
                const auto at = [&](int px, int py) {
                    return double(copy[static_cast<size_t>(py) * size_t(width) + size_t(px)]);
                };
                sum += (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                       (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
                ++count;
            }
            mask[static_cast<size_t>(y) * size_t(width) + size_t(x)] =
                count > 0 ? uint8_t(std::lround(sum / count)) : 0;
        }
    }
}

// Reduces a marked region to a soft lens shape, smeared along the given angle. The mask is input
// and output at once, any nonzero byte counts as marked, and the angle is in radians.
void CCalFaceMask::CalcRotatedRegionMask(uint8_t* mask, int width, int height, float angle) const {
    if (mask == nullptr || width < 1 || height < 1) return;
    const auto at = [&](int x, int y) -> uint8_t& {
        return mask[static_cast<size_t>(y) * size_t(width) + size_t(x)];
    };
    // 1. Long column runs are trimmed at both ends.
    for (int x = 0; x < width; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < height; ++y)
            if (at(x, y)) {
                if (first < 0) first = y;
                last = y;
            }
        if (first < 0) continue;
        // The run spans from the first to the last marked row, gaps included.
        const int run = last - first + 1;
        if (7 * run > height) {
            // Cuts the run down to about a seventh of the height, equally from both ends: with
            // height 70, a run of 20 loses 5 rows at each end and keeps 10.
            const int cut = (run - height / 7 + 1) / 2;
            for (int k = 0; k < cut; ++k) {
                if (first + k < height) at(x, first + k) = 0;
                if (last - k >= 0) at(x, last - k) = 0;
            }
        }
    }
    // 2. Box of what is left.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // With nothing marked there is no box to shape, and the mask is returned as it is.
    if (right < 0) return;
    int boxWidth = right - left + 1;
    int boxHeight = bottom - top + 1;
    // A box wider than a fifth of the mask loses an eighth on each side: width 400 and a box of 96
    // leave 72.
    if (5 * boxWidth > width) {
        left += boxWidth / 8;
        right -= boxWidth / 8;
        boxWidth = right - left + 1;
    }
    // Only the height is limited and top stays, so the shape's centre moves up towards the upper
    // part of a tall region.
    if (5 * boxHeight > height) boxHeight = height / 5;
    const float cx = (float(left) + float(right)) * 0.5f;
    const float cy = float(top) + float(boxHeight) * 0.5f;
    // 3. Two arcs through the ends and a point above and below the centre.
    float arc = float(boxHeight) * 0.5f;
    // Keeps a tall, narrow box from giving a pointed shape: 40 wide and 30 high lowers the arc
    // from 15 to 10.
    if (boxHeight > 10) arc = std::min(arc, float(boxWidth) * 0.25f);
    const Vector2 upperIn[3] = {{float(left), cy}, {cx, cy - arc}, {float(right), cy}};
    const Vector2 lowerIn[3] = {{float(right), cy}, {cx, cy + arc}, {float(left), cy}};
    Vector2 upper[20], lower[20];
    CMathUtils::LagrangePolyfit(upperIn, 3, upper, 20);
    CMathUtils::LagrangePolyfit(lowerIn, 3, lower, 20);
    std::vector<Vector2> shapePoints(upper, upper + 20);
    // The lower arc starts at the right end where the upper one stops, so its first point is
    // skipped; 39 points remain.
    shapePoints.insert(shapePoints.end(), lower + 1, lower + 20);
    std::vector<uint8_t> shape(Area(width, height), 0);
    OVMaskFillUtil::FillMask(shape.data(), width, height, shapePoints.data(), int(shapePoints.size()),
                             nuvik::kPolygonOutline, 255, 0);
    int radius = boxWidth / 8;
    if (radius < 5) radius = 4;
    SFDSP::BlurOneChannel(shape.data(), width, height, radius);
    // 4., 5. Smeared along the angle, then shaped.
    int length = boxWidth / 7;
    // The smear length follows the box width but does not drop below 4, so small regions are still
    // smeared.
    if (length < 5) length = 4;
    DirectionalBlur(mask, width, height, angle * 180.0f / 3.1415925f, length);
    // The smear spreads marks beyond the region, and this product confines them to the soft shape:
    // 200 under a shape value of 128 becomes 100.
    for (size_t i = 0; i < shape.size(); ++i) mask[i] = uint8_t(int(mask[i]) * int(shape[i]) / 255);
}

// ---- reference tilt ---------------------------------------------------------------------

float CCalFaceMask::GetReferenceOffsets(int mode, int subType) const {
    // Returns how far a line on the current face is tilted against the same line on the reference
    // face, in radians. Mode 1 uses the mouth corners 50 and 58, other modes the corners of one
    // eye. An unsupported subtype and a missing face both return 0, which reads the same as no
    // tilt.
    if (!HasFace()) return 0.0f;
    int a = 0, b = 0;
    if (mode == 1) {
        if (subType < 0 || subType > 2) return 0.0f;
        a = 50;
        b = 58;
    } else if (subType == 0 || subType == 8) {
        a = 0;
        b = 5;
    } else if (subType == 1 || subType == 9) {
        a = 10;
        b = 15;
    } else {
        return 0.0f;
    }
    const auto slope = [](const Vector2& p, const Vector2& q) {
        // The line's direction through the mid-point of the pair (same slope).
        const Vector2 mid = Mul(Add(p, q), 0.5f);
        const float dx = q.x - mid.x, dy = q.y - mid.y;
        return std::atan2(dy, dx);
    };
    // The reference points are multiplied by the frame size before the angle is taken, because
    // unequal width and height would otherwise distort the slope.
    const Vector2 ra(RefDenseFace106[a][0] * kReferenceFrameWidth,
                     RefDenseFace106[a][1] * kReferenceFrameHeight);
    const Vector2 rb(RefDenseFace106[b][0] * kReferenceFrameWidth,
                     RefDenseFace106[b][1] * kReferenceFrameHeight);
    // Both angles use the same point order, so the line's own slope on the reference cancels: 0.15
    // on the face against 0.05 there gives 0.10.
    return slope(mCurrentDense[a], mCurrentDense[b]) - slope(ra, rb);
}

}  // namespace Orvix
