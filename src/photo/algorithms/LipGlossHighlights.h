#pragma once
// Lip gloss highlights: where and how strongly gloss is drawn on a mouth.
//
//  - LipGlossMap(grey, mask, out, W, H, brightFraction, spotFraction, texture): clears out
//    (W x H bytes), crops from the first row and column holding a lip pixel to the image's
//    right and bottom edges, and writes the gloss map of the crop there; false when no
//    highlight was found (out stays clear) or for bad input.
//  - FitLipHighlightsToShortSide50: the crop brought to a short side of 50 (grey bilinear,
//    mask linear), the mask eroded 5 x 5, the highlights found and scaled back.
//  - FindLipHighlights: the brightest lip pixels (those at or above the level reached by
//    brightFraction of the lip pixels, mask > 127), kept as spots of 6 pixels up to
//    trunc(spotFraction x lip pixels) - 1, blurred (stack blur 2) and multiplied by the
//    gloss texture (232 x 69 grey values, the lipstick part's table times its intensity)
//    scaled to the crop. False when there are no spots of that size.
//  - ErodeMask5x5: the minimum over the 5 x 5 square around each pixel.
// One byte a pixel, rows of the width. The lipstick part keeps the texture and the two
// fractions (0.95 and 0.1) and calls LipGlossMap per mouth.
#include <cstdint>

namespace Orvix {

constexpr int kLipGlossTextureWidth = 232;
constexpr int kLipGlossTextureHeight = 69;

bool LipGlossMap(const uint8_t* grey, const uint8_t* mask, uint8_t* out, int width, int height, float brightFraction,
                 float spotFraction, const uint8_t* texture);
bool FitLipHighlightsToShortSide50(const uint8_t* grey, const uint8_t* mask, int width, int height,
                                   float brightFraction, float spotFraction, const uint8_t* texture, uint8_t* result);
bool FindLipHighlights(const uint8_t* grey, const uint8_t* mask, int width, int height, float brightFraction,
                       float spotFraction, const uint8_t* texture, uint8_t* result);
void ErodeMask5x5(uint8_t* mask, int width, int height);
// The working size of a crop: short side 50.
void LipGlossWorkSize(int width, int height, int& workWidth, int& workHeight);

}  // namespace Orvix
