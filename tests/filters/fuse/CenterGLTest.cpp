// The centring pass: a picture letterboxed into its target on black.
#include <gtest/gtest.h>

#include "filters/FilterTestUtil.h"
#include "filters/SVFilterCenter.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

class CenterGLTest : public FilterGLTest {};

struct CenterCase {
    // This size supplies only the aspect ratio; the bound texture is 48 x 48 in every case.
    int pictureWidth, pictureHeight;  // size handed to FilterCenterToFBO
    int x0, y0, w, h;                 // where the picture must land in a 48 x 48 target
};

TEST_F(CenterGLTest, LetterboxesByTheAspectOfTheGivenSize) {
    // The 480 x 480 cases of the pass scaled by 1/10: (720, 1280) gives 27 x 48 from
    // x = 10.5; (1280, 720) gives 48 x 27 from y = 10.5.
    const CenterCase cases[] = {{720, 1280, 11, 0, 26, 48}, {1280, 720, 0, 11, 48, 26}, {100, 100, 0, 0, 48, 48}};
    const int size = 48;
    Pixels white(size_t(size) * size * 4, 255);
    const GLuint picture = Texture(white, size, size);
    for (const CenterCase& c : cases) {
        // Grey 77 is neither the picture's white nor the bars' black, so a pixel the pass failed
        // to write would be caught in either region.
        Pixels grey(size_t(size) * size * 4, 77);
        const GLuint target = Texture(grey, size, size);
        SVFilterCenter centre;
        centre.BindSource(picture, size, size, 0);
        centre.SetTargetFrameBuffer(Framebuffer());
        centre.SetTargetTexture(target);
        ASSERT_EQ(centre.FilterCenterToFBO(c.pictureWidth, c.pictureHeight), target);
        const Pixels out = ReadTexture(target, size, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = &out[(size_t(y) * size + size_t(x)) * 4];
                const bool inside = x >= c.x0 && x < c.x0 + c.w && y >= c.y0 && y < c.y0 + c.h;
                // Edges that fall on half pixels are left unchecked. For (720, 1280) the width is
                // 48 * 720 / 1280 = 27, spanning 10.5 to 37.5: columns 11 to 36 must be white,
                // columns up to 9 and from 38 black, while 10 and 37 are half covered and belong
                // to neither test.
                const bool outside = x < c.x0 - 1 || x > c.x0 + c.w || y < c.y0 - 1 || y > c.y0 + c.h;
                if (inside) {
                    ASSERT_EQ(p[0], 255) << c.pictureWidth << " at " << x << "," << y;
                }
                if (outside) {
                    ASSERT_EQ(p[0], 0) << c.pictureWidth << " at " << x << "," << y;
                    // The bars must be opaque black, not transparent.
                    ASSERT_EQ(p[3], 255);
                }
            }
        }
    }
}

TEST_F(CenterGLTest, BadSizesAndMissingSourceAreRefused) {
    SVFilterCenter centre;
    LogCapture log;
    // The size is valid here, so the missing source is the only reason to refuse.
    EXPECT_EQ(centre.FilterCenterToFBO(100, 100), 0u);
    EXPECT_TRUE(log.HasError({"SVFilterCenter::FilterCenterToFBO: no texture !"}));
    Pixels white(16 * 16 * 4, 255);
    // With a source bound, the zero width is what remains to be refused, and the message must
    // repeat both numbers.
    centre.BindSource(Texture(white, 16, 16), 16, 16, 0);
    EXPECT_EQ(centre.FilterCenterToFBO(0, 100), 0u);
    EXPECT_TRUE(log.HasError({"SVFilterCenter::FilterCenterToFBO: parameters error !(nWidth = 0 , nHeight = 100)"}));
}

}  // namespace
}  // namespace Orvix::Test
