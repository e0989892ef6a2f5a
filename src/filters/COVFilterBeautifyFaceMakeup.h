#pragma once
// COVFilterBeautifyFaceMakeup: the last stage of CSolvaneMeiyan; the pass of
// COVFilterBeautifyFace2 (same inputs, uniforms, shader and program type 61) with other
// curves: curve 1 = (1 - d) x i + A[i] x d and curve 2 = (1 - d) x i + C[i] x d
// (BeautyCurves.h), rebuilt by UpdateCurveTextures.
#include "filters/BeautyCurves.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class COVFilterBeautifyFaceMakeup : public SVFilterBase {
public:
    static constexpr float kDefaultDegree = 0.65f;

    // Takes program type 61, sets the fields to their defaults, makes both curve textures
    // and fills them.
    void Initialize() override;
    // Rebuilds both curves from the degree and re-specifies both textures.
    void UpdateCurveTextures();
    GLuint FilterToFBO() override;

    void SetDegree(float degree) { mDegree = degree; }
    float Degree() const { return mDegree; }
    const CurvePixels& Curve1() const { return mCurve1; }
    const CurvePixels& Curve2() const { return mCurve2; }
    // How often the curves were rebuilt since construction.
    int CurveBuildCount() const { return mCurveBuilds; }

private:
    float mDegree = kDefaultDegree;
    BeautyFaceUniforms mUniforms{127.0f / 255.0f, 140.0f / 255.0f, 0.45f};
    CurvePixels mCurve1{};
    CurvePixels mCurve2{};
    int mCurveBuilds = 0;
};

}  // namespace Orvix
