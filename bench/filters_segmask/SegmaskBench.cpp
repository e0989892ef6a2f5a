// Segmentation-mask figures on the offscreen context (llvmpipe): the whole mask chain
// of a frame (256 x 256 network mask to the smooth mask and its inverse at 480 x 480),
// the same chain on the processor as the live view's worker runs it and the render
// thread's share then (upload and hand-over, with and without the inverse),
// the swell of one stroke layer at 480 x 480, the stroke pass over a 1280 x 720 frame
// with 1, 3 and 6 layers, the distance field of a 480 x 480 mask for a 1280 x 720 frame
// (read back, built, uploaded), the outline pass from the field over 1280 x 720 with 1, 3
// and 6 layers, the stroke sample's own work in a frame (field and outline pass over a
// head and shoulders) at 1280 x 720 and 1920 x 1080 against a plain full-frame pass, and
// the background mask mix at 1280 x 720. Every frame ends with glFinish.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/GlobalStateService.h"
#include "filters/CFabbyProcessing.h"
#include "filters/MaskChainCPU.h"
#include "filters/SVFilterFabbyMaskMix.h"
#include "filters/MaskDistanceField.h"
#include "filters/SVFilterFabbyStroke2.h"
#include "filters/SVFilterStrokeField.h"
#include "filters/SVFilterFabbySwell.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "segmentation/SegmentationState.h"
#include "support/GLBench.h"

namespace {

using namespace Orvix;
using Bench::DiscTexture;

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;

GLuint PatternTexture(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    return CreateTextureEx(rgba.data(), width, height, GL_RGBA, false, false);
}

void BM_MaskChain(benchmark::State& state) {
    GLuint network = DiscTexture(256, 256);
    GlobalStateService globalState;
    globalState.needsMask = true;
    globalState.needsInverseMask = true;
    SegmentationState segmentation;
    for (int i = 0; i < 3; ++i) segmentation.UpdateSegmentation(globalState, network, 400, 712);
    glFinish();
    for (auto _ : state) {
        segmentation.UpdateSegmentation(globalState, network, 400, 712);
        glFinish();
    }
    glDeleteTextures(1, &network);
}

// The same chain as the live view runs it: on the analysis worker (MaskChainCPU, from a
// 256 x 144 landscape network mask, one thread) and, on the render thread, the upload of
// its result and the hand-over to the segmentation state (the inverse drawn from it).
std::vector<uint8_t> DiscRgba(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - width / 2.0, (y - height / 2.0) * width / height) / (0.3 * width);
            const auto v = static_cast<uint8_t>(d < 0.9 ? 255 : d > 1.1 ? 0 : (1.1 - d) * 5 * 255);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = v;
        }
    return rgba;
}

void BM_MaskChainOnWorker(benchmark::State& state) {
    cv::setNumThreads(1);
    const std::vector<uint8_t> mask = DiscRgba(256, 144);
    std::vector<uint8_t> smooth(static_cast<size_t>(CFabbyProcessing::kWorkSize) * CFabbyProcessing::kWorkSize * 4);
    MaskChainCPU chain;
    for (auto _ : state) benchmark::DoNotOptimize(chain.Process(mask.data(), 256, 144, smooth.data()));
    cv::setNumThreads(-1);
}

void BM_MaskChainHandOver(benchmark::State& state) {
    const std::vector<uint8_t> mask = DiscRgba(256, 144);
    const int n = CFabbyProcessing::kWorkSize;
    std::vector<uint8_t> smooth(static_cast<size_t>(n) * n * 4);
    MaskChainCPU().Process(mask.data(), 256, 144, smooth.data());
    GLuint network = CreateTextureEx(mask.data(), 256, 144, GL_RGBA, false, false);
    GLuint processed = CreateTextureEx(smooth.data(), n, n, GL_RGBA, false, false);
    GlobalStateService globalState;
    globalState.needsMask = true;
    globalState.needsInverseMask = state.range(0) != 0;
    SegmentationState segmentation;
    uint64_t version = 1;
    for (auto _ : state) {
        UpdateSubTexture(network, mask.data(), 256, 144);
        UpdateSubTexture(processed, smooth.data(), n, n);
        segmentation.UpdateSegmentation(globalState, network, 256, 144, ++version, processed);
        glFinish();
    }
    glDeleteTextures(1, &network);
    glDeleteTextures(1, &processed);
}

