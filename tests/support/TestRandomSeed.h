#pragma once
// Every test program fixes the program's random seed (platform/RandomSeed.h) before its
// tests run, so particles, random parts and games choose the same on every run and machine.
#include <cstdint>

#include "platform/RandomSeed.h"

namespace Orvix::Test {

constexpr uint32_t kTestRandomSeed = 1;

inline void FixTestRandomSeed() { SetRandomSeed(kTestRandomSeed); }

}  // namespace Orvix::Test
