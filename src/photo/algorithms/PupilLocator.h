#pragma once
// LocatePupil: centre and radius of the dark disc (iris and pupil) of one eye in a small
// grey crop.
//
// Inputs:  grey crop (8-bit, rows of width bytes; cleaned in place), the eye's width and
//          height in crop pixels (they set the radius range of the fallback search) and
//          the landmark eye centre (start) in crop pixels.
// Outputs: centre (crop pixels) and radius (pixels); written only when it returns true.
// Method:  the crop is brought to a height of 100 pixels, equalised, its enclosed bright
//          spots flattened; the dark pixels (Otsu over the dark half) are labelled, the
//          eye's region chosen by its shape, and a circular edge detector on the left and
//          right arcs refines centre and radius (radius 20..60 at height 100).
// False when no dark region exists, the region measures fail, the start lies outside the
// crop, or the crop is null or empty.
#include <cstdint>

#include "face/EyeBrowRefinement.h"

namespace Orvix {

bool LocatePupil(uint8_t* crop, int width, int height, float eyeWidth, float eyeHeight, float centre[2],
                 int& radius, float startX, float startY);

// LocatePupil as the locator the dense face's eye refinement takes (works on a copy of the
// caller's crop).
PupilLocator MakePupilLocator();

namespace PupilDetail {
// Exposed for tests: the cleaning step and the dark threshold.
void CleanCrop(uint8_t* grey, int width, int height);
int DarkThreshold(const uint8_t* grey, int count);
}  // namespace PupilDetail

}  // namespace Orvix
