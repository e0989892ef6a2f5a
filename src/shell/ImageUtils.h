#pragma once
// Image helpers of the application shell: fitting a picture into a box, 5 x 5 maximum filters
// and the hair mask of a photo.
#include <cstdint>
#include <memory>
#include <string>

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

// The hair mask (one byte a pixel, 255 hair) of an RGBA photo, owned by the caller: the
// still-image tool's classifier (ClassifyPhotoHair) on the faces the still-image detector
// finds, with the networks of modelRoot (default: DefaultPhotoModelRoot(), $OV_MODEL_ROOT or
// the program's models folder). Null, logged with the reason (naming a missing network),
// when there is no image, no face or the classifier fails. Defined beside the classifier in
// ov_photo_algorithms (src/photo/algorithms/ShellHairMask.cpp): link that library to use it.
std::unique_ptr<uint8_t[]> ClassifyHair(const uint8_t* rgba, int width, int height);
std::unique_ptr<uint8_t[]> ClassifyHair(const uint8_t* rgba, int width, int height, const std::string& modelRoot);

}  // namespace Orvix
