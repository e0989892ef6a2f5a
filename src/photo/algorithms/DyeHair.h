#pragma once
// DyeHair: recolours the hair of one face in an RGBA picture on the CPU.
//
// Run(source, result, lutImage, facePoints, w, h, hairMask, dye%, colour%, contrast%,
//     &top, &bottom, &left, &right, colourMap, secondColourMap, eraseMap, splitLine,
//     keepSplitLine, keepBounds):
//   - hair inside the (computed or given) box is mapped through the 64-level dye table
//     (512 x 512, 8 x 8 tiles of 64 x 64), smoothed edge-preservingly at height 500,
//     coloured with the 200 x 200 colour map (or two, split along a line across the head)
//     by a colour blend that keeps the hair's lightness, its fine texture put back, and
//     its highlights and shadows pulled apart;
//   - the dyed picture is weighed by the given hair mask at the end: result = source
//     wherever the mask is 0 (skin, ears, sky), in between partly dyed; null hairMask leaves result alone,
//     an empty box leaves result = source;
//   - source is overwritten with its detail layer when the dye runs to the end.
// Values leaving 0..255 (contrast mask, detail layer) are saturated.
// facePoints: the face's 310 dense points; 40, 41, 48, 80, 110, 169 and 170 are read.
#include <cstdint>

namespace Orvix {

struct DyeHair {
    int32_t lumaWeights[3] = {30, 59, 11};
    int32_t width = 0;
    int32_t height = 0;

    void Run(uint8_t* source, uint8_t* result, const uint8_t* lutImage, const float* facePoints, int w, int h,
             const uint8_t* hairMask, int dyeStrength, int colourStrength, int contrastStrength, int* top, int* bottom,
             int* left, int* right, const uint8_t* colourMap, const uint8_t* secondColourMap, const uint8_t* eraseMap,
             float* splitLine, int keepSplitLine, int keepBounds);

    // Steps exposed for tests.
    // Colour blend of base with a colour layer (both RGBA, n pixels), alpha untouched.
    void BlendColour(uint8_t* base, const uint8_t* layer, int pixelCount);
    // Bounds of the bytes above 10; top and bottom keep their values when there are none.
    static void MaskBounds(const uint8_t* mask, int w, int h, int& top, int& bottom, int& left, int& right);
    // Size of the edge-preserving smoothing: scale height / 500 once a side reaches 500.
    static void SmoothingSize(int w, int h, int& sw, int& sh);
    // The two-colour split line found from the hair mask and the face points.
    void FindSplitLine(const uint8_t* mask, const float* points, int& sx, int& sy, int& ex, int& ey) const;
};

}  // namespace Orvix
