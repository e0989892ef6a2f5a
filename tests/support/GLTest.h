#pragma once
// The fixture every GL test shares. One offscreen context (EGL, surfaceless Mesa) is
// created before the first test of the executable and stays current on the main thread;
// each test starts with the view framebuffer bound, a viewport over it and no GL error.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GLContext.h"

namespace Orvix::Test {

constexpr int kGLTestWidth = 256;
constexpr int kGLTestHeight = 256;

OffscreenGLContext* SharedGLContext();

class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads back one RGBA pixel of the framebuffer currently bound for reading
    // (x, y from the lower left, GL convention).
    static std::array<uint8_t, 4> ReadPixel(int x, int y);
    // Reads back a whole rectangle as RGBA rows, bottom row first.
    static std::vector<uint8_t> ReadPixels(int x, int y, int width, int height);
    // Saves RGBA rows (bottom row first) as a PNG under the test output folder for a
    // failing comparison; returns the path written.
    static std::string SaveImage(const std::string& name, const std::vector<uint8_t>& rgba,
                                 int width, int height);
};

}  // namespace Orvix::Test
