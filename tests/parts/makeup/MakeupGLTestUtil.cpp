/*
 * Builds the pictures, masks and sprite sheets for the makeup GL tests, computes blur and linear
 * sampling on the CPU, and renders a suit over a still frame for comparison. Pictures are tightly
 * packed RGBA bytes, row by row, so CPU results and texture readbacks compare index by index. The
 * two scoped objects own GL textures and need a current GL context from construction to
 * destruction.
 */
#include "MakeupGLTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "engine/GlobalStateService.h"
#include "platform/GLContext.h"
#include "render/GLUtils.h"

namespace Orvix::Test {

// The parity of column plus row of cells picks the colour: with cell 10, pixel (10, 0) gives 1 and
// takes b, (10, 10) gives 2 and takes a. cell must be above 0.
Pixels Checker(int width, int height, int cell, const Rgba& a, const Rgba& b) {
    Pixels p(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba& c = ((x / cell + y / cell) % 2) ? b : a;
            std::copy(c.begin(), c.end(), &p[(static_cast<size_t>(y) * width + x) * 4]);
        }
    return p;
}

double Bilinear(const Pixels& image, int width, int height, double u, double v, int c) {
    const double x = u * width - 0.5, y = v * height - 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const double ax = x - fx, ay = y - fy;
    // Clamping repeats the border pixel, which CpuBlur relies on when its taps fall outside the
    // picture.
    auto at = [&](int xi, int yi) {
        xi = std::clamp(xi, 0, width - 1);
        yi = std::clamp(yi, 0, height - 1);
        return static_cast<double>(image[(static_cast<size_t>(yi) * width + xi) * 4 + c]);
    };
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const double top = at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax;
    const double bottom = at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

// Clamped before the cast because mixes with a degree above 1 leave 0..255 and would wrap as a
// byte.
uint8_t ToByte255(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// The blur part's picture on the CPU: the frame sampled at the blur size through the
// vertical nine taps, stored as bytes, then the horizontal taps, stored as bytes.
Pixels CpuBlur(const Pixels& frame, int w, int h, int bw, int bh) {
    // The weights sum to 256, so dividing by 256 leaves a flat colour unchanged.
    static const double kWeights[9] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
    Pixels vertical(static_cast<size_t>(bw) * bh * 4), out(vertical.size());
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                // Taps step by one row of the blur size, not of the frame: from 180 rows to 56,
                // about 3.2 frame rows apart.
                for (int k = -4; k <= 4; ++k)
                    sum += kWeights[k + 4] * Bilinear(frame, w, h, (x + 0.5) / bw, (y + 0.5 + k) / bh, c);
                vertical[(static_cast<size_t>(y) * bw + x) * 4 + c] = ToByte255(sum / 256.0);
            }
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = -4; k <= 4; ++k)
                    sum += kWeights[k + 4] * Bilinear(vertical, bw, bh, (x + 0.5 + k) / bw, (y + 0.5) / bh, c);
                out[(static_cast<size_t>(y) * bw + x) * 4 + c] = ToByte255(sum / 256.0);
            }
    return out;
}

FrameScene::FrameScene(const Pixels& frame, int width, int height)
    : mScene(width, height), mFrame(frame), mWidth(width), mHeight(height) {
    mInput = CreateTextureEx(mFrame.data(), width, height, GL_RGBA, false, false);
    mScene.Suit().SetInputTexture(mInput);
}

FrameScene::~FrameScene() {
    // The suit is cleared while its input texture still exists; mScene itself is destroyed after
    // this body.
    mScene.Suit().Clear();
    if (mInput) glDeleteTextures(1, &mInput);
}

// The list is copied because the suit takes a pointer to non-const elements; no faces means count
// 0 and null. Note that the suit takes alpha before the time step.
Pixels FrameScene::Render(const std::vector<SuitFace*>& faces, float dtMs, float alpha) {
    std::vector<SuitFace*> list = faces;
    Suit().Render(static_cast<int>(list.size()), list.empty() ? nullptr : list.data(), alpha, dtMs);
    return ReadTexture(Suit().RenderTarget()->FrontTexture(), mWidth, mHeight);
}

