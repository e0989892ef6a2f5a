// The decoder facade puts movie frames into a GL texture: frame n of a plain movie and of
// a packed-alpha movie (colour and alpha) read back through a framebuffer and compared
// with the picture the test wrote into the movie, within the codec's tolerance.
#include "movie/MVideoDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "MovieClips.h"
#include "support/GLTest.h"
#include "support/TestTextures.h"
#include "support/TimeBounds.h"

namespace Orvix::Test {
namespace {

using Clock = std::chrono::steady_clock;

class MovieDecoderGLTest : public GLTest {
protected:
    static void SetUpTestSuite() {
        const std::string dir = MovieOutputDir("facade-gl");
        sPlain = {dir + "/plain.mp4", 96, 48, 24, 24, false};
        sAlpha = {dir + "/alpha.mp4", 96, 48, 24, 24, true};
        sWritten = WriteMovieClip(sPlain) && WriteMovieClip(sAlpha);
    }

    static MovieClip sPlain;
    static MovieClip sAlpha;
    static bool sWritten;
};

MovieClip MovieDecoderGLTest::sPlain;
MovieClip MovieDecoderGLTest::sAlpha;
bool MovieDecoderGLTest::sWritten = false;

TEST_F(MovieDecoderGLTest, UpdateTextureShowsTheMovieFrame) {
    ASSERT_TRUE(sWritten);
    const struct {
        int32_t type;
        const MovieClip* clip;
    } cases[] = {{0, &sPlain}, {1, &sAlpha}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip->path);
        VideoMaterialInfo info;
        info.path = c.clip->path;
        info.type = c.type;
        MVideoDecoder decoder;
        ASSERT_TRUE(decoder.Open(info));
        EXPECT_EQ(decoder.GetFrameCount(), 24);
        GLuint texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        // Frames 0 to 4 wait in the pool; 17 and 6 are reached after the player's fill
        // thread has moved there, so the test asks until the texture shows them.
        for (int n : {0, 1, 2, 3, 4, 17, 6}) {
            const auto deadline = Clock::now() + kPatience;
            std::vector<uint8_t> rgba;
            for (;;) {
                ASSERT_TRUE(decoder.UpdateTexture(n, texture, width, height));
                ASSERT_NE(texture, 0u);
                ASSERT_EQ(width, c.clip->width);
                ASSERT_EQ(height, c.clip->height);
                rgba = ReadTexture(texture, width, height);
                ASSERT_EQ(rgba.size(), size_t(width) * height * 4);
                if (ShownIndex(*c.clip, rgba.data()) == n || Clock::now() > deadline) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            std::string why;
            EXPECT_TRUE(MatchesFrame(*c.clip, n, rgba.data(), 12, &why))
                << why << " " << SaveImage("movie_frame", rgba, width, height);
        }
        glDeleteTextures(1, &texture);
        MVideoDecoder::SubVideoDecoder(c.type);
    }
}

}  // namespace
}  // namespace Orvix::Test
