#pragma once
// Wall-clock time in tests. An upper bound on how long something takes ("returns promptly",
// "loads at once") is checked in the optimised build only: the sanitizer build
// (OV_INSTRUMENTED_BUILD) runs many times slower, more so on a busy machine, and there a
// test checks the outcome alone (a hang still ends in CTest's timeout). A poll for
// something another thread does waits up to kPatience, which costs nothing when it comes.
#include <chrono>

namespace Orvix::Test {

#ifdef OV_INSTRUMENTED_BUILD
inline constexpr bool kTimeBoundsChecked = false;
#else
inline constexpr bool kTimeBoundsChecked = true;
#endif

inline constexpr std::chrono::seconds kPatience{60};

}  // namespace Orvix::Test
