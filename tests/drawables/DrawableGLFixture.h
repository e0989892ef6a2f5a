#pragma once
// Shared helpers of the drawable GL tests: an installed program pool, RGBA images
// written as PNG files in a scratch folder, render targets and texture read-back.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/GLProgramPool.h"
#include "support/GLTest.h"
#include "support/TestTextures.h"  // ReadTexture

namespace Orvix::Test {

using Rgba = std::array<uint8_t, 4>;
using Pixels = std::vector<uint8_t>;

class DrawableGLTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An image file of width x height whose pixel (x, y) (y = row from the top) is f(x, y).
    std::string WriteImage(const std::string& name, int width, int height,
                           const std::function<Rgba(int, int)>& f);
    // A width x height texture filled with one colour (owned by the fixture).
    GLuint SolidTexture(int width, int height, Rgba colour);
    // A frame buffer with texture attached and bound, viewport over it, cleared to colour.
    void BindTarget(GLuint texture, int width, int height, Rgba clear);
    static Rgba At(const Pixels& pixels, int width, int x, int y);

    std::string Scratch() const { return mScratch; }
    CGLProgram* TextureProgram() { return mPool->GetProgram(2); }

    std::unique_ptr<CGLProgramPool> mPool;
    std::vector<GLuint> mTextures;
    GLuint mFramebuffer = 0;
    std::string mScratch;
};

// Largest channel difference of two colours.
int Difference(const Rgba& a, const Rgba& b);

}  // namespace Orvix::Test
