// One emitter step (40 ms) over N live particles: motion, colour, size and sprite
// animation; the second variant also turns every particle about its rotation axis.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "particles/MGLParticleEmitter.h"

namespace {

// Times repeated emitter updates over a population set up once before the loop, so that the cost
// per particle can be compared at 1000 and 10000 particles, with and without rotation.
const float kRange[6] = {-500.0f, 500.0f, 500.0f, -500.0f, 500.0f, -500.0f};

void RunUpdate(benchmark::State& state, bool rotating) {
    Orvix::ParticleEmitterInfo info;
    info.EmitterID = 0;
    info.EmissionRate = 0;
    info.ParticleCountMAX = static_cast<int32_t>(state.range(0));
    // The burst asks for the full maximum while the emission rate is zero, so setup, not the timed
    // loop, supplies the particles.
    info.InitialNumber = info.ParticleCountMAX;
    info.EnergyRange = {{2000000000, 2000000000}};  // nobody dies during the run
    info.PositionVariance = {{200.0f, 200.0f, 200.0f}};
    info.VelocityVariance = {{50.0f, 50.0f, 50.0f}};
    info.Acceleration = {{0.0f, -9.8f, 0.0f}};
    info.ColorEnd = {{0.0f, 0.5f, 1.0f, 0.0f}};
    info.SizeEndRange = {{3.0f, 3.0f}};
    info.SpriteAnimated = true;
    info.SpriteLooped = true;
    info.SpriteFrameInfo = {{16, 4, 4, 0}};
    if (rotating) info.RotationSpeedRange = {{30.0f, 90.0f}};
    Orvix::MGLParticleEmitter emitter;
    emitter.InitSimulation(info, kRange, 256.0f, 256.0f);
    // Seeded before the burst, so that random draws made there start from the same state on each
    // run.
    emitter.SeedRandom(1);
    emitter.EmitBurst();
    for (auto _ : state) {
        emitter.Update(40.0f);
        benchmark::DoNotOptimize(emitter.Particles());
    }
    // The count is read once, after the loop, so the rate relies on a steady population: 1000 live
    // over 500 iterations reports 500000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(emitter.LiveCount()));
    state.counters["live"] = static_cast<double>(emitter.LiveCount());
}

void BM_ParticleUpdate(benchmark::State& state) { RunUpdate(state, false); }
void BM_ParticleUpdateRotating(benchmark::State& state) { RunUpdate(state, true); }

}  // namespace

BENCHMARK(BM_ParticleUpdate)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ParticleUpdateRotating)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
