// Image files to RGBA rows and textures. Expected pixels are the values written into
// the files (lossless formats) or OpenCV's own decode (JPEG).
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "RenderTestUtil.h"
#include "render/ImageLoader.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

// googletest builds a new fixture object for each test, so each one has its own mDir.
class ImageLoaderGLTest : public OvTest::GLTest {
protected:
    OvTest::TempDir mDir;
};

// RGBA rows of a picture with its top-left pixel red and every pixel distinct.
std::vector<uint8_t> Picture(int width, int height) {
    // Only the colour of the first pixel is replaced; its alpha stays as the gradient made it.
    auto rgba = OvTest::Gradient(width, height);
    rgba[0] = 255;
    rgba[1] = 0;
    rgba[2] = 0;
    return rgba;
}

cv::Mat ToBgra(const std::vector<uint8_t>& rgba, int width, int height) {
    // The first Mat only wraps the caller's vector, and the const_cast is harmless because
    // cvtColor reads from it and writes to bgra. The returned Mat has its own storage and may
    // outlive the vector.
    cv::Mat image(height, width, CV_8UC4, const_cast<uint8_t*>(rgba.data())), bgra;
    cv::cvtColor(image, bgra, cv::COLOR_RGBA2BGRA);
    return bgra;
}

// Copies width x height x 4 bytes out of the loader's buffer so that whole images compare as
// vectors. The pointer must not be null and the buffer must be at least that large.
std::vector<uint8_t> Rows(const std::unique_ptr<uint8_t[]>& pixels, int width, int height) {
    return std::vector<uint8_t>(pixels.get(), pixels.get() + static_cast<size_t>(width) * height * 4);
}

TEST_F(ImageLoaderGLTest, LosslessFormatsBecomeRgbaRowsTopRowFirst) {
    const int w = 3, h = 2;
    auto rgba = Picture(w, h);
    // Byte 7 is the alpha of the second pixel (1 x 4 + 3).
    rgba[7] = 100;  // one translucent pixel for the alpha-capable file
    const cv::Mat bgra = ToBgra(rgba, w, h);
    cv::Mat bgr, grey, bgr16;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // Multiplying by 257 repeats the byte in both halves: 100 becomes 25700, or 0x6464, and 255
    // becomes 65535. Reduced to 8 bits, each sample gives its old value again, so the expected
    // rows are exact.
    bgr.convertTo(bgr16, CV_16U, 257.0);

    auto opaque = rgba;
    // The BMP, made from three channels, and the 16-bit PNG carry no alpha, so their expected rows
    // have 255 there, including the pixel set to 100 above.
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    std::vector<uint8_t> greyRgba;
    for (int i = 0; i < w * h; ++i) {
        // One running index is enough because cvtColor allocated this Mat without gaps between
        // rows. Taking the values from it keeps the test free of OpenCV's grey weights.
        const uint8_t v = grey.data[i];
        greyRgba.insert(greyRgba.end(), {v, v, v, 255});
    }
    struct Case {
        const char* name;
        cv::Mat image;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"alpha.png", bgra, rgba},
        {"plain.bmp", bgr, opaque},  // 24-bit BMP: alpha 255 everywhere
        {"grey.png", grey, greyRgba},
        {"deep.png", bgr16, opaque},
    };
    for (const auto& c : cases) {
        const std::string path = mDir.File(c.name);
        // OpenCV picks the file format from the extension in the name.
        ASSERT_TRUE(cv::imwrite(path, c.image)) << c.name;
        int width = 0, height = 0;
        auto pixels = LoadImagePixels(path, &width, &height);
        ASSERT_TRUE(pixels) << c.name;
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        EXPECT_EQ(Rows(pixels, w, h), c.expected) << c.name;
        EXPECT_EQ(pixels[0], c.expected[0]);
    }
    // The red top-left pixel comes first.
    auto pixels = LoadImagePixels(mDir.File("alpha.png"), nullptr, nullptr);
    // This load passed null for both sizes, which the loader has to accept.
    ASSERT_TRUE(pixels);
    EXPECT_EQ((std::vector<uint8_t>(pixels.get(), pixels.get() + 4)), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(ImageLoaderGLTest, PaletteImagesWithTransparency) {
    int w = 0, h = 0;
    auto pixels = LoadImagePixels(std::string(OV_TEST_DATA_DIR) + "/render/palette_3x2.png", &w, &h);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    // Transparency belongs to palette entries in such a file and must come out as alpha per pixel:
    // red, green and blue opaque in the top row, then two whites at 128 and an opaque green.
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                           255, 255, 255, 128, 255, 255, 255, 128, 0, 255, 0, 255};
    EXPECT_EQ(Rows(pixels, w, h), expected);
}

