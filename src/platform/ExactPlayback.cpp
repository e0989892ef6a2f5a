/*
 * Holds the exact-playback switch in one atomic that threads share unlocked.
 */
#include "platform/ExactPlayback.h"

#include <atomic>

namespace Orvix {

namespace {
std::atomic<bool> sExact{false};
}

void SetExactPlayback(bool on) { sExact.store(on); }

bool ExactPlayback() { return sExact.load(); }

}  // namespace Orvix
