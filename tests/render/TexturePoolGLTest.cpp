// The shared texture pool and MGLTexture on a live context.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "RenderTestUtil.h"
#include "render/MGLSharingTexturePool.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

// Exercises a single texture pool that hands out MGLTexture pointers for {path, mode, mipmap}
// requests. Mode 1 shares one counted texture among equal requests, while modes 0 and 2 give the
// caller a texture of its own. SetUp writes a 4 x 3 sticker file and fetches the pool; the tests
// then compare object pointers, GL names, counts and read-back pixels. Because the pool is one
// instance for all tests, whatever a test creates has to go back through deleteTexture, which
// TearDown checks before the base fixture shuts down.
class TexturePoolGLTest : public OvTest::GLTest {
protected:
    void SetUp() override {
        OvTest::GLTest::SetUp();
        mPath = mDir.File("sticker.png");
        // OpenCV takes rows before columns and stores BGRA, so this is 4 wide and 3 high with red
        // 10. Reading back 10 also shows that colour is not multiplied by alpha, as 10 x 200 / 255
        // would give about 8.
        ASSERT_TRUE(cv::imwrite(mPath, cv::Mat(3, 4, CV_8UC4, cv::Scalar(30, 20, 10, 200))));
        mPool = MGLSharingTexturePool::getInstance();
    }
    void TearDown() override {
        EXPECT_EQ(mPool->SharedCount(), 0u);
        EXPECT_EQ(mPool->PrivateCount(), 0u);
        OvTest::GLTest::TearDown();
    }

    OvTest::TempDir mDir;
    std::string mPath;
    std::shared_ptr<MGLSharingTexturePool> mPool;
};

TEST_F(TexturePoolGLTest, OneInstance) {
    EXPECT_EQ(MGLSharingTexturePool::getInstance(), mPool);
}

