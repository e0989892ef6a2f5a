#pragma once
// CPU masks of the still-image renderer that need nothing but face points and bytes.
//
//  - RefineHairMask(mask, w, h): pixels outside a 2-pixel erosion of the non-zero area
//    become 0, the rest keep their grey value; then a box blur of radius 2.
//  - SmoothedRegionMask(points, mask, w, h, scale): the soft mask of one half of the
//    face (the axis from dense point 76 to 40, extended beyond both ends, and the outline
//    248, 249, 250, 88, 107..98), widened when the face is turned, smoothed into a curve,
//    filled with 255 on 0 at `scale` and blurred with radius 4. Every byte is written.
//  - SmoothedRegionRect(points, ...): the box of the same 16 points grown by 30 pixels.
// Points are the face's 310 dense points in photo pixels.
#include <cstdint>

#include "face/DenseFace.h"

namespace Orvix {

class PhotoRegionMasks {
public:
    static void RefineHairMask(uint8_t* mask, int width, int height);
    static void SmoothedRegionMask(const FacePoint* points, uint8_t* mask, int width, int height,
                                   float scale);
    static void SmoothedRegionRect(const FacePoint* points, float& left, float& top, float& right,
                                   float& bottom);
};

}  // namespace Orvix
