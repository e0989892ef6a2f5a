// Blend pass figures on the offscreen context (llvmpipe), 1280x720, full-frame quad:
// the plain copy pass (SVFilterBase) as the baseline, then blend kinds of increasing
// work: normal colour (1), lookup multiply (3), lookup through a mask (3 with mask),
// lipstick with highlight maps (30), 4x4 lookup map (50), nine-tap Gaussian (101), and
// the comic pass. Every frame ends with glFinish.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "filters/SVFilterComic.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLBench.h"

namespace {

using namespace Orvix;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

GLuint PatternTexture(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    return Bench::FrameTexture(rgba.data(), width, height);
}

void RunPass(benchmark::State& state, SVFilterBase& pass) {
    GLuint source = PatternTexture(kWidth, kHeight);
    GLuint material = PatternTexture(kWidth, kHeight);
    GLuint mask = PatternTexture(kWidth, kHeight);
    GLuint lookup = PatternTexture(64, 64);
    pass.BindSource(source, kWidth, kHeight, 0);
    pass.SetExtraTexture(material, 0);
    pass.SetExtraTexture(lookup, 1);
    pass.SetMaskTexture(mask);
    for (int i = 0; i < 5; ++i) pass.FilterToFBO();
    glFinish();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pass.FilterToFBO());
        glFinish();
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
    for (GLuint t : {source, material, mask, lookup}) glDeleteTextures(1, &t);
}

void BM_CopyPass(benchmark::State& state) {
    SVFilterBase pass;
    pass.Initialize();
    RunPass(state, pass);
}

void BM_BlendKind(benchmark::State& state) {
    auto pass = SVFilterPhotoshopBlender::Create(int(state.range(0)), state.range(1) != 0);
    pass->Initialize();
    RunPass(state, *pass);
}

void BM_ComicPass(benchmark::State& state) {
    SVFilterComic pass;
    pass.Initialize();
    RunPass(state, pass);
}

BENCHMARK(BM_CopyPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlendKind)
    ->Args({1, 0})->Args({3, 0})->Args({3, 1})->Args({30, 0})->Args({50, 0})->Args({101, 0})
    ->ArgNames({"kind", "mask"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComicPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Orvix::Bench::GLBenchEnvironment gl;
    if (!gl.Ready()) return 1;
    return Orvix::Bench::RunBenchmarks(argc, argv);
}
