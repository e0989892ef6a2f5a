#pragma once
// Inpainting of the image library: fills the masked pixels of an RGBA image from their
// surroundings (fast marching, OpenCV's Telea method), in place. `radius` is the
// neighbourhood in pixels each filled pixel draws from. Alpha is left alone. False for bad
// input.
#include <cstdint>

namespace nuvik {

class IntelligentFill {
public:
    bool Run(uint8_t* rgba, int width, int height, const uint8_t* mask, float radius);
};

}  // namespace nuvik
