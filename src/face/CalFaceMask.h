#pragma once
// CCalFaceMask: CPU masks of face regions built from the dense 310-point face and the
// 106-point landmarks of up to five faces.
//
// Contract:
//  - Masks are 8-bit, one byte a pixel, rows of width bytes: 255 where the region is,
//    0 elsewhere; soft edges come from blurs.
//  - SetFaceData copies the faces (at most 5; more are cut to 5) and makes face 0
//    current; bad arguments (null dense points, count < 1, empty size) keep the previous
//    data.
//  - A routine handed an output width other than the stored image width scales every
//    point by (output width / image width), in x and in y alike.
//  - Routines that return a new mask cut it to the region's box (a bounding box grown by
//    a margin and clamped to the image) and report the box through a MaskBox; an empty
//    box, no face, or null inputs give no mask (null) and nothing is written.
//  - The whole-image routines (CalcFaceHullMask, CalcOutlineHullMask,
//    CalcRotatedRegionMask) only clear or scale what the caller filled.
#include <cstdint>
#include <memory>

#include "nuvik/Matrix4.h"
#include "nuvik/OvRect.h"

namespace Orvix {

constexpr int kMaskFaceCapacity = 5;

// The box of a cut-out mask: edges (inclusive) and size, in image pixels.
struct MaskBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    int width = 0;
    int height = 0;
};

using MaskBytes = std::unique_ptr<uint8_t[]>;

class CCalFaceMask {
public:
    // Region flags of CalcFaceHullMask.
    enum HullFlag : int {
        kHullFirstEye = 1,
        kHullSecondEye = 2,
        kHullFirstBrow = 4,
        kHullSecondBrow = 8,
        kHullMouth = 16,
        kHullFace = 32,
        kHullFirstUpperLid = 64,
    };
    static constexpr int kSkinFlags = 47;  // face less eyes and brows, mouth kept

    CCalFaceMask();

    // dense: count x 310 (x, y) pairs; landmarks: count x 106 pairs (may be null: zeros);
    // radius1 / radius2: count iris radii around landmarks 59 and 69 (may be null: 0).
    void SetFaceData(const float* dense, const float* landmarks, int count, int width, int height,
                     const float* radius1, const float* radius2);
    bool SetCurrentFace(int face);

    int FaceCount() const { return mFaceCount; }
    int CurrentFace() const { return mCurrentFace; }
    int ImageWidth() const { return mImageWidth; }
    int ImageHeight() const { return mImageHeight; }
    const nuvik::Vector2* CurrentDense() const { return mCurrentDense; }
    const nuvik::Vector2* CurrentLandmarks() const { return mCurrentLandmarks; }

    // Clears parts of a caller-filled mask by the region flags (steps 32, 1, 2, 4, 8, 16,
    // 64): outside the face hull, the eye and brow hulls, the mouth polygon, the first
    // upper lid. Never writes 255.
    void CalcFaceHullMask(uint8_t* mask, int width, int height, int flags) const;
    // The face (outline hull) becomes 0 in the caller's mask.
    void CalcOutlineHullMask(uint8_t* mask, int width, int height) const;

