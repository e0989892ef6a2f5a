#pragma once
// MakeupRealTimeFaceFusePart ("RTFaceFuse", "RealTimeFaceFuse"; type code 11): fuses the
// live face into a material face picture and shows the fused picture centred in the frame.
//
// Per frame, on the first tracked face:
//   1. the dense face of the face's 77 landmarks;
//   2. the face-fuse mesh: the material's 171 face points moved toward the user's face by
//      "MeshAlphaBlend";
//   3. optionally ("NeedSkinTransfer") the frame's skin recoloured toward
//      "MaterialSkinMean";
//   4. the material picture, then the user's face blended into it through the mask by
//      "FaceAlphaBlend" (white mask: the user's face at that weight, black: the material);
//   5. the fused picture, centred and letterboxed, into both textures of the frame.
//
// Keys (after the base part's):
//   "MaterialFacePointsFilePath" face-point file: 171 pairs "x,y," as fractions of the
//                                 material picture's width and height
//   "MaterialFilePath"           material face picture
//   "MaterialMaskFilePath"       mask of the material face (red channel)
//   "MaterialFaceDirection"      integer, stored only
//   "NeedSkinTransfer"           bool (false)
//   "MaterialSkinMean"           "R, G, B" of the material skin, 0..255 each (-1: unset)
//   "FaceAlphaBlend"             0..1 (0.2)
//   "MeshAlphaBlend"             0..1 (0.48)
// Example:
//   <key>Type</key><string>RTFaceFuse</string>
//   <key>MaterialFilePath</key><string>portrait.png</string>
//   <key>MaterialMaskFilePath</key><string>portrait_mask.png</string>
//   <key>MaterialFacePointsFilePath</key><string>portrait_points.txt</string>
//   <key>FaceAlphaBlend</key><real>0.5</real>
//
// A part that is not ready (material, mask or points missing, a blend outside 0..1, a
// skin transfer without a mean) logs why on every frame and draws nothing.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/MakeupPart.h"
#include "face/FaceFuseMesh.h"

namespace Orvix {

class CInterFacePoint;
class SVFilterCenter;
class SVFilterFaceFuse;
class SVFilterSkinTransfer;

class MakeupRealTimeFaceFusePart : public MakeupPart {
public:
    static constexpr int kMaterialPointCount = CFaceFuseMesh::kFacePointCount;

    MakeupRealTimeFaceFusePart();
    ~MakeupRealTimeFaceFusePart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    bool Ready() const;
    // Reads the points file into the material points (pixels of the material picture).
    bool LoadMaterialFacePoints();

    const std::string& MaterialFacePointsPath() const { return mPointsPath; }
    const std::string& MaterialPath() const { return mMaterialPath; }
    const std::string& MaterialMaskPath() const { return mMaskPath; }
    int MaterialFaceDirection() const { return mFaceDirection; }
    bool NeedSkinTransfer() const { return mNeedSkinTransfer; }
    const std::array<float, 3>& MaterialSkinMean() const { return mSkinMean; }
    float FaceAlphaBlend() const { return mFaceAlphaBlend; }
    float MeshAlphaBlend() const { return mMeshAlphaBlend; }
    bool PointsRead() const { return mPointsRead; }
    const float* MaterialFacePoints() const { return mMaterialPoints.data(); }
    unsigned MaterialTexture() const { return mMaterialTexture; }
    unsigned MaskTexture() const { return mMaskTexture; }
    unsigned ResultTexture() const { return mResultTexture; }
    unsigned TempFramebuffer() const { return mTempFramebuffer; }
    int MaterialWidth() const { return mMaterialWidth; }
    int MaterialHeight() const { return mMaterialHeight; }
    const CFaceFuseMesh& Mesh() const { return mMesh; }

private:
    MakeupRealTimeFaceFusePart(const MakeupRealTimeFaceFusePart& other);
    void ReleaseTextures();

    CFaceFuseMesh mMesh{true};
    std::string mPointsPath;
    std::string mMaterialPath;
    std::string mMaskPath;
    std::vector<float> mMaterialPoints;  // 171 pairs, material pixels
    bool mPointsRead = false;
    std::array<float, 3> mSkinMean{{-1.0f, -1.0f, -1.0f}};
    int mFaceDirection = 0;
    unsigned mMaterialTexture = 0;
    int mMaterialWidth = 0;
    int mMaterialHeight = 0;
    unsigned mMaskTexture = 0;
    unsigned mResultTexture = 0;
    unsigned mTempFramebuffer = 0;
    bool mNeedSkinTransfer = false;
    float mFaceAlphaBlend = 0.2f;
    float mMeshAlphaBlend = 0.48f;
    std::unique_ptr<CInterFacePoint> mDense;
    std::unique_ptr<SVFilterFaceFuse> mFuse;
    std::unique_ptr<SVFilterCenter> mCenter;
    std::unique_ptr<SVFilterSkinTransfer> mSkin;
    std::vector<float> mDensePoints;  // 310 pairs of the current face
};

// Registers the kind with the part factory.
bool RegisterRealTimeFaceFuseKind();

}  // namespace Orvix
