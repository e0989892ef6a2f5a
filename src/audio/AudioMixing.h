#pragma once
// The 16-bit sample rules of the mixer.
//   MixSamples: mixes `byteCount` bytes of `source` (scaled by min(volume, 1)) into
//     `destination` with the non-linear rule: same signs a + b -/+ a*b/32767, opposite
//     signs (or exactly one zero) 2(A + B) - 98304 - (A*B >> 15) with A = a + 32768,
//     B = b + 32768; results clip to +-32767. Nothing for volume <= 0 or a null buffer.
//   ScaleSamples: volume < 0, >= 1 or NaN leave the samples; 0 silences; otherwise each
//     sample becomes sample * volume, truncated.
#include <cstdint>

namespace SOLVANE {

void MixSamples(uint8_t* destination, const uint8_t* source, int byteCount, float volume);
void ScaleSamples(uint8_t* samples, int byteCount, float volume);

// The rule for one pair of samples (exposed for tests and benchmarks).
int16_t MixSample(int a, int b);

}  // namespace SOLVANE