void BM_Swell(benchmark::State& state) {
    GLuint mask = DiscTexture(480, 480);
    SVFilterFabbySwell pass;
    pass.Initialize();
    pass.horizontalStep = pass.verticalStep = 0.02f;
    pass.BindSource(mask, 480, 480, 0);
    for (int i = 0; i < 3; ++i) pass.FilterToFBO();
    glFinish();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pass.FilterToFBO());
        glFinish();
    }
    glDeleteTextures(1, &mask);
}

void BM_Stroke(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    GLuint frame = PatternTexture(kFrameWidth, kFrameHeight);
    GLuint person = DiscTexture(480, 480);
    GLuint material = PatternTexture(256, 256);
    std::vector<GLuint> swells;
    std::vector<StrokeLayer> layers(static_cast<size_t>(count));
    std::vector<const StrokeLayer*> pointers;
    for (int i = 0; i < count; ++i) {
        swells.push_back(DiscTexture(480, 480));
        StrokeLayer& layer = layers[static_cast<size_t>(i)];
        layer.swellTexture = swells.back();
        layer.materialTexture = i % 2 ? material : 0;
        layer.color[0] = 1.0f;
        layer.color[3] = 1.0f;
        pointers.push_back(&layer);
    }
    SVFilterFabbyStroke2 pass;
    pass.Initialize();
    pass.BindSource(frame, kFrameWidth, kFrameHeight, 0);
    pass.BindSource(person, kFrameWidth, kFrameHeight, 1);
    for (int i = 0; i < 3; ++i) pass.DrawStroke(pointers.data(), count);
    glFinish();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pass.DrawStroke(pointers.data(), count));
        glFinish();
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(kFrameWidth) * kFrameHeight * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
    for (GLuint t : swells) glDeleteTextures(1, &t);
    for (GLuint t : {frame, person, material}) glDeleteTextures(1, &t);
}

// A new mask each frame (a new serial), as the network gives one.
void BM_DistanceField(benchmark::State& state) {
    GLuint mask = DiscTexture(480, 480);
    MaskDistanceField field;
    uint64_t serial = 1;
    field.Update(mask, 480, 480, kFrameWidth, kFrameHeight, serial);
    glFinish();
    for (auto _ : state) {
        benchmark::DoNotOptimize(field.Update(mask, 480, 480, kFrameWidth, kFrameHeight, ++serial));
        glFinish();
    }
    glDeleteTextures(1, &mask);
}

// Colour layers only, or every second layer a picture (range(1) = 1); range(2) = 0 keeps
// every count off the packed road.
void BM_StrokeField(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool pictures = state.range(1) != 0;
    const bool packed = state.range(2) != 0;
    GLuint frame = PatternTexture(kFrameWidth, kFrameHeight);
    GLuint person = DiscTexture(480, 480);
    GLuint material = PatternTexture(256, 256);
    MaskDistanceField field;
    field.Update(person, 480, 480, kFrameWidth, kFrameHeight, 1);
    std::vector<StrokeLayer> layers(static_cast<size_t>(count));
    std::vector<const StrokeLayer*> pointers;
    std::vector<float> ranges;
    for (int i = 0; i < count; ++i) {
        StrokeLayer& layer = layers[static_cast<size_t>(i)];
        layer.materialTexture = pictures && i % 2 ? material : 0;
        layer.color[0] = 1.0f;
        layer.color[3] = 1.0f;
        pointers.push_back(&layer);
        ranges.push_back(0.02f * (i + 1));
    }
    SVFilterStrokeField pass;
    pass.Initialize();
    pass.SetField(field.Texture(), 0.01f);
    pass.SetPackedLimit(packed ? SVFilterStrokeField::kPackedLayers : 0);
    pass.BindSource(frame, kFrameWidth, kFrameHeight, 0);
    pass.BindSource(person, kFrameWidth, kFrameHeight, 1);
    for (int i = 0; i < 3; ++i) pass.DrawStroke(pointers.data(), ranges.data(), count);
    glFinish();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pass.DrawStroke(pointers.data(), ranges.data(), count));
        glFinish();
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(kFrameWidth) * kFrameHeight * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
    for (GLuint t : {frame, person, material}) glDeleteTextures(1, &t);
}

