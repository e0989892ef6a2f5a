#pragma once
// Test clips: known RGBA patterns written through FFmpeg's encoders, our recorder, and small
// file helpers. Every writer returns false (with a message on stderr) when it cannot write.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix::Test {

using Rgba = std::vector<uint8_t>;

// Smooth gradients with a moving brighter square; frame `index` differs from its neighbours.
Rgba PatternFrame(int width, int height, int index);
// Four flat quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
Rgba QuadrantFrame(int width, int height);
void QuadrantColour(int width, int height, int x, int y, uint8_t rgb[3]);

struct ClipParams {
    std::string path;          // the extension picks the container
    std::string encoder;       // FFmpeg encoder name: "libx264", "mjpeg", "libvpx", "png"
    std::string pixelFormat;   // e.g. "yuv420p", "yuvj420p", "yuvj422p", "rgb24"
    int width = 64;
    int height = 48;
    int frames = 10;
    int fps = 25;
    int rotation = 0;          // clockwise degrees, stored as the display matrix
    bool quadrants = false;    // QuadrantFrame instead of PatternFrame
};
bool WriteClip(const ClipParams& params);

// A clip of PatternFrame frames written by FrameRecorder at times index / fps.
bool RecordClip(const std::string& path, int width, int height, int frames, int fps, int quality = 2);

// The first stream of a media file as its container states it (AVCodecID, AVPixelFormat,
// profile and level as FFmpeg numbers); opened false when the file does not open.
struct StreamInfo {
    bool opened = false;
    std::string container;  // the demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    unsigned streams = 0;
    int codec = 0;
    int pixelFormat = -1;
    int width = 0;
    int height = 0;
    int profile = 0;
    int level = 0;
};
StreamInfo ReadStreamInfo(const std::string& path);

// A clip of PatternFrame frames decoded again: for each frame, its PSNR against the
// pattern and its time stamp in seconds.
struct PatternReadBack {
    bool opened = false;
    std::vector<double> psnr;
    std::vector<double> times;
    double LowestPsnr() const;
};
PatternReadBack ReadPatternClip(const std::string& path, int width, int height);

// A PCM WAV file (audio only).
bool WriteWav(const std::string& path, int sampleCount);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// A fresh folder for one test's files under the test output folder.
std::string OutputDir(const std::string& name);

// Peak signal-to-noise ratio over R, G and B in dB (99 for identical pictures).
double Psnr(const uint8_t* a, const uint8_t* b, int width, int height);

}  // namespace Orvix::Test
