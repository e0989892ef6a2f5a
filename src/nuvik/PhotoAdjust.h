#pragma once
// Photo adjustments of the image library used by the still-image beautification: 3D
// look-up tables, a tone curve through a middle point, edge-preserving smoothing, unsharp
// masking, selective colour and a face-hull skin detector. RGBA images, 8 bits a channel,
// rows of width x 4 bytes; the alpha channel is never changed.
#include <cstdint>

#include "nuvik/Matrix4.h"

namespace nuvik {

class SFDSP_Photo {
public:
    // Maps every pixel through a 64-level colour table laid out as an 8 x 8 grid of 64 x 64
    // tiles (512 x 512 RGBA; blue picks the tile, red the column, green the row), trilinear.
    // With a mask the result is mixed in by mask / 255. False (nothing changed) for a table
    // of another size or null input.
    static bool OVLut3D(uint8_t* pixels, const uint8_t* lut, int width, int height, int lutWidth, int lutHeight,
                        const uint8_t* mask = nullptr);
    // A monotone tone curve through (0, 0), (x, y) and (255, 255) (piecewise quadratic,
    // smooth at the middle point). x outside 1..254 gives the identity.
    static void GeneCurveMiddle(uint8_t curve[256], int x, int y);
};

class CDomainTransform {
public:
    // Edge-preserving recursive filtering of the colour channels in place (spatial sigma in
    // pixels, range sigma in 0..255 grey levels). False for bad input.
    static bool RecursiveFiltering(uint8_t* pixels, int width, int height, int stride, float sigmaSpatial,
                                   float sigmaRange, int iterations);
};

class CUnsharpMask {
public:
    // p + amount / 100 x (p - gaussian(p)) where |p - gaussian(p)| > threshold, saturated
    // (amount in per cent, as photo editors give it).
    static void Run(uint8_t* pixels, int width, int height, int stride, int radius, float amount, int threshold);
};

// Relative selective colour for the reds (type 0), yellows (type 1) and neutrals (type 7):
// cyan, magenta, yellow and black adjustments in per cent, -100..100. Other types are
// ignored.
class CSelectiveColor {
public:
    void Init();
    void SetSelectiveColor(int colourType, int cyan, int magenta, int yellow, int black);
    void Execute(uint8_t* pixels, int width, int height, const uint8_t* mask);

private:
    int mAdjust[9][4] = {};
};

class CFaceMaskDetector {
public:
    // 255 inside the convex hull of the face outline (dense points 80..107) of every face,
    // 0 elsewhere. Returns the number of faces drawn, -1 for bad input.
    static int RunRGBA(const uint8_t* pixels, uint8_t* mask, int width, int height, const float* const* densePoints,
                       int faceCount);
};

}  // namespace nuvik
