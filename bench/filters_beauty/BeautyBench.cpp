// Beautify figures on the offscreen context (llvmpipe), 1280x720 frame: each real-time
// beautify composite per frame (FBType 0, 1, 2), and its blur stages alone. Every frame
// ends with glFinish.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "filters/COVFilterGaussian.h"
#include "filters/COVFilterGaussian2.h"
#include "filters/COVFilterGaussianBlur.h"
#include "filters/CRealTimeMeiYanRender.h"
#include "filters/CRealTimeMeiYanRender2.h"
#include "filters/CSolvaneMeiyan.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLBench.h"

namespace {

using namespace Orvix;

// Measures GL filters on one synthetic frame, all through the same template. Each benchmark
// function builds its filter and hands it to Run, which uploads the frame, initializes and
// configures the filter, warms it up, then times binding plus FilterToFBO. The GL environment made
// in main has to exist first, because texture and filter calls need a current context.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Skin-toned frame with noise, so every branch of the shaders does real work.
GLuint FrameTexture() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    uint32_t seed = 7u;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // The fixed seed and wrapping 32-bit arithmetic give the same pixels on every run, so
        // figures stay comparable.
        seed = seed * 1664525u + 1013904223u;
        // The top byte gives noise from -14 to 14: 200 % 29 = 26, so n = 12 and the pixel is 221,
        // 177, 157. No channel can leave 0..255.
        const int n = int((seed >> 24) % 29u) - 14;
        rgba[i] = static_cast<uint8_t>(215 + n / 2);
        rgba[i + 1] = static_cast<uint8_t>(165 + n);
        rgba[i + 2] = static_cast<uint8_t>(145 + n);
        rgba[i + 3] = 255;
    }
    return CreateTextureEx(rgba.data(), kWidth, kHeight, GL_RGBA, false, false);
}

template <typename Filter, typename Prepare>
void Run(benchmark::State& state, Filter& filter, Prepare prepare) {
    const GLuint frame = FrameTexture();
    filter.Initialize();
    prepare(filter);
    auto once = [&] {
        filter.BindSource(frame, kWidth, kHeight, 0);
        return filter.FilterToFBO();
    };
    for (int i = 0; i < 3; ++i) once();
    glFinish();
    // A zero texture counts as failure. SkipWithError makes the loop below run no iterations, and
    // control still reaches the texture's deletion.
    if (once() == 0) state.SkipWithError("the filter failed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(once());
        // GL only queues work; without this wait the loop would time submission rather than
        // drawing.
        glFinish();
    }
    glDeleteTextures(1, &frame);
}

void BM_Composite(benchmark::State& state) {
    switch (state.range(0)) {
        case 0: {
            CRealTimeMeiYanRender c;
            Run(state, c, [](CRealTimeMeiYanRender& f) { f.SetDegreeWithCurves(0.8f); });
            break;
        }
        case 1: {
            CSolvaneMeiyan c;
            Run(state, c, [](CSolvaneMeiyan& f) { f.SetDegreeWithCurves(0.8f); });
            break;
        }
        default: {
            CRealTimeMeiYanRender2 c;
            Run(state, c, [](CRealTimeMeiYanRender2& f) { f.SetDegree(0.8f); });
            break;
        }
    }
}

void BM_GaussianBlurStage(benchmark::State& state) {
    COVFilterGaussianBlur f;
    Run(state, f, [](COVFilterGaussianBlur&) {});
}

void BM_BilateralStage(benchmark::State& state) {
    COVFilterGaussian2 f;
    Run(state, f, [](COVFilterGaussian2&) {});
}

void BM_Gaussian9(benchmark::State& state) {
    COVFilterGaussian f;
    Run(state, f, [](COVFilterGaussian&) {});
}

// Wall-clock time is reported because llvmpipe rasterizes on its own threads, which the calling
// thread's CPU time would miss.
BENCHMARK(BM_Composite)->Arg(0)->Arg(1)->Arg(2)->ArgName("FBType")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianBlurStage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BilateralStage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gaussian9)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Orvix::Bench::GLBenchEnvironment gl;
    if (!gl.Ready()) return 1;
    return Orvix::Bench::RunBenchmarks(argc, argv);
}
