#pragma once
// Face retouching of the image library used by the photo beautification, on RGBA images
// (rows of width x 4 bytes) in place, alpha untouched; dense points are a face's dense
// points (pairs of floats, photo pixels) in the layout of the dense face (0-9 and 10-19
// the eyes, 41 the nose, 80-107 the outline with 98 the chin, 169/170 the eye centres).
// Strength 0 changes nothing.
#include <cstdint>

namespace nuvik {

class CThinFace {
public:
    // Pulls the cheeks and the jaw (outline points 90..96 and 100..106) toward the nose by
    // local translation warps; strength 0..1.
    void RunThinFace(const float* dense, uint8_t* pixels, int width, int height, float strength);
    // Magnifies both eyes around their centres (radius 1.2 x the eye width); strength 0..1.
    void RunBigEyes(const float* dense, uint8_t* pixels, int width, int height, float strength);
};

class COVBrightEye {
public:
    // Raises the contrast (around the iris mean) and lightness of both irises, fading out
    // between the radius and 1.4 x the radius around the pupils.
    static void Run(uint8_t* pixels, int width, int height, const float* dense, float x1, float y1, float r1,
                    float x2, float y2, float r2, float strength);
};

class FaceFleckCleaner {
public:
    // Removes small dark spots (darker than their surroundings by more than 10 grey levels,
    // at most about 2 % of the face width across) from the skin (mask > 128) inside each
    // face outline, by inpainting. `faces` holds one array of the first 171 dense points a
    // face. `strong` also takes fainter spots (6 levels). True when a spot was removed.
    bool Run(uint8_t* pixels, int width, int height, const uint8_t* mask, const float* const* faces, int faceCount,
             void* reserved, bool strong);
};

}  // namespace nuvik
