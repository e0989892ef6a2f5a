// The background parts' whole-frame mixes on the offscreen context (llvmpipe), step by
// step, each step ended by glFinish and timed in the same loop (same machine load), over
// a 1280x720 and a 1920x1080 frame with a 480x480 person mask (a soft disc):
//  - BM_BlurMix: the blur of the frame at 100 pixels on the long side (blur_ms), then the
//    mask-mix pass that reads the frame, the blurred picture and the mask at every pixel
//    (mix_ms), against the layer road: the premultiplied layer at the mask's size
//    (layer_ms), the texel copy of the frame (copy_ms) and the layer laid over it
//    (over_ms); then as the blur part draws it, with the mask read back into tiles
//    (tiles_ms): the layer made for the mixed tiles only (tiled_layer_ms), the blurred
//    picture laid at the strength over the all-background tiles and the layer over the
//    mixed ones, the all-person tiles left out (tiled_over_ms); and on the processor, as
//    the blur part mixes under a software renderer: the blurred picture read back, the
//    frame read back band by band, its background and mixed tiles mixed and written into
//    the back (processor_ms).
//    ratio = (layer + copy + over) / mix, tiled_ratio = (tiles + tiled layer + copy +
//    tiled over) / mix, processor_ratio = (tiles + processor) / mix.
//  - BM_FigureMix: a 960x720 picture covering the frame behind the person: the figure-mix
//    pass reading the frame, the picture and the mask at every pixel (mix_ms), against the
//    texel copy of the frame (copy_ms) and the picture laid over it through the mask, read
//    through texture coordinates (picture_ms) or at its texels from the picture scaled to
//    the frame once (texels_ms); and by tiles (tiles_ms for the read-back): the scaled
//    picture copied into the back, the all-person tiles copied from the frame and the
//    frame laid over the mixed tiles only (person_ms). ratio = (copy + texels) / mix,
//    tiled_ratio = (tiles + person) / mix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "filters/BackgroundLayer.h"
#include "filters/BlurMixCPU.h"
#include "filters/COVFilterGaussian.h"
#include "filters/MaskTiles.h"
#include "filters/SVFilterFabbyMaskMix.h"
#include "filters/SVFilterFigureMix.h"
#include "parts/makeup/MakeupBlurPart.h"
#include "parts/makeup/MakeupFigurePart.h"
#include "platform/GLContext.h"
#include "render/GLUtils.h"
#include "support/GLBench.h"

namespace {

using namespace Orvix;
using Bench::DiscTexture;

constexpr int kMaskSize = 480;
constexpr int kWarmUp = 5;

GLuint PatternTexture(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
            p[3] = 255;
        }
    return Bench::FrameTexture(rgba.data(), width, height);
}

using Clock = std::chrono::steady_clock;