TEST_F(TexturePoolGLTest, SharedRequestsGetOneTextureUntilTheLastUserLeaves) {
    MGLTexture* first = mPool->createTexture({mPath, 1, 0});
    MGLTexture* second = mPool->createTexture({mPath, 1, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_TRUE(first->IsValid());
    EXPECT_EQ(first->Width(), 4);
    EXPECT_EQ(first->Height(), 3);
    EXPECT_EQ(first->Path(), mPath);
    const GLuint name = first->Texture();
    EXPECT_EQ(OvTest::ReadTexture(name, 4, 3)[0], 10);
    EXPECT_EQ(mPool->Users(first), 2);

    // The pool takes the pointer by reference and nulls the caller's variable; `first` stays
    // usable since one user is left.
    mPool->deleteTexture(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    EXPECT_EQ(mPool->Users(first), 1);
    mPool->deleteTexture(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(TexturePoolGLTest, MipmapFlagPathSpellingAndModeSeparateTextures) {
    const std::string upper = mDir.File("Sticker.png");
    ASSERT_TRUE(cv::imwrite(upper, cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3))));
    MGLTexture* plain = mPool->createTexture({mPath, 1, 0});
    MGLTexture* mipmapped = mPool->createTexture({mPath, 1, 1});
    MGLTexture* otherCase = mPool->createTexture({upper, 1, 0});
    MGLTexture* private1 = mPool->createTexture({mPath, 0, 0});
    // Modes 0 and 2 both count as private, so the five requests end as three shared and two
    // private textures.
    MGLTexture* private2 = mPool->createTexture({mPath, 2, 0});
    const std::vector<MGLTexture*> all = {plain, mipmapped, otherCase, private1, private2};
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_TRUE(all[i]->IsValid()) << i;
        for (size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_NE(all[i], all[j]);
            EXPECT_NE(all[i]->Texture(), all[j]->Texture());
        }
    }
    EXPECT_TRUE(mipmapped->Mipmap());
    EXPECT_EQ(mPool->SharedCount(), 3u);
    EXPECT_EQ(mPool->PrivateCount(), 2u);
    const GLuint privateName = private1->Texture();
    // Here the loop's copy is nulled, not the vector's entries, so `all` must not be dereferenced
    // afterwards; privateName was read in time.
    for (MGLTexture* t : all) mPool->deleteTexture(t);
    EXPECT_EQ(glIsTexture(privateName), GL_FALSE);
}

TEST_F(TexturePoolGLTest, SharedTexturesRefuseChangesAndFailedLoadsAreShared) {
    OvTest::LogCapture log;
    MGLTexture* shared = mPool->createTexture({mPath, 1, 0});
    // Sixteen bytes fill 2 x 2 RGBA pixels, while 4 x 3 needs 48, so the refusal has to come
    // before the pixels are read.
    const uint8_t pixels[16] = {};
    EXPECT_FALSE(shared->ReloadRGBA(pixels, 4, 3));
    EXPECT_FALSE(shared->LoadRGBA(pixels, 2, 2, false));
    EXPECT_FALSE(shared->LoadFile(mPath, true));
    EXPECT_FALSE(shared->AttachTexture(0, 1, 1, false));
    EXPECT_EQ(log.Count(LogLevel::Error, {"MGLSharingTexture:: sharing mode cannot reload data !"}), 4);
    EXPECT_TRUE(shared->IsValid());
    EXPECT_EQ(OvTest::ReadTexture(shared->Texture(), 4, 3)[0], 10);

    MGLTexture* broken1 = mPool->createTexture({mDir.File("missing.png"), 1, 0});
    // A failed load still yields a shared object, and both requests are matched by a deletion
    // below.
    MGLTexture* broken2 = mPool->createTexture({mDir.File("missing.png"), 1, 0});
    EXPECT_EQ(broken1, broken2);
    EXPECT_FALSE(broken1->IsValid());
    EXPECT_TRUE(log.HasError({"missing.png"}));
    for (MGLTexture* t : {shared, broken1, broken2}) mPool->deleteTexture(t);
}

TEST_F(TexturePoolGLTest, ReloadKeepsOrRemakesBySize) {
    MGLTexture texture;
    std::vector<uint8_t> pixels(4 * 3 * 4, 7);
    ASSERT_TRUE(texture.LoadRGBA(pixels.data(), 4, 3, true));
    EXPECT_TRUE(texture.Path().empty());
    const GLuint name = texture.Texture();
    pixels.assign(pixels.size(), 99);
    ASSERT_TRUE(texture.ReloadRGBA(pixels.data(), 4, 3));
    EXPECT_EQ(texture.Texture(), name);
    EXPECT_EQ(OvTest::ReadTexture(name, 4, 3), pixels);

    OvTest::LogCapture log;
    const std::vector<uint8_t> small(2 * 2 * 4, 55);
    // A different size cannot reuse the old storage: a warning is logged and the texture is remade
    // without mipmaps, although it was loaded with them.
    ASSERT_TRUE(texture.ReloadRGBA(small.data(), 2, 2));
    EXPECT_EQ(log.Count(LogLevel::Warning, {"MGLTexture::ReloadRGBA:warning: the texture size is not matching !"}), 1);
    EXPECT_EQ(texture.Width(), 2);
    EXPECT_FALSE(texture.Mipmap());
    EXPECT_EQ(OvTest::ReadTexture(texture.Texture(), 2, 2), small);

    GLuint adopted = OvTest::MakeTexture(small, 2, 2);
    // Attaching hands the GL name over without a copy, so the test does not delete it.
    ASSERT_TRUE(texture.AttachTexture(adopted, 2, 2, false));
    EXPECT_EQ(texture.Texture(), adopted);
    ASSERT_TRUE(texture.LoadFile(mPath, false));
    EXPECT_EQ(texture.Path(), mPath);
    EXPECT_EQ(glIsTexture(adopted), GL_FALSE);  // the adopted texture was deleted
}

TEST_F(TexturePoolGLTest, ForeignTexturesAreDeletedAndReported) {
    OvTest::LogCapture log;
    MGLTexture* foreign = new MGLTexture();
    std::vector<uint8_t> pixels(4, 1);
    foreign->LoadRGBA(pixels.data(), 1, 1, false);
    const GLuint name = foreign->Texture();
    // The pool deletes the object even though it did not create it, hence the `new` above.
    mPool->deleteTexture(foreign);
    EXPECT_EQ(foreign, nullptr);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_TRUE(log.HasError({"MGLSharingTexturePool::deleteTexture: texture is not in sharing texture pool !"}));
    MGLTexture* none = nullptr;
    mPool->deleteTexture(none);  // nothing
}

}  // namespace
}  // namespace Orvix
