/*
 * Turns frame stamps into intervals by measuring from the time the previous Advance kept, with the
 * nominal interval where no distance can be measured.
 */
#include "media/FrameIntervalClock.h"

#include <cmath>

namespace Orvix {

double FrameIntervalClock::IntervalOfRate(int num, int den) {
    if (num <= 0 || den <= 0) return 0.0;
    const double rate = static_cast<double>(num) / den;
    return rate >= 1.0 && rate <= 1000.0 ? 1.0 / rate : 0.0;
}

void FrameIntervalClock::SetNominal(double seconds) {
    mNominal = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

double FrameIntervalClock::Advance(bool stamped, double stampSeconds) {
    stamped = stamped && std::isfinite(stampSeconds);
    if (!mStarted) {
        mStarted = true;
        mInterval = mNominal;
        mTime = stamped ? stampSeconds : 0.0;
    } else if (stamped && stampSeconds > mTime) {
        mInterval = stampSeconds - mTime;
        mTime = stampSeconds;
    } else {
        // With a nominal 0.04, an unstamped frame after 1.40 is put at 1.44, so a next stamp of
        // 1.48 measures 0.04 again.
        mInterval = mNominal;
        mTime += mNominal;
    }
    return mInterval;
}

}  // namespace Orvix
