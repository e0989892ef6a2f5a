#pragma once
// Face-region masks and the skin smoothness measure of the photo beautification.
//  - BuildFaceRegionMask(dense, mask, w, h): keeps the mask inside the hull of the face
//    outline (dense 80..107) and clears the hulls of both eyes (0-9, 10-19), both brows
//    (20-29, 30-39), the lips (50-79) and the nose tip (44, 48, 47, 153, 155, 157).
//  - BuildMouthMask(dense, ...): box of the lips (dense 50..79) with a 15-pixel margin
//    clipped to the image and a new mask of it (255 on the smoothed lip outline, 0 in an
//    open mouth); null when the box is empty. The caller frees it with delete[].
//  - SmoothnessScore(detail, mask, w, h): per cent of the pixels with mask > 200 whose
//    summed absolute difference to their four neighbours is at most 12; 100 when none.
//  - BuildBlemishMaps(grey, w, h, skin, a, b, radius): b = grey - blur(grey) + 128 (the
//    detail), a = F[b] x skin / 255 (how much the skin curve applies).
//  - ApplyBrightCurve(pixels, w, h, mask): the brightening curve, mixed in by the mask.
//  - SuggestLevel(c): the beauty level suggested for a smoothness of c.
//  - LocalRangeMap(grey, w, h, out): 2 x 2 local range, blurred, through a steep table.
//  - DarkSpotMap(grey, w, h, out): how much darker a pixel's neighbourhood (radius 5) is
//    than its surroundings (radius 12), through a steep table.
//  - BuildDetailMask(grey, w, h, out, skin, t): the keep-detail mask of the working-size
//    smoothing: high on edges, dark spots and outside the skin, at least t.
#include <cstdint>

namespace Orvix {

void BuildFaceRegionMask(const float* dense, uint8_t* mask, int width, int height);
uint8_t* BuildMouthMask(const float* dense, int* x0, int* y0, int* x1, int* y1, int* bw, int* bh, int width,
                        int height);
int SmoothnessScore(const uint8_t* detail, const uint8_t* mask, int width, int height);
void BuildBlemishMaps(const uint8_t* grey, int width, int height, const uint8_t* skin, uint8_t* a, uint8_t* b,
                      int radius);
void ApplyBrightCurve(uint8_t* pixels, int width, int height, const uint8_t* mask);
int SuggestLevel(int c);
void LocalRangeMap(const uint8_t* grey, int width, int height, uint8_t* out);
void DarkSpotMap(const uint8_t* grey, int width, int height, uint8_t* out);
bool BuildDetailMask(const uint8_t* grey, int width, int height, uint8_t* out, const uint8_t* skin, int t);

extern const uint8_t kBlemishWeight[256];
extern const uint8_t kBrightCurve[256];

}  // namespace Orvix
