/*
 * Reshapes the brows by rewriting rows 20 to 39 of the shared work reference and interpolating the
 * current face again, and separately refines the pupil landmarks from the pixels. The tables must
 * be changed before ReinterpolateCurrent runs, because it feeds the stored landmarks back in
 * unchanged. For pupils, RefineEyes walks the slots, EyeSearchBox picks a crop, SearchEye turns it
 * grey and calls the locator, and a hit goes back into the slot in image coordinates.
 */
#include "face/EyeBrowRefinement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "face/FaceReferenceData.h"

namespace Orvix {

namespace {

// Derives eight landmarks from the dense brow rows, so it must run after those rows are written.
// The offsets are in normalised units: 0.003 of a 1000 wide frame and 0.002 of a 1500 high one are
// both 3 reference pixels.
void CopyBrowLandmarks() {
    FacePoint* d = WorkRefDenseFace();
    FacePoint* l = WorkRefLandmarks106();
    const auto mid = [](const FacePoint& a, const FacePoint& b) {
        return FacePoint((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    };
    l[33] = FacePoint(d[20].x + 0.003f, d[20].y - 0.002f);
    l[35] = mid(d[22], d[23]);
    l[38] = FacePoint(d[25].x - 0.003f, d[25].y);
    l[40] = mid(d[27], d[28]);
    l[50] = FacePoint(d[30].x + 0.003f, d[30].y);
    l[44] = mid(d[32], d[33]);
    l[46] = FacePoint(d[35].x - 0.003f, d[35].y - 0.002f);
    l[48] = mid(d[37], d[38]);
}

// Re-interpolates the current slot as a 106-point face; it keeps its rectangle and stays
// current.
void ReinterpolateCurrent(CInterFacePoint& dense) {
    const int face = dense.CurrentFace();
    DenseFaceBlock* block = dense.Block(face);
    if (block == nullptr) return;
    // Copied out first, so that the input does not alias the slot being interpolated.
    const std::vector<float> landmarks(block->landmarks, block->landmarks + 2 * kLandmarkCount106);
    const nuvik::OvRectF rect = dense.FaceRect(face);
    dense.SetModelKind(face, kModel106);
    dense.InterpolateFace(landmarks.data(), face, kLandmarkCount106);
    dense.BuildRegionIndex(face);
    dense.SetFaceRect(face, rect);
    dense.SetCurrentFace(face);
}

bool SearchEye(CInterFacePoint& dense, float* l, const uint8_t* rgba, int width, int height,
               const int eye[5], int corner1, int corner2, int lid1, int lid2, int pupil,
               const PupilLocator& locate, float& radiusOut) {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!EyeSearchBox(l, eye, width, height, left, top, right, bottom)) return false;
    // The box contains the pupil clamped to the image, so a negative hint means the pupil lies
    // left of or above the image: x = -3 gives left = 0 and a hint of -3.
    const float hintX = l[2 * pupil] - float(left), hintY = l[2 * pupil + 1] - float(top);
    if (hintX < 0.0f || hintY < 0.0f) return false;
    const int cw = right - left + 1, ch = bottom - top + 1;
    std::vector<uint8_t> grey(static_cast<size_t>(cw) * static_cast<size_t>(ch));
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            const uint8_t* p = rgba + (static_cast<size_t>(top + y) * size_t(width) + size_t(left + x)) * 4;
            // The weights add up to 65536, so the shift brings white back to 255 and the result
            // fits a byte; the fourth byte of the pixel is ignored.
            grey[static_cast<size_t>(y) * size_t(cw) + size_t(x)] =
                uint8_t((p[0] * 19595u + p[1] * 38469u + p[2] * 7472u) >> 16);
        }
    }
    const auto dist = [l](int a, int b) {
        return std::hypot(l[2 * a] - l[2 * b], l[2 * a + 1] - l[2 * b + 1]);
    };
    float cx = 0.0f, cy = 0.0f;
    int radius = 0;
    if (!locate(grey.data(), cw, ch, dist(corner1, corner2), dist(lid1, lid2), cx, cy, radius, hintX,
                hintY))
        return false;
    l[2 * pupil] = cx + float(left);
    l[2 * pupil + 1] = cy + float(top);
    radiusOut = float(radius);
    (void)dense;
    return true;
}

}  // namespace

