/*
 * Makes the inputs the live tests feed in and reads back what comes out: scratch folders,
 * synthetic frames, short clips, face scripts and a check of a drawn picture against its source
 * frame. Clips are written through FrameRecorder and read through CVideoDecoder. A decoded frame
 * is then recognised either by its average colour, for which CounterColour serves writer and
 * reader alike, or byte for byte against the pictures decoded from a file. Pictures are tightly
 * packed RGBA, four bytes a pixel, with no padding between rows.
 */
#include "LiveTestUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "face/FaceFixtures.h"
#include "face/FaceReferenceData.h"
#include "media/CVideoDecoder.h"
#include "media/FrameRecorder.h"

namespace Orvix::Test {

// The process id and a counter that grows with each call keep folders apart, both between test
// processes running at once and between calls with the same name. The name goes into a
// single-quoted shell command, so it must not contain a single quote.
std::string MakeTempDir(const std::string& name) {
    static int counter = 0;
    const std::string root = std::string(OV_TEST_OUTPUT_DIR) + "/live";
    // mkdir makes one level at a time, so the parents come first; a folder that already exists
    // makes it fail harmlessly, hence the ignored result.
    mkdir(OV_TEST_OUTPUT_DIR, 0755);
    mkdir(root.c_str(), 0755);
    const std::string dir = root + "/" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // A process id can come round again, so a folder left by an earlier run is emptied first.
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) return dir;
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Red grows from 0 to 255 across, green from 0 to 255 down, and blue tells k. Both sides must be
// at least 2 pixels, as the ramps divide by width - 1 and height - 1. Blue fits its byte up to k =
// 19 (96 + 152 = 248).
Pixels TestFrame(int width, int height, int k) {
    Pixels p(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* q = &p[static_cast<size_t>((y * width + x) * 4)];
            q[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            q[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            q[2] = static_cast<uint8_t>(96 + 8 * k);
            q[3] = 255;
        }
    return p;
}

bool MakeTestVideo(const std::string& path, int width, int height, int frames) {
    FrameRecorder recorder;
    if (recorder.OpenOutput(path.c_str(), width, height) != 0) return false;
    if (recorder.OpenVideoEncoder(width, height) != 0) return false;
    if (recorder.WriteHeader() != 0) return false;
    for (int k = 0; k < frames; ++k) {
        // Blue stays between 96 and 216, and the pictures repeat: frame 16 is painted like frame
        // 0.
        const Pixels frame = TestFrame(width, height, k % 16);
        if (recorder.RecordFrame(frame.data(), width, height, k * 0.04) != 1) return false;
    }
    const bool ok = recorder.Finish() == 1;
    recorder.Release();
    return ok;
}

// Consecutive numbers lie at least 14 + 13 + 50 = 77 apart, summed over the channels, which leaves
// room for coding loss. Red is the first to outgrow its byte, above k = 17.
Rgba CounterColour(int k) {
    return {static_cast<uint8_t>(16 + 14 * k), static_cast<uint8_t>(240 - 13 * k), static_cast<uint8_t>(60 + 50 * (k % 4)),
            255};
}

// Frames are numbered from 1, since CounterFrameOf keeps 0 for a picture it can't place, while
// time starts at 0: frame 3 is stamped 0.08 s.
bool MakeCounterVideo(const std::string& path, int width, int height, int frames) {
    if (frames < 1 || frames > kCounterFrames) return false;
    FrameRecorder recorder;
    if (recorder.OpenOutput(path.c_str(), width, height) != 0) return false;
    if (recorder.OpenVideoEncoder(width, height) != 0) return false;
    if (recorder.WriteHeader() != 0) return false;
    Pixels frame(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int k = 1; k <= frames; ++k) {
        const Rgba colour = CounterColour(k);
        for (size_t i = 0; i < frame.size(); i += 4) std::copy(colour.begin(), colour.end(), frame.begin() + i);
        if (recorder.RecordFrame(frame.data(), width, height, (k - 1) * 0.04) != 1) return false;
    }
    const bool ok = recorder.Finish() == 1;
    recorder.Release();
    return ok;
}

// Averaging the whole picture evens out coding noise before the nearest counter colour is sought.
int CounterFrameOf(const uint8_t* rgba, int width, int height) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (rgba == nullptr || pixels == 0) return 0;
    double mean[3] = {0, 0, 0};
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) mean[c] += rgba[i * 4 + static_cast<size_t>(c)];
    int best = 0;
    // The largest accepted difference, summed over red, green and blue. A mean of (46, 213, 157)
    // is 2 + 1 + 3 = 6 from frame 2's (44, 214, 160) and 77 from frame 1's, so it gives 2; a
    // picture further than 12 from every colour gives 0.
    double bestDistance = 12.0;
    for (int k = 1; k <= kCounterFrames; ++k) {
        const Rgba colour = CounterColour(k);
        double distance = 0;
        for (int c = 0; c < 3; ++c) distance += std::fabs(mean[c] / static_cast<double>(pixels) - colour[static_cast<size_t>(c)]);
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}

// One entry per decoded frame, in reading order, with 0 where no colour fits. A file that can't be
// opened gives an empty list.
std::vector<int> CounterFramesOf(const std::string& path) {
    std::vector<int> frames;
    CVideoDecoder decoder;
    if (decoder.Open(path.c_str()) != 0) return frames;
    while (const uint8_t* rgba = decoder.ReadFrame())
        frames.push_back(CounterFrameOf(rgba, decoder.OutputWidth(), decoder.OutputHeight()));
    decoder.Close();
    return frames;
}

// A file that won't open gives -1 and leaves width and height untouched, unlike a clip without
// frames, which gives 0. Either pointer may be null.
int CountVideoFrames(const std::string& path, int* width, int* height) {
    CVideoDecoder decoder;
    if (decoder.Open(path.c_str()) != 0) return -1;
    if (width) *width = decoder.OutputWidth();
    if (height) *height = decoder.OutputHeight();
    int n = 0;
    while (decoder.ReadFrame() != nullptr) ++n;
    decoder.Close();
    return n;
}

// Each picture is copied out, so the list stays valid after the decoder is closed; the whole clip
// is held in memory.
std::vector<Pixels> VideoPictures(const std::string& path) {
    std::vector<Pixels> pictures;
    CVideoDecoder decoder;
    if (decoder.Open(path.c_str()) != 0) return pictures;
    const size_t bytes = static_cast<size_t>(decoder.OutputWidth()) * static_cast<size_t>(decoder.OutputHeight()) * 4;
    while (const uint8_t* rgba = decoder.ReadFrame()) pictures.emplace_back(rgba, rgba + bytes);
    decoder.Close();
    return pictures;
}

// The match is exact, so one changed byte gives -1. Among equal pictures the lowest index wins.
// The sizes are compared first because std::equal would otherwise read as many bytes as the stored
// picture has, perhaps past the end of rgba.
int PictureIndex(const std::vector<Pixels>& pictures, const uint8_t* rgba, int width, int height) {
    if (rgba == nullptr || width <= 0 || height <= 0) return -1;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (size_t k = 0; k < pictures.size(); ++k)
        if (pictures[k].size() == bytes && std::equal(pictures[k].begin(), pictures[k].end(), rgba))
            return static_cast<int>(k);
    return -1;
}

bool WriteFaceScript(const std::string& path, const std::vector<std::vector<ScriptFace>>& frames) {
    std::ofstream out(path);
    if (!out) return false;
    // All 77 landmarks as the tracker places them on the reference face (69-76 included).
    const std::vector<float> reference = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
    out << "ovfacescript 1\nframes " << frames.size() << "\n";
    for (size_t k = 0; k < frames.size(); ++k) {
        // A frame without faces gets no block but still counts in the header, and the others keep
        // their own zero-based number: an empty frame followed by one with a face writes "frames
        // 2" and then only "frame 1".
        if (frames[k].empty()) continue;
        out << "frame " << k << "\n";
        for (const ScriptFace& f : frames[k]) {
            out << "face " << f.id << " " << f.X(0) << " " << f.Y(0) << " " << kReferenceFrameWidth * f.scale << " "
                << kReferenceFrameHeight * f.scale << " points\n";
            // The reference holds x and y in turn, so each step of two writes one point, moved and
            // scaled by the face like its box.
            for (size_t i = 0; i + 1 < reference.size(); i += 2)
                out << f.X(reference[i]) << " " << f.Y(reference[i + 1]) << "\n";
        }
    }
    return static_cast<bool>(out);
}

Rgba PixelAt(const Pixels& image, int width, int x, int y) {
    const uint8_t* q = &image[static_cast<size_t>((y * width + x) * 4)];
    return {q[0], q[1], q[2], q[3]};
}

// Returns how many pixels are wrong. Inside the rectangle a pixel must match the colour given by
// the callback within the tolerance; outside it must equal the source frame exactly, alpha
// included.
int CheckRegion(const Pixels& actual, const Pixels& frame, int width, int height, float x0, float y0, float x1,
                float y1, float margin, const std::function<bool(int, int, Rgba*)>& inside, int tolerance,
                std::string* detail) {
    int bad = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are judged by their centres. With x0 = 10 and a margin of 1, column 8 (8.5)
            // is outside, column 11 (11.5) is inside, and columns 9 and 10 fall in the unchecked
            // band along the edge.
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            Rgba want{};
            int tol = 0;
            if (cx > x0 + margin && cx < x1 - margin && cy > y0 + margin && cy < y1 - margin) {
                // The callback returns false for a pixel it has no expectation for, which is then
                // left out of the count.
                if (!inside(x, y, &want)) continue;
                tol = tolerance;
            } else if (cx < x0 - margin || cx > x1 + margin || cy < y0 - margin || cy > y1 + margin) {
                want = PixelAt(frame, width, x, y);
            } else {
                continue;
            }
            const Rgba got = PixelAt(actual, width, x, y);
            bool same = true;
            for (int c = 0; c < 4; ++c) same = same && std::abs(got[c] - want[c]) <= tol;
            if (!same) {
                // Only the first three wrong pixels are described, to keep the message short; the
                // count still covers them all.
                if (bad < 3)
                    first << " (" << x << "," << y << ") got " << int(got[0]) << "," << int(got[1]) << ","
                          << int(got[2]) << "," << int(got[3]) << " want " << int(want[0]) << "," << int(want[1])
                          << "," << int(want[2]) << "," << int(want[3]) << ";";
                ++bad;
            }
        }
    if (detail) *detail = first.str();
    return bad;
}

std::string SampleMaterial(const std::string& name) {
    return std::string(OV_SOURCE_ROOT) + "/samples/materials/" + name + "/material.plist";
}

std::string FlatMaterial(const std::string& name) {
    return std::string(OV_SOURCE_ROOT) + "/tests/data/materials/" + name + "/material.plist";
}

}  // namespace Orvix::Test
