#pragma once
// The soft mask of one half of a face (the jaw side from the forehead corner to the chin)
// and the rectangle it covers, for the renderer's half-face view.
//
//  - CalcSmoothedRegionMask(points, mask, w, h, scale): points = the face's 310 dense
//    points in photo pixels; the outline runs along the face axis (dense 76 to 40,
//    extended past both ends) and the jaw points 248, 249, 250, 88, 107..98 (pushed
//    outwards for a narrow face), smoothed, scaled by `scale`, filled with 255 on 0 and
//    blurred with radius 4. Every byte of the mask is written.
//  - CalcSmoothedRegionRect(points, l, t, r, b): the bounding box of the axis ends and
//    the 14 outline points, 30 photo pixels larger on every side.
namespace Orvix {

void CalcSmoothedRegionMask(const float* points, unsigned char* mask, int width, int height, float scale);
void CalcSmoothedRegionRect(const float* points, float& left, float& top, float& right, float& bottom);

}  // namespace Orvix
