#pragma once
// Tone curves of 256 entries.
#include <cstdint>

#include "nuvik/OvRect.h"

namespace nuvik {

class SFCurve {
public:
    // The Bezier curve of the control points (x and y in 0..255, x rising from the first
    // to the last point) as a table: table[x] is the curve's y at x, rounded and clamped
    // to 0..255; before the first and after the last control point the end values hold.
    // False (and the identity table) for fewer than 2 points or a null pointer.
    static bool getBezierPoints(const OvPointI* points, int count, uint8_t table[256]);
};

}  // namespace nuvik
