#pragma once
// CGLFaceLiftPreview: the renderer of every face reshape.
//
// Once per frame its owner (the suit's face-lift road, the still-image renderer) hands it
// the dense faces, the frame's double buffer and a reshape type id with its parameters;
// Process reshapes each selected face in place in the frame texture:
//  - warp-mesh ids: the id's builder makes a Reshape::FaceMesh from the face's 310 dense points;
//    the mesh is drawn from the frame texture into the scratch texture (picture sampled at
//    the source points, drawn at the target points) and the covered triangles are copied
//    back into the frame texture. Only the mesh's triangles are read and written.
//  - 2198 eye bulge and 2196 head focus: a rectangle around each disc is drawn through the
//    effect filter into the scratch texture and copied back.
// Ids, parameter rules and builders: ReshapeTypes.h. An id that is refused, has no
// builder, breaks its parameter rule or whose builder fails leaves the face unchanged;
// 1000 logs "ScaleAlaNasi Need Face83Point.".
//
// Owns its filters: the mesh filter made by Init, the effect filters on first use.
// GL thread only; Init needs the installed program pool.
#include <cstdint>
#include <memory>
#include <vector>

#include "reshape/COVFilterEyesBulge.h"
#include "reshape/COVFilterFaceStretch.h"
#include "reshape/COVFilterFaceWarp2.h"
#include "reshape/COVFilterHeadFocus.h"
#include "reshape/COVPreviewDrawTriangle.h"

namespace Orvix {

class CInterFacePoint;
namespace Reshape {
struct FaceMesh;
}  // namespace Reshape

class CGLFaceLiftPreview {
public:
    CGLFaceLiftPreview();
    virtual ~CGLFaceLiftPreview();
    CGLFaceLiftPreview(const CGLFaceLiftPreview&) = delete;
    CGLFaceLiftPreview& operator=(const CGLFaceLiftPreview&) = delete;

    // Creates the mesh filter; false when its program cannot be built.
    virtual bool Init();
    // faceIndex -1: faces 0 .. faceCount - 1; otherwise that face only. Faces outside the
    // provider's five slots are skipped.
    virtual void Process(const CInterFacePoint* faces, int32_t faceCount, int32_t width,
                         int32_t height, uint32_t frameBuffer, uint32_t frameTexture,
                         uint32_t scratchTexture, int32_t reshapeType,
                         const std::vector<float>& params, int32_t faceIndex);
    // Reserved: checks its arguments and draws nothing.
    virtual void ProcessReserved(const CInterFacePoint* faces, int32_t faceCount, int32_t width,
                                 int32_t height, uint32_t frameBuffer, uint32_t frameTexture,
                                 uint32_t scratchTexture, int32_t reshapeType,
                                 const std::vector<float>& params, int32_t faceIndex);
    // One face (points: 310 dense x, y pairs in pixels).
    virtual void ApplyFaceMesh(const float* points, int32_t width, int32_t height,
                               uint32_t frameBuffer, uint32_t frameTexture, uint32_t scratchTexture,
                               int32_t reshapeType, const std::vector<float>& params);
    virtual void ApplyLocalEffect(const float* points, int32_t width, int32_t height,
                                  uint32_t frameBuffer, uint32_t frameTexture,
                                  uint32_t scratchTexture, int32_t reshapeType,
                                  const std::vector<float>& params);
    // Both eyes: radius |L0 - L5| / diagonal x p0 x 1.5 (fraction of the width), scale p1 / 2.
    virtual void ApplyEyesBulge(const float* points, int32_t width, int32_t height,
                                uint32_t frameBuffer, uint32_t frameTexture,
                                uint32_t scratchTexture, const std::vector<float>& params);
    // Disc around the upper face: radius max(|L88 - L84|, |L98 - L80|) x p0 pixels; degree
    // and edge p1, p2 with exactly three values, else 0.6 and 0.72.
    virtual void ApplyHeadFocus(const float* points, int32_t width, int32_t height,
                                uint32_t frameBuffer, uint32_t frameTexture,
                                uint32_t scratchTexture, const std::vector<float>& params);

    // Point warps (not reached through Process): 25 contour control points pulled towards
    // L41; strengths and gains from elements 1..25 and 26..50 of a 51-value list, else the
    // built-in tables; element 0 the strength. Points whose weight, gain or strength is
    // below 0.0001 in magnitude are left out; none left draws nothing.
    virtual void ApplyFaceWarp2(const float* points, int32_t width, int32_t height,
                                uint32_t frameBuffer, uint32_t frameTexture,
                                uint32_t scratchTexture, const std::vector<float>& params);
    virtual void ApplyFaceWarp3(const float* points, int32_t width, int32_t height,
                                uint32_t frameBuffer, uint32_t frameTexture,
                                uint32_t scratchTexture, const std::vector<float>& params);
    // Jaw stretch (not reached through Process): exactly 13 parameters (strength, six
    // reach factors, six move factors, mirrored to 11 jaw points), centre L48.
    virtual void ApplyFaceStretch(const float* points, int32_t width, int32_t height,
                                  uint32_t frameBuffer, uint32_t frameTexture,
                                  uint32_t scratchTexture, const std::vector<float>& params);

    COVPreviewDrawTriangle* MeshFilter() const { return mMeshFilter.get(); }
    // The effect filters once made (null before their first use).
    COVFilterEyesBulge* EyesBulgeFilter() const { return mEyesBulgeFilter.get(); }
    COVFilterHeadFocus* HeadFocusFilter() const { return mHeadFocusFilter.get(); }

private:
    // Pass 1 through `filter` (frame -> scratch), pass 2 through the mesh filter
    // (scratch -> frame) with texture coordinates = positions / size.
    void DrawQuadTwoPasses(PreviewMeshFilter& filter, const float corners[8], int32_t width,
                           int32_t height, uint32_t frameBuffer, uint32_t frameTexture,
                           uint32_t scratchTexture);

    // The warp road of ApplyFaceWarp2/3 with the given filter and mesh builder.
    template <typename Builder>
    void ApplyFaceWarp(COVFilterFaceWarp2& filter, Builder builder, const float* points,
                       int32_t width, int32_t height, uint32_t frameBuffer, uint32_t frameTexture,
                       uint32_t scratchTexture, const std::vector<float>& params);
    // Pass 1 through an effect filter drawing the normalised source points, pass 2 copy
    // back through the mesh filter; then the mesh is reset.
    template <typename Effect>
    void DrawEffectMesh(Effect& filter, Reshape::FaceMesh& mesh, int32_t width, int32_t height,
                        uint32_t frameBuffer, uint32_t frameTexture, uint32_t scratchTexture);

    std::unique_ptr<COVPreviewDrawTriangle> mMeshFilter;
    std::unique_ptr<COVFilterFaceStretch> mStretchFilter;
    std::unique_ptr<COVFilterFaceWarp2> mWarp2Filter;
    std::unique_ptr<COVFilterFaceWarp3> mWarp3Filter;
    std::unique_ptr<COVFilterEyesBulge> mEyesBulgeFilter;
    std::unique_ptr<COVFilterHeadFocus> mHeadFocusFilter;
};

}  // namespace Orvix
