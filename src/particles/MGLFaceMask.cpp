/*
 * Paints the selected face regions as indexed triangles into one texture and then softens them by
 * drawing back and forth between two textures. Render drives it all: it rebuilds the textures when
 * the frame size changes, runs mSelect once per chosen region while ExtendBounds gathers their
 * box, and runs mBlur five times over the enlarged box. The handles swap after every blur pass, so
 * TextureA must be asked for again after each Render. Initialize must come first, or Ready fails
 * and nothing is drawn.
 */
#include "particles/MGLFaceMask.h"

#include <utility>

#include "platform/Log.h"
#include "render/GLUtils.h"

namespace Orvix {

namespace {

// Index lists into the dense points, three entries to a triangle, so 24 entries make 8 triangles;
// the first here joins points 0, 1 and 6.
const uint16_t kEye1[] = {0, 1, 6, 6, 7, 1, 1, 2, 7, 7, 8, 2, 3, 8, 2, 3, 4, 8, 8, 9, 4, 4, 5, 9};
const uint16_t kEye2[] = {10, 11, 16, 16, 17, 11, 11, 12, 17, 17, 18, 12,
                          12, 13, 18, 18, 19, 13, 14, 19, 13, 14, 15, 19};
const uint16_t kBrow1[] = {26, 20, 21, 21, 27, 26, 21, 22, 27, 22, 23, 27,
                           27, 28, 23, 23, 24, 28, 29, 24, 28, 29, 25, 24};
const uint16_t kBrow2[] = {30, 36, 31, 31, 37, 36, 31, 32, 37, 37, 38, 32,
                           32, 33, 38, 38, 39, 33, 33, 34, 39, 39, 35, 34};
const uint16_t kLips[] = {50, 59, 66, 66, 67, 59, 59, 60, 67, 67, 68, 60, 60, 61, 68, 68, 69, 61, 61, 62, 69,
                          69, 70, 62, 62, 63, 70, 70, 71, 63, 63, 64, 71, 71, 72, 64, 64, 65, 72, 65, 58, 72,
                          50, 66, 73, 73, 74, 66, 66, 67, 74, 74, 68, 67, 74, 75, 68, 68, 69, 75, 75, 76, 69,
                          69, 70, 76, 76, 77, 70, 70, 78, 77, 70, 71, 78, 71, 79, 78, 71, 72, 79, 79, 58, 72,
                          50, 51, 59, 59, 60, 51, 51, 52, 60, 52, 53, 61, 52, 60, 61, 53, 54, 61, 61, 62, 54,
                          54, 55, 62, 55, 63, 62, 55, 56, 63, 56, 64, 63, 56, 57, 64, 57, 65, 64, 57, 58, 65};
const uint16_t kFace[] = {98, 48, 97, 97,  96,  48, 48,  95,  96, 48, 94, 95,  48,  93,  94,  48,  92,
                          93, 48, 91, 92,  48,  90, 91,  48,  89, 90, 48, 84,  89,  48,  83,  84,  48,
                          82, 83, 48, 81,  82,  48, 80,  81,  48, 80, 85, 85,  86,  48,  48,  87,  86,
                          87, 88, 48, 88,  107, 48, 48,  106, 107, 106, 105, 48, 48, 105, 104, 104, 103,
                          48, 48, 102, 103, 102, 101, 48, 100, 101, 48, 100, 99, 48, 99, 98, 48};
const uint16_t kNose[] = {41, 42, 45, 42, 43, 48, 45, 48, 42, 45, 46, 48, 48, 46, 47,
                          43, 44, 48, 48, 49, 44, 43, 119, 44, 46, 139, 47, 49, 47, 48};

// kRegions repeats these lengths as literals, so a longer or shorter list needs its assert and its
// table entry changed together.
static_assert(sizeof(kLips) / sizeof(kLips[0]) == 126, "lip region of 42 triangles");
static_assert(sizeof(kFace) / sizeof(kFace[0]) == 84, "face region of 28 triangles");
static_assert(sizeof(kNose) / sizeof(kNose[0]) == 30, "nose region of 10 triangles");

}  // namespace

// The value must be one single bit: 16 gives the lips list and 126, while a combination such as 3
// matches no row and gives null and 0.
const uint16_t* MGLFaceMask::RegionIndices(int bit, int* count) {
    struct Region {
        int bit;
        const uint16_t* indices;
        int count;
    };
    static const Region kRegions[] = {{1, kEye1, 24}, {2, kEye2, 24}, {4, kBrow1, 24}, {8, kBrow2, 24},
                                      {16, kLips, 126}, {32, kFace, 84}, {64, kNose, 30}};
    for (const Region& r : kRegions) {
        if (r.bit == bit) {
            if (count) *count = r.count;
            return r.indices;
        }
    }
    if (count) *count = 0;
    return nullptr;
}

MGLFaceMask::~MGLFaceMask() {
    DeleteObjects();
    mBlur.Release();
    mSelect.Release();
}

void MGLFaceMask::Initialize() {
    mSelect.Initialize();
    mBlur.Initialize();
    mInitialised = true;
}

// Zeroed handles let this run twice in a row and make Ready fail until Render creates new objects.
void MGLFaceMask::DeleteObjects() {
    if (mTexA) glDeleteTextures(1, &mTexA);
    if (mTexB) glDeleteTextures(1, &mTexB);
    if (mFrameBuffer) glDeleteFramebuffers(1, &mFrameBuffer);
    mTexA = mTexB = mFrameBuffer = 0;
}

bool MGLFaceMask::Ready() const {
    if (!mInitialised) {
        OV_LOGE("MGLFaceMask::Ready: this is not initialize !");
        return false;
    }
    if (mWidth <= 0 || mHeight <= 0) {
        OV_LOGE("MGLFaceMask::Ready: _width <= 0 || _height <= 0 !");
        return false;
    }
    if (mTexA == 0 || mTexB == 0 || mFrameBuffer == 0) {
        OV_LOGE("MGLFaceMask::Ready: _texA == 0 || _texB == 0 || _framebuffer == 0 !");
        return false;
    }
    return true;
}

// Only widens mBounds, so a fresh box needs the inverted start that Render sets; null points leave
// it as it is.
void MGLFaceMask::ExtendBounds(const float* points, int count, const uint16_t* indices) {
    if (!points) return;
    for (int i = 0; i < count; ++i) {
        const int k = indices ? indices[i] : i;
        const float x = points[2 * k], y = points[2 * k + 1];
        if (x < mBounds[0]) mBounds[0] = x;
        if (x > mBounds[1]) mBounds[1] = x;
        if (y < mBounds[2]) mBounds[2] = y;
        if (y > mBounds[3]) mBounds[3] = y;
    }
}

void MGLFaceMask::Render(int width, int height, const float* points, int regions) {
    if (width != mWidth || height != mHeight) {
        DeleteObjects();
        if (width >= 1 && height >= 1) {
            mTexA = CreateTexture(width, height);
            mTexB = CreateTexture(width, height);
            glGenFramebuffers(1, &mFrameBuffer);
        }
        mWidth = width;
        mHeight = height;
    }
    if (!Ready()) {
        OV_LOGE("MGLFaceMask::Render: this is not ready !");
        return;
    }
    if (!points) return;
    mSelect.BindSource(mTexB, width, height, 0);
    mSelect.SetTargetFrameBuffer(mFrameBuffer);
    mSelect.SetTargetTexture(mTexA);
    // Minimum at the far edge and maximum at 0, so the first point inside the frame sets both.
    mBounds = {static_cast<float>(width), 0.0f, static_cast<float>(height), 0.0f};
    bool first = true;
    for (int bit : {32, 1, 2, 4, 8, 16, 64}) {
        if ((regions & bit) == 0) continue;
        int count = 0;
        const uint16_t* indices = RegionIndices(bit, &count);
        // Only the first selected region passes true: regions = 33 draws bit 32 with true, then
        // bit 1 with false.
        mSelect.FilterToFBO(points, count, indices, first);
        first = false;
        ExtendBounds(points, count, indices);
    }
    const float bw = mBounds[1] - mBounds[0], bh = mBounds[3] - mBounds[2];
    // Points from x = 100 to 140 give bw = 40 and a quad from 60 to 180, which leaves the blur
    // room to spread.
    const float x0 = mBounds[0] - bw, x1 = mBounds[1] + bw, y0 = mBounds[2] - bh, y1 = mBounds[3] + bh;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float positions[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const float texcoords[8] = {x0 / w, y0 / h, x1 / w, y0 / h, x0 / w, y1 / h, x1 / w, y1 / h};
    static const uint16_t kQuad[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        mBlur.BindSource(mTexA, width, height, 0);
        mBlur.SetTargetFrameBuffer(mFrameBuffer);
        mBlur.SetTargetTexture(mTexB);
        mBlur.BlurRegion(positions, texcoords, kQuad);
        // Each pass reads A and writes B; the swap makes the fresh result the next pass's input
        // and, after the fifth, leaves it in mTexA.
        std::swap(mTexA, mTexB);
    }
}

}  // namespace Orvix