// Runs step, ends it with glFinish and adds its time to *seconds.
template <typename Step>
void Timed(double* seconds, Step step) {
    const auto t0 = Clock::now();
    step();
    glFinish();
    *seconds += std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs frame kWarmUp times, then reset (the steps' sums back to 0), then once per
// iteration as that iteration's time; returns the frames timed (at least 1).
template <typename Frame, typename Reset>
double TimeFrames(benchmark::State& state, Frame frame, Reset reset) {
    for (int i = 0; i < kWarmUp; ++i) frame();
    reset();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        frame();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

struct Target {
    GLuint front = 0, back = 0, framebuffer = 0;
    Target(int w, int h) {
        front = PatternTexture(w, h);
        back = CreateTexture(w, h);
        glGenFramebuffers(1, &framebuffer);
    }
    ~Target() {
        glDeleteTextures(1, &front);
        glDeleteTextures(1, &back);
        glDeleteFramebuffers(1, &framebuffer);
    }
};

void BM_BlurMix(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Target target(w, h);
    GLuint mask = DiscTexture(kMaskSize, kMaskSize);
    int bw = 0, bh = 0;
    MakeupBlurPart::BlurSize(w, h, 10, &bw, &bh);
    COVFilterGaussian gaussian;
    gaussian.Initialize();
    SVFilterFabbyMaskMix mix;
    mix.Initialize();
    mix.alpha = 0.8f;
    BackgroundLayer layer;
    MaskTiles tiles;
    uint64_t serial = 0;
    GLuint blurred = 0, layerTexture = 0;
    BlurMixCPU processor;
    std::vector<uint8_t> framePixels, blurredPixels(static_cast<size_t>(bw) * bh * 4);
    GLuint readFramebuffer = 0;
    glGenFramebuffers(1, &readFramebuffer);
    double blurS = 0, mixS = 0, layerS = 0, copyS = 0, overS = 0, tilesS = 0, tiledLayerS = 0, tiledOverS = 0;
    double processorS = 0;
    const auto frame = [&] {
        Timed(&blurS, [&] {
            gaussian.BindSource(target.front, bw, bh, 0);
            blurred = gaussian.FilterToFBO();
        });
        Timed(&mixS, [&] {
            mix.BindSource(target.front, w, h, 0);
            mix.BindSource(blurred, w, h, 1);
            mix.BindSource(mask, w, h, 2);
            mix.SetTargetFrameBuffer(target.framebuffer);
            mix.SetTargetTexture(target.back);
            mix.FilterToFBO();
        });
        Timed(&layerS, [&] { layerTexture = layer.MakeLayer(blurred, mask, kMaskSize, kMaskSize, 0.8f); });
        Timed(&copyS, [&] { CopyTextureTexels(target.front, target.back, w, h); });
        Timed(&overS, [&] { layer.LayOver(layerTexture, target.framebuffer, target.back, w, h); });
        std::vector<int> layerRects, mixedRects, backgroundRects;
        Timed(&tilesS, [&] {
            tiles.Update(mask, ++serial);
            layerRects = tiles.Rects(kMaskSize, kMaskSize, MaskTiles::kMixed, MaskTiles::kApron);
            mixedRects = tiles.Rects(w, h, MaskTiles::kMixed);
            backgroundRects = tiles.Rects(w, h, MaskTiles::kBackground);
        });
        Timed(&tiledLayerS,
              [&] { layerTexture = layer.MakeLayer(blurred, mask, kMaskSize, kMaskSize, 0.8f, &layerRects); });
        CopyTextureTexels(target.front, target.back, w, h);
        Timed(&tiledOverS, [&] {
            layer.LayFadedOver(blurred, 0.8f, target.framebuffer, target.back, w, h, backgroundRects);
            layer.LayOver(layerTexture, target.framebuffer, target.back, w, h, &mixedRects);
        });
        Timed(&processorS, [&] {
            ReadTexturePixels(readFramebuffer, blurred, bw, bh, GL_BGRA, blurredPixels.data());
            processor.Begin(w, h, blurredPixels.data(), bw, bh, tiles.ReadTexels(), kMaskSize, kMaskSize, 0.8f);
            processor.MixTextures(readFramebuffer, target.front, target.back, &framePixels, backgroundRects,
                                  mixedRects);
        });
    };
    const double n = TimeFrames(state, frame, [&] {
        blurS = mixS = layerS = copyS = overS = tilesS = tiledLayerS = tiledOverS = processorS = 0;
    });
    state.counters["blur_ms"] = blurS / n * 1e3;
    state.counters["mix_ms"] = mixS / n * 1e3;
    state.counters["layer_ms"] = layerS / n * 1e3;
    state.counters["copy_ms"] = copyS / n * 1e3;
    state.counters["over_ms"] = overS / n * 1e3;
    state.counters["tiles_ms"] = tilesS / n * 1e3;
    state.counters["tiled_layer_ms"] = tiledLayerS / n * 1e3;
    state.counters["tiled_over_ms"] = tiledOverS / n * 1e3;
    state.counters["ratio"] = mixS > 0 ? (layerS + copyS + overS) / mixS : 0;
    state.counters["tiled_ratio"] = mixS > 0 ? (tilesS + tiledLayerS + copyS + tiledOverS) / mixS : 0;
    state.counters["processor_ms"] = processorS / n * 1e3;
    state.counters["processor_ratio"] = mixS > 0 ? (tilesS + processorS) / mixS : 0;
    glDeleteFramebuffers(1, &readFramebuffer);
    glDeleteTextures(1, &mask);
}

void BM_FigureMix(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Target target(w, h);
    GLuint mask = DiscTexture(kMaskSize, kMaskSize);
    const int mw = 960, mh = 720;
    GLuint picture = PatternTexture(mw, mh);
    float uv[8];
    MakeupFigurePart::CoverTexCoords(float(w), float(h), float(mw), float(mh), uv);
    const float fw = float(w), fh = float(h);
    const float corners[8] = {0, 0, fw, 0, 0, fh, fw, fh};
    const float normalised[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    SVFilterFigureMix mix;
    mix.Initialize();
    BackgroundLayer layer;
    MaskTiles tiles;
    uint64_t serial = 0;
    double mixS = 0, copyS = 0, pictureS = 0, texelsS = 0, tilesS = 0, personS = 0;
    const auto frame = [&] {
        Timed(&mixS, [&] {
            mix.BindSource(target.front, w, h, 0);
            mix.BindSource(picture, w, h, 1);
            mix.BindSource(mask, w, h, 2);
            mix.SetTargetFrameBuffer(target.framebuffer);
            mix.SetTargetTexture(target.back);
            mix.FilterToFBOMix(corners, normalised, uv);
        });
        Timed(&copyS, [&] { CopyTextureTexels(target.front, target.back, w, h); });
        Timed(&pictureS, [&] {
            layer.LayPictureOver(picture, false, mask, target.framebuffer, target.back, w, h, corners, normalised, uv);
        });
        Timed(&texelsS, [&] {
            const GLuint scaled = layer.ScalePicture(picture, 1, w, h, corners, uv);
            layer.LayPictureOver(scaled, true, mask, target.framebuffer, target.back, w, h, corners, normalised,
                                 nullptr);
        });
        std::vector<int> personRects, mixedRects;
        Timed(&tilesS, [&] {
            tiles.Update(mask, ++serial);
            personRects = tiles.Rects(w, h, MaskTiles::kPerson);
            mixedRects = tiles.Rects(w, h, MaskTiles::kMixed);
        });
        Timed(&personS, [&] {
            const GLuint scaled = layer.ScalePicture(picture, 1, w, h, corners, uv);
            CopyTextureTexels(scaled, target.back, w, h);
            for (size_t r = 0; r + 3 < personRects.size(); r += 4)
                CopyTextureRect(target.front, target.back, w, h, personRects[r], personRects[r + 1],
                                personRects[r + 2] - personRects[r], personRects[r + 3] - personRects[r + 1]);
            layer.LayPersonOver(target.front, mask, target.framebuffer, target.back, w, h, mixedRects);
        });
    };
    const double n = TimeFrames(state, frame, [&] { mixS = copyS = pictureS = texelsS = tilesS = personS = 0; });
    state.counters["mix_ms"] = mixS / n * 1e3;
    state.counters["copy_ms"] = copyS / n * 1e3;
    state.counters["picture_ms"] = pictureS / n * 1e3;
    state.counters["texels_ms"] = texelsS / n * 1e3;
    state.counters["tiles_ms"] = tilesS / n * 1e3;
    state.counters["person_ms"] = personS / n * 1e3;
    state.counters["ratio"] = mixS > 0 ? (copyS + texelsS) / mixS : 0;
    state.counters["tiled_ratio"] = mixS > 0 ? (tilesS + personS) / mixS : 0;
    glDeleteTextures(1, &mask);
    glDeleteTextures(1, &picture);
}

BENCHMARK(BM_BlurMix)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_FigureMix)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    Orvix::Bench::GLBenchEnvironment gl;
    if (!gl.Ready() || !gl.CheckCopyProgram()) return 1;
    return Orvix::Bench::RunBenchmarks(argc, argv);
}
