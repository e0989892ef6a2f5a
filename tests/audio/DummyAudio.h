#pragma once
// Tests run without a sound card: SDL's "dummy" audio driver plays into nothing at the
// device's pace. Set before SDL's audio starts.
#include <cstdlib>

namespace Orvix::Test {

inline void UseDummyAudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

}  // namespace Orvix::Test
