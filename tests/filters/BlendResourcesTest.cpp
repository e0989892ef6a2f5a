// The generated lookup and comic images hold what the shaders expect of them: each
// decoded image is within one level of its formula (JPEG files are written with
// quantisation steps of 1).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "BlendReference.h"
#include "filters/FilterResources.h"
#include "render/ImageLoader.h"

namespace Orvix::Test {
namespace {

struct ImageCase {
    const char* name;
    int width, height;
    // Gives one grey level per pixel, since the test compares red, green and blue with the same
    // value.
    std::function<double(int x, int y)> value;  // 0..1
};

TEST(BlendResourcesTest, ImagesMatchTheirFormulas) {
    // The row is the base a and the column the layer b, which matters for modes that are not
    // symmetric: at x = 51, y = 204 Overlay gives 0.68 (byte 173), while HardLight gives 0.32
    // (byte 82).
    auto table = [](BlendFunction f) {
        return [f](int x, int y) { return f(y / 255.0, x / 255.0); };
    };
    // The row is ignored, so in an image more than one pixel high every row must repeat the same
    // curve.
    auto curve = [](double (*f)(double)) { return [f](int x, int) { return f(x / 255.0); }; };
    const ImageCase cases[] = {
        {"Overlay/PSMultiply/PSMultiply100.jpg", 256, 256, table(Multiply)},
        {"Overlay/PSSoftlight/PSSoftlight100.jpg", 256, 256, table(SoftLight)},
        {"Overlay/PSLight/PSLight100.jpg", 256, 256, table(Lighten)},
        {"Overlay/PSScreen/PSScreen100.jpg", 256, 256, table(Screen)},
        {"Overlay/PSOverlay/PSOverlay100.jpg", 256, 256, table(Overlay)},
        {"Overlay/PSBurn/PSBurn100.jpg", 256, 256, table(ColorBurn)},
        {"Overlay/PSSunshine/PSSunshine100.jpg", 256, 256, table(ColorDodge)},
        {"Overlay/PSDarken/PSDarken100.jpg", 256, 256, table(Darken)},
        {"Overlay/PSHardLight/PSHardLight100.jpg", 256, 256, table(HardLight)},
        {"Overlay/Comic/PSOverlay100.png", 256, 256, table(Overlay)},
        {"Overlay/blend_weight_texture.png", 256, 1, curve(Smoothstep)},
        {"Overlay/level_map_texture.png", 256, 1, curve(LevelCurve)},
        {"Overlay/Comic/comcsc.jpg", 256, 8, curve(ComicTone)},
        {"Overlay/Comic/comic.png", 128, 128,
         [](int x, int y) { return 0.5 + 0.5 * std::cos(2 * M_PI * x / 8) * std::cos(2 * M_PI * y / 8); }},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0;
        const auto pixels = LoadImagePixels(FilterResources::ResolveResourcePath(c.name), &width, &height);
        // These three end the whole test, later images included, because the loops below index the
        // pixels by the decoded size and compare them with formulas written for the listed size.
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                const int expected = ToByte(c.value(x, y));
                // Only the largest error is kept, so a wrong table reports one failure per image
                // and not one for each pixel; alpha must be exactly 255.
                for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(int(p[ch]) - expected));
                EXPECT_EQ(p[3], 255);
            }
        }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
}  // namespace Orvix::Test
