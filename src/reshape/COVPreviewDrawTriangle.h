#pragma once
// COVPreviewDrawTriangle: draws a textured triangle mesh unchanged (program type 0,
// "OVFilter_Base": "position", "texcoord", "mvpMatrix", sampler "texture").
//
// The face-reshape renderer draws every warp mesh through it: picture sampled at the
// mesh's source points (texture coordinates), drawn at its target points (pixels); and it
// copies a drawn region back into the frame texture (texture coordinates = positions /
// size). Frame and failures: PreviewMeshFilter.
#include "reshape/PreviewMeshFilter.h"

namespace Orvix {

class COVPreviewDrawTriangle : public PreviewMeshFilter {
public:
    // Takes program type 0 from the installed pool; makes no frame buffer.
    void Initialize() override;
    // Whether the program was taken and built.
    bool IsReady() const;
};

}  // namespace Orvix
