#pragma once
// Helpers of the live-view tests: short test videos made with the recorder, face scripts
// for the scripted tracker, a music service that counts calls, pixel comparisons.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/MMusicManagerService.h"

namespace Orvix::Test {

using Pixels = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

// A fresh folder under the test output folder.
std::string MakeTempDir(const std::string& name);

// The still frame of the tests: r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = 96.
// Frame k of a test video adds 8 * k to blue (so frames differ).
Pixels TestFrame(int width, int height, int k);
// Writes an H.264 MP4 of `frames` test frames at 25 frames a second; false on failure.
bool MakeTestVideo(const std::string& path, int width, int height, int frames);
// Frames our decoder reads from the file (-1 when it does not open); size out when given.
int CountVideoFrames(const std::string& path, int* width = nullptr, int* height = nullptr);
// Every picture our decoder reads from the file, in order (empty when it does not open).
// A test frame's blue level does not survive the encoder closely enough to tell
// neighbouring frames apart (its errors depend on the encoder's threads, which follow the
// processors), but a source hands these very pictures out: a frame is told by matching them.
std::vector<Pixels> VideoPictures(const std::string& path);
// The index of the picture rgba (width x height RGBA) equals byte for byte, or -1.
int PictureIndex(const std::vector<Pixels>& pictures, const uint8_t* rgba, int width, int height);

// A counter clip: frame k (from 1, at most kCounterFrames) is one flat colour of its own,
// which survives encoding and blurring, so a recording tells which frames it holds.
constexpr int kCounterFrames = 16;
Rgba CounterColour(int k);
// Writes an H.264 MP4 of `frames` counter frames at 25 frames a second; false on failure.
bool MakeCounterVideo(const std::string& path, int width, int height, int frames);
// The counter frame a picture shows: the counter colour nearest its mean colour, 0 when
// none is near (more than 12 levels off, summed over red, green and blue).
int CounterFrameOf(const uint8_t* rgba, int width, int height);
// The counter frames of every picture in a video file, in order (empty when it does not open).
std::vector<int> CounterFramesOf(const std::string& path);

// One face of a face script: the reference face (1000 x 1500 units) scaled and moved.
struct ScriptFace {
    int id = 1;
    float scale = 0.3f;
    float tx = 0.0f;
    float ty = 0.0f;
    float X(float u) const { return u * scale + tx; }
    float Y(float v) const { return v * scale + ty; }
};
// Writes a face script of frames.size() frames with the faces of each, landmarks given as
// points (the tracker's 77 landmarks of the reference face); false on failure.
bool WriteFaceScript(const std::string& path, const std::vector<std::vector<ScriptFace>>& frames);

// A music service that records what the view asks of it.
class FakeMusicService : public MMusicManagerService {
public:
    void PauseSoundEffect() override { ++pauses; }
    void SetBackgroundMusicPath(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex);
        backgroundPaths.push_back(path);
    }
    void StopMusic() override { ++musicRestarts; }
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> lock(mutex);
        return backgroundPaths;
    }

    std::atomic<int> pauses{0};
    std::atomic<int> musicRestarts{0};
    std::mutex mutex;
    std::vector<std::string> backgroundPaths;
};

Rgba PixelAt(const Pixels& image, int width, int x, int y);

// Compares every pixel: centres inside the rectangle shrunk by margin must match
// inside(x, y) within tolerance (inside may skip a pixel by returning false); centres
// outside the rectangle grown by margin must equal the frame exactly. Returns the number
// of mismatches and describes the first ones in *detail.
int CheckRegion(const Pixels& actual, const Pixels& frame, int width, int height, float x0, float y0, float x1,
                float y1, float margin, const std::function<bool(int, int, Rgba*)>& inside, int tolerance,
                std::string* detail);

// Path of a sample material plist in the source tree.
std::string SampleMaterial(const std::string& name);
// Path of a flat-colour test material plist under tests/data/materials (its pixels predictable).
std::string FlatMaterial(const std::string& name);

}  // namespace Orvix::Test
