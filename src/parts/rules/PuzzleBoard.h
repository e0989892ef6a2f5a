#pragma once
// PuzzleBoard: the sliding-tile board of the face puzzle (GL-free).
//
// rows x columns slots (slot = row * columns + column, row 0 first); one slot, the
// missing slot, is empty in the solved picture. Tile k's home is the k-th slot that is
// not the missing slot; slots hold tile ids, -1 the empty one. A slot's centre in tile
// units is (2c - columns + 1, 2r - rows + 1); neighbours are 2 apart.
//
// A scramble is `scrambleLength` random slides of the empty slot, never leaving the grid
// and never undoing the previous slide (the first slide after a reset is never +1).
// Touches (material space, side x side pixels) drag a tile that borders the empty slot;
// a drop past half a slot moves it into the empty slot (a tile never lands on another);
// every drop runs the solved test. Touches are ignored while the scramble runs; a scramble
// (or any reset of the tiles) cancels a drag in progress.
//
// Grids below 2 x 2 (where a scramble can run out of moves) and above kMaxPuzzleSlots
// slots (the shader's matrix array) are refused: SetSize logs and keeps the size.
#include <cstdint>
#include <functional>
#include <vector>

namespace Orvix {

constexpr int kMaxPuzzleSlots = 64;

struct PuzzleTile {
    int32_t id = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    bool dirty = true;
};

class PuzzleBoard {
public:
    using RandomFn = std::function<int()>;

    PuzzleBoard();

    // False (logged with the text) for a size outside 2 .. kMaxPuzzleSlots.
    bool SetSize(int rows, int columns, const char* text = nullptr);
    // Reads "%d,%d" (rows, columns); false and the size kept when it does not scan or is
    // refused.
    bool SetSizeText(const char* text);
    void SetMissingSlot(int slot) { mMissingSlot = slot; }
    void SetScrambleLength(int length) { mScrambleLength = length; }
    void SetRandom(RandomFn random) { mRandom = std::move(random); }

    // Missing slot chosen at random when out of range; scramble length 5 x slots when not
    // set (logged); tiles solved, scramble restarted.
    void Prepare();
    // Solved tiles, scramble restarted; a drag in progress is cancelled.
    void ResetTiles();
    // Drops the drag in progress without moving any tile (the tile back at its slot).
    void CancelDrag();
    // One random slide (nothing when the scramble is complete).
    void ShuffleStep();
    // ResetTiles, then the whole scramble at once.
    void Shuffle();
    bool ScrambleDone() const { return mSlidesMade == mScrambleLength; }
    bool IsSolved() const;

    // Touch handling in material coordinates of a materialWidth x materialHeight board.
    // True when finishing a pending drag left the board solved.
    bool TouchDown(float x, float y, int finger, bool visible, float materialWidth, float materialHeight);
    void TouchMove(float x, float y, int finger, bool visible, float materialWidth, float materialHeight);
    // True when the drop left the board solved (the owner posts the win).
    bool TouchUp(int finger, bool visible);

    int Rows() const { return mRows; }
    int Columns() const { return mColumns; }
    int SlotCount() const { return mRows * mColumns; }
    int MissingSlot() const { return mMissingSlot; }
    int ScrambleLength() const { return mScrambleLength; }
    int SlidesMade() const { return mSlidesMade; }
    int Hole() const { return mHole; }
    int LastDirection() const { return mLastDirection; }
    int DragSlot() const { return mDragSlot; }
    int ActiveFinger() const { return mActiveFinger; }
    const float* DragOffset() const { return mDragOffset; }
    std::vector<PuzzleTile>& Tiles() { return mTiles; }
    const std::vector<PuzzleTile>& Tiles() const { return mTiles; }
    // Tile ids by slot.
    std::vector<int> Ids() const;
    // Home slot of tile k.
    int HomeSlot(int tileId) const;
    void SlotCentre(int slot, float* x, float* y) const;

private:
    // Drops the dragged tile (moved when dragged past half a slot); true when solved.
    bool FinishDrag();
    int Random() { return mRandom ? mRandom() : 0; }

    int mRows = 2;
    int mColumns = 2;
    int mMissingSlot = -1;
    int mScrambleLength = 0;
    int mSlidesMade = 0;
    int mHole = 0;
    int mLastDirection = 0;
    std::vector<PuzzleTile> mTiles;
    float mDragStart[2] = {0.0f, 0.0f};
    int mDragSlot = -1;
    float mSavedPosition[3] = {0.0f, 0.0f, 0.0f};
    float mDragOffset[3] = {0.0f, 0.0f, 0.0f};
    int mActiveFinger = -1;
    RandomFn mRandom;
};

}  // namespace Orvix
