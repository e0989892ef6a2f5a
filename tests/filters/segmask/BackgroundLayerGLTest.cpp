// The mask's tiles (all background, all person or mixed) against the mask sampled as GL
// samples it at every pixel of pictures of several sizes, and the background layer laid
// over a picture against the mix computed on the CPU, whole or inside rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SegmaskTestUtil.h"
#include "filters/BackgroundLayer.h"
#include "filters/MaskTiles.h"

namespace Orvix::Test {
namespace {

constexpr int kMask = 480;

class BackgroundLayerGLTest : public SegmaskGLTest {};

// The clamp comes before the cast, since a value outside 0..255 would not fit a byte. Halves round
// up, so 127.5 becomes 128.
uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// The index of the rectangle (4 ints each) holding pixel (x, y), -1 for none; *count the
// number holding it.
int RectOf(const std::vector<int>& rects, int x, int y, int* count) {
    // Right and bottom are exclusive, so of two rectangles that share an edge only one holds a
    // pixel on it. With overlaps the last index is returned, and count shows that there were
    // several.
    int found = -1;
    *count = 0;
    for (size_t r = 0; r + 3 < rects.size(); r += 4)
        if (x >= rects[r] && x < rects[r + 2] && y >= rects[r + 1] && y < rects[r + 3]) {
            found = static_cast<int>(r / 4);
            ++*count;
        }
    return found;
}

// A picture's four channels as planes.
void SplitChannels(const Rgba& rgba, int w, int h, Plane planes[4]) {
    // Splitting lets the CPU references sample each channel with Plane::Bilinear, which works on a
    // single plane.
    for (int c = 0; c < 4; ++c) {
        planes[c] = Plane(w, h);
        for (int i = 0; i < w * h; ++i) planes[c].v[static_cast<size_t>(i)] = rgba[static_cast<size_t>(i) * 4 + c];
    }
}

// A draw inside rectangles: inside, the largest difference from want(i, c) (i the pixel's
// first byte); outside, the bytes that are not what the picture held before.
struct InsideOutside {
    // Kept apart because the two sides have different rules: inside a small rounding difference is
    // allowed, outside not a single byte may change.
    int insideWorst = 0;
    int outsideChanged = 0;
};
template <typename Want>
InsideOutside CompareInsideRects(const Rgba& out, const Rgba& before, int w, int h, const std::vector<int>& rects,
                                 Want want) {
    // want is called only for pixels inside a rectangle, so a caller may leave the outside
    // undefined. The fourth channel is compared as well.
    InsideOutside r;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int count = 0;
            const bool inside = RectOf(rects, x, y, &count) >= 0;
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            for (int c = 0; c < 4; ++c) {
                if (inside) r.insideWorst = std::max(r.insideWorst, std::abs(out[i + c] - want(x, y, i, c)));
                else r.outsideChanged += out[i + c] != before[i + c] ? 1 : 0;
            }
        }
    return r;
}

TEST_F(BackgroundLayerGLTest, TilesAgreeWithTheMaskAtEveryPixelOfAnySize) {
    const Plane mask = Disc(kMask, kMask, 230.0, 260.0, 150.0, 24.0);
    MaskTiles tiles;
    ASSERT_TRUE(tiles.Update(Texture(GreyRgba(mask), kMask, kMask), 1));
    ASSERT_TRUE(tiles.Valid());
    EXPECT_EQ(tiles.TilesX(), kMask / MaskTiles::kTile);
    EXPECT_GT(tiles.Count(MaskTiles::kPerson), 0);
    EXPECT_GT(tiles.Count(MaskTiles::kBackground), 0);
    EXPECT_GT(tiles.Count(MaskTiles::kMixed), 0);
    // The kinds are bits that can be combined. The sum over all three equals the number of tiles,
    // so none is left without a kind.
    EXPECT_EQ(tiles.Count(MaskTiles::kPerson | MaskTiles::kBackground | MaskTiles::kMixed),
              tiles.TilesX() * tiles.TilesY());
    struct Size {
        // Pictures larger and smaller than the mask, one upright, and one of 37 x 23 whose sides
        // do not divide evenly, where rounding of tile edges would leave gaps or overlaps.
        int w, h;
    } sizes[] = {{1280, 720}, {1920, 1080}, {320, 180}, {90, 160}, {37, 23}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const std::vector<int> person = tiles.Rects(s.w, s.h, MaskTiles::kPerson);
        const std::vector<int> background = tiles.Rects(s.w, s.h, MaskTiles::kBackground);
        const std::vector<int> all =
            tiles.Rects(s.w, s.h, MaskTiles::kPerson | MaskTiles::kBackground | MaskTiles::kMixed);
        int uncovered = 0, twice = 0, wrongPerson = 0, wrongBackground = 0, inPerson = 0, inBackground = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                int count = 0;
                RectOf(all, x, y, &count);
                uncovered += count == 0 ? 1 : 0;
                twice += count > 1 ? 1 : 0;
                // The mask is read at the pixel's centre, as the GPU does. Pixel 0 of a 90-wide
                // picture sits at 0.5 / 90 * 480, about 2.7 texels in.
                const double m = mask.Bilinear((x + 0.5) / s.w, (y + 0.5) / s.h);
                if (RectOf(person, x, y, &count) >= 0) {
                    ++inPerson;
                    // Equality is exact: a bilinear sample is 255 only if every texel with a
                    // weight is 255. A tile may therefore be called person only if the texels that
                    // filtering reaches past its edge agree.
                    wrongPerson += m == 255.0 ? 0 : 1;
                }
                if (RectOf(background, x, y, &count) >= 0) {
                    ++inBackground;
                    wrongBackground += m == 0.0 ? 0 : 1;
                }
            }
        EXPECT_EQ(uncovered, 0) << "the tiles cover the picture";
        EXPECT_EQ(twice, 0) << "and do not overlap";
        EXPECT_EQ(wrongPerson, 0) << "every pixel of a person tile samples the mask as all person";
        EXPECT_EQ(wrongBackground, 0) << "every pixel of a background tile samples it as all background";
        // Without these minimums, tiles that were all reported as mixed would pass the checks
        // above. For 37 x 23 the limits are 42 person and 170 background pixels.
        EXPECT_GT(inPerson, s.w * s.h / 20);
        EXPECT_GT(inBackground, s.w * s.h / 5);
    }
}

