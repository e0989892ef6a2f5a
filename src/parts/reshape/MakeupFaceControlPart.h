#pragma once
// MakeupFaceControlPart (type code 12): reshapes or recolours each face through a shader
// pair the material supplies, fed with the face's control points.
//
// Keys (after the base keys; numbers are read by their leading number, text left out is
// logged, see ReshapeKeyReader.h):
//   "VSPath", "FSPath"  the material's vertex and fragment shader files
//   "Degree"            percent, stored x 0.01, uniform "degree"
//   "PointCount"        55 (default): landmarks 0-25 and 29 dense points (uniform
//                       "point", vec2[55], in frame-height units); 106: the extended face
//                       outline of the 77 landmarks (uniforms "point_0" .. "point_105");
//                       other counts give no points (the frame is left as it is)
// Example:
//   <key>Type</key><string>FaceControl</string>
//   <key>VSPath</key><string>slim.vs</string>
//   <key>FSPath</key><string>slim.fs</string>
//   <key>Degree</key><string>80</string>
//
// Drawn by the suit's face-control road: RenderFaces per selected face runs the control
// pass (first texture -> second) and copies the second texture back into the first. When
// the control pass draws nothing (no points, no program) the copy still runs, from the
// first texture into the second: the picture stays, and both textures hold it.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/MakeupPart.h"
#include "reshape/OVFilterPreviewFaceControl.h"

namespace Orvix {

class CInterFacePoint;
class SVFilterBase;

class MakeupFaceControlPart : public MakeupPart {
public:
    static constexpr int32_t kDefaultPointCount = 55;
    static constexpr int32_t kContourPointCount = 106;

    MakeupFaceControlPart();
    ~MakeupFaceControlPart() override;

    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    void ClearRuntimeHandles() override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    // Makes both filters (the control filter's program from the two files).
    void Prepare() override;
    void UpdateFace(SuitFace*) override {}
    void Render(SuitRenderTarget*, SuitFace*) override {}

    // faceIndex -1: faces 0 .. faceCount - 1; otherwise that face only.
    void RenderFaces(SuitRenderTarget* target, const CInterFacePoint* faces, int32_t faceCount,
                     int32_t faceIndex);
    // The face's control points (pointCount pairs, frame pixels) or null (logged when the
    // face's landmarks do not fit).
    std::unique_ptr<float[]> BuildControlPoints(const CInterFacePoint* faces, int32_t faceIndex) const;

    std::shared_ptr<OVFilterPreviewFaceControl> GetControlFilter() const { return mControlFilter; }
    std::shared_ptr<SVFilterBase> GetCopyFilter() const { return mCopyFilter; }
    const std::string& VertexShaderPath() const { return mVsPath; }
    const std::string& FragmentShaderPath() const { return mFsPath; }
    float Degree() const { return mDegree; }
    int32_t PointCount() const { return mPointCount; }

private:
    std::string mVsPath;
    std::string mFsPath;
    std::shared_ptr<OVFilterPreviewFaceControl> mControlFilter;
    std::shared_ptr<SVFilterBase> mCopyFilter;
    float mDegree = 0.0f;
    int32_t mPointCount = kDefaultPointCount;
};

}  // namespace Orvix
