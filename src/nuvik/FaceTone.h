#pragma once
// Tone corrections of the image library used by the photo beautification, on RGBA images
// in place (alpha untouched). Dense points as in nuvik/FaceRetouch.h (0-9 and 10-19 the
// eyes with 6-9 and 16-19 the lower lids, 50-79 the lips, 59-72 the inner lips).
#include <cstdint>

#include "nuvik/OvRect.h"

namespace nuvik {

class CAutoContrast {
public:
    // Stretches the grey levels so that 0.5 % of the pixels of the face box (or of the
    // whole image when useBox is 0 or box is null) fall at either end, for all channels
    // alike. A picture whose clipped range already spans 250 levels or more, or fewer
    // than 16, is left alone.
    void Run(uint8_t* pixels, int width, int height, int stride, int useBox, const OvRectF* box);
};

class CBlackEyeCleaner {
public:
    // Lightens the band under both eyes (one eye height below the lower lid) toward the
    // cheek below it, by strength 0..1 with soft edges. The box is the face box (x, y,
    // width, height) and bounds the work. True when a band was lightened.
    bool Run(uint8_t* pixels, int width, int height, int stride, const float* dense, int boxX, int boxY, int boxW,
             int boxH, float strength);
};

class CSkinlighten {
public:
    // Lightens the skin-coloured pixels (red above blue, as the skin table of the
    // beautification measures it) inside the box by a logarithmic curve; amount 0..100 per
    // cent.
    void skinLighten(uint8_t* pixels, int width, int height, int stride, int left, int top, int right, int bottom,
                     int amount);
};

// Midtone tone adjustment: value 0..1 moves the middle grey along a curve through
// (0, 0), (128, 128 + 128 (value - 0.5)) and (255, 255); 0.5 leaves the picture alone.
// `allChannels` false changes nothing (reserved).
void AdjustTone(uint8_t* pixels, int width, int height, float value, bool allChannels);

class CNoseRecover {
public:
    // Nose shading: points = ten doubles, the x, y pairs of dense points 0 and 15 (outer eye
    // corners), 48 (nose tip), 50 and 58 (mouth corners). The bridge from the eye line to
    // the tip is lightened by `high` per cent (0..100) and the two flanks beside it
    // darkened by `low` per cent (-100..0), with soft edges.
    void noseRecover(uint8_t* pixels, int width, int height, int stride, const double* points, int low, int high);
};

class CTeethWhiteNew {
public:
    // Maps the bright, weakly saturated pixels inside the inner lips through the colour
    // curve of the look-up image (its first row: entry v of channel c is the pixel at
    // column v * (lutWidth - 1) / 255), weighted by strength 0..1.
    bool Run(uint8_t* pixels, const uint8_t* lut, int lutWidth, int width, int height, const float* dense,
             float strength);
};

}  // namespace nuvik
