#pragma once
// GL helpers of the makeup-part tests: a suit over a frame of the test's own, texture
// read-back, GL-style bilinear sampling on the CPU, an installed segmentation state fed
// with a synthetic person mask, and image-sequence sheets written for the decoders.
#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../PartsGLTestUtil.h"
#include "segmentation/SegmentationState.h"
#include "support/TestTextures.h"  // ReadTexture

namespace Orvix::Test {

using Rgb = std::array<uint8_t, 3>;

// Two colours in square cells of `cell` pixels (a picture every blur changes).
Pixels Checker(int width, int height, int cell, const Rgba& a, const Rgba& b);
// GL sampling of an RGBA picture (linear filter, clamp to edge) at (u, v), channel c,
// 0..255 unrounded.
double Bilinear(const Pixels& image, int width, int height, double u, double v, int c);

// A value rounded and clamped to a byte.
uint8_t ToByte255(double v);
// The blur part's picture on the CPU: the frame sampled at the blur size (bw x bh)
// through the vertical nine binomial taps, stored as bytes, then the horizontal taps.
Pixels CpuBlur(const Pixels& frame, int w, int h, int bw, int bh);

// A suit over the test's frame.
class FrameScene {
public:
    FrameScene(const Pixels& frame, int width, int height);
    ~FrameScene();
    MakeupSuit& Suit() { return mScene.Suit(); }
    const Pixels& Frame() const { return mFrame; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    Pixels Render(const std::vector<SuitFace*>& faces, float dtMs, float alpha = 1.0f);

private:
    SuitScene mScene;
    Pixels mFrame;
    int mWidth, mHeight;
    GLuint mInput = 0;
};

// A segmentation state installed for the parts, fed with a person mask of w x h grey
// values (255 = person) through the mask chain. Uninstalled and freed on destruction.
class InstalledSegmentation {
public:
    InstalledSegmentation(const std::vector<uint8_t>& grey, int width, int height);
    ~InstalledSegmentation();
    SegmentationState& State() { return mState; }

private:
    SegmentationState mState;
    GLuint mInput = 0;
};

// A person mask whose person covers the columns x >= personFrom * width.
std::vector<uint8_t> PersonRightOf(int width, int height, double personFrom);
// A person mask whose person is the ellipse of centre (cx, cy) and radii (rx, ry), all
// fractions of the mask's width and height (pixel centres inside are 255, the rest 0).
std::vector<uint8_t> PersonEllipse(int width, int height, double cx, double cy, double rx, double ry);

// |a - b| over every byte of two pictures of one size: the mean, the 99th percentile and
// the largest.
struct ByteDifference {
    double mean = 0.0;
    int p99 = 0;
    int max = 0;
};
ByteDifference CompareBytes(const Pixels& a, const Pixels& b);

// Writes one row of `colours.size()` opaque tiles of tile x tile pixels as
// "<dir>/<name>0.png" and returns "<dir>/<name>.png" (the sequence path of the type-2
// player, whose parameters are "1,N,1,N").
std::string WriteSheet(const std::string& dir, const std::string& name, const std::vector<Rgb>& colours,
                       int tile = 4);
std::string SheetInfo(size_t frames);
// A fresh folder under the test temporary directory.
std::string TestFolder(const std::string& name);
// The colour at the centre of a texture of w x h.
Rgb CentreColour(GLuint texture, int width, int height);

}  // namespace Orvix::Test
