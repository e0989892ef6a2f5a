/*
 * Runs the memory game as a state machine driven by elapsed milliseconds and taps. ChangeState is
 * the way into a state: it stores the number and OnEnter restarts the state clock and queues the
 * entry effects. Step advances the clocks, queues a decode when a video frame changes, and moves
 * on when a run or delay has ended. Tap acts in two states, to pick a card and to start a new
 * round. Events are queued in the order they must be carried out.
 */
#include "parts/rules/PickPairGame.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/RandomSeed.h"

namespace Orvix {

const char* PickPairStateName(int32_t state) {
    static const char* const kNames[] = {"UNCOVERING", "UNCOVERED", "COVERING", "PICKABLE", "PICKING",
                                         "WRONG_PICK", "UNPICKING", "LOSE",     "WIN",      "RESETABLE"};
    return state >= 0 && state <= 9 ? kNames[state] : "NONE";
}

// SetRandom can replace this source; with an empty function Random gives 0, which the shuffle
// copes with.
PickPairGame::PickPairGame() : mRandom(SeededRandomSource()) {}

// The timer cell takes no card number, so cells above it shift down by one: cell 3 is card 3, cell
// 5 is card 4.
int PickPairGame::CardOfCell(int cell) {
    if (cell < 0 || cell > 8 || cell == 4) return -1;
    return cell < 4 ? cell : cell - 1;
}

int PickPairGame::CellOfCard(int card) { return card < 4 ? card : card + 1; }

// On a 300 x 500 board the grid starts at y 100 with cells of 100: the point (250, 150) gives
// column 2, row 0, thus cell 6 and card 5.
int PickPairGame::CardAt(float x, float y, int boardWidth, int boardHeight) {
    const float yy = y - static_cast<float>((boardHeight - boardWidth) / 2);
    if (!(yy > 0.0f && yy < static_cast<float>(boardWidth))) return -1;
    const float s = static_cast<float>(boardWidth / 3);
    if (s <= 0.0f || x < 0.0f) return -1;
    const int column = static_cast<int>(x / s), row = static_cast<int>(yy / s);
    // The cell size is a whole number, so a width that does not divide by 3 leaves a thin rest: at
    // width 100 cells are 33 wide and x 99.5 gives column 3, which is refused.
    if (column < 0 || column > 2 || row < 0 || row > 2) return -1;
    return CardOfCell(3 * column + row);
}

bool PickPairGame::AllUncovered() const {
    return std::all_of(cards.begin(), cards.end(), [](const PickPairCard& c) { return c.state == 2; });
}

void PickPairGame::ChangeState(int32_t next) {
    if (boardReady && (state < 0 || state > 9) && state != kPickNone) OV_LOGE("MakeupPickPairPart:invalid state");
    state = next;
    OnEnter();
}

void PickPairGame::OnEnter() {
    stateTimeMs = 0.0f;
    switch (state) {
        case kPickUncovering:
            lastPick = thisPick = -1;
            mEvents.push_back({PickPairEventKind::RestartLogo});
            // Entering PICKABLE again does not reset the countdown, so the time limit spans all
            // picks of a round.
            gameTimeMs = 0.0f;
            mEvents.push_back({PickPairEventKind::DecodeTimer, 0});
            timerFrame = 0;
            for (int i = 0; i < 8; ++i) {
                int v = 0;
                // Bounded draws; the index left over is taken when the source misbehaves.
                for (int attempt = 0;; ++attempt) {
                    // The second modulo brings a negative draw into range: -3 becomes 5.
                    v = ((Random() % 8) + 8) % 8;
                    bool used = false;
                    for (int k = 0; k < i; ++k) used = used || cards[k].makeup == v;
                    if (!used) break;
                    if (attempt > 256) {
                        // Takes the lowest index not yet dealt. One exists because fewer than
                        // eight cards precede this one, so the deal remains a permutation of 0 to
                        // 7 even if the source repeats one number forever.
                        for (v = 0; v < 8; ++v) {
                            bool taken = false;
                            for (int k = 0; k < i; ++k) taken = taken || cards[k].makeup == v;
                            if (!taken) break;
                        }
                        break;
                    }
                }
                cards[i] = {v, 0};
            }
            coverFrame = 0;
            break;
        case kPickUncovered:
        case kPickPickable:
            // The makeup videos start over whenever they come into view again.
            makeupClockMs = 0.0f;
            break;
        case kPickPicking:
            mEvents.push_back({PickPairEventKind::Sound, 0, 0, "UnCover"});
            break;
        case kPickUnpicking:
            mEvents.push_back({PickPairEventKind::Sound, 0, 0, "Cover"});
            break;
        case kPickLose:
            mEvents.push_back({PickPairEventKind::Post, 1});
            mEvents.push_back({PickPairEventKind::RestartLose});
            mEvents.push_back({PickPairEventKind::Sound, 0, 0, "Lose"});
            break;
        case kPickWin:
            mEvents.push_back({PickPairEventKind::Post, 2});
            mEvents.push_back({PickPairEventKind::RestartWin});
            mEvents.push_back({PickPairEventKind::Sound, 0, 0, "Win"});
            break;
        case kPickResetable:
            // Distinguishes the endings once the state number no longer does: true after a win,
            // false after a loss in play.
            allUncovered = AllUncovered();
            break;
        case kPickCovering:
        case kPickWrongPick:
            break;
        default:
            if (boardReady) OV_LOGE("MakeupPickPairPart:invalid state");
            break;
    }
}

// Maps the makeup clock to a looping frame per video and queues a decode on change. The loop has n
// - 1 steps, so the last frame is not shown: with 5 frames of 50 ms, 220 ms gives step 4 and wraps
// to frame 0. A single frame is handled apart, as the modulo would divide by zero.
void PickPairGame::StepMakeupVideos() {
    for (size_t i = 0; i < makeupFrameCounts.size(); ++i) {
        const int64_t n = makeupFrameCounts[i];
        if (n <= 0) continue;
        const float interval = i < makeupFrameIntervalsMs.size() ? makeupFrameIntervalsMs[i] : 50.0f;
        const int32_t frame =
            n == 1 ? 0 : static_cast<int32_t>(static_cast<int64_t>(interval > 0 ? makeupClockMs / interval : 0) % (n - 1));
        if (i < makeupFrames.size() && frame != makeupFrames[i]) {
            makeupFrames[i] = frame;
            mEvents.push_back({PickPairEventKind::DecodeMakeup, static_cast<int32_t>(i), frame});
        }
    }
}

// The frame follows from the time in the state, so a long step skips frames instead of slowing the
// run. With 10 frames of 50 ms, 120 ms gives frame 2 forwards and frame 7 backwards. An interval
// of zero or less jumps to the end.
bool PickPairGame::StepCover(bool forwards) {
    const int64_t n = coverFrames;
    if (n <= 0) return true;  // no cover video: each run ends at once
    const int64_t t = coverFrameIntervalMs > 0 ? static_cast<int64_t>(stateTimeMs / coverFrameIntervalMs) : n;
    const int32_t f = static_cast<int32_t>(forwards ? std::min<int64_t>(n - 1, t) : n - std::min<int64_t>(n - 1, t) - 1);
    const int32_t end = forwards ? static_cast<int32_t>(n - 1) : 0;
    if (f != coverFrame) {
        mEvents.push_back({PickPairEventKind::DecodeCover, f});
        coverFrame = f;
        // The keep events copy the cover frame texture, so they must follow the decode of the end
        // frame.
        if (coverFrame == end) {
            if (forwards && !haveUncovered) {
                mEvents.push_back({PickPairEventKind::KeepUncovered});
                haveUncovered = true;
            } else if (!forwards && !haveCovered) {
                mEvents.push_back({PickPairEventKind::KeepCovered});
                haveCovered = true;
            }
        }
    }
    return f == end;
}

void PickPairGame::Step(float dt) {
    stateTimeMs += dt;
    makeupClockMs += dt;
    // This range test relies on the numeric order of the states from PICKABLE to UNPICKING.
    if (state >= kPickPickable && state <= kPickUnpicking) {
        gameTimeMs += dt;
        if (timerFrames > 0) {
            // The timer video shows one frame per second and holds its last: 12400 ms gives frame
            // 12 if there are that many.
            const int32_t f = static_cast<int32_t>(std::min<int64_t>(timerFrames - 1, static_cast<int64_t>(gameTimeMs / 1000.0f)));
            if (f != timerFrame) {
                mEvents.push_back({PickPairEventKind::DecodeTimer, f});
                timerFrame = f;
            }
        }
    }
    switch (state) {
        case kPickUncovering:
            if (StepCover(true)) ChangeState(kPickUncovered);
            break;
        case kPickUncovered:
            StepMakeupVideos();
            if (stateTimeMs >= showHintDeltaMs) ChangeState(kPickCovering);
            break;
        case kPickCovering:
            if (StepCover(false)) ChangeState(kPickPickable);
            break;
        case kPickPickable:
            // Time running out during PICKING or UNPICKING takes effect after the cover run, so a
            // last pair tapped in time can still win.
            if (gameTimeMs >= timeLimitMs) ChangeState(kPickLose);
            else StepMakeupVideos();
            break;
        case kPickPicking:
            if (StepCover(true)) {
                cards[thisPick].state = 2;
                // No earlier pick is waiting, so this card becomes the first of a pair and play
                // goes on.
                if (lastPick == -1) {
                    lastPick = thisPick;
                    thisPick = -1;
                    ChangeState(kPickPickable);
                } else if (cards[thisPick].Pair() != cards[lastPick].Pair()) {
                    ChangeState(kPickWrongPick);
                } else {
                    lastPick = thisPick = -1;
                    // The tapped card was set to uncovered above, so this count includes it.
                    ChangeState(AllUncovered() ? kPickWin : kPickPickable);
                }
            }
            break;
        case kPickWrongPick:
            if (gameTimeMs >= timeLimitMs) {
                ChangeState(kPickLose);
            } else if (stateTimeMs >= wrongPickDeltaMs) {
                // Both picks are kept through UNPICKING, which needs them to cover the same two
                // cards.
                cards[thisPick].state = 3;
                cards[lastPick].state = 3;
                ChangeState(kPickUnpicking);
            }
            break;
        case kPickUnpicking:
            if (StepCover(false)) {
                cards[thisPick].state = 0;
                cards[lastPick].state = 0;
                lastPick = thisPick = -1;
                ChangeState(kPickPickable);
            }
            break;
        case kPickLose:
            if (stateTimeMs >= loseDeltaMs) ChangeState(kPickResetable);
            break;
        case kPickWin:
            if (stateTimeMs >= winDeltaMs) ChangeState(kPickResetable);
            break;
        case kPickResetable:
            break;
        default:
            if (boardReady) OV_LOGE("MakeupPickPairPart:invalid state");
            break;
    }
}

void PickPairGame::Tap(float x, float y, int boardWidth, int boardHeight, const float* button) {
    if (state == kPickPickable) {
        const int card = CardAt(x, y, boardWidth, boardHeight);
        // Requiring a covered card also keeps the first pick from being tapped again and matched
        // with itself.
        if (card < 0 || cards[card].state != 0) return;
        OV_LOGE("tap mLastPick:%d,mThisPick:%d", lastPick, thisPick);
        thisPick = card;
        cards[card].state = 1;
        ChangeState(kPickPicking);
    } else if (state == kPickResetable) {
        // Points exactly on the button's edge do not count, and without a button no tap restarts
        // the game.
        if (button && x > button[0] && x < button[2] && y > button[1] && y < button[3]) ChangeState(kPickUncovering);
    }
}

}  // namespace Orvix
