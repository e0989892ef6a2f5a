/*
 * Turns pointer positions into a new place for one landmark without changing the face data. Pick
 * stores the press point and the held table index, Drag derives the pending position from them,
 * and TakeEditedPoints hands out a copy of the landmarks with that one replaced. The landmarks are
 * fetched anew on each call, so the dense face must outlive this state. CarryHiddenLipPoints uses
 * none of this state and works on such a copy, given the unedited landmarks to compare with.
 */
#include "photo/tool/PointEditState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvix {

const int kEditableLandmarks[kEditablePointCount] = {
    33, 35, 38, 40, 50, 44, 46, 48,                                   // eyebrows
    51, 53, 55, 57, 61, 63, 67, 65,                                   // eyes
    86, 87, 88, 89, 90, 91, 92, 99, 100, 101, 105, 104, 103, 96, 95, 94,  // mouth
    8,  16, 24};                                                      // contour

namespace {
constexpr float kPickRadius = 10.0f;

// A hidden lip landmark and its two editable neighbours on the lip line.
struct HiddenLipPoint {
    // Numbers of the 106-point layout, not indices into kEditableLandmarks.
    int point, first, second;
};
constexpr HiddenLipPoint kHiddenLipPoints[] = {{97, 86, 96}, {93, 92, 94}, {98, 86, 99}, {102, 92, 101}};
}  // namespace

void CarryHiddenLipPoints(const float* before, float* edited) {
    if (before == nullptr || edited == nullptr) return;
    for (const HiddenLipPoint& h : kHiddenLipPoints) {
        // Where the point lies between its neighbours (0 at the first, 1 at the second).
        const float ax = before[2 * h.first], ay = before[2 * h.first + 1];
        const float bx = before[2 * h.second] - ax, by = before[2 * h.second + 1] - ay;
        const float length2 = bx * bx + by * by;
        // Neighbours at x 0 and 10 and a point at x 4 give t = 40 / 100 = 0.4; if only the first
        // moves by 5, the point moves by 0.6 * 5 = 3. Coinciding neighbours would divide by zero
        // and take t = 0.
        float t = length2 > 0.0f ? ((before[2 * h.point] - ax) * bx + (before[2 * h.point + 1] - ay) * by) / length2 : 0.0f;
        t = std::min(std::max(t, 0.0f), 1.0f);
        for (int c = 0; c < 2; ++c) {
            const float moved = (1.0f - t) * (edited[2 * h.first + c] - before[2 * h.first + c]) +
                                t * (edited[2 * h.second + c] - before[2 * h.second + c]);
            edited[2 * h.point + c] = before[2 * h.point + c] + moved;
        }
    }
}

const float* PointEditState::Landmarks() const {
    if (mDense == nullptr) return nullptr;
    const DenseFaceBlock* block = mDense->Block(mFace);
    return block ? block->landmarks : nullptr;
}

int PointEditState::Nearest(float px, float py) const {
    const float* lm = Landmarks();
    if (lm == nullptr) return -1;
    // Landmark 33 sets the starting limit: when it is 4 pixels away, a landmark at 6 is not found.
    // The <= below lets 33 itself match.
    float best = std::hypot(px - lm[2 * 33], py - lm[2 * 33 + 1]);
    int found = -1;
    for (int i = 0; i < kEditablePointCount; ++i) {
        const int m = kEditableLandmarks[i];
        const float d = std::hypot(px - lm[2 * m], py - lm[2 * m + 1]);
        if (d < kPickRadius && d <= best) {
            found = i;
            best = d;
        }
    }
    return found;
}

bool PointEditState::Pick(float x, float y) {
    mPressX = x;
    mPressY = y;
    mDragging = false;
    const int i = Nearest(mScale * x, mScale * y);
    if (i >= 0) {
        const float* lm = Landmarks();
        mHeld = i;
        mHovered = i;
        mDragging = true;
        mNewX = lm[2 * kEditableLandmarks[i]];
        mNewY = lm[2 * kEditableLandmarks[i] + 1];
    }
    return mDragging;
}

void PointEditState::Drag(float x, float y) {
    const float* lm = Landmarks();
    if (mDragging && mHeld != -1 && lm != nullptr) {
        const int m = kEditableLandmarks[mHeld];
        // Measured from the press point, so the landmark does not jump to the pointer: landmark x
        // 100, pointer from 30 to 34 and scale 2 give 108.
        mNewX = lm[2 * m] + (x - mPressX) * mScale;
        mNewY = lm[2 * m + 1] + (y - mPressY) * mScale;
        return;
    }
    mHovered = Nearest(mScale * x, mScale * y);
}

bool PointEditState::TakeEditedPoints(float* out106) {
    const float* lm = Landmarks();
    if (!mDragging || mHeld < 0 || lm == nullptr || out106 == nullptr) return false;
    std::memcpy(out106, lm, sizeof(float) * kLandmarkCount106 * 2);
    const int m = kEditableLandmarks[mHeld];
    out106[2 * m] = mNewX;
    out106[2 * m + 1] = mNewY;
    mDragging = false;
    mHeld = -1;
    return true;
}

}  // namespace Orvix
