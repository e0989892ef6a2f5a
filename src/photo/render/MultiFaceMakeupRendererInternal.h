#pragma once
// Helpers shared by the renderer's source files (not part of its interface).
#include "parts/generic/MakeupStaticPart.h"

namespace Orvix {

// The full-frame quad: (0, 0), (W, 0), (0, H), (W, H), texcoords the unit square.
struct FullFrameQuad {
    float positions[8];
    float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    FullFrameQuad(int w, int h)
        : positions{0, 0, float(w), 0, 0, float(h), float(w), float(h)} {}
};
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 1, 2, 3};

}  // namespace Orvix
