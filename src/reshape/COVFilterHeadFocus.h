#pragma once
// COVFilterHeadFocus: a lens over a disc of the frame (reshape type 2196), program type 97
// ("OVFilter_FishEye").
//
// Fields set before each draw: center (0..1), radius (pixels), degree (lens strength: the
// middle is magnified by 1 / (1 - degree / 2)), edge (fraction of the radius where the
// lens starts fading back to the plain frame). After Initialize: center (0.5, 0.5), the
// others 0. Uniforms: "center", "centerOri" (centre in pixels), "radius", "width",
// "height", "degree", "edge". DrawMesh: PreviewMeshFilter frame.
#include "reshape/PreviewMeshFilter.h"

namespace Orvix {

class COVFilterHeadFocus : public PreviewMeshFilter {
public:
    void Initialize() override;
    bool IsReady() const;

    float center[2] = {0.0f, 0.0f};
    float radius = 0.0f;
    float degree = 0.0f;
    float edge = 0.0f;

protected:
    void SetEffectUniforms() override;
};

}  // namespace Orvix
