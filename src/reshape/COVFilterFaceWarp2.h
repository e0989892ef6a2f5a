#pragma once
// COVFilterFaceWarp2: pulls the picture from up to 25 "from" points towards their "to"
// points in the shader (program pool type 69 + n, "OVFilter_Warp3" with "POINT_COUNT n").
//
// SetWarpPoints(from, to, gains, n, scale): points normalised to 0..1 of the frame, one
// gain per point, the strength; takes the program of the point count (none for n = 0,
// which is never drawn). Uniforms: "p1", "p2" (vec2[n]), "size" (float[n]), "scale",
// "invAspectRatio" (width / height). DrawMesh takes texture coordinates only (the
// vertex shader places each vertex by its texture coordinate); FilterToFBO draws the
// whole frame. COVFilterFaceWarp3 is the same filter for the ring-set meshes.
#include <cstdint>

#include "reshape/PreviewMeshFilter.h"

namespace Orvix {

class COVFilterFaceWarp2 : public PreviewMeshFilter {
public:
    static constexpr int32_t kMaxPoints = 25;

    // Count 0, no program (the program depends on the point count).
    void Initialize() override;
    // False (nothing stored) for n outside 0..25 or missing arrays.
    bool SetWarpPoints(const float* fromPoints, const float* toPoints, const float* sizes, int32_t n,
                       float scale);
    using PreviewMeshFilter::DrawMesh;
    GLuint DrawMesh(const float* texcoords, const uint16_t* indices, int32_t indexCount);
    GLuint FilterToFBO() override;

    int32_t count = 0;
    float scale = 0.0f;
    float sizes[kMaxPoints] = {};
    float fromPoints[2 * kMaxPoints] = {};
    float toPoints[2 * kMaxPoints] = {};

protected:
    void SetEffectUniforms() override;
    bool BeforeDraw() override;
};

class COVFilterFaceWarp3 : public COVFilterFaceWarp2 {};

}  // namespace Orvix