TEST_F(BackgroundLayerGLTest, TilesAreReadAgainOnlyForANewMask) {
    const GLuint a = Texture(GreyRgba(Disc(64, 64, 32.0, 32.0, 20.0)), 64, 64);
    const GLuint b = Texture(GreyRgba(Plane(64, 64, 255.0)), 64, 64);
    MaskTiles tiles;
    // The read count is the evidence here: it rises only when texture or serial differs from the
    // last update, or when the serial is 0.
    ASSERT_TRUE(tiles.Update(a, 7));
    EXPECT_EQ(tiles.Reads(), 1u);
    ASSERT_TRUE(tiles.Update(a, 7));
    EXPECT_EQ(tiles.Reads(), 1u) << "same texture and serial: kept";
    ASSERT_TRUE(tiles.Update(a, 8));
    EXPECT_EQ(tiles.Reads(), 2u);
    ASSERT_TRUE(tiles.Update(a, 0));
    ASSERT_TRUE(tiles.Update(a, 0));
    // Serial 0 means that nothing is known about the content, so both calls read and the count
    // goes from 2 to 4.
    EXPECT_EQ(tiles.Reads(), 4u) << "serial 0: read every time";
    ASSERT_TRUE(tiles.Update(b, 8));
    EXPECT_EQ(tiles.Reads(), 5u) << "another texture";
    // The second mask is 255 everywhere, so every tile must now be person; tiles left over from
    // the disc would show here.
    EXPECT_EQ(tiles.Count(MaskTiles::kPerson), tiles.TilesX() * tiles.TilesY());
    // A failed update also drops the tiles of the last good mask, so a caller gets no rectangles
    // instead of outdated ones.
    EXPECT_FALSE(tiles.Update(0, 9));
    EXPECT_FALSE(tiles.Valid());
    EXPECT_TRUE(tiles.Rects(100, 100, MaskTiles::kPerson).empty());
}

