#pragma once
// The seed of the program's random choices (particles, random parts, games, shader random
// values). Each user keeps its own generator and takes its seed here when it starts.
//
// By default a seed comes from the clock, mixed with a count of the seeds handed out, so
// two users started together still differ. SetRandomSeed fixes it for the whole process:
// the headless renderer and the tests set it, so that a run repeats exactly. With a fixed
// seed the value depends only on that seed and the stream asked for (a user's own number,
// e.g. an emitter's id), never on how many seeds were handed out before.
#include <cstdint>
#include <functional>
#include <string>

namespace Orvix {

// From now on RandomSeed gives the fixed seed's values.
void SetRandomSeed(uint32_t seed);
// Back to seeds from the clock.
void ClearRandomSeed();
// Whether a fixed seed is set.
bool HasFixedRandomSeed();

// A seed for the generator of one user: mixed from the fixed seed and stream, or from the
// clock. Thread-safe.
uint32_t RandomSeed(uint32_t stream = 0);

// The stream of one user of a material: from a stable name (the material file's folder
// and name, not where the library lies) and the user's place in it (a part's index in the
// material), so two users of one material draw apart and each draws alike on every run.
// Never 0 (stream 0 is a user without such a place).
uint32_t RandomStreamOf(const std::string& name, uint32_t index);

// A source of random ints 0 .. 2^31 - 2 of its own (std::minstd_rand) seeded with
// RandomSeed(stream): the default random source of the parts and games.
std::function<int()> SeededRandomSource(uint32_t stream = 0);

}  // namespace Orvix
