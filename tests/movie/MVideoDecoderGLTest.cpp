// The decoder facade puts frame n of each image-sequence type into a GL texture: the
// texture is read back through a framebuffer and compared with the pixels the fixture
// wrote into the frame file. Size changes recreate the texture, missing frames and missing
// movies leave a 1 x 1 transparent texture.
#include "movie/MVideoDecoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "movie/SequenceFiles.h"
#include "support/GLTest.h"
#include "support/TestTextures.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

class MVideoDecoderGLTest : public GLTest {
protected:
    // The decoders are locals of the test bodies and are already destroyed here. The calls come
    // before the base class teardown, one for each recorded Open.
    void TearDown() override {
        for (int32_t type : mOpenedTypes) MVideoDecoder::SubVideoDecoder(type);
        GLTest::TearDown();
    }

    bool Open(MVideoDecoder& decoder, const VideoMaterialInfo& info) {
        // The type is recorded before the result is known, so a failed open is matched in TearDown
        // as well. Duplicates are kept on purpose of the count: opening two decoders of type 2
        // leads to two calls.
        mOpenedTypes.push_back(info.type);
        return decoder.Open(info);
    }

    SequenceFiles mFiles;
    LogCapture mLog;
    std::vector<int32_t> mOpenedTypes;
};

TEST_F(MVideoDecoderGLTest, PutsFrameNIntoTheTexture) {
    // The same three 7 x 5 frames in the layout of each sequence type.
    for (int i = 0; i < 3; ++i) mFiles.WriteImage("w" + std::to_string(i) + ".png", 7, 5, i);
    // The pictures are written a second time because the names differ: type 2 reads w0.png, while
    // types 3 and 4 read five-digit names such as n00000.png.
    mFiles.WriteNumberedFrames("n", 3, 7, 5);
    // For type 2 the values mean three sheets of one tile each and three frames. For type 3 the
    // leading 3 preloads the whole sequence, so the requests below need not wait for a loader
    // thread.
    const struct {
        int32_t type;
        std::string path;
        std::vector<int32_t> params;
    } cases[] = {
        {2, mFiles.Path("w.png"), {1, 1, 3, 3}},
        {3, mFiles.Path("n.png"), {3, 3, 0, 0}},
        {4, mFiles.Path("n.png"), {3, 3, 0, 1, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        VideoMaterialInfo info;
        info.path = c.path;
        info.type = c.type;
        info.params = c.params;
        MVideoDecoder decoder;
        ASSERT_TRUE(Open(decoder, info)) << c.type;
        EXPECT_EQ(decoder.GetFrameCount(), 3);

        // UpdateTexture takes the texture name by reference: 0 makes it create one, and later
        // calls get the same variable back. The test owns the result and deletes it after the last
        // frame.
        GLuint texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        GLuint firstTexture = 0;
        for (int n : {1, 2}) {
            ASSERT_TRUE(decoder.UpdateTexture(n, texture, width, height));
            ASSERT_NE(texture, 0u);
            if (firstTexture == 0) firstTexture = texture;
            EXPECT_EQ(texture, firstTexture) << "same size: the texture is reused";
            EXPECT_EQ(width, 7);
            EXPECT_EQ(height, 5);
            // The pixels are read back from GL, 7 x 5 x 4 = 140 bytes, so the upload is checked as
            // well as the decoding. Comparing with fixture n also catches a texture that still
            // holds the previous frame.
            const auto rgba = ReadTexture(texture, 7, 5);
            ASSERT_EQ(rgba.size(), 7u * 5u * 4u);
            EXPECT_TRUE(MatchesFixture(rgba.data(), 7, 5, n))
                << "type " << c.type << " frame " << n << ": "
                << SaveImage("movie_type" + std::to_string(c.type), rgba, 7, 5);
        }
        glDeleteTextures(1, &texture);
    }
    EXPECT_EQ(mLog.ErrorCount(), 0) << mLog.Dump();
}

TEST_F(MVideoDecoderGLTest, NewFrameSizeRecreatesTheTexture) {
    mFiles.WriteImage("big0.png", 9, 6, 4);
    mFiles.WriteImage("small0.png", 3, 2, 5);
    VideoMaterialInfo big;
    big.path = mFiles.Path("big.png");
    big.type = 2;
    big.params = {1, 1, 1, 1};
    // The copy keeps type 2 and the one-tile, one-frame parameters; only the path changes.
    VideoMaterialInfo small = big;
    small.path = mFiles.Path("small.png");

    MVideoDecoder first;
    MVideoDecoder second;
    ASSERT_TRUE(Open(first, big));
    ASSERT_TRUE(Open(second, small));
    GLuint texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(first.UpdateTexture(0, texture, width, height));
    EXPECT_EQ(width, 9);
    // The second decoder receives the 9 x 6 texture made by the first, so the size change happens
    // on a texture it did not create.
    ASSERT_TRUE(second.UpdateTexture(0, texture, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    const auto rgba = ReadTexture(texture, 3, 2);
    EXPECT_TRUE(MatchesFixture(rgba.data(), 3, 2, 5));
    // Asking GL for the width of level 0 shows that the storage itself has changed, not just the
    // reported size. Texture names are not compared, since GL may hand out a deleted name again.
    GLint textureWidth = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
    EXPECT_EQ(textureWidth, 3);
    glDeleteTextures(1, &texture);
}

TEST_F(MVideoDecoderGLTest, NoFrameGivesOneTransparentPixel) {
    mFiles.WriteImage("one0.png", 4, 4, 1);
    VideoMaterialInfo missing;
    missing.path = mFiles.Path("gone.png");
    missing.type = 2;
    missing.params = {1, 1, 1, 1};
    VideoMaterialInfo movie;
    movie.path = mFiles.Path("clip.mp4");
    movie.type = 7;
    const VideoMaterialInfo* cases[] = {&missing, &movie};
    for (const VideoMaterialInfo* info : cases) {
        MVideoDecoder decoder;
        // The result is ignored on purpose: what matters is that UpdateTexture still succeeds
        // afterwards and supplies the 1 x 1 texture.
        Open(decoder, *info);
        // Start from a real frame texture: it is replaced.
        MVideoDecoder source;
        VideoMaterialInfo one = missing;
        one.path = mFiles.Path("one.png");
        ASSERT_TRUE(Open(source, one));
        GLuint texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        // Beginning at 4 x 4 means that the later size of 1 x 1 and the four zero bytes can only
        // come from the decoder under test.
        ASSERT_TRUE(source.UpdateTexture(0, texture, width, height));
        EXPECT_EQ(width, 4);

        ASSERT_TRUE(decoder.UpdateTexture(0, texture, width, height));
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(width, 1);
        EXPECT_EQ(height, 1);
        const auto rgba = ReadTexture(texture, 1, 1);
        ASSERT_EQ(rgba.size(), 4u);
        EXPECT_EQ(rgba, (std::vector<uint8_t>{0, 0, 0, 0})) << info->path;
        glDeleteTextures(1, &texture);
    }
    // The stem gone.png with frame file 0 gives gone0.png, so the error names the file that was
    // looked for and not the path that was set.
    EXPECT_TRUE(mLog.HasError({"gone0.png"}));
}

}  // namespace
}  // namespace Orvix::Test
