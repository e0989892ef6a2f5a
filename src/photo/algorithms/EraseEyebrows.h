#pragma once
// EraseEyebrows: removes both eyebrows of one face from an RGBA photo.
//
// At a reduced size (height 700 once a side reaches 700) the feature polygons of the upper
// face are inpainted from the skin around them; the inpainted skin is blended in inside
// the two (adjusted, softened) brow polygons and blurred, brought back to full size and
// laid over the photo inside two round soft masks centred on the brows. `result` receives
// the photo with the brows erased; outside the round masks it equals `source`.
// points: the face's dense points in photo pixels (the first 171 are read).
#include <cstdint>

namespace Orvix {

void EraseEyebrows(const uint8_t* source, uint8_t* result, int width, int height, const float* points);

// The reduced size: s = height / 700 once width or height reaches 700, else 1.
void EyebrowEraseSize(int width, int height, float& scale, int& smallWidth, int& smallHeight);

}  // namespace Orvix
