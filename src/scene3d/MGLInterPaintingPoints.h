#pragma once
// MGLInterPaintingPoints: turns the positions of a pointer stroke (press, moves, release)
// into a first-in-first-out queue of brush points spaced about evenly along the stroke.
//
// Modes: 0 raw (every position is a brush point), 1 linear (straight segments cut into
// pieces no longer than the spacing), 2 curve (a quadratic curve through the midpoints of
// successive positions, points spaced by arc length). Any other mode makes Begin, Move and
// End do nothing and return false. End never queues a point in any mode.
// Spacing: at least 0.1 (default 10.0); SetMode empties the queue.
// Coordinates are the caller's (frame pixels for the paint part); no clipping, no time.
// GL-free; used on one thread.
#include <cstdint>
#include <vector>

namespace Orvix {

struct PaintPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class MGLInterPaintingPoints {
public:
    MGLInterPaintingPoints() = default;
    virtual ~MGLInterPaintingPoints() = default;

    // Empties the queue, stores the mode unchecked and the spacing (values not above 0.1,
    // NaN included, give 0.1). Always true.
    virtual bool SetMode(int mode, float spacing);
    virtual bool Begin(PaintPoint p);
    virtual bool Move(PaintPoint p);
    virtual bool End(PaintPoint p);
    // The oldest queued point; false (out untouched) when the queue is empty.
    virtual bool PopPoint(PaintPoint* out);
    virtual bool Clear();
    virtual int32_t Count() const { return static_cast<int32_t>(mQueue.size()); }

    int Mode() const { return mMode; }
    float Spacing() const { return mSpacing; }
    float InverseSpacing() const { return mInverseSpacing; }

protected:
    virtual bool BeginRaw(PaintPoint p);
    virtual bool BeginLinear(PaintPoint p);
    virtual bool BeginCurve(PaintPoint p);
    virtual bool MoveRaw(PaintPoint p) { return BeginRaw(p); }
    virtual bool MoveLinear(PaintPoint p);
    virtual bool MoveCurve(PaintPoint p);
    virtual bool EndRaw(PaintPoint p) { return EndAny(p); }
    virtual bool EndLinear(PaintPoint p) { return EndAny(p); }
    virtual bool EndCurve(PaintPoint p) { return EndAny(p); }

private:
    static bool EndAny(PaintPoint) { return false; }
    // ceil(length x inverse spacing), at least 1.
    int StepCount(float length) const;

    int mMode = 0;
    float mSpacing = 10.0f;
    float mInverseSpacing = 0.1f;
    std::vector<PaintPoint> mQueue;  // oldest first
    PaintPoint mLinearAnchor;
    PaintPoint mCurveA, mCurveB, mCurveC, mCurveD;
};

}  // namespace Orvix
