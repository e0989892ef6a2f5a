#pragma once
// PickPairGame: the states, timing, shuffle, taps and countdown of the pick-pair memory
// game, GL-free.
//
// Eight cards on a 3 x 3 board around the timer cell (cell = 3 x column + row; card i in
// cell i below 4, cell i + 1 from 4 on). Card makeup index 0..7, pair = index / 2; card
// state 0 covered, 1 uncovering, 2 uncovered, 3 covering.
// States: UNCOVERING (cover video forwards on all cards) -> UNCOVERED (ShowHintDelta)
// -> COVERING (backwards) -> PICKABLE <-> PICKING (forwards on the tapped card) ->
// WRONG_PICK (WrongPickDelta) -> UNPICKING (backwards on both) -> ... -> WIN or LOSE
// (time limit) -> RESETABLE -> (tap on the button) UNCOVERING. The countdown runs in
// PICKABLE to UNPICKING and is tested in PICKABLE and WRONG_PICK.
// Effects on the outside (video frames to decode, sounds, part messages, animations)
// are appended to Events(); the owner carries them out and clears them.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Orvix {

enum PickPairState : int32_t {
    kPickNone = -1,
    kPickUncovering = 0,
    kPickUncovered = 1,
    kPickCovering = 2,
    kPickPickable = 3,
    kPickPicking = 4,
    kPickWrongPick = 5,
    kPickUnpicking = 6,
    kPickLose = 7,
    kPickWin = 8,
    kPickResetable = 9,
};

const char* PickPairStateName(int32_t state);

struct PickPairCard {
    int32_t makeup = 0;
    int32_t state = 0;
    int32_t Pair() const { return makeup / 2; }
};

enum class PickPairEventKind {
    DecodeCover,      // frame -> the cover frame texture
    KeepUncovered,    // copy the cover frame texture as the uncovered picture (once)
    KeepCovered,      // copy it as the covered picture (once)
    DecodeTimer,      // frame
    DecodeMakeup,     // index, frame
    Post,             // code
    Sound,            // name: "UnCover", "Cover", "Win", "Lose"
    RestartLogo,
    RestartWin,
    RestartLose,
};

struct PickPairEvent {
    PickPairEvent(PickPairEventKind k, int32_t first = 0, int32_t second = 0, std::string text = std::string())
        : kind(k), a(first), b(second), name(std::move(text)) {}
    PickPairEventKind kind;
    int32_t a = 0;  // frame, code or index
    int32_t b = 0;  // frame of a makeup video
    std::string name;
    bool operator==(const PickPairEvent& o) const {
        return kind == o.kind && a == o.a && b == o.b && name == o.name;
    }
};

class PickPairGame {
public:
    using RandomFn = std::function<int()>;

    PickPairGame();

    // Card of a cell (-1 for the timer cell 4 or a cell outside 0..8), and the reverse.
    static int CardOfCell(int cell);
    static int CellOfCard(int card);
    // Card under a point of the board's material space (boardWidth x boardHeight; the
    // grid is the boardWidth square centred vertically); -1 outside, on the timer cell.
    static int CardAt(float x, float y, int boardWidth, int boardHeight);

    void ChangeState(int32_t state);
    void Step(float dtMs);
    // A tap in board material space; button = the button's rectangle (x0, y0, x1, y1)
    // on the board, or null without a button.
    void Tap(float x, float y, int boardWidth, int boardHeight, const float* button);

    void SetRandom(RandomFn random) { mRandom = std::move(random); }
    std::vector<PickPairEvent>& Events() { return mEvents; }

    // Videos as the game sees them: frame counts and frame intervals.
    int64_t coverFrames = 0;
    float coverFrameIntervalMs = 50.0f;
    int64_t timerFrames = 0;
    std::vector<int64_t> makeupFrameCounts;
    std::vector<float> makeupFrameIntervalsMs;
    std::vector<int32_t> makeupFrames;  // frame shown per makeup video, -1 none yet
    bool haveUncovered = false;
    bool haveCovered = false;

    float showHintDeltaMs = 1500.0f, wrongPickDeltaMs = 500.0f, winDeltaMs = 3000.0f, loseDeltaMs = 3000.0f;
    float timeLimitMs = 30000.0f;
    bool boardReady = false;

    int32_t state = kPickNone;
    std::array<PickPairCard, 8> cards{};
    bool allUncovered = false;
    float stateTimeMs = 0.0f, gameTimeMs = 0.0f, makeupClockMs = 0.0f;
    int32_t lastPick = -1, thisPick = -1;
    int32_t coverFrame = 0;
    int32_t timerFrame = 0;

private:
    void OnEnter();
    void StepMakeupVideos();
    // One cover frame forwards (or backwards); true at the end of the run.
    bool StepCover(bool forwards);
    bool AllUncovered() const;
    int Random() { return mRandom ? mRandom() : 0; }

    RandomFn mRandom;
    std::vector<PickPairEvent> mEvents;
};

}  // namespace Orvix