// Texels handed in (the texture's contents) take the place of the read-back and give the
// same tiles.
TEST_F(BackgroundLayerGLTest, TexelsGivenSpareTheReadBack) {
    const Rgba disc = GreyRgba(Disc(kMask, 272, 200.0, 120.0, 90.0, 16.0));
    const GLuint mask = Texture(disc, kMask, 272);
    MaskTiles read, given;
    ASSERT_TRUE(read.Update(mask, 3));
    // The texels must match the texture, since the tiles are built from them without looking at
    // it.
    ASSERT_TRUE(given.Update(mask, 3, disc.data()));
    EXPECT_EQ(given.Reads(), 0u);
    ASSERT_EQ(given.TilesX(), read.TilesX());
    ASSERT_EQ(given.TilesY(), read.TilesY());
    // The kinds are compared tile by tile; equal totals could hide tiles that had changed places.
    for (int ty = 0; ty < read.TilesY(); ++ty)
        for (int tx = 0; tx < read.TilesX(); ++tx) ASSERT_EQ(given.At(tx, ty), read.At(tx, ty)) << tx << ", " << ty;
    // The repeated update finds the same texture and serial, and again no read may happen.
    ASSERT_TRUE(given.Update(mask, 3, disc.data()));
    EXPECT_EQ(given.Reads(), 0u);
}

TEST_F(BackgroundLayerGLTest, LayerOverThePictureIsTheMixWholeOrInsideRectangles) {
    // Picture, background and mask all differ in size, so each must be sampled through normalised
    // coordinates; mixing up two sizes would show.
    constexpr int kW = 160, kH = 96, kBw = 40, kBh = 24, kMw = 64, kMh = 48;
    constexpr float kStrength = 0.7f;
    const Rgba frame = PatternRgba(kW, kH, 3);
    const Rgba background = PatternRgba(kBw, kBh, 11);
    const Plane mask = Disc(kMw, kMh, 30.0, 26.0, 16.0, 6.0);
    const GLuint maskTexture = Texture(GreyRgba(mask), kMw, kMh, true);
    const GLuint backgroundTexture = Texture(background, kBw, kBh, true);
    const GLuint target = Texture(frame, kW, kH);
    const GLuint framebuffer = Framebuffer();

    // The layer on the CPU: at the mask's texels, (g x k, k) stored as bytes.
    Rgba layer(static_cast<size_t>(kMw) * kMh * 4);
    Plane channels[4];
    SplitChannels(background, kBw, kBh, channels);
    for (int y = 0; y < kMh; ++y)
        for (int x = 0; x < kMw; ++x) {
            // The weight of the background: 0 where the mask is 255 (person), the full 0.7 where
            // it is 0, and about 0.35 at 128.
            const double k = (1.0 - mask.at(x, y) / 255.0) * kStrength;
            const double u = (x + 0.5) / kMw, v = (y + 0.5) / kMh;
            uint8_t* p = &layer[(static_cast<size_t>(y) * kMw + x) * 4];
            // The colour is stored already multiplied by k, so laying it over needs only the
            // picture times 1 - k.
            for (int c = 0; c < 3; ++c) p[c] = Byte(channels[c].Bilinear(u, v) * k);
            p[3] = Byte(255.0 * k);
        }
    Plane layerPlanes[4];
    // The planes are filled from the rounded bytes and not from the exact values, because the GPU
    // also filters what the texture stores.
    SplitChannels(layer, kMw, kMh, layerPlanes);

    BackgroundLayer pass;
    const GLuint made = pass.MakeLayer(backgroundTexture, maskTexture, kMw, kMh, kStrength);
    ASSERT_NE(made, 0u);
    EXPECT_LE(MaxRgbaDifference(ReadTexture(made, kMw, kMh), layer), 1) << "the layer at the mask's texels";

    // Blending state of the caller comes back.
    glEnable(GL_BLEND);
    // Factors that the pass does not need for its own mix, so finding them again afterwards shows
    // that they were restored. The enable flag is different: it is expected to be off after the
    // draw.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    ASSERT_TRUE(pass.LayOver(made, framebuffer, target, kW, kH));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);
    // Back to the GL defaults, so the additive factors cannot affect the draws that follow.
    glBlendFunc(GL_ONE, GL_ZERO);

    const Rgba whole = ReadTexture(target, kW, kH);
    Rgba want(frame.size());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
            const double a = layerPlanes[3].Bilinear(u, v) / 255.0;
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            // Premultiplied blending: with weight 0.7, background 200 and picture 100 this gives
            // 140 + 100 * 0.3 = 170, the same as a direct mix.
            for (int c = 0; c < 4; ++c) want[i + c] = Byte(layerPlanes[c].Bilinear(u, v) + frame[i + c] * (1.0 - a));
        }
    EXPECT_LE(MaxRgbaDifference(whole, want), 2) << "the layer laid over the whole picture";

    // Inside rectangles only: the rest keeps the picture.
    const std::vector<int> rects = {10, 5, 70, 40, 100, 60, 160, 96};
    const GLuint second = Texture(frame, kW, kH);
    ASSERT_TRUE(pass.LayOver(pass.MakeLayer(backgroundTexture, maskTexture, kMw, kMh, kStrength), framebuffer, second,
                             kW, kH, &rects));
    // The reference is the whole draw from above, so this checks the clipping alone and allows
    // only 1 level. The second rectangle ends at 160 and 96, the picture's own edges.
    const InsideOutside part = CompareInsideRects(ReadTexture(second, kW, kH), frame, kW, kH, rects,
                                                  [&](int, int, size_t i, int c) { return int{whole[i + c]}; });
    EXPECT_LE(part.insideWorst, 1) << "inside, what the whole draw gives";
    EXPECT_EQ(part.outsideChanged, 0) << "outside, the picture as it was";

    // A layer made inside rectangles holds nothing (0) elsewhere.
    const std::vector<int> layerRects = {0, 0, 32, 48};
    // Only the left half of the 64 x 48 mask is drawn. The other half has to read 0 in all
    // channels, alpha included, because a leftover value would tint the picture when the layer is
    // laid over it.
    const Rgba half = ReadTexture(pass.MakeLayer(backgroundTexture, maskTexture, kMw, kMh, kStrength, &layerRects), kMw, kMh);
    int leftWorst = 0, rightNonZero = 0;
    for (int y = 0; y < kMh; ++y)
        for (int x = 0; x < kMw; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t i = (static_cast<size_t>(y) * kMw + x) * 4 + c;
                if (x < 32) leftWorst = std::max(leftWorst, std::abs(half[i] - layer[i]));
                else rightNonZero += half[i] != 0 ? 1 : 0;
            }
    EXPECT_LE(leftWorst, 1);
    EXPECT_EQ(rightNonZero, 0);
}