// A person's head and shoulders as the mask chain leaves it (480 x 480 RGBA): a hard
// shape blurred by a Gaussian of sigma 3.5 texels.
std::vector<uint8_t> HeadAndShoulders() {
    constexpr int n = 480;
    std::vector<float> plane(static_cast<size_t>(n) * n), blurred(plane.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double u = (x + 0.5) / n, v = (y + 0.5) / n;
            const double hx = (u - 0.5) / 0.13, hy = (v - 0.38) / 0.2;
            const bool head = hx * hx + hy * hy < 1.0;
            const bool body = v > 0.6 && std::abs(u - 0.5) < 0.12 + (v - 0.6) * 1.2;
            const bool neck = v > 0.5 && v <= 0.6 && std::abs(u - 0.5) < 0.06;
            plane[static_cast<size_t>(y) * n + x] = (head || body || neck) ? 1.0f : 0.0f;
        }
    std::vector<float> taps;
    for (int k = -10; k <= 10; ++k) taps.push_back(static_cast<float>(std::exp(-k * k / (2 * 3.5 * 3.5))));
    float sum = 0;
    for (float t : taps) sum += t;
    for (float& t : taps) t /= sum;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<float>& in = pass == 0 ? plane : blurred;
        std::vector<float> out(plane.size());
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float acc = 0;
                for (int k = -10; k <= 10; ++k) {
                    const int xx = pass == 0 ? std::min(std::max(x + k, 0), n - 1) : x;
                    const int yy = pass == 1 ? std::min(std::max(y + k, 0), n - 1) : y;
                    acc += taps[static_cast<size_t>(k + 10)] * in[static_cast<size_t>(yy) * n + xx];
                }
                out[static_cast<size_t>(y) * n + x] = acc;
            }
        blurred = std::move(out);
    }
    std::vector<uint8_t> rgba(plane.size() * 4, 255);
    for (size_t i = 0; i < plane.size(); ++i)
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = static_cast<uint8_t>(std::lround(blurred[i] * 255.0f));
    return rgba;
}

