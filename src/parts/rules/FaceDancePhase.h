#pragma once
// FaceDancePhase: the phases of the face-dance game (GL-free).
//
//   1 ready    the intro video plays once (frame from the game clock); then 2
//   2 game     progress = (score - base) / crazyPoints; icons spawn and are judged;
//              score - base >= crazyPoints clears the icons, stops spawning: 3
//   3 warning  the warning video plays once; then the crazy spawn constants: 4
//   4 crazy    progress = 1 - elapsed / crazyKeepTime; after more than crazyKeepTime
//              seconds spawning stops and the score becomes the new base: 5
//   5 pause    icons keep moving, none spawn; after more than 1 s the game constants: 2
// Begin runs the first half of a render (what to draw, clocks of states 1, 3, 5); the
// owner then draws and, when asked, updates the field; End runs the exits that depend on
// the field's new score. A new state takes effect at the next render. crazyPoints <= 0
// gives progress 1 (state 3 follows); crazyKeepTime <= 0 gives progress 0.
#include <cstdint>

#include "parts/rules/FaceDanceConfig.h"

namespace Orvix {

class FaceDanceControl;

enum FaceDanceState : int32_t {
    kDanceNotStarted = 0,
    kDanceReady = 1,
    kDanceGame = 2,
    kDanceWarning = 3,
    kDanceCrazy = 4,
    kDancePause = 5,
};

enum FaceDanceVideo : int32_t { kNoVideo = 0, kReadyVideo = 1, kWarningVideo = 2 };

struct FaceDanceFrame {
    int32_t state = kDanceNotStarted;  // the state whose step runs
    int32_t video = kNoVideo;          // video frame to draw over the background
    int64_t videoFrame = -1;
    bool drawProgress = false;
    float progress = 0.0f;
    bool runControl = false;           // update and draw the field
};

class FaceDancePhase {
public:
    void Start() { state = kDanceReady; }
    FaceDanceFrame Begin(float frameSeconds, float gameClock, int64_t readyFrames,
                         int64_t warningFrames, FaceDanceControl& control);
    void End(FaceDanceControl& control);

    int32_t state = kDanceNotStarted;
    float crazyElapsed = 0.0f;
    float warningElapsed = 0.0f;
    float pauseElapsed = 0.0f;
    int32_t crazyBaseScore = 0;
    int32_t crazyPoints = 1000;
    float crazyKeepTime = 10.0f;
    SpriteSpawnConfig gameConfig = DefaultSpawnConfig();
    SpriteSpawnConfig crazyConfig;

private:
    float mFrameSeconds = 0.0f;
    int32_t mRunning = kDanceNotStarted;
};

}  // namespace Orvix
