#pragma once
// COVFilterEyesBulge: magnifies a disc of the frame (reshape type 2198), program type 95
// ("OVFilter_Bulge").
//
// Fields set before each draw: center (0..1 of the frame), radius (a fraction of the
// frame width: the disc is radius x width pixels across in both directions), scale
// (magnification strength; the centre is magnified by 1 / (1 - scale), the rim not moved).
// After Initialize: center (0.5, 0.5), radius 0, scale 0.2.
// Uniforms: "aspectRatio" (height / width), "scale", "center", "radius", "inv_radius".
// DrawMesh draws the caller's rectangle around the disc (PreviewMeshFilter frame).
#include "reshape/PreviewMeshFilter.h"

namespace Orvix {

class COVFilterEyesBulge : public PreviewMeshFilter {
public:
    void Initialize() override;
    bool IsReady() const;

    float center[2] = {0.0f, 0.0f};
    float radius = 0.0f;
    float scale = 0.0f;
    float aspectRatio = 0.0f;

protected:
    void SetEffectUniforms() override;
};

}  // namespace Orvix