TEST_F(ImageLoaderGLTest, JpegMatchesOpenCvDecode) {
    const int w = 16, h = 8;
    const cv::Mat bgr = [&] {
        cv::Mat m;
        cv::cvtColor(ToBgra(Picture(w, h), w, h), m, cv::COLOR_BGRA2BGR);
        return m;
    }();
    const std::string path = mDir.File("photo.jpg");
    ASSERT_TRUE(cv::imwrite(path, bgr));
    // JPEG changes the pixels when saving, so the picture itself can't be the expected value; the
    // same file decoded by OpenCV is.
    const cv::Mat reference = cv::imread(path, cv::IMREAD_COLOR);
    int width = 0, height = 0;
    auto pixels = LoadImagePixels(path, &width, &height);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    for (int i = 0; i < w * h; ++i) {
        // The reference has three bytes per pixel in BGR order, so red is at offset 2: for pixel
        // 1, pixels[4] is compared with data[5].
        EXPECT_EQ(pixels[i * 4 + 0], reference.data[i * 3 + 2]);
        EXPECT_EQ(pixels[i * 4 + 1], reference.data[i * 3 + 1]);
        EXPECT_EQ(pixels[i * 4 + 2], reference.data[i * 3 + 0]);
        EXPECT_EQ(pixels[i * 4 + 3], 255);
    }
}

TEST_F(ImageLoaderGLTest, TextureKeepsFileRowOrder) {
    const int w = 5, h = 3;  // odd width: rows are not 4-byte multiples in RGB files
    const auto rgba = Picture(w, h);
    const std::string path = mDir.File("asym.png");
    ASSERT_TRUE(cv::imwrite(path, ToBgra(rgba, w, h)));
    int width = 0, height = 0;
    const GLuint texture = LoadTextureFromFile(path, &width, &height, false);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    // Texture row 0 (v = 0) is the file's top row.
    EXPECT_EQ(OvTest::ReadTexture(texture, w, h), rgba);
    // The caller owns the texture name it gets back and has to delete it.
    glDeleteTextures(1, &texture);

    const GLuint mipmapped = LoadTextureFromFile(path, true);
    ASSERT_NE(mipmapped, 0u);
    GLint filter = 0;
    // glGetTexParameteriv reads from the bound texture, so the binding must come first.
    glBindTexture(GL_TEXTURE_2D, mipmapped);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    glDeleteTextures(1, &mipmapped);
}

TEST_F(ImageLoaderGLTest, MissingOrCorruptFilesAreNamedInTheLog) {
    // The signature is a real PNG one but no valid chunk follows it, so the file looks like a PNG
    // and still can't be loaded.
    OvTest::WriteTextFile(mDir.File("corrupt.png"), "\x89PNG\r\n\x1a\n this is not a png");
    OvTest::WriteTextFile(mDir.File("empty.jpg"), "");
    for (const char* name : {"missing.png", "corrupt.png", "empty.jpg"}) {
        OvTest::LogCapture log;
        // Two different odd values show that a failed load writes neither output.
        int width = -5, height = -6;
        EXPECT_FALSE(LoadImagePixels(mDir.File(name), &width, &height)) << name;
        EXPECT_EQ(width, -5);
        EXPECT_EQ(height, -6);
        EXPECT_EQ(LoadTextureFromFile(mDir.File(name), &width, &height, true), 0u) << name;
        // One capture spans both calls, so the pixel load and the texture load together must give
        // two errors that name the file.
        EXPECT_EQ(log.Count(LogLevel::Error, {name}), 2) << log.Dump();
    }
}

}  // namespace
}  // namespace Orvix
