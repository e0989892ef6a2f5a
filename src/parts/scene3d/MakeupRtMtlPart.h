#pragma once
// MakeupRtMtlPart (type code 32, keyword "RtMtl"): a 3D part one of whose meshes shows a
// region of the live frame placed on the face.
//
// Per frame and face, before the model is drawn: two reference points of the material
// space ("RefPoints") are matched to two dense face points (by "FacialFeature": 1 the eye
// corners 10 and 15, 2 the lip corners 50 and 58, else 0 and 5) by a two-point similarity;
// the material quad (x -1..1, y -1/r..1/r, r = "RefRatio") mapped by it names the frame
// region. Pass 1 (program BaseTexture.vs + "Shaders/denoise1.fs") smooths the frame into
// a work texture of the frame size; pass 2 ("Shaders/denoise2.fs", frame on unit 0
// "materialMap", work texture on unit 1 "midWare") writes the region into the material
// texture (RefRatio x 480 by 480), which the renderer shows on mesh "TargetMeshIndex"
// (0..19; other values are refused with a log line and no mesh gets the material). The
// material passes run even while the part is hidden; the model follows the 3D part's rules.
// Keys (besides the 3D part's): "RefPoints" "x0,y0,x1,y1", "RefRatio" (1.0; 0 refused),
// "FacialFeature" (0), "TargetMeshIndex" (0).
#include <array>
#include <memory>

#include "nuvik/Matrix4.h"
#include "parts/scene3d/Makeup3DPart.h"

namespace Orvix {

class CGLProgram;

class MakeupRtMtlPart : public Makeup3DPart {
public:
    static constexpr int kMaterialHeight = 480;

    MakeupRtMtlPart();
    ~MakeupRtMtlPart() override;
    // A copy of the settings; GL objects are the copy's own after its Prepare.
    MakeupRtMtlPart(const MakeupRtMtlPart& other);

    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    const std::array<float, 4>& RefPoints() const { return mRefPoints; }
    float RefRatio() const { return mRefRatio; }
    int FacialFeature() const { return mFacialFeature; }
    int TargetMeshIndex() const { return mTargetMesh; }
    int MaterialWidth() const { return static_cast<int>(mRefRatio * kMaterialHeight); }
    GLuint MaterialTexture() const { return mMaterialTexture; }
    const std::array<nuvik::Vector2, 4>& MaterialQuad() const { return mMaterialQuad; }
    // The frame texture coordinates of the material quad after the last Render.
    const std::array<nuvik::Vector2, 4>& MappedPoints() const { return mMapped; }
    const CGLProgram* FirstProgram() const { return mFirst.get(); }
    const CGLProgram* SecondProgram() const { return mSecond.get(); }

private:
    void RunMaterialPasses(SuitRenderTarget* target, SuitFace* face);
    void DeleteWorkTexture();

    GLuint mMaterialTexture = 0;  // owned by the renderer once handed over
    std::array<float, 4> mRefPoints{};
    float mRefRatio = 1.0f;
    std::array<nuvik::Vector2, 4> mQuadPositions{};
    std::array<nuvik::Vector2, 4> mMapped{};
    std::array<nuvik::Vector2, 4> mMaterialQuad{};
    std::array<nuvik::Vector2, 4> mQuadTexCoords{};
    int mFacialFeature = 0;
    int mTargetMesh = 0;  // -1: refused, no mesh
    std::unique_ptr<CGLProgram> mFirst;
    std::unique_ptr<CGLProgram> mSecond;
    GLuint mWorkTexture = 0;
    int mWorkWidth = 0;
    int mWorkHeight = 0;
};

}  // namespace Orvix