// grey holds one byte per pixel and must not exceed width x height, or the loop writes past rgba.
InstalledSegmentation::InstalledSegmentation(const std::vector<uint8_t>& grey, int width, int height) {
    Pixels rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < grey.size(); ++i) {
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = grey[i];
        rgba[i * 4 + 3] = 255;
    }
    mInput = CreateTextureEx(rgba.data(), width, height, GL_RGBA, false, false);
    SegmentationState::Install(&mState);
    GlobalStateService state;
    state.needsMask = true;
    mState.UpdateSegmentation(state, mInput, width, height);
}

InstalledSegmentation::~InstalledSegmentation() {
    // Uninstalled first, so the global state does not keep a pointer to mState after it is gone.
    // This clears whichever state is installed, so two of these must not overlap.
    SegmentationState::Install(nullptr);
    if (mInput) glDeleteTextures(1, &mInput);
}

std::vector<uint8_t> PersonEllipse(int width, int height, double cx, double cy, double rx, double ry) {
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = ((x + 0.5) / width - cx) / rx, dy = ((y + 0.5) / height - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) grey[static_cast<size_t>(y) * width + x] = 255;
        }
    return grey;
}

// A size mismatch fails the test, yet the common length is still measured. Alpha bytes count too,
// so equal alphas lower the mean.
ByteDifference CompareBytes(const Pixels& a, const Pixels& b) {
    ByteDifference d;
    EXPECT_EQ(a.size(), b.size());
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) return d;
    std::vector<size_t> counts(256, 0);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const int diff = std::abs(int(a[i]) - int(b[i]));
        ++counts[static_cast<size_t>(diff)];
        sum += diff;
        d.max = std::max(d.max, diff);
    }
    d.mean = sum / static_cast<double>(n);
    size_t seen = 0;
    // Finds the smallest difference that at least 99 % of the bytes stay within: of 1000 bytes,
    // 985 equal and 6 off by one give 1.
    for (int v = 0; v < 256; ++v) {
        seen += counts[static_cast<size_t>(v)];
        if (seen * 100 >= n * 99) {
            d.p99 = v;
            break;
        }
    }
    return d;
}

// Decided at pixel centres: at width 64 and 0.6 the edge is 38.4, so column 38 is the first person
// column.
std::vector<uint8_t> PersonRightOf(int width, int height, double personFrom) {
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x + 0.5 >= personFrom * width) grey[static_cast<size_t>(y) * width + x] = 255;
    return grey;
}

std::string TestFolder(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("ov_makeup_" + name);
    // Emptied first so files of an earlier run cannot leak in; asking for the same name twice
    // wipes the first folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string WriteSheet(const std::string& dir, const std::string& name, const std::vector<Rgb>& colours, int tile) {
    cv::Mat sheet(tile, tile * static_cast<int>(colours.size()), CV_8UC4);
    for (size_t i = 0; i < colours.size(); ++i)
        sheet(cv::Rect(static_cast<int>(i) * tile, 0, tile, tile))
            .setTo(cv::Scalar(colours[i][2], colours[i][1], colours[i][0], 255));  // BGRA
    // The file on disk carries a 0 before the extension, while the returned path leaves it out and
    // names no written file.
    cv::imwrite(dir + "/" + name + "0.png", sheet);
    return dir + "/" + name + ".png";
}

std::string SheetInfo(size_t frames) {
    const std::string n = std::to_string(frames);
    return "1," + n + ",1," + n;
}

Rgb CentreColour(GLuint texture, int width, int height) {
    // Black also stands for no texture, so a test expecting black cannot tell the two apart.
    if (texture == 0 || width <= 0 || height <= 0) return {0, 0, 0};
    const Pixels p = ReadTexture(texture, width, height);
    const size_t i = (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    return {p[i], p[i + 1], p[i + 2]};
}

}  // namespace Orvix::Test
