#pragma once
// FrameIntervalClock: the time each decoded frame of a clip stands for, from its time stamp.
//
// A frame's interval is the distance from the frame before it. The first frame of the clip,
// and the first again after each rewind, has none: it stands for the stream's nominal
// interval (1 / frame rate), whatever its stamp. A stream's stamps need not start at 0
// (MPEG-TS, an MP4 that keeps its stamps start at 1.4 s and more), so intervals are only
// ever measured between two frames of the same pass.
// A frame without a stamp, or with one not after the frame before (a damaged or cut stream),
// stands for the nominal interval too and is taken to lie that far after the frame before.
// With no nominal interval known (0), such frames stand for 0: "no interval yet".
// Plain arithmetic, single-threaded.

namespace Orvix {

class FrameIntervalClock {
public:
    // Seconds a frame of a stream at num / den frames a second stands for; 0 when the rate is
    // unknown or not usable (below 1 or above 1000 frames a second).
    static double IntervalOfRate(int num, int den);

    // Seconds; 0 or anything not a usable number: unknown.
    void SetNominal(double seconds);
    double Nominal() const { return mNominal; }
    // The next frame begins the clip again (opening, rewinding).
    void Restart() { mStarted = false; }
    // The next frame, with its stamp in seconds when it has one: its interval, which
    // Interval() keeps until the next frame; Time() becomes the frame's time.
    double Advance(bool stamped, double stampSeconds);

    double Interval() const { return mInterval; }
    double Time() const { return mTime; }
    // A frame was given since the last Restart.
    bool Started() const { return mStarted; }

private:
    double mNominal = 0.0;
    double mInterval = 0.0;
    double mTime = 0.0;
    bool mStarted = false;
};

}  // namespace Orvix