// The stroke part's own work in one frame of a new mask, as the sample draws it (two
// colour layers at 3 % and 8 % of the shorter side, over a head and shoulders): the
// distance field (read back, built, uploaded, with the coverage texture made from it) and
// the outline pass over the band's tiles,
// each ended by glFinish. Counters: field_ms, build_ms (the grid's build alone, on the
// CPU), draw_ms, stroke_ms (field + draw), pass_ms (a plain full-frame pass of the same
// frame, measured in the same iterations), ratio = stroke / pass, copy_ms (the pass with
// no band to draw: the frame's copy) and area (the band's tiles, a fraction of the frame).
void BM_StrokeFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint8_t> person = HeadAndShoulders();
    GLuint mask = CreateTextureEx(person.data(), 480, 480, GL_RGBA, false, false);
    GLuint frame = PatternTexture(w, h);
    MaskDistanceField field;
    std::vector<StrokeLayer> layers(2);
    std::vector<const StrokeLayer*> pointers;
    for (StrokeLayer& layer : layers) {
        layer.color[0] = layer.color[1] = layer.color[2] = layer.color[3] = 1.0f;
        pointers.push_back(&layer);
    }
    const float ranges[2] = {0.03f, 0.08f};
    const float edge = 0.018f;
    SVFilterStrokeField pass;
    pass.Initialize();
    pass.SetMaskSize(480, 480);
    pass.BindSource(frame, w, h, 0);
    pass.BindSource(mask, w, h, 1);
    SVFilterBase plain;
    plain.Initialize();
    plain.BindSource(frame, w, h, 0);
    uint64_t serial = 1;
    const auto draw = [&] {
        pass.SetField(field.Update(mask, 480, 480, w, h, ++serial), edge);
        pass.SetCoverage(field.UpdateCoverage(ranges, 2, edge));
        pass.SetRegions(field.BandRegions(ranges[1] + edge));
        pass.DrawStroke(pointers.data(), ranges, 2);
    };
    for (int i = 0; i < 3; ++i) {
        draw();
        plain.FilterToFBO();
    }
    glFinish();
    double fieldSeconds = 0, buildSeconds = 0, drawSeconds = 0, plainSeconds = 0, copySeconds = 0, area = 0;
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        pass.SetField(field.Update(mask, 480, 480, w, h, ++serial), edge);
        pass.SetCoverage(field.UpdateCoverage(ranges, 2, edge));
        glFinish();
        const auto t1 = Clock::now();
        pass.SetRegions(field.BandRegions(ranges[1] + edge));
        benchmark::DoNotOptimize(pass.DrawStroke(pointers.data(), ranges, 2));
        glFinish();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(plain.FilterToFBO());
        glFinish();
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(BuildSignedDistanceGrid(person.data(), 4, 480 * 4, 480, 480, w, h));
        const auto t4 = Clock::now();
        pass.SetRegions({});
        pass.DrawStroke(pointers.data(), ranges, 2);
        glFinish();
        const auto t5 = Clock::now();
        copySeconds += seconds(t4, t5);
        {
            const auto r = field.BandRegions(ranges[1] + edge);
            double a = 0;
            for (size_t k = 0; k + 3 < r.size(); k += 4) a += (r[k + 2] - r[k]) * (r[k + 3] - r[k + 1]);
            area += a;
        }
        fieldSeconds += seconds(t0, t1);
        drawSeconds += seconds(t1, t2);
        plainSeconds += seconds(t2, t3);
        buildSeconds += seconds(t3, t4);
        state.SetIterationTime(seconds(t0, t2));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["field_ms"] = fieldSeconds / n * 1e3;
    state.counters["copy_ms"] = copySeconds / n * 1e3;
    state.counters["area"] = area / n;
    state.counters["build_ms"] = buildSeconds / n * 1e3;
    state.counters["draw_ms"] = drawSeconds / n * 1e3;
    state.counters["stroke_ms"] = (fieldSeconds + drawSeconds) / n * 1e3;
    state.counters["pass_ms"] = plainSeconds / n * 1e3;
    state.counters["ratio"] = plainSeconds > 0 ? (fieldSeconds + drawSeconds) / plainSeconds : 0;
    plain.Release();
    for (GLuint t : {frame, mask}) glDeleteTextures(1, &t);
}

void BM_MaskMix(benchmark::State& state) {
    GLuint frame = PatternTexture(kFrameWidth, kFrameHeight);
    GLuint background = PatternTexture(kFrameWidth, kFrameHeight);
    GLuint mask = DiscTexture(480, 480);
    SVFilterFabbyMaskMix pass;
    pass.Initialize();
    pass.BindSource(frame, kFrameWidth, kFrameHeight, 0);
    pass.BindSource(background, kFrameWidth, kFrameHeight, 1);
    pass.BindSource(mask, kFrameWidth, kFrameHeight, 2);
    for (int i = 0; i < 3; ++i) pass.FilterToFBO();
    glFinish();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pass.FilterToFBO());
        glFinish();
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(kFrameWidth) * kFrameHeight * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
    for (GLuint t : {frame, background, mask}) glDeleteTextures(1, &t);
}

BENCHMARK(BM_MaskChain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskChainOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskChainHandOver)->Arg(0)->Arg(1)->ArgName("inverse")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Swell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stroke)->Arg(1)->Arg(3)->Arg(6)->ArgName("layers")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DistanceField)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StrokeField)
    ->Args({1, 0, 1})
    ->Args({1, 0, 0})
    ->Args({3, 0, 1})
    ->Args({3, 0, 0})
    ->Args({6, 0, 0})
    ->Args({3, 1, 1})
    ->ArgNames({"layers", "pictures", "packed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StrokeFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_MaskMix)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Orvix::Bench::GLBenchEnvironment gl;
    if (!gl.Ready()) return 1;
    return Orvix::Bench::RunBenchmarks(argc, argv);
}
