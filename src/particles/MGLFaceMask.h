#pragma once
// MGLFaceMask: a soft mask of chosen face regions in a texture of the frame's size.
//
// Inputs:  frame width and height, the 310 dense-face points in pixels of that frame,
//          a region mask: bit 1 one eye (points 0-9), 2 the other eye (10-19), 4 and 8
//          the brows (20-29, 30-39), 16 the lips (50-79), 32 the face (48 with the
//          contour 80-107), 64 the nose (41-49, 119, 139).
// Output:  texture A (RGBA): colour 1 everywhere, alpha 0 inside the selected
//          regions and 1 outside, blurred five times (9-tap gaussian, both axes) inside
//          the regions' box grown by its own size on every side.
// Set-up:  Initialize() once with the context current (the passes take their
//          programs); textures and the frame buffer follow the frame size.
#include <GL/glew.h>

#include <array>
#include <cstdint>

#include "particles/SVFaceMaskBlur.h"
#include "particles/SVFaceMaskSelect.h"

namespace Orvix {

class MGLFaceMask {
public:
    MGLFaceMask() = default;
    ~MGLFaceMask();
    MGLFaceMask(const MGLFaceMask&) = delete;
    MGLFaceMask& operator=(const MGLFaceMask&) = delete;

    void Initialize();
    // Logs the first failed condition.
    bool Ready() const;
    void Render(int width, int height, const float* points, int regions);
    // Widens the bounds over the indexed points (the first count points without indices).
    void ExtendBounds(const float* points, int count, const uint16_t* indices);

    GLuint TextureA() const { return mTexA; }
    GLuint TextureB() const { return mTexB; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // min x, max x, min y, max y of the last Render.
    const std::array<float, 4>& Bounds() const { return mBounds; }
    SVFaceMaskBlur& Blur() { return mBlur; }

    // Index list of a region bit (null for other values) and its length.
    static const uint16_t* RegionIndices(int bit, int* count);

private:
    void DeleteObjects();

    std::array<float, 4> mBounds{};
    GLuint mTexA = 0;
    GLuint mTexB = 0;
    GLuint mFrameBuffer = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mInitialised = false;
    SVFaceMaskSelect mSelect{0, 255};
    SVFaceMaskBlur mBlur{9, 255};
};

}  // namespace Orvix
