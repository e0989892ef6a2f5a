// Image sizes read from headers, and images refused for their size before they are decoded.
#include "render/ImageHeader.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/ImageLoader.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

using Bytes = std::vector<uint8_t>;

// The solid picture comes back as file bytes in memory. cv::Mat takes rows before columns, hence
// height first. The options are OpenCV's key and value pairs, and a failed encode is recorded as a
// test failure without stopping the caller.
Bytes Encoded(const std::string& extension, int width, int height, const std::vector<int>& options = {}) {
    cv::Mat image(height, width, CV_8UC3, cv::Scalar(40, 90, 200));
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(extension, image, bytes, options)) << extension;
    return Bytes(bytes.begin(), bytes.end());
}

// Writes the highest byte first, as PNG stores its integers: 100000 becomes 00 01 86 A0. The
// buffer must already hold four bytes from the given position.
void Big32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A PNG whose header declares width x height and whose data is cut after it.
Bytes PngHeader(uint32_t width, uint32_t height) {
    Bytes b = Encoded(".png", 2, 2);
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk (length 4, type 4, data 13,
    // checksum 4). Width starts at byte 16 and height at 20; the checksum stays that of the 2x2
    // image.
    b.resize(33);
    Big32(&b, 16, width);
    Big32(&b, 20, height);
    return b;
}

TEST(ImageHeaderTest, SizesOfEveryFormatTheLoaderChecks) {
    // GIF keeps its screen size in little-endian pairs after the six-byte signature, so 37, 0 is
    // the width and 21, 0 the height.
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 37, 0, 21, 0, 0x80, 0, 0};
    Bytes bmpTopDown = Encoded(".bmp", 37, 21);
    // The BMP height field sits at byte 22: 14 bytes of file header, then the info header's own
    // size and the width. The sign only gives the row order, so the expected height is still 21.
    const int32_t negative = -21;
    std::memcpy(&bmpTopDown[22], &negative, 4);  // rows stored top-down
    struct Case {
        const char* what;
        Bytes bytes;
        bool known;
    };
    const std::vector<Case> cases = {
        {"png", Encoded(".png", 37, 21), true},
        {"jpeg", Encoded(".jpg", 37, 21), true},
        {"progressive jpeg", Encoded(".jpg", 37, 21, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), true},
        {"bmp", Encoded(".bmp", 37, 21), true},
        {"bmp top-down", bmpTopDown, true},
        {"webp lossy", Encoded(".webp", 37, 21, {cv::IMWRITE_WEBP_QUALITY, 80}), true},
        {"webp lossless", Encoded(".webp", 37, 21, {cv::IMWRITE_WEBP_QUALITY, 101}), true},
        {"ppm", Encoded(".ppm", 37, 21), true},
        {"pgm with a comment", [] {
             const std::string text = "P5\n# made by hand\n37 21\n255\n";
             return Bytes(text.begin(), text.end());
         }(), true},
        {"gif", gif, true},
        {"ppm with commas between the numbers", [] {
             // Commas must separate numbers just as blanks do, even right after the magic.
             const std::string text = "P6,37,,21,255\n";
             return Bytes(text.begin(), text.end());
         }(), true},
        {"png cut inside its header", [] {
             Bytes png = Encoded(".png", 37, 21);
             // 20 bytes end just after the width, so the height is missing and no size may be
             // reported.
             png.resize(20);
             return png;
         }(), false},
        {"jpeg without a frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, false},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, false},
        {"nothing", Bytes{}, false},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        ASSERT_EQ(ReadImageHeaderSize(c.bytes.data(), c.bytes.size(), &w, &h), c.known) << c.what;
        if (c.known) {
            EXPECT_EQ(w, 37) << c.what;
            EXPECT_EQ(h, 21) << c.what;
        }
    }
}

TEST(ImageHeaderTest, OversizedImagesAreRefusedBeforeDecoding) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("ov-image-header-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        Bytes bytes;
        // Text the logged error must contain, which tells the limits apart: 9000 x 9000 is
        // 81,000,000 pixels although each side is allowed, while 100000 x 2 has few pixels but too
        // long a side.
        const char* reason;
    };
    // The cut files would fail to decode anyway: the message shows they were refused first.
    const std::vector<Case> cases = {
        {"wide.png", PngHeader(100000, 2), "larger than the largest texture"},
        {"huge.png", PngHeader(9000, 9000), "over 64 megapixels"},
        {"giant.png", PngHeader(0x7FFFFFFF, 0x7FFFFFFF), "larger than the largest texture"},
        {"wide.ppm", [] {
             const std::string text = "P6\n551615,1560\n65535\n";
             return Bytes(text.begin(), text.end());
         }(), "larger than the largest texture"},
        {"dicom.dcm", [] {
             Bytes b(200, 0);
             // A DICOM file has its mark after a 128-byte preamble, so this one is refused for its
             // format, not for its size.
             std::memcpy(&b[128], "DICM", 4);
             return b;
         }(), "not an image the engine reads"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                    static_cast<std::streamsize>(c.bytes.size()));
        Orvix::Test::LogCapture log;
        // A refusal must leave the outputs alone; -1 would show any write.
        int w = -1, h = -1;
        EXPECT_EQ(LoadImagePixels(path, &w, &h), nullptr) << c.name;
        EXPECT_TRUE(log.HasError({"LoadImagePixels()", path, c.reason, "refused"})) << c.name << "\n" << log.Dump();
        EXPECT_EQ(log.ErrorCount(), 1) << "nothing was decoded after the refusal\n" << log.Dump();
        EXPECT_EQ(w, -1);
    }
    // The limits themselves: a side of the largest texture and 64 megapixels pass.
    Orvix::Test::LogCapture log;
    // Both passing sizes hold exactly 67,108,864 pixels (64 x 1024 x 1024). Below, 16385 x 1
    // breaks only the side limit and 8192 x 8193 only the pixel limit.
    EXPECT_TRUE(CheckImageSize("Test", "a.png", 16384, 4096));
    EXPECT_TRUE(CheckImageSize("Test", "a.png", 8192, 8192));
    EXPECT_FALSE(CheckImageSize("Test", "a.png", 16385, 1));
    EXPECT_FALSE(CheckImageSize("Test", "a.png", 8192, 8193));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace Orvix
