#pragma once
// Region labelling and measures of binary 8-bit images, grey-level morphological
// reconstruction and contour tracing (the image library's region functions).
//
//  - BwLabel(binary, labels, w, h, &rects): labels the 8-connected regions of 255 pixels;
//    background pixels get -1, region i gets i. Returns the region count and a rectangle
//    array (inclusive bounds, freed with nuvikFree); 0 regions or bad input give a count
//    <= 0 and a null array.
//  - RegionGroup(labels, w, h, rects, areas, perimeters, centroids, count): pixel count,
//    length of the traced 8-connected outer boundary (steps 1 and sqrt 2; 0 for a single
//    pixel) and centroid of every region. False for bad input.
//  - FindBWRegionCountor(binary, w, h, points): appends the outer contour of the region of
//    1s in a 32-bit image (the largest one when there are several). False when none.
//  - ImReconstruct(mask, marker, connectivity, output, w, h): reconstruction by dilation
//    of marker under mask (4 or 8 connectivity; the marker is clipped to the mask first).
#include <cstdint>
#include <vector>

#include "nuvik/Matrix4.h"

namespace nuvik {

// Rows top..bottom, columns left..right, bounds inclusive.
struct OV_Rect {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

int BwLabel(const uint8_t* binary, int32_t* labels, int width, int height, OV_Rect** rectangles);
bool RegionGroup(const int32_t* labels, int width, int height, const OV_Rect* rectangles, int* areas,
                 float* perimeters, Vector2* centroids, int count);
bool FindBWRegionCountor(const int32_t* binary, int width, int height, std::vector<Vector2>& points);
bool ImReconstruct(const uint8_t* mask, const uint8_t* marker, int connectivity, uint8_t* output, int width,
                   int height);
void nuvikFree(void* memory);

}  // namespace nuvik