    // Lips of the current face (with the opening cut out when excludeOpening).
    MaskBytes CalcLipMask(MaskBox& box, bool excludeOpening) const;
    // Mouth interior polygon in a width x height mask placed at (left, top).
    MaskBytes FillPolygon8(int left, int top, int width, int height) const;
    // Brow masks shaded by the image (8-bit, width x height of the image the points were
    // given for, or a scaled copy of it). Left: dense brow 30..39; right: 20..29.
    MaskBytes CalcBezierMaskLeft(const uint8_t* image, int width, int height, MaskBox& box) const;
    MaskBytes CalcBezierMaskRight(const uint8_t* image, int width, int height, MaskBox& box) const;
    // Iris disks (around landmark 59 / 69) limited to the eye outline.
    MaskBytes CalcEllipseMaskLeft(int outWidth, MaskBox& box, nuvik::Vector2& centre, float a,
                                  float b) const;
    MaskBytes CalcEllipseMaskRight(int outWidth, MaskBox& box, nuvik::Vector2& centre, float a,
                                   float b) const;
    MaskBytes CalcEllipseRectMaskLeft(int outWidth, MaskBox& box, nuvik::Vector2& centre, float a,
                                      float b, float t) const;
    MaskBytes CalcEllipseRectMaskRight(int outWidth, MaskBox& box, nuvik::Vector2& centre, float a,
                                       float b, float t) const;
    // Eye-white colour sampled from an RGBA image inside a caller's eye mask of the box.
    bool CalcErodedPolygonMask(const uint8_t* rgba, uint8_t* mask, int left, int top, int boxWidth,
                               int boxHeight, int subType, int side, int& r, int& g, int& b) const;
    // The eye (side 0: dense 0..9, side 1: 10..19) grown by 1.13 and blurred.
    MaskBytes CalcBlurredRectMask(MaskBox& box, int side) const;
    // Under-eye colour bands: column strips of image means below the lower lid, between
    // the quad's ends (quad: 4 points in image pixels).
    MaskBytes CalcRectMaskLeft(const uint8_t* image, int width, int height, MaskBox& box,
                               const nuvik::Vector2* quad) const;
    MaskBytes CalcRectMaskRight(const uint8_t* image, int width, int height, MaskBox& box,
                                const nuvik::Vector2* quad) const;
    // Shapes a caller's region mask and smears it along the angle (radians).
    void CalcRotatedRegionMask(uint8_t* mask, int width, int height, float angle) const;

    // True when the mouth of the current face is open.
    bool CalcMouthRatio() const;
    // Tilt of a region against the reference face (mode 1: mouth, sub-types 0..2; other
    // modes: 0 or 8 first eye, 1 or 9 second eye); 0 for other sub-types.
    float GetReferenceOffsets(int mode, int subType) const;

    float EyeRadius1(int face) const;
    float EyeRadius2(int face) const;

    // Helpers shared with the feature-free mask code and the tests.
    // Mean of the image inside the polygon (pixel centres), 0 when none is inside.
    static int PolygonMean(const uint8_t* image, int width, int height,
                           const nuvik::Vector2* polygon, int count);
    // Sets rows top..bottom, columns left..right (clamped) to value; false when empty.
    static bool FillRectangle(uint8_t* mask, int width, int height, int left, int top, int right,
                              int bottom, uint8_t value);
    // Smears a mask along a direction (degrees) over a length in pixels: each pixel
    // becomes the mean of bilinear samples along the segment that fall inside.
    static void DirectionalBlur(uint8_t* mask, int width, int height, float degrees, int length);

private:
    bool HasFace() const { return mCurrentDense != nullptr && mImageWidth > 0 && mImageHeight > 0; }
    float ScaleFor(int outWidth) const;
    // Box of the points grown by the margins, clamped to width x height; false when empty.
    static bool MakeBox(const nuvik::Vector2* points, int count, float growX, float growY,
                        int width, int height, MaskBox& box);
    MaskBytes BrowMask(const uint8_t* image, int width, int height, MaskBox& box, bool left) const;
    MaskBytes EllipseMask(int outWidth, MaskBox& box, nuvik::Vector2& centre, float a, float b,
                          bool left) const;
    MaskBytes EllipseRectMask(int outWidth, MaskBox& box, nuvik::Vector2& centre, float a, float b,
                              float t, bool left) const;
    MaskBytes UnderEyeMask(const uint8_t* image, int width, int height, MaskBox& box,
                           const nuvik::Vector2* quad, bool left) const;

    nuvik::Vector2 mDense[kMaskFaceCapacity][310];
    nuvik::Vector2 mLandmarks[kMaskFaceCapacity][106];
    const nuvik::Vector2* mCurrentDense = nullptr;
    const nuvik::Vector2* mCurrentLandmarks = nullptr;
    int mFaceCount = 0;
    int mCurrentFace = -1;
    int mImageWidth = 0;
    int mImageHeight = 0;
    float mEyeRadius1[kMaskFaceCapacity] = {};
    float mEyeRadius2[kMaskFaceCapacity] = {};
};

}  // namespace Orvix
