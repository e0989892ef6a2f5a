// Costs of the CPU photo algorithms on synthetic inputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "nuvik/CurveArc.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/algorithms/PupilLocator.h"
#include "photo/algorithms/SkinRegionMasks.h"

namespace {

// Builds a w x h picture of 4 bytes a pixel around one base colour (205, 158, 138). The fourth
// byte keeps the 255 of the fill, and a given seed repeats the same noise, so runs work on equal
// input.
std::vector<uint8_t> Noisy(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // One draw serves all three channels, so the noise shifts the brightness and hardly the
        // colour: n = 4.5 gives 209, 162 and 142 once the cast drops the fraction.
        const float n = noise(rng);
        img[4 * i] = static_cast<uint8_t>(std::clamp(205 + n, 0.0f, 255.0f));
        img[4 * i + 1] = static_cast<uint8_t>(std::clamp(158 + n, 0.0f, 255.0f));
        img[4 * i + 2] = static_cast<uint8_t>(std::clamp(138 + n, 0.0f, 255.0f));
    }
    return img;
}

void BM_LocatePupil(benchmark::State& state) {
    const int w = 64, h = 40;
    std::vector<uint8_t> eye(static_cast<size_t>(w) * h, 190);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (std::hypot(x - 31.0f, y - 20.0f) <= 9.0f) eye[static_cast<size_t>(y) * w + x] = 30;
        }
    }
    for (auto _ : state) {
        // A fresh copy each time leaves eye as drawn, whatever the call does to its buffer;
        // copying the 2560 bytes is part of the measured time.
        std::vector<uint8_t> crop = eye;
        float centre[2];
        int radius = 0;
        benchmark::DoNotOptimize(Orvix::LocatePupil(crop.data(), w, h, 50.0f, 24.0f, centre, radius, 31.0f, 20.0f));
    }
}
BENCHMARK(BM_LocatePupil)->Unit(benchmark::kMillisecond);

// Full-size smoothing of an 800 x 600 photo (the largest that is not reduced).
void BM_BlemishMapsAndScore(benchmark::State& state) {
    const int w = 800, h = 600;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h), skin(grey.size(), 255), a(grey.size()), b(grey.size());
    const std::vector<uint8_t> img = Noisy(w, h, 3);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = img[4 * i + 1];
    for (auto _ : state) {
        Orvix::BuildBlemishMaps(grey.data(), w, h, skin.data(), a.data(), b.data(), 10);
        benchmark::DoNotOptimize(Orvix::SmoothnessScore(b.data(), skin.data(), w, h));
    }
}
BENCHMARK(BM_BlemishMapsAndScore)->Unit(benchmark::kMillisecond);

void BM_CurveParamAtLength(benchmark::State& state) {
    float t = 0.0f;
    for (auto _ : state) {
        // One reported iteration is 16 calls, with i / 16 running from 0 to 0.9375 and i * 2 from
        // 0 to 30. Adding to t keeps every result in use.
        for (int i = 0; i < 16; ++i) t += nuvik::CurveParamAtLength(i / 16.0f, i * 2.0f, 64.0f, 16.0f, 36.0f);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_CurveParamAtLength);

}  // namespace

BENCHMARK_MAIN();
