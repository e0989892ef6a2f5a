#pragma once
// COVFilterBeautifyFace2: the last stage of CRealTimeMeiYanRender. Combines the frame
// with its blurred copy and applies two tone curves (shader OVFilter_FaceBeautify2.fs).
//
// Inputs:  source 0 "inputImageTexture" (unit 0, the frame), source 2
//          "inputImageTexture2" (unit 2, the blurred frame, read through texture
//          coordinates), curve 1 "ov_tempData1" (unit 3) and curve 2 "ov_tempData2"
//          (unit 4): material textures 0 and 1, 256 x 1 RGBA, linear, clamp to edge.
// Curves:  curve 1 = (1 - d) x i + A[i] x d, curve 2 = B[i] x e + i x (1 - e) with
//          e = curve-2 factor x d (BeautyCurves.h), rebuilt by UpdateCurveTextures.
// Uniforms: "skinRed" 127/255, "skinBlue" 140/255, "sharpen" 0.45, "fRecWidth" and
//          "fRecHeight" (one texel).
// Shader:  skin = clamp((r - skinRed) x 5) x clamp((r - b) x 6) x clamp((skinBlue + 0.35
//          - b) x 4); edge = smoothstep(0.15, 0.35, |frame - blur|); s = mix(frame, blur, skin x (1 -
//          edge)) + (1 - skin) x sharpen x (4 frame - four neighbours) / 4, clamped;
//          t = curve1(s); out = mix(t, curve2(t), skin), alpha of the frame.
// Output:  the output texture, or the caller's target when both are set; 0 after
//          "bin fbo fail" or "invalid source texture or material texture!".
// Program: pool type 61 (OVFilter_Base.vs + OVFilter_FaceBeautify2.fs), attributes
//          "position", "texcoord".
#include "filters/BeautyCurves.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class COVFilterBeautifyFace2 : public SVFilterBase {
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
    void SetCurve2Factor(float factor) { mCurve2Factor = factor; }
    float Curve2Factor() const { return mCurve2Factor; }
    const CurvePixels& Curve1() const { return mCurve1; }
    const CurvePixels& Curve2() const { return mCurve2; }
    // How often the curves were rebuilt since construction.
    int CurveBuildCount() const { return mCurveBuilds; }

private:
    float mDegree = kDefaultDegree;
    float mCurve2Factor = 1.0f;
    BeautyFaceUniforms mUniforms{127.0f / 255.0f, 140.0f / 255.0f, 0.45f};
    CurvePixels mCurve1{};
    CurvePixels mCurve2{};
    int mCurveBuilds = 0;
};

}  // namespace Orvix
