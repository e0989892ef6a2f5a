/*
 * Creates a private temporary folder, fills it with small pictures for the movie tests and deletes
 * it at the end. FixturePixel is the single source of pixel values: WriteImage paints with it and
 * MatchesFixture recomputes it, so no reference pictures are stored. Numbered frames use their
 * index as tag, which makes a wrong frame detectable.
 */
#include "movie/SequenceFiles.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Orvix::Test {

std::array<uint8_t, 4> FixturePixel(int tag, int x, int y) {
    // Tag 2 at (3, 1) gives 11, 19, 90, 215. The casts wrap modulo 256, so red repeats along wide
    // pictures.
    return {static_cast<uint8_t>(x * 3 + tag), static_cast<uint8_t>(y * 5 + tag * 7),
            static_cast<uint8_t>(tag * 40 + 10), static_cast<uint8_t>(255 - (tag % 5) * 20)};
}

SequenceFiles::SequenceFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ov_movie_XXXXXX").string();
    // mkdtemp replaces the X characters in place. On failure mDir stays empty, and the destructor
    // then removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) mDir = pattern;
}

SequenceFiles::~SequenceFiles() {
    std::error_code error;
    if (!mDir.empty()) std::filesystem::remove_all(mDir, error);
}

std::string SequenceFiles::WriteImage(const std::string& name, int width, int height,
                                      int tag) const {
    cv::Mat bgra(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto p = FixturePixel(tag, x, y);
            // OpenCV stores blue first, so red and blue swap places here.
            bgra.at<cv::Vec4b>(y, x) = cv::Vec4b(p[2], p[1], p[0], p[3]);
        }
    }
    const std::string path = Path(name);
    cv::imwrite(path, bgra);
    return path;
}

std::string SequenceFiles::WriteNumberedFrames(const std::string& stem, int count, int width,
                                               int height) const {
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof(number), "%05d", i);
        WriteImage(stem + number + ".png", width, height, i);
    }
    return Path(stem + ".png");
}

std::string SequenceFiles::WriteGarbage(const std::string& name) const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary);
    // A genuine PNG signature followed by text: the type is recognised but decoding must fail.
    out << "\x89PNG\r\n\x1a\n this is not the rest of a PNG file";
    return path;
}

bool MatchesFixture(const uint8_t* rgba, int width, int height, int tag, int x0, int y0) {
    if (!rgba) return false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto p = FixturePixel(tag, x0 + x, y0 + y);
            const uint8_t* q = rgba + (static_cast<size_t>(y) * width + x) * 4;
            if (q[0] != p[0] || q[1] != p[1] || q[2] != p[2] || q[3] != p[3]) return false;
        }
    }
    return true;
}

}  // namespace Orvix::Test
