#pragma once
// Screen placements of the static part and its kinds, as plain arithmetic (no GL).
//
// R is the render rectangle (x, y, width, height), M the part's "Rectangle". Quads are
// corner lists (x, y) in the order top-left, top-right, bottom-left, bottom-right.
#include "engine/EngineTypes.h"
#include "engine/HandRecord.h"

namespace Orvix {

// Rectangle of locate methods 1, 11 and 17 to 24; false for any other method or, for
// the methods that scale the material, a material rectangle without area.
bool PlaceScreenRect(int locateMethod, const RectF& R, const RectF& M, RectF* out);

// Screen quad of locate methods 15, 16, 25 and 27 for a frame of imageWidth x
// imageHeight: the quad rectangle and the texture coordinates of its four corners (the
// material turns by a quarter on a landscape image). False for other methods or a
// material without area (methods 15, 16, 27).
bool PlaceScreenQuad(int locateMethod, const RectF& R, const RectF& M, int imageWidth,
                     int imageHeight, RectF* out, float texCoords[8]);

// The hand square of a hand record: the rectangle made square around its centre,
// (x, y, side, side). The part's rectangle in the reference frame in which the hand
// square is (500, 500)-(1000, 1000) mapped onto that square: four corners.
RectF HandSquare(const HandRecord& hand);
void MapRectOntoHand(const RectF& handSquare, const RectF& M, float corners[8]);

// Visibility by screen shape: the "ResolutionShow" bit of the render rectangle's aspect
// (16:9 or 9:16, 4:3 or 3:4, square, other). 65535 shows on every shape.
bool ResolutionAllows(uint32_t resolutionMask, const RectF& R);

}  // namespace Orvix
