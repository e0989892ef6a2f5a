/*
 * Derives 32-bit seeds and stream numbers by bit mixing, from one process-wide fixed seed or else
 * from the clock and a counter.
 */
#include "platform/RandomSeed.h"

#include <atomic>
#include <chrono>
#include <random>

namespace Orvix {

namespace {

// Bit 32 set: a fixed seed in the low 32 bits.
std::atomic<uint64_t> sFixed{0};
std::atomic<uint64_t> sHandedOut{0};

// SplitMix64's finaliser: nearby inputs give unrelated outputs.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

// Bit 32 marks the seed as set, so a fixed seed of 0 still differs from none.
void SetRandomSeed(uint32_t seed) { sFixed.store((1ull << 32) | seed); }

void ClearRandomSeed() { sFixed.store(0); }

bool HasFixedRandomSeed() { return (sFixed.load() >> 32) != 0; }

uint32_t RandomSeed(uint32_t stream) {
    // Read once, so a concurrent change cannot split the test from the value used.
    const uint64_t fixed = sFixed.load();
    uint64_t base;
    if (fixed >> 32) {
        base = fixed & 0xFFFFFFFFull;
    } else {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        base = Mix(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())) ^
               sHandedOut.fetch_add(1);
    }
    return static_cast<uint32_t>(Mix(Mix(base) ^ stream) >> 32);
}

uint32_t RandomStreamOf(const std::string& name, uint32_t index) {
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the name
    // Unsigned, so bytes above 127 are not sign-extended into the hash.
    for (unsigned char c : name) hash = (hash ^ c) * 0x100000001B3ull;
    const auto stream = static_cast<uint32_t>(Mix(Mix(hash) ^ index) >> 32);
    return stream != 0 ? stream : 1u;
}

std::function<int()> SeededRandomSource(uint32_t stream) {
    // The engine lives in the closure: a copied source repeats the same numbers, and a later
    // SetRandomSeed does not reach it.
    return [engine = std::minstd_rand(RandomSeed(stream))]() mutable { return static_cast<int>(engine()); };
}

}  // namespace Orvix