bool ApplyEyebrowShape(CInterFacePoint& dense, const float* shape) {
    if (shape == nullptr) return false;
    FacePoint* d = WorkRefDenseFace();
    for (int i = 0; i < 20; ++i)
        d[20 + i] = FacePoint(shape[2 * i] / kReferenceFrameWidth, shape[2 * i + 1] / kReferenceFrameHeight);
    CopyBrowLandmarks();
    ReinterpolateCurrent(dense);
    return true;
}

void ResetEyebrowShape(CInterFacePoint& dense) {
    FacePoint* d = WorkRefDenseFace();
    for (int i = 0; i < 20; ++i) d[20 + i] = FacePoint(RefBrowShape[i][0], RefBrowShape[i][1]);
    FacePoint* l = WorkRefLandmarks106();
    // All 106 entries are restored, not only the eight that CopyBrowLandmarks changes.
    for (int i = 0; i < kLandmarkCount106; ++i) l[i] = FacePoint(RefLandmarks106[i][0], RefLandmarks106[i][1]);
    ReinterpolateCurrent(dense);
}

// Hands out the slot's own storage, not a copy, so a later RefineEyes shows through the pointer.
const float* GetFacePoints(CInterFacePoint& dense, int face, int& count) {
    count = 0;
    DenseFaceBlock* block = dense.Block(face);
    if (block == nullptr) return nullptr;
    const int kind = dense.ModelKind(face);
    if (kind == kModel77) count = kLandmarkCount77;
    else if (kind == kModel106) count = kLandmarkCount106;
    return block->landmarks;
}

bool EyeSearchBox(const float* l, const int eye[5], int width, int height, int& left, int& top,
                  int& right, int& bottom) {
    if (l == nullptr || width < 1 || height < 1) return false;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int i = 0; i < 5; ++i) {
        const float x = std::min(std::max(l[2 * eye[i]], 0.0f), float(width - 1));
        const float y = std::min(std::max(l[2 * eye[i] + 1], 0.0f), float(height - 1));
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    left = std::max(int(minX) - 5, 0);
    right = std::min(int(maxX) + 5, width - 1);
    top = std::max(int(minY) - 5, 0);
    bottom = std::min(int(maxY) + 5, height - 1);
    if (right < left || bottom < top) return false;
    // A box 50 wide and 15 high has ratio 0.3, so it grows to 35 rows where the image allows.
    if (float(bottom - top + 1) / float(right - left + 1) < 0.35f) {
        top = std::max(top - 10, 0);
        bottom = std::min(bottom + 10, height - 1);
    }
    return true;
}

void RefineEyes(CInterFacePoint& dense, const uint8_t* rgba, int width, int height,
                const PupilLocator& locate) {
    if (rgba == nullptr || width < 1 || height < 1 || !locate) return;
    static const int kLeftEye[5] = {57, 51, 53, 55, 59};
    static const int kRightEye[5] = {67, 61, 63, 65, 69};
    for (int face = 0; face < dense.FaceCount() && face < kMaxDenseFaces; ++face) {
        DenseFaceBlock* block = dense.Block(face);
        if (block == nullptr) continue;
        float* l = block->landmarks;
        // Starting from the stored radii lets a failed right search write the old value back
        // unchanged.
        float leftRadius = dense.LeftPupilRadius(face), rightRadius = dense.RightPupilRadius(face);
        // A left miss also skips the right eye, and both radii stay as they are.
        if (!SearchEye(dense, l, rgba, width, height, kLeftEye, 51, 55, 53, 57, 59, locate, leftRadius)) {
            continue;
        }
        SearchEye(dense, l, rgba, width, height, kRightEye, 65, 61, 63, 67, 69, locate, rightRadius);
        dense.SetPupilRadii(face, leftRadius, rightRadius);
    }
}

}  // namespace Orvix
