#pragma once
// Helpers of the blend-pass GL tests: textures made and read with plain GL, test
// patterns, and a fixture with an installed program pool.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/GLProgramPool.h"
#include "support/GLTest.h"
#include "support/TestTextures.h"  // MakeTexture, ReadTexture

namespace Orvix::Test {

using Pixels = std::vector<uint8_t>;

// A frame buffer object (the caller deletes it).
GLuint MakeFramebuffer();

// Patterns, every pixel different: f(x, y) -> RGBA.
Pixels SourcePattern(int width, int height);
Pixels MaterialPattern(int width, int height);
Pixels MaskPattern(int width, int height);     // r = g = b = mask, a = 255
Pixels DestinationPattern(int width, int height);
// The 4x4 lookup map of the tests (64 x 64): maps (r, g, b) to (1 - b, r, g).
Pixels TestLookupMap();

// Largest channel difference; *where gets the first pixel index with that difference.
int MaxDifference(const Pixels& a, const Pixels& b, size_t* where = nullptr);

class FilterGLTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<CGLProgramPool> mPool;
    std::vector<GLuint> mTextures;
    std::vector<GLuint> mFramebuffers;
    GLuint Texture(const Pixels& rgba, int width, int height, bool linear = false);
    GLuint Framebuffer();
};

}  // namespace Orvix::Test
