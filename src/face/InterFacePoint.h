#pragma once
// The dense 310-point face for up to five face slots, and the triangle meshes of
// face-anchored materials built from it.
//
// Contract:
//  - UpdateFace / Run interpolate slots (see CInterFMPoint3_0); SetCurrentFace or
//    UpdateFace makes one slot current; slots outside 0..4 are refused.
//  - GetTriangleMesh(request) builds the mesh of the request's region type (0..26) for
//    the current face into the caller's arrays (sizes in TriangleMeshRequest.h) and
//    returns the index count; 0 (nothing written) for a type outside 0..26, missing
//    arrays, no current face or no frame size.
//  - The frame size must be set (SetFrameSize or UpdateFace) before a request.
#include <memory>
#include <vector>

#include "face/InterFMPoint3_0.h"
#include "face/TriangleMeshRequest.h"
#include "nuvik/OvRect.h"

namespace Orvix {

class CInterFacePoint : public CInterFMPoint3_0 {
public:
    CInterFacePoint();
    CInterFacePoint(const CInterFacePoint& other);
    virtual CInterFacePoint& operator=(const CInterFacePoint& other);
    virtual ~CInterFacePoint();

    // Frame size, the slot's model kind (0 = 77 points, 1 = 106 points; others only
    // store the kind), interpolation, the rectangle (kept unless a value is -1), and
    // the face becomes current. False for a slot outside 0..4 or null landmarks.
    bool UpdateFace(const float* landmarks, int face, int width, int height, int modelKind,
                    float x, float y, float rectWidth, float rectHeight);

    // Makes a slot current; false (and no current face) outside 0..4.
    bool SetCurrentFace(int face);
    int CurrentFace() const { return mCurrentFace; }
    const float* CurrentLandmarks() const { return mCurrentLandmarks; }
    const FacePoint* CurrentDensePoints() const { return mCurrentDense; }

    // The slot's 310 dense points, or null outside 0..4.
    const FacePoint* GetFacePoints(int face) const;

    void SetFaceRect(int face, const nuvik::OvRectF& rect);
    nuvik::OvRectF FaceRect(int face) const;
    int ModelKind(int face) const;
    void SetModelKind(int face, int kind);
    void ClearFaceFlags();
    void SetFaceFlag(int face, int flag);
    int FaceFlag(int face) const;
    float LeftPupilRadius(int face) const;
    float RightPupilRadius(int face) const;
    void SetPupilRadii(int face, float left, float right);

    int GetTriangleMesh(TriangleMeshRequest& request);

    // Scratch storage shared with the engine's face-region code.
    uint8_t* ScratchBytes() { return mScratchBytes.get(); }
    FacePoint* ScratchPoints(int which) {
        return which >= 0 && which < 4 ? mScratchPoints[which].get() : nullptr;
    }

private:
    int BuildPoseQuadMesh(TriangleMeshRequest& r);
    int BuildCenteredQuadMesh(TriangleMeshRequest& r);
    int BuildDenseClipMesh(TriangleMeshRequest& r, const uint16_t (*triangles)[3],
                           int triangleCount);
    int BuildSelectionPoseQuadMesh(TriangleMeshRequest& r);
    int BuildBoxQuadMesh(TriangleMeshRequest& r);
    int BuildPosedReferenceMesh(TriangleMeshRequest& r);
    int BuildFeatureMesh(TriangleMeshRequest& r);
    int BuildDelaunayClipMesh(TriangleMeshRequest& r);
    int BuildScreenQuadMesh(TriangleMeshRequest& r);
    int BuildEyeMesh(TriangleMeshRequest& r);
    int BuildCornerQuadMesh(TriangleMeshRequest& r);
    int BuildFaceBoxQuadMesh(TriangleMeshRequest& r);

    bool HasFace() const { return mCurrentDense != nullptr && mCurrentLandmarks != nullptr; }
    bool HasFrame() const { return mFrameWidth > 0 && mFrameHeight > 0; }
    void ClipTriangles(const TriangleMeshRequest& r, const uint16_t (*triangles)[3],
                       int triangleCount, std::vector<uint16_t>& kept) const;
    void WriteDenseTexCoords(TriangleMeshRequest& r) const;

    const float* mCurrentLandmarks = nullptr;
    FacePoint* mCurrentDense = nullptr;
    int mCurrentFace = -1;
    nuvik::OvRectF mRects[kMaxDenseFaces];
    int mModelKinds[kMaxDenseFaces] = {};
    int mFaceFlags[kMaxDenseFaces] = {};
    std::unique_ptr<uint8_t[]> mScratchBytes;          // 3270 bytes
    std::unique_ptr<FacePoint[]> mScratchPoints[4];    // 310 points each
    float mLeftPupilRadius[kMaxDenseFaces] = {};
    float mRightPupilRadius[kMaxDenseFaces] = {};
    std::vector<uint16_t> mClipScratch;

    // Triangulations kept between frames: a feature mesh's triangles depend only on its
    // reference points; the re-triangulated clip is rebuilt only when the kept triangles
    // stop being the Delaunay triangulation of the live points.
    struct FeatureTriangulation {
        std::vector<FacePoint> key;              // the rectangle corners and line controls
        std::vector<FacePoint> referencePoints;  // the mesh's vertices in the reference frame
        std::vector<int> triangles;              // index triples into referencePoints
    };
    FeatureTriangulation mFeatureCache[4];
    struct ClipTriangulation {
        std::vector<int> used;          // the dense points the clip kept, in index order
        std::vector<int> denseIndices;  // vertices in insertion order
        std::vector<int> triangles;     // index triples into denseIndices, positive turn
        std::vector<int> boundary;      // the outer loop, positive turn
        std::vector<int> opposite;      // per triangle edge: the neighbour's far vertex or -1
    };
    ClipTriangulation mClipCache;
    bool ClipCacheHolds(const std::vector<int>& denseIndices) const;
};

}  // namespace Orvix
