#pragma once
// Mask fills and binary growing or shrinking of 8-bit masks (rows of width bytes).
#include <cstdint>

#include "nuvik/Matrix4.h"

namespace nuvik {

// How a polygon's points are to be read; every kind is filled as the closed polygon
// through its points (1 a plain polygon, 2 an outline, 3 a circle given by its points).
enum OVPolygonType { kPolygonPlain = 1, kPolygonOutline = 2, kPolygonCircle = 3 };

class OVMaskFillUtil {
public:
    // Pixels inside the closed polygon get `inside`, the others `outside`; -1 leaves that
    // part unchanged. Values are clamped to 0..255. Null or empty input changes nothing.
    static void FillMask(uint8_t* mask, int width, int height, const Vector2* polygon,
                         int count, OVPolygonType type, int inside, int outside);
};

// Grows (expand) or shrinks a 0/255 mask by `radius` pixels (a disk), in place.
void ExpansionErosionBinary(uint8_t* mask, int width, int height, int radius, bool expand);

// The inside-polygon mask (1 inside, 0 outside) used by the fills.
bool PolygonCoverage(int width, int height, const Vector2* polygon, int count,
                     uint8_t* coverage);

}  // namespace nuvik
