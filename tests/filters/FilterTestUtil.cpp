/*
 * Builds RGBA test images from formulas of the pixel position, compares two images channel by
 * channel, and keeps the GL objects of a test alive until it ends. The patterns share one loop
 * that hands a lambda each pixel's four bytes. The fixture installs a program pool before the test
 * body and records the textures and frame buffers it hands out, so that teardown deletes them.
 */
#include "FilterTestUtil.h"

#include <cstdlib>

namespace Orvix::Test {

GLuint MakeFramebuffer() {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

namespace {

template <typename F>
Pixels Pattern(int width, int height, F f) {
    Pixels out(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) f(x, y, &out[(static_cast<size_t>(y) * width + x) * 4]);
    return out;
}

}  // namespace

Pixels SourcePattern(int width, int height) {
    return Pattern(width, height, [&](int x, int y, uint8_t* p) {
        // Needs a width and height of at least 2, since the divisors are one less; at width 24, x
        // = 1 gives 11 and x = 23 gives 255.
        p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
        p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
        p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
        p[3] = static_cast<uint8_t>(255 - (x * 3) % 64);
    });
}

Pixels MaterialPattern(int width, int height) {
    return Pattern(width, height, [&](int x, int y, uint8_t* p) {
        p[0] = static_cast<uint8_t>((x * 37 + y * 11) % 256);
        p[1] = static_cast<uint8_t>((x * 5 + y * 29) % 256);
        p[2] = static_cast<uint8_t>((x * 19 + y * 3 + 40) % 256);
        p[3] = static_cast<uint8_t>((x + y) * 255 / (width + height - 2));
    });
}

Pixels MaskPattern(int width, int height) {
    return Pattern(width, height, [&](int x, int y, uint8_t* p) {
        const auto v = static_cast<uint8_t>((x * 12 + y * 20) % 256);
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
    });
}

Pixels DestinationPattern(int width, int height) {
    return Pattern(width, height, [&](int x, int y, uint8_t* p) {
        // Wraps modulo 256 once x passes 66: x = 67 gives -1, stored as 255.
        p[0] = static_cast<uint8_t>(200 - x * 3);
        p[1] = static_cast<uint8_t>(60 + y * 2);
        p[2] = static_cast<uint8_t>((x * y) % 256);
        p[3] = static_cast<uint8_t>(128 + x);
    });
}

Pixels TestLookupMap() {
    // Tile n (blue level) at tile column n % 4, tile row n / 4; red level = column and
    // green level = row inside the tile; levels 0..15 are values 17 x level.
    return Pattern(64, 64, [](int x, int y, uint8_t* p) {
        // Pixel (20, 35) lies in tile 2 * 4 + 1 = 9 with r = 4 and g = 3, so it holds (102, 68,
        // 51).
        const int n = (y / 16) * 4 + x / 16;
        const int r = x % 16, g = y % 16;
        p[0] = static_cast<uint8_t>(255 - 17 * n);
        p[1] = static_cast<uint8_t>(17 * r);
        p[2] = static_cast<uint8_t>(17 * g);
        p[3] = 255;
    });
}

int MaxDifference(const Pixels& a, const Pixels& b, size_t* where) {
    // One more than two bytes can differ by, so a size mismatch fails any tolerance; where stays
    // unwritten, as it does for equal images.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        if (d > worst) {
            worst = d;
            if (where) *where = i / 4;
        }
    }
    return worst;
}

void FilterGLTest::SetUp() {
    GLTest::SetUp();
    mPool = std::make_unique<CGLProgramPool>();
    // The pool is installed as a raw pointer; mPool keeps ownership until TearDown.
    CGLProgramPool::SetProgramPool(mPool.get());
}

void FilterGLTest::TearDown() {
    for (GLuint t : mTextures) glDeleteTextures(1, &t);
    for (GLuint f : mFramebuffers) glDeleteFramebuffers(1, &f);
    mPool.reset();
    GLTest::TearDown();
}

GLuint FilterGLTest::Texture(const Pixels& rgba, int width, int height, bool linear) {
    // The fixture owns the name, so the caller must not delete it.
    mTextures.push_back(MakeTexture(rgba, width, height, linear));
    return mTextures.back();
}

GLuint FilterGLTest::Framebuffer() {
    mFramebuffers.push_back(MakeFramebuffer());
    return mFramebuffers.back();
}

}  // namespace Orvix::Test