TEST_F(BackgroundLayerGLTest, BackgroundAtTheStrengthIsTheMixOfAnEmptyMaskInsideRectangles) {
    // The background alone, read at every pixel centre, blended at the strength inside
    // rectangles: mix(picture, g, strength) in all four channels there, the picture elsewhere.
    constexpr int kW = 160, kH = 96, kBw = 40, kBh = 24;
    // No mask takes part, so this strength is the weight for every pixel inside the rectangles.
    constexpr float kStrength = 0.8f;
    const Rgba frame = PatternRgba(kW, kH, 3);
    const Rgba background = PatternRgba(kBw, kBh, 11);
    const GLuint target = Texture(frame, kW, kH);
    Plane channels[4];
    SplitChannels(background, kBw, kBh, channels);
    const std::vector<int> rects = {0, 0, 50, 30, 60, 40, 160, 96};
    BackgroundLayer pass;
    ASSERT_TRUE(pass.LayFadedOver(Texture(background, kBw, kBh, true), kStrength, Framebuffer(), target, kW, kH,
                                  rects));
    const InsideOutside laid =
        CompareInsideRects(ReadTexture(target, kW, kH), frame, kW, kH, rects, [&](int x, int y, size_t i, int c) {
            const double g = channels[c].Bilinear((x + 0.5) / kW, (y + 0.5) / kH);
            // With picture 100 and background 200 the result is 100 + 100 * 0.8 = 180. Alpha is
            // mixed by the same rule.
            return int{Byte(frame[i + c] + (g - frame[i + c]) * kStrength)};
        });
    EXPECT_LE(laid.insideWorst, 1);
    EXPECT_EQ(laid.outsideChanged, 0);
}

TEST_F(BackgroundLayerGLTest, RectanglesGrownByAMarginStayInsideThePicture) {
    const Plane mask = Disc(kMask, kMask, 230.0, 260.0, 150.0, 24.0);
    MaskTiles tiles;
    ASSERT_TRUE(tiles.Update(Texture(GreyRgba(mask), kMask, kMask), 1));
    const unsigned all = MaskTiles::kPerson | MaskTiles::kBackground | MaskTiles::kMixed;
    const std::vector<int> plain = tiles.Rects(kMask, kMask, all);
    // The last argument is the margin in pixels of the picture; without it the rectangles fit edge
    // to edge.
    const std::vector<int> grown = tiles.Rects(kMask, kMask, all, 3);
    ASSERT_EQ(plain.size(), grown.size());
    for (size_t r = 0; r < plain.size(); r += 4) {
        // Left and top move out by 3 but stop at 0, right and bottom stop at 480. Rectangles are
        // compared by index, so both calls must return them in the same order.
        EXPECT_EQ(grown[r], std::max(plain[r] - 3, 0));
        EXPECT_EQ(grown[r + 1], std::max(plain[r + 1] - 3, 0));
        EXPECT_EQ(grown[r + 2], std::min(plain[r + 2] + 3, kMask));
        EXPECT_EQ(grown[r + 3], std::min(plain[r + 3] + 3, kMask));
    }
}

