#pragma once
// Geometry of the freeze parts' full-frame draws, for a target of w x h pixels. GL-free.
//
// Projection M: orthographic 0..w, 0..h, -1..1 (column-major). Full quad: the strip
// (0, h), (w, h), (0, 0), (w, 0). Upright coordinates U: (0, 1), (1, 1), (0, 0), (1, 0)
// (texture row 0 lands on target row 0). Flipped coordinates V: (0, 0), (1, 0), (0, 1),
// (1, 1), used with the layer quads, whose first corner is (x0, y0).
// Layer quad of a Rectangle rx, ry, rw over a texture of tw x th: x0 = rx w, y0 = ry h,
// x1 = x0 + rw w, y1 = y0 + rw w th / tw (the image keeps its aspect ratio). Missing
// Rectangle values read 0, 0 and 1 (the layer spans the width from the origin).
// Zoom coordinates Z: r = max(0, (ScaleTime - progress) / ScaleTime),
// k = r + (1 - r) ScaleValue, d = (k - 1) / 2: the window [d, 1 - d] of the texture.
#include <array>
#include <vector>

namespace Orvix {

using FreezeQuad = std::array<float, 8>;

struct FreezeGeometry {
    static const FreezeQuad kUpright;
    static const FreezeQuad kFlipped;
    static std::array<float, 16> Projection(float w, float h);
    static FreezeQuad FullQuad(float w, float h);
    // The full quad moved sideways by offset x w.
    static FreezeQuad ShiftedQuad(float w, float h, float offset);
    static FreezeQuad LayerQuad(const std::vector<float>& rectangle, float w, float h, int textureWidth,
                                int textureHeight);
    static FreezeQuad ZoomCoords(float scaleValue, float scaleTime, float progress);
};

}  // namespace Orvix
