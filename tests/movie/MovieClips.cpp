/*
 * Generates test movies whose pixels can be computed again from the frame index, and checks
 * decoded pictures against that calculation. ColourColumn and AlphaColumn are the single source of
 * the pattern: SourceFrame paints it into the picture handed to the recorder, and ExpectedFrame
 * paints it as a player should deliver it. The two differ only in where alpha goes, in a second
 * picture below or in the fourth channel. MatchesFrame and ShownIndex judge a picture by column
 * means, so small codec errors average out. The rest prepares folders and raw files.
 */
#include "MovieClips.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "media/FrameRecorder.h"

namespace Orvix::Test {
namespace {

// A column must be wider than twice kMargin so that its mean has pixels: a clip 64 wide has
// columns of 8 and leaves 2 to average.
constexpr int kColumns = 8;
constexpr int kBitColumns = 6;
constexpr int kMargin = 3;  // pixels left out at each block edge

struct Rgb {
    int r, g, b;
};

// Frame 5 (binary 101) has columns 0 and 2 white and the other bit columns black. The bits repeat
// after 64 frames.
Rgb ColourColumn(int column, int index) {
    if (column < kBitColumns) return (index >> column) & 1 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    if (column == 6) {
        // Stays within 40 to 215, clear of black and white; frame 8 gives 40 + 184 % 176 = 48.
        const int grey = 40 + (index * 23) % 176;
        return {grey, grey, grey};
    }
    return {220, 40, 30};
}

int AlphaColumn(int column, int index) {
    // The XOR flips columns 1, 3 and 5, so alpha never equals the colour bits: frame 0 is black in
    // all six columns but opaque in those three.
    if (column < kBitColumns) return ((index ^ 0x2A) >> column) & 1 ? 255 : 0;
    // Runs from 200 down to 51; frame 9 gives 200 - 153 % 150 = 197.
    if (column == 6) return 200 - (index * 17) % 150;
    return 255;
}

// `width` is also the row length of the buffer, and `top` moves the block down into the alpha
// half. Pixels right of the eighth column, when the width is no multiple of 8, keep their initial
// 255.
void Fill(std::vector<uint8_t>& rgba, int width, int top, int height, int column, Rgb rgb, int alpha) {
    const int columnWidth = width / kColumns;
    for (int y = top; y < top + height; ++y) {
        for (int x = column * columnWidth; x < (column + 1) * columnWidth; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(rgb.r);
            p[1] = uint8_t(rgb.g);
            p[2] = uint8_t(rgb.b);
            p[3] = uint8_t(alpha);
        }
    }
}

// The picture that goes into the file for frame `index`.
std::vector<uint8_t> SourceFrame(const MovieClip& clip, int index) {
    const int fileHeight = clip.packedAlpha ? clip.height * 2 : clip.height;
    std::vector<uint8_t> rgba(size_t(clip.width) * fileHeight * 4, 255);
    for (int c = 0; c < kColumns; ++c) {
        Fill(rgba, clip.width, 0, clip.height, c, ColourColumn(c, index), 255);
        if (clip.packedAlpha) {
            const int a = AlphaColumn(c, index);
            Fill(rgba, clip.width, clip.height, clip.height, c, {a, a, a}, 255);
        }
    }
    return rgba;
}

}  // namespace

bool WriteMovieClip(const MovieClip& clip) {
    const int fileHeight = clip.packedAlpha ? clip.height * 2 : clip.height;
    FrameRecorder recorder;
    recorder.SetQuality(0);
    if (recorder.OpenOutput(clip.path.c_str(), clip.width, fileHeight) < 0 ||
        recorder.OpenVideoEncoder(clip.width, fileHeight) < 0 || recorder.WriteHeader() < 0) {
        fprintf(stderr, "cannot open %s for writing\n", clip.path.c_str());
        return false;
    }
    for (int i = 0; i < clip.frames; ++i) {
        const std::vector<uint8_t> rgba = SourceFrame(clip, i);
        // The time is in seconds, so frame 10 at 25 fps is stamped 0.4. Without the cast the
        // integer division would stamp the first 25 frames 0.
        if (recorder.RecordFrame(rgba.data(), clip.width, fileHeight, double(i) / clip.fps) != 1) {
            fprintf(stderr, "cannot record frame %d of %s\n", i, clip.path.c_str());
            return false;
        }
    }
    // The result is kept so that Release runs whether or not finishing worked.
    const bool finished = recorder.Finish() == 1;
    recorder.Release();
    return finished;
}

std::vector<uint8_t> ExpectedFrame(const MovieClip& clip, int index) {
    std::vector<uint8_t> rgba(size_t(clip.width) * clip.height * 4, 255);
    for (int c = 0; c < kColumns; ++c) {
        Fill(rgba, clip.width, 0, clip.height, c, ColourColumn(c, index),
             clip.packedAlpha ? AlphaColumn(c, index) : 255);
    }
    return rgba;
}

static void ColumnMean(const MovieClip& clip, const uint8_t* rgba, int column, double mean[4]) {
    const int columnWidth = clip.width / kColumns;
    for (int k = 0; k < 4; ++k) mean[k] = 0.0;
    int count = 0;
    for (int y = kMargin; y < clip.height - kMargin; ++y) {
        for (int x = column * columnWidth + kMargin; x < (column + 1) * columnWidth - kMargin; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * clip.width + x) * 4];
            for (int k = 0; k < 4; ++k) mean[k] += p[k];
            ++count;
        }
    }
    for (int k = 0; k < 4; ++k) mean[k] /= count;
}

bool MatchesFrame(const MovieClip& clip, int index, const uint8_t* rgba, int tolerance,
                  std::string* why) {
    const std::vector<uint8_t> expected = ExpectedFrame(clip, index);
    for (int c = 0; c < kColumns; ++c) {
        double mean[4];
        ColumnMean(clip, rgba, c, mean);
        const int columnWidth = clip.width / kColumns;
        // Columns are flat in the expected picture, so its centre pixel stands for the whole
        // column.
        const uint8_t* want = &expected[(size_t(clip.height / 2) * clip.width + c * columnWidth + columnWidth / 2) * 4];
        for (int k = 0; k < 4; ++k) {
            if (std::abs(mean[k] - want[k]) > tolerance) {
                if (why) {
                    char text[160];
                    snprintf(text, sizeof(text),
                             "frame %d column %d: mean %.1f %.1f %.1f %.1f, expected %d %d %d %d",
                             index, c, mean[0], mean[1], mean[2], mean[3], want[0], want[1],
                             want[2], want[3]);
                    *why = text;
                }
                return false;
            }
        }
    }
    return true;
}

// Gives 0 to 63. A mean strictly between 96 and 160 is neither black nor white, as in a blend of
// two frames, and makes the whole picture unreadable. Alpha is ignored.
int ShownIndex(const MovieClip& clip, const uint8_t* rgba) {
    int index = 0;
    for (int c = 0; c < kBitColumns; ++c) {
        double mean[4];
        ColumnMean(clip, rgba, c, mean);
        const double level = (mean[0] + mean[1] + mean[2]) / 3.0;
        if (level > 96.0 && level < 160.0) return -1;
        if (level >= 160.0) index |= 1 << c;
    }
    return index;
}

// Calling this again with the same name deletes the earlier files, so each group of files needs
// its own name. Errors are not reported here; they show when a file is written.
std::string MovieOutputDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(OV_TEST_OUTPUT_DIR) / "movie" / name;
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir, error);
    return dir.string();
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace Orvix::Test
