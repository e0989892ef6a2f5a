#pragma once
// The interpolating base of the dense face: turns the 77 landmarks of the live tracker
// or the 106 landmarks of the still-image detector into the 310 dense points of up to
// five face slots, in the fixed layout of DenseFace310.
//
// Contract:
//  - Run(landmarks, faceCount, pointCount) resets the process-wide work tables to the
//    model's reference, then interpolates faces 0..faceCount-1 (at most 5; a count of
//    points other than 77 or 106 changes nothing).
//  - InterpolateFace(landmarks, face, pointCount) fills one slot; -1 for null landmarks,
//    a face outside 0..4 or a point count other than 77 or 106, else 310.
//  - The rules turn, scale and move with the face.
#include "face/DenseFace.h"

namespace Orvix {

// One face slot.
struct DenseFaceBlock {
    DenseFace310 dense;
    DenseRegionIndex regions;
    int result = 0;                        // last InterpolateFace result
    float landmarks[kLandmarkCount106 * 2] = {};  // copy of the landmarks (77 or 106 used)
    int modelKind = kModel77;
    FacePoint firstRunContour[21];         // 19 jaw points of the slot's first 106-point run
    FacePoint firstRunKeys[5];             // landmarks 1, 8, 16, 24 and 31 of that run
    bool contourValid = false;             // the contour belongs to this slot
};

// Process-wide work copies of the reference (unit square): every Run resets them; the
// region rules and the mesh builders read them; eyebrow shapes change them.
FacePoint* WorkRefDenseFace();      // 310 points
FacePoint* WorkRefLandmarks106();   // 106 points

class CInterFMPoint3_0 {
public:
    CInterFMPoint3_0();

    void Run(const float* landmarks, int faceCount, int pointCount);
    int InterpolateFace(const float* landmarks, int face, int pointCount);
    void BuildRegionIndex(int face);

    int FaceCount() const { return mFaceCount; }
    void SetFaceCount(int count);  // clamped to 0..5
    int InterpolatedFace() const { return mFace; }
    int FrameWidth() const { return mFrameWidth; }
    int FrameHeight() const { return mFrameHeight; }
    void SetFrameSize(int width, int height) {
        mFrameWidth = width;
        mFrameHeight = height;
    }
    bool FirstRun() const { return mFirstRun; }

    // The slot's block, or null for a face outside 0..4.
    const DenseFaceBlock* Block(int face) const;
    DenseFaceBlock* Block(int face);

protected:
    int MapRegionByMls(const int* controls, int controlCount, int firstRow, int rowCount,
                       const FacePoint* refLandmarks, const float* landmarks, int start,
                       FacePoint* dense) const;
    int MapEyes106(const float* landmarks, int start, FacePoint* dense) const;
    int MapEyes77(const float* landmarks, int start, FacePoint* dense) const;
    int MapBrows106(const float* landmarks, int start, FacePoint* dense) const;
    int MapBrows77(const float* landmarks, int start, FacePoint* dense) const;
    int FitFirstRunContour(const float* landmarks, int start, FacePoint* dense);
    int FitOutline106(const float* landmarks, int start, FacePoint* dense) const;
    int FitOutline77(const float* landmarks, int start, FacePoint* dense) const;

    int mFaceCount = 0;
    int mFace = -1;
    int mFrameHeight = 0;
    int mFrameWidth = 0;
    DenseFaceBlock mBlocks[kMaxDenseFaces];
    bool mFirstRun = true;
};

}  // namespace Orvix
