#pragma once
// COVtune: the automatic tone of a portrait before its beautification.
//
// Run(rgba, width, height, faceX, faceY, faceWidth, faceHeight) changes the pixels in place
// (RGBA rows of width x 4 bytes; alpha untouched) by one curve on the three channels, so
// hues stay:
//   1. levels: the 0.5 % and 99.5 % points of the photo's luma are stretched half way
//      toward 0 and 255 (a stretch only where they leave more than 8 levels unused);
//   2. exposure: a gamma moves the mean luma of the face box (after step 1) half way toward
//      150, the gamma kept within 0.8 .. 1.25.
// A photo whose levels are already full and whose face sits at 150 is left as it is. Bad
// arguments or an empty face box (clipped to the photo) change nothing and return false.
// The folder given at construction is kept for tables a later tone may read; this one needs
// none.
#include <cstdint>
#include <string>

namespace nuvik {

class COVtune {
public:
    explicit COVtune(std::string folder = "./") : mFolder(std::move(folder)) {}
    bool Run(uint8_t* rgba, int width, int height, int faceX, int faceY, int faceWidth, int faceHeight) const;
    // The curve of the last Run: entry v is what the value v became.
    const uint8_t* Curve() const { return mCurve; }

private:
    std::string mFolder;
    mutable uint8_t mCurve[256] = {};
};

}  // namespace nuvik
