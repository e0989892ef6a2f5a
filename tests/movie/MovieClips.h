#pragma once
// Movie files for the movie-player tests, written through FrameRecorder (H.264 in MP4).
//
// Every frame shows its own number: the picture is cut into eight equal columns;
// columns 0 to 5 are white or black by bit 0 to 5 of the frame index, column 6 is a grey
// level that changes with the index and column 7 a fixed red (to catch swapped
// channels). A packed-alpha movie is twice as tall: the colour picture on top and, below
// it, the alpha as a grey picture with the same layout (bits of index ^ 0x2A, a second
// index-dependent level, then full alpha), so a frame's colour and alpha can be checked
// apart.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix::Test {

struct MovieClip {
    std::string path;
    int width = 128;
    int height = 64;     // of the colour picture (the packed movie is twice as tall)
    int frames = 30;
    int fps = 25;
    bool packedAlpha = false;
};

bool WriteMovieClip(const MovieClip& clip);

// The expected RGBA of frame `index` as the player delivers it (alpha 255 for plain clips).
std::vector<uint8_t> ExpectedFrame(const MovieClip& clip, int index);

// Compares the interior of every column (block edges blur under the codec) with the
// expected frame; the largest channel difference of a column's mean is at most
// `tolerance`. On failure `why` names the column and the values.
bool MatchesFrame(const MovieClip& clip, int index, const uint8_t* rgba, int tolerance,
                  std::string* why);

// The frame index the picture shows (from the six bit columns), -1 if unreadable.
int ShownIndex(const MovieClip& clip, const uint8_t* rgba);

// A fresh folder for one test's files under the test output folder.
std::string MovieOutputDir(const std::string& name);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace Orvix::Test
