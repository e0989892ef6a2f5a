/*
 * Steps the game through its phases, with each render split into Begin and End around the owner's
 * field update. Begin says what to draw and advances the warning and pause clocks; End reads the
 * score after the update and decides whether the game, crazy or pause phase is over. Both drive
 * the field through SetGameConfig, ClearSprites and its spawning flag.
 */
#include "parts/rules/FaceDancePhase.h"

#include "parts/rules/FaceDanceControl.h"

namespace Orvix {

namespace {
constexpr float kSequenceFrameMs = 41.666668f;
constexpr float kPauseS = 1.0f;

// Rounds down, so a frame stays up for its full 41.67 ms.
int64_t FrameAt(float seconds) { return static_cast<int64_t>(seconds * 1000.0f / kSequenceFrameMs); }
}  // namespace

FaceDanceFrame FaceDancePhase::Begin(float frameSeconds, float gameClock, int64_t readyFrames,
                                     int64_t warningFrames, FaceDanceControl& control) {
    mFrameSeconds = frameSeconds;
    // Remembers the phase this render started in. End goes by it, so a phase entered during Begin
    // is not also ended in the same render.
    mRunning = state;
    FaceDanceFrame f;
    f.state = state;
    const int score = control.Score();
    switch (state) {
    case kDanceReady: {
        const int64_t index = FrameAt(gameClock);
        if (index < readyFrames) {
            f.video = kReadyVideo;
            f.videoFrame = index;
        } else {
            state = kDanceGame;
        }
        break;
    }
    case kDanceGame:
        f.drawProgress = true;
        // With a base of 1200, a score of 1500 and crazyPoints of 1000 the bar stands at 0.3.
        f.progress = crazyPoints > 0 ? static_cast<float>(score - crazyBaseScore) / crazyPoints : 1.0f;
        f.runControl = true;
        break;
    case kDanceWarning: {
        warningElapsed += frameSeconds;
        const int64_t index = FrameAt(warningElapsed);
        if (index < warningFrames) {
            f.video = kWarningVideo;
            f.videoFrame = index;
        } else {
            // Zeroed for the next round, since the phases repeat. This render shows neither video
            // nor field.
            warningElapsed = 0.0f;
            control.SetGameConfig(crazyConfig.rate, crazyConfig.rateRange, crazyConfig.maxSpriteCount,
                                  crazyConfig.velocity);
            control.spawning = true;
            state = kDanceCrazy;
        }
        break;
    }
    case kDanceCrazy:
        f.drawProgress = true;
        // The elapsed time grows in End, so the first crazy render shows a full bar; 2.5 s of 10
        // gives 0.75.
        f.progress = crazyKeepTime > 0.0f ? 1.0f - crazyElapsed / crazyKeepTime : 0.0f;
        f.runControl = true;
        break;
    case kDancePause:
        pauseElapsed += frameSeconds;
        f.runControl = true;
        break;
    default:
        break;
    }
    return f;
}

void FaceDancePhase::End(FaceDanceControl& control) {
    const int score = control.Score();
    switch (mRunning) {
    case kDanceGame:
        if (crazyPoints <= 0 || score - crazyBaseScore >= crazyPoints) {
            control.ClearSprites();
            control.spawning = false;
            state = kDanceWarning;
        }
        break;
    case kDanceCrazy:
        crazyElapsed += mFrameSeconds;
        if (crazyElapsed > crazyKeepTime) {
            crazyElapsed = 0.0f;
            control.spawning = false;
            // Points won in the crazy phase go into the base, so the next round needs crazyPoints
            // more on top of them.
            crazyBaseScore = score;
            state = kDancePause;
        }
        break;
    case kDancePause:
        if (pauseElapsed > kPauseS) {
            pauseElapsed = 0.0f;
            control.SetGameConfig(gameConfig.rate, gameConfig.rateRange, gameConfig.maxSpriteCount,
                                  gameConfig.velocity);
            control.spawning = true;
            state = kDanceGame;
        }
        break;
    default:
        break;
    }
    // A second End without a new Begin does nothing.
    mRunning = kDanceNotStarted;
}

}  // namespace Orvix