TEST_F(BackgroundLayerGLTest, PictureScaledOnceAndLaidThroughTheMaskEitherWay) {
    constexpr int kW = 120, kH = 80, kPw = 50, kPh = 40, kMw = 48, kMh = 32;
    Rgba frame = PatternRgba(kW, kH, 5);
    Rgba pixels = PatternRgba(kPw, kPh, 9);
    // Opaque frame and picture: the roads differ only in how they count a translucent one.
    for (size_t i = 3; i < frame.size(); i += 4) frame[i] = 255;
    // Starts at 3 and steps by 4, so only the alpha bytes are set.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    const GLuint picture = Texture(pixels, kPw, kPh, true);
    const GLuint mask = Texture(GreyRgba(Disc(kMw, kMh, 20.0, 16.0, 10.0, 4.0)), kMw, kMh, true);
    const GLuint framebuffer = Framebuffer();
    // The corners run top left, top right, bottom left, bottom right in frame pixels; both
    // coordinate arrays follow the same order.
    const float corners[8] = {0, 0, kW, 0, 0, kH, kW, kH};
    const float maskUV[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Crops the picture to 10..90 percent across and 5..95 percent down, so a pass that ignored
    // these coordinates would give a different image.
    const float pictureUV[8] = {0.1f, 0.05f, 0.9f, 0.05f, 0.1f, 0.95f, 0.9f, 0.95f};
    BackgroundLayer pass;
    const GLuint scaled = pass.ScalePicture(picture, 1, kW, kH, corners, pictureUV);
    ASSERT_NE(scaled, 0u);
    // The same texture is returned and the draw count stays at 1: picture, serial, size and
    // mapping are all unchanged.
    EXPECT_EQ(pass.ScalePicture(picture, 1, kW, kH, corners, pictureUV), scaled);
    EXPECT_EQ(pass.ScaleDraws(), 1u) << "unchanged: kept";
    pass.ScalePicture(picture, 2, kW, kH, corners, pictureUV);
    EXPECT_EQ(pass.ScaleDraws(), 2u) << "a new serial draws again";
    const float otherUV[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    pass.ScalePicture(picture, 2, kW, kH, corners, otherUV);
    EXPECT_EQ(pass.ScaleDraws(), 3u) << "another mapping draws again";
    // After this the next call has to draw, even if nothing else has changed.
    pass.ForgetScaledPicture();
    const GLuint again = pass.ScalePicture(picture, 2, kW, kH, corners, pictureUV);
    EXPECT_EQ(pass.ScaleDraws(), 4u);

    // Through texture coordinates or at the scaled picture's texels: the same pixels.
    const GLuint first = Texture(frame, kW, kH), second = Texture(frame, kW, kH);
    ASSERT_TRUE(pass.LayPictureOver(picture, false, mask, framebuffer, first, kW, kH, corners, maskUV, pictureUV));
    // The flag says that the picture already has the target's size and is read texel for texel, so
    // no picture coordinates are passed.
    ASSERT_TRUE(pass.LayPictureOver(again, true, mask, framebuffer, second, kW, kH, corners, maskUV, nullptr));
    const Rgba a = ReadTexture(first, kW, kH), b = ReadTexture(second, kW, kH);
    EXPECT_LE(MaxRgbaDifference(a, b), 1);
    // Guards the comparison above: two draws that both did nothing would also be equal.
    EXPECT_GT(MaxRgbaDifference(a, frame), 50) << "the picture shows";

    // The person laid over the scaled picture gives the same mix (frame opaque).
    const GLuint third = Texture(ReadTexture(again, kW, kH), kW, kH);
    const GLuint frameTexture = Texture(frame, kW, kH);
    // The roles are swapped: the target already holds the scaled picture and the frame goes on top
    // where the mask shows the person. Two levels are allowed, since the rounding happens along
    // another path.
    ASSERT_TRUE(pass.LayPersonOver(frameTexture, mask, framebuffer, third, kW, kH, {0, 0, kW, kH}));
    EXPECT_LE(MaxRgbaDifference(ReadTexture(third, kW, kH), a), 2);
}

}  // namespace
}  // namespace Orvix::Test
