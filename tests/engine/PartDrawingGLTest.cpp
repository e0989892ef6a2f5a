// Drawing a texture over a whole target texture, read back against the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/PartDrawing.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"
#include "support/TestTextures.h"

namespace Orvix::Test {
namespace {

using Pixels = std::vector<uint8_t>;

// A shader folder holding the type-2 program (position, texture coordinate, one sampler).
class TextureShaderRoot {
public:
    // Remembers the current shader root so the destructor can put it back. mkdtemp replaces the
    // six X characters inside the string's own buffer, which is why it gets the writable data().
    // If no folder can be made, mPath stays empty.
    TextureShaderRoot() : mPrevious(CGLProgramPool::ShaderRoot()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ov-shaders-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) mPath = made;
        // The unnamed stream closes at the end of the statement, so each shader is fully on disk
        // before the root is switched to the new folder.
        std::ofstream(mPath + "/OVFilter_BaseTexture.vs")
            << "#version 120\nattribute vec2 vPosition;\nattribute vec2 vUV;\n"
               "uniform mat4 mvpMatrix;\nvarying vec2 uv;\n"
               "void main() { uv = vUV; gl_Position = mvpMatrix * vec4(vPosition, 0.0, 1.0); }\n";
        std::ofstream(mPath + "/OVFilter_BaseTexture.fs")
            << "#version 120\nuniform sampler2D materialMap;\nvarying vec2 uv;\n"
               "void main() { gl_FragColor = texture2D(materialMap, uv); }\n";
        CGLProgramPool::SetShaderRoot(mPath);
    }
    // Puts the old root back before deleting the folder, so the pool's root never names a removed
    // directory. The error_code overload keeps remove_all from throwing out of a destructor.
    ~TextureShaderRoot() {
        CGLProgramPool::SetShaderRoot(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

private:
    std::string mPrevious;
    std::string mPath;
};

class PartDrawingGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mPool = std::make_unique<CGLProgramPool>();
        CGLProgramPool::SetProgramPool(mPool.get());
    }
    void TearDown() override {
        for (GLuint t : mTextures) glDeleteTextures(1, &t);
        mPool.reset();
        GLTest::TearDown();
    }
    GLuint Texture(const Pixels& rgba, int w, int h) {
        mTextures.push_back(CreateTextureEx(rgba.data(), w, h, GL_RGBA, false, false));
        return mTextures.back();
    }
    // Built together with the fixture, so the shader root is already switched when SetUp creates
    // the pool.
    TextureShaderRoot mShaders;
    std::unique_ptr<CGLProgramPool> mPool;
    std::vector<GLuint> mTextures;
};

TEST_F(PartDrawingGLTest, ReplacesTheWholeTargetIncludingAlpha) {
    const int w = 6, h = 3;
    Pixels source;
    for (int i = 0; i < w * h; ++i)
        source.insert(source.end(), {static_cast<uint8_t>(10 * i), 200, static_cast<uint8_t>(255 - 9 * i), 128});
    const GLuint src = Texture(source, w, h);
    Pixels old(static_cast<size_t>(w * h * 4), 255);
    GLuint target = Texture(old, w, h);
    const GLuint given = target;
    ASSERT_TRUE(DrawTextureToTarget(&target, src, w, h));
    EXPECT_EQ(target, given);
    EXPECT_EQ(ReadTexture(target, w, h), source);

    // A target id of 0 asks the call to create the texture. The caller then owns it, so it joins
    // mTextures to be deleted in TearDown.
    GLuint made = 0;
    ASSERT_TRUE(DrawTextureToTarget(&made, src, w, h));
    ASSERT_NE(made, 0u);
    mTextures.push_back(made);
    EXPECT_EQ(ReadTexture(made, w, h), source);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), GLPlatform::ViewFramebuffer());
}

TEST_F(PartDrawingGLTest, BadSizeOrMissingPoolIsAnError) {
    LogCapture capture;
    GLuint target = 0;
    EXPECT_FALSE(DrawTextureToTarget(&target, 0, 0, 4));
    EXPECT_EQ(target, 0u);
    // The size is valid this time, so the pool is what is lacking. In both failures the target id
    // must stay 0.
    CGLProgramPool::SetProgramPool(nullptr);
    EXPECT_FALSE(DrawTextureToTarget(&target, 0, 4, 4));
    EXPECT_EQ(target, 0u);
    EXPECT_GE(capture.ErrorCount(), 2);
}

}  // namespace
}  // namespace Orvix::Test
