#include "parts/rules/PuzzleBoard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "platform/RandomSeed.h"

namespace Orvix {

PuzzleBoard::PuzzleBoard() : mRandom(SeededRandomSource()) {}

bool PuzzleBoard::SetSize(int rows, int columns, const char* text) {
    if (rows < 2 || columns < 2 || rows > kMaxPuzzleSlots || columns > kMaxPuzzleSlots ||
        rows * columns > kMaxPuzzleSlots) {
        OV_LOGE("MakeupPuzzlePart::ReadConfig(): \"Size\" \"%s\": %d x %d refused (each at least 2, "
                "at most %d slots); keeping %d x %d",
                text ? text : "", rows, columns, kMaxPuzzleSlots, mRows, mColumns);
        return false;
    }
    mRows = rows;
    mColumns = columns;
    return true;
}

bool PuzzleBoard::SetSizeText(const char* text) {
    int rows = 0, columns = 0;
    if (!text || std::sscanf(text, "%d,%d", &rows, &columns) != 2) {
        OV_LOGE("MakeupPuzzlePart::ReadConfig(): \"Size\" \"%s\" is not \"rows,columns\"; keeping %d x %d",
                text ? text : "", mRows, mColumns);
        return false;
    }
    return SetSize(rows, columns, text);
}

void PuzzleBoard::Prepare() {
    const int n = SlotCount();
    if (mMissingSlot < 0 || mMissingSlot >= n) mMissingSlot = Random() % n;
    mTiles.assign(n, PuzzleTile());
    if (mScrambleLength <= 0) {
        mScrambleLength = 5 * n;
        OV_LOGI("puzzle:random degree is not set");
    }
    ResetTiles();
}

void PuzzleBoard::SlotCentre(int slot, float* x, float* y) const {
    const int r = slot / mColumns, c = slot % mColumns;
    *x = static_cast<float>(2 * c - mColumns + 1);
    *y = static_cast<float>(2 * r - mRows + 1);
}

void PuzzleBoard::CancelDrag() {
    if (mDragSlot >= 0 && mDragSlot < SlotCount()) {
        PuzzleTile& tile = mTiles[mDragSlot];
        std::copy(mSavedPosition, mSavedPosition + 3, tile.position);
        tile.dirty = true;
    }
    mDragSlot = -1;
    mDragOffset[0] = mDragOffset[1] = mDragOffset[2] = 0.0f;
}

void PuzzleBoard::ResetTiles() {
    // The tiles change slots under a drag in progress: it is cancelled (the finger stays
    // active until it lifts, so a second finger is still ignored), and the drop that follows
    // moves nothing.
    CancelDrag();
    mSlidesMade = 0;
    const int n = SlotCount();
    mTiles.resize(n);
    int next = 0;
    for (int s = 0; s < n; ++s) {
        PuzzleTile& t = mTiles[s];
        t.dirty = true;
        SlotCentre(s, &t.position[0], &t.position[1]);
        t.position[2] = 0.0f;
        t.id = s == mMissingSlot ? -1 : next++;
    }
    mHole = mMissingSlot;
    mLastDirection = 0;
}

void PuzzleBoard::ShuffleStep() {
    if (mSlidesMade == mScrambleLength) return;
    ++mSlidesMade;
    const int offset[4] = {-1, 1, mColumns, -mColumns};
    const int r = mHole / mColumns, c = mHole % mColumns;
    // The legal directions: inside the grid and not undoing the previous slide. On a grid
    // of at least 2 x 2 there are always one or more.
    int legal[4];
    int count = 0;
    for (int d = 0; d < 4; ++d) {
        if ((c == 0 && d == 0) || (c == mColumns - 1 && d == 1) || (r == 0 && d == 3) ||
            (r == mRows - 1 && d == 2) || offset[mLastDirection] == -offset[d])
            continue;
        legal[count++] = d;
    }
    if (count == 0) return;
    // Draw like the original (rand() % 4, again until legal), bounded: after 64 refused
    // draws the first legal direction is taken.
    int d = -1;
    for (int attempt = 0; attempt < 64 && d < 0; ++attempt) {
        const int candidate = ((Random() % 4) + 4) % 4;
        if (std::find(legal, legal + count, candidate) != legal + count) d = candidate;
    }
    if (d < 0) d = legal[0];
    mLastDirection = d;
    const int t = mHole + offset[d];
    mTiles[mHole].id = mTiles[t].id;
    mTiles[t].id = -1;
    mHole = t;
}

void PuzzleBoard::Shuffle() {
    ResetTiles();
    while (mSlidesMade != mScrambleLength) ShuffleStep();
}

bool PuzzleBoard::IsSolved() const {
    int counter = 0;
    for (int s = 0; s < SlotCount(); ++s) {
        if (s == mMissingSlot) {
            if (mTiles[s].id != -1) return false;
        } else if (mTiles[s].id != counter++) {
            return false;
        }
    }
    return true;
}

std::vector<int> PuzzleBoard::Ids() const {
    std::vector<int> ids;
    for (const PuzzleTile& t : mTiles) ids.push_back(t.id);
    return ids;
}

int PuzzleBoard::HomeSlot(int tileId) const {
    int k = 0;
    for (int s = 0; s < SlotCount(); ++s) {
        if (s == mMissingSlot) continue;
        if (k++ == tileId) return s;
    }
    return -1;
}

bool PuzzleBoard::TouchDown(float x, float y, int finger, bool visible, float mw, float mh) {
    if (mActiveFinger != -1 || !ScrambleDone()) return false;
    mActiveFinger = finger;
    if (!visible) return false;
    // A pending drag is finished as a release would (the new finger stays active).
    const bool solved = mDragSlot >= 0 && FinishDrag();
    // Written so that a touch or board size that is no number lands outside.
    if (!(x >= 0 && y >= 0 && x < mw && y < mh)) return solved;
    mDragStart[0] = x;
    mDragStart[1] = y;
    // In float, x / (mw / columns) can round up to the column count just below the
    // board's edge: the slot is kept inside the grid.
    const int column = std::min(static_cast<int>(x / (mw / mColumns)), mColumns - 1);
    const int row = std::min(static_cast<int>(y / (mh / mRows)), mRows - 1);
    mDragSlot = row * mColumns + column;
    std::copy(mTiles[mDragSlot].position, mTiles[mDragSlot].position + 3, mSavedPosition);
    if (mTiles[mDragSlot].id == -1) mDragSlot = -1;
    mDragOffset[0] = mDragOffset[1] = mDragOffset[2] = 0.0f;
    return solved;
}

void PuzzleBoard::TouchMove(float x, float y, int finger, bool visible, float mw, float mh) {
    if (!ScrambleDone() || finger != mActiveFinger || !visible || mDragSlot < 0) return;
    const float dx = x - mDragStart[0], dy = y - mDragStart[1];
    const float tw = mw / mColumns, th = mh / mRows;
    float ox = 0.0f, oy = 0.0f;
    int dirX = 0, dirY = 0;
    if (std::fabs(dx) > std::fabs(dy)) {
        ox = std::clamp(2.0f * dx / tw, -2.0f, 2.0f);
        dirX = dx > 0 ? 1 : -1;
    } else {
        oy = std::clamp(2.0f * dy / th, -2.0f, 2.0f);
        dirY = dy > 0 ? 1 : -1;
    }
    const int column = mDragSlot % mColumns + dirX, row = mDragSlot / mColumns + dirY;
    if (column < 0 || column >= mColumns || row < 0 || row >= mRows) return;
    if (mTiles[row * mColumns + column].id != -1) return;
    PuzzleTile& tile = mTiles[mDragSlot];
    tile.position[0] = mSavedPosition[0] + ox;
    tile.position[1] = mSavedPosition[1] + oy;
    tile.position[2] = mSavedPosition[2];
    tile.dirty = true;
    mDragOffset[0] = ox;
    mDragOffset[1] = oy;
    mDragOffset[2] = 0.0f;
}

bool PuzzleBoard::TouchUp(int finger, bool visible) {
    if (finger != mActiveFinger) return false;
    mActiveFinger = -1;
    if (!ScrambleDone() || !visible || mDragSlot < 0) return false;
    return FinishDrag();
}

bool PuzzleBoard::FinishDrag() {
    PuzzleTile& tile = mTiles[mDragSlot];
    std::copy(mSavedPosition, mSavedPosition + 3, tile.position);
    tile.dirty = true;
    const int row = mDragSlot / mColumns, column = mDragSlot % mColumns;
    int target = mDragSlot;
    if (mDragOffset[0] > 1.0f && column + 1 < mColumns) target = mDragSlot + 1;
    else if (mDragOffset[0] < -1.0f && column > 0) target = mDragSlot - 1;
    else if (mDragOffset[1] > 1.0f && row + 1 < mRows) target = mDragSlot + mColumns;
    else if (mDragOffset[1] < -1.0f && row > 0) target = mDragSlot - mColumns;
    // A tile moves only into the empty slot: nothing is ever overwritten.
    if (target != mDragSlot && tile.id != -1 && mTiles[target].id == -1) {
        mTiles[target].id = tile.id;
        tile.id = -1;
        mHole = mDragSlot;
    }
    mDragSlot = -1;
    return IsSolved();
}

}  // namespace Orvix
