#pragma once
// COVFilterFaceStretch: pushes the picture around 11 jaw points relative to a centre in
// the shader (program pool type 119, "OVFilter_Stretch").
//
// SetStretchPoints(points, sizes, factors, strength, centerX, centerY): 11 stretch points
// and the centre in frame pixels, 11 reach factors and 11 move factors. Each draw derives,
// in units of the frame height, the points, their reach (size x 1.5 x distance to the
// centre) and their move (0.5 x strength^2 x factor x (centre - point)); the stored values
// stay as set, so repeated draws give the same picture. Uniforms: "point", "sizes",
// "direction" (11 each), "aspectRatio" (h / w), "invAspectRatio" (w / h).
// Errors: "face stretch points error" when drawn before any set-up.
#include <cstdint>

#include "reshape/PreviewMeshFilter.h"

namespace Orvix {

class COVFilterFaceStretch : public PreviewMeshFilter {
public:
    static constexpr int32_t kPointCount = 11;

    void Initialize() override;
    void SetStretchPoints(const float* points, const float* sizes, const float* factors, float strength,
                          float centerX, float centerY);
    using PreviewMeshFilter::DrawMesh;
    GLuint DrawMesh(const float* texcoords, const uint16_t* indices, int32_t indexCount);
    GLuint FilterToFBO() override;

    int32_t count = 0;
    float strength = 0.0f;
    float centerX = 0.0f;
    float centerY = 0.0f;
    float sizes[kPointCount] = {};
    float points[2 * kPointCount] = {};
    float factors[kPointCount] = {};
    float direction[2 * kPointCount] = {};

protected:
    bool BeforeDraw() override;
    void SetEffectUniforms() override;

private:
    float mPointsH[2 * kPointCount] = {};  // points in frame-height units, this draw
    float mReach[kPointCount] = {};
};

}  // namespace Orvix
