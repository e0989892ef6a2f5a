#pragma once
// The fixture of render GL tests that draw through the program pool: a pool with the real
// shaders installed for each test, and textures made by the test deleted after it.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "RenderTestUtil.h"
#include "render/GLProgramPool.h"
#include "support/GLTest.h"

namespace Orvix::Test {

class PoolGLTest : public GLTest {
protected:
    using Pixels = std::vector<uint8_t>;

    void SetUp() override {
        GLTest::SetUp();
        CGLProgramPool::SetProgramPool(&mPool);
    }
    void TearDown() override {
        for (GLuint t : mTextures) glDeleteTextures(1, &t);
        GLTest::TearDown();
    }
    // A texture of the rows (MakeTexture), deleted after the test.
    GLuint Texture(const Pixels& rgba, int w, int h) {
        mTextures.push_back(MakeTexture(rgba, w, h));
        return mTextures.back();
    }
    // w x h pixels of one colour.
    static Pixels Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        Pixels p(static_cast<size_t>(std::max(w * h, 0)) * 4);
        for (size_t i = 0; i < p.size(); i += 4) {
            p[i] = r;
            p[i + 1] = g;
            p[i + 2] = b;
            p[i + 3] = a;
        }
        return p;
    }

    CGLProgramPool mPool;  // real shaders
    std::vector<GLuint> mTextures;
};

}  // namespace Orvix::Test
