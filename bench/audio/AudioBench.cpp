// Mixing cost on the device thread: one device buffer (2048 mono frames) per source.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/AudioMixing.h"
#include "audio/AudioPlayer.h"
#include "audio/ByteRingBuffer.h"

namespace {

// Times three stages of moving 16-bit audio: adding one buffer to another, a player pulling from
// callback sources, and a ring buffer carrying blocks through. SineBytes prepares the input before
// the timed loops, as raw bytes because the measured calls take bytes. One block is 2048 mono
// samples, or 4096 bytes, in all three, and buffers are reused so that allocating them stays out
// of the timings.
std::vector<uint8_t> SineBytes(int frames, double frequency) {
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(20000 * std::sin(2 * M_PI * frequency * i / 44100.0));
        std::memcpy(bytes.data() + 2 * i, &v, 2);
    }
    return bytes;
}

void BM_MixSamples(benchmark::State& state) {
    const auto source = SineBytes(2048, 440.0);
    auto destination = SineBytes(2048, 660.0);
    for (auto _ : state) {
        // The destination is not refilled between passes, so a call starts from what the previous
        // one left there.
        SOLVANE::MixSamples(destination.data(), source.data(), static_cast<int>(source.size()), 1.0f);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_MixSamples);

void BM_PlayerMix(benchmark::State& state) {
    SOLVANE_AudioPlayer player;
    const auto sine = SineBytes(2048, 440.0);
    for (int64_t i = 0; i < state.range(0); ++i) {
        player.AddSource(static_cast<SOLVANE_AudioPlayer::SourceId>(i + 1), [&sine](uint8_t* buffer, int count) {
            const int n = count < static_cast<int>(sine.size()) ? count : static_cast<int>(sine.size());
            std::memcpy(buffer, sine.data(), static_cast<size_t>(n));
            return n;
        });
    }
    std::vector<uint8_t> stream(4096);
    for (auto _ : state) {
        player.Mix(stream.data(), static_cast<int>(stream.size()));
        benchmark::DoNotOptimize(stream.data());
    }
    // Counts frames per mix, not per source, so items per second falls as sources are added.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2048);
}
BENCHMARK(BM_PlayerMix)->Arg(1)->Arg(2)->Arg(4);

void BM_RingWriteRead(benchmark::State& state) {
    auto ring = SOLVANE::ByteRingBuffer::Create(88200);
    std::vector<uint8_t> block(4096, 1);
    std::vector<uint8_t> out(4096);
    for (auto _ : state) {
        ring->Write(block.data(), static_cast<int>(block.size()));
        // Taking out as many bytes as went in keeps the ring from filling up over the iterations.
        benchmark::DoNotOptimize(ring->Read(out.data(), static_cast<int>(out.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_RingWriteRead);

}  // namespace

BENCHMARK_MAIN();
