#pragma once
// Image-sequence fixtures written into a fresh temporary folder: numbered PNG frames and
// sprite sheets whose pixels are a known function of position, so a test can compute
// every expected pixel on its own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix::Test {

// The RGBA value the fixtures write at (x, y) of a picture tagged with the given number.
std::array<uint8_t, 4> FixturePixel(int tag, int x, int y);

class SequenceFiles {
public:
    SequenceFiles();  // creates an empty temporary folder
    ~SequenceFiles();  // removes it with everything in it
    SequenceFiles(const SequenceFiles&) = delete;
    SequenceFiles& operator=(const SequenceFiles&) = delete;

    const std::string& Dir() const { return mDir; }
    std::string Path(const std::string& name) const { return mDir + "/" + name; }

    // Writes a width x height PNG of FixturePixel(tag, x, y); returns its path.
    std::string WriteImage(const std::string& name, int width, int height, int tag) const;
    // Writes count frames "<stem>00000.png", "<stem>00001.png", ... (tag = frame index)
    // and returns the material path "<dir>/<stem>.png".
    std::string WriteNumberedFrames(const std::string& stem, int count, int width, int height) const;
    // Writes bytes that are no image under the name; returns its path.
    std::string WriteGarbage(const std::string& name) const;

private:
    std::string mDir;
};

// True when the RGBA rows (top row first) equal FixturePixel(tag, x0 + x, y0 + y).
bool MatchesFixture(const uint8_t* rgba, int width, int height, int tag, int x0 = 0, int y0 = 0);

}  // namespace Orvix::Test
