#pragma once
// SVFilterComic: the comic-style picture filter (blend kind 103 of the picture parts).
//
// Inputs:  source 0 "inputTexture" (unit 0).
// Images:  loaded by Initialize from the resource root (filters/FilterResources.h) into
//          material textures 0..3 and bound as "ov_mask_0".."ov_mask_3" on units 1..4:
//          "Overlay/Comic/comic.png" (halftone screen), "Overlay/Comic/PSOverlay100.png"
//          (overlay table), "Overlay/Comic/comcsc.jpg" (tone curve), and the overlay
//          table again as a texture of its own. An image that does not load is logged
//          and its unit left empty.
// Uniform: "alpha" = 1.0. The look itself is described in OVFilter_Comic.fs.
// Program: pool type 96 (OVFilter_Comic.vs/.fs), attributes "position", "texcoord".
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterComic : public SVFilterBase {
public:
    static constexpr const char* kImages[4] = {
        "Overlay/Comic/comic.png", "Overlay/Comic/PSOverlay100.png", "Overlay/Comic/comcsc.jpg",
        "Overlay/Comic/PSOverlay100.png"};

    // Takes pool program 96 and loads the four images.
    void Initialize() override;
    // "Not initialized!" without a program.
    void BindTexture() override;
};

}  // namespace Orvix
