#pragma once
// Free helpers beside CCalFaceMask for the still-image tool: a mask of feature-free skin,
// moving reference points onto a face by moving least squares, and a template rectangle
// of the reference frame placed beside an eye of a face.
//
// Contract:
//  - FillEyebrowPolygons: 255 on free skin, 0 inside the two eyes, the two brows and the
//    mouth of a dense 310-point face (x, y pairs, pixels). False, nothing written, for
//    null points or mask, a width <= 0 or a negative height.
//  - MapPointsByMLS: 10 source controls and 2 points in normalised reference
//    coordinates (x 1000, y 1500 make the reference frame), 10 target controls in pixels;
//    writes the 2 moved points in pixels and returns 2 (0 for null arrays).
//  - BuildTemplateRegionMask: the four corners (top-left, top-right, bottom-right,
//    bottom-left of the template) of a rectangle given in reference-frame units, placed
//    on the current face of the builder beside eye `side` (0 or 1); another side or a
//    builder without a face writes nothing and returns false.
#include <cstdint>

#include "face/CalFaceMask.h"

namespace Orvix {

bool FillEyebrowPolygons(const float* dense, int width, int height, uint8_t* mask);

int MapPointsByMLS(const float* sourceControls, const float* points, const float* targetControls,
                   float* output);

bool BuildTemplateRegionMask(const CCalFaceMask& faceMask, float* output, int left, int top,
                             int width, int height, int side);

}  // namespace Orvix
