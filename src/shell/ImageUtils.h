#pragma once
// Image helpers of the application shell: fitting a picture into a box, 5 x 5 maximum filters
// and the hair mask of a photo.
#include <cstdint>
#include <memory>

namespace Orvix {

struct ShellRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

inline bool operator==(const ShellRect& a, const ShellRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The picture size fitted into the bounds' width and height keeping the aspect ratio (never
// enlarged) and centred; relative to the bounds' origin (bounds.x and bounds.y are not used).
// A picture or box without area gives {0, 0, 0, 0}.
ShellRect FitRectCentered(int width, int height, const ShellRect& bounds);

// In place 5 x 5 maximum of an 8-bit plane (rows of width bytes); the window is clamped at the
// borders. A null plane or a plane without area is left alone.
void MaxFilter5x5(uint8_t* plane, int width, int height);

// In place: red, green and blue each become their 5 x 5 maximum; alpha is unchanged.
void DilateRGB5x5(uint8_t* rgba, int width, int height);

// The hair mask (one byte a pixel) of an RGBA photo, owned by the caller; null when no hair
// classifier is available or it fails (logged with the model file).
std::unique_ptr<uint8_t[]> ClassifyHair(const uint8_t* rgba, int width, int height);

}  // namespace Orvix
