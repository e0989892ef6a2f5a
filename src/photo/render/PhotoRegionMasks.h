#pragma once
// CPU masks of the still-image renderer.
//
//  - RefineHairMask(mask, w, h): pixels outside a 2-pixel erosion of the non-zero area
//    become 0, the rest keep their grey value; then a box blur of radius 2.
#include <cstdint>


namespace Orvix {

class PhotoRegionMasks {
public:
    static void RefineHairMask(uint8_t* mask, int width, int height);
};

}  // namespace Orvix
