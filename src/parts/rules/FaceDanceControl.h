#pragma once
// FaceDanceControl: the playing field of the face-dance game.
//
// Icons standing for face actions spawn below the field at random times and places,
// move by `velocity` pixels per rendered frame, and are judged one at a time (at most one
// every 0.7 s) when the player performs the icon's action while it lies in a judging
// band: perfect 200, great 150, good 100 points. Only the band an icon is in at that
// moment counts: one that has left every band is not judged. Icons that pass above the miss band's
// upper bound are missed. Consecutive judgements in the same band run a combo, shown with
// a feedback animation and the combo display for up to 5 s.
//
// The logic (Step, Advance) is GL-free and driven by the set of face actions performed
// this frame; Init loads the textures, displays and feedback videos and Draw renders the
// field (GL thread). The default random source is its own generator seeded by RandomSeed
// (platform/RandomSeed.h); tests inject their own.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "parts/rules/FaceDanceConfig.h"
#include "parts/rules/Fraction.h"
#include "parts/rules/OVSprite.h"

namespace Orvix {

class MVideoDecoder;
class SuitFace;
struct DrawTarget;

enum FaceDanceBand : int32_t {
    kBandNone = 0,
    kBandMiss = 1,
    kBandGood = 2,
    kBandGreat = 3,
    kBandPerfect = 4,
};

struct SpriteEntry {
    std::unique_ptr<OVSprite> sprite;
    int32_t action = 0;
    int32_t band = kBandNone;
};

class FaceDanceControl {
public:
    using RandomFn = std::function<int()>;

    FaceDanceControl();
    virtual ~FaceDanceControl();
    FaceDanceControl(const FaceDanceControl&) = delete;
    FaceDanceControl& operator=(const FaceDanceControl&) = delete;

    virtual void Release();
    // InitLogic, then the textures, displays and feedback videos (GL thread).
    virtual void Init(FaceDanceConfig config);
    // One rendered frame: field size from the frame, Step with the face's actions,
    // Advance, Draw.
    virtual void Update(const DrawTarget* frame, SuitFace* face, float dtSeconds);
    virtual void SetGameConfig(float rate, float rateRange, int maxSpriteCount, float velocity);
    virtual void ClearSprites();

    // GL-free set-up: spawn constants, bands and the action and label maps (texture 0).
    void InitLogic(const FaceDanceConfig& config);
    // Judge, spawn and miss for the actions performed now.
    void Step(const std::set<int>& actions, float dtSeconds);
    // Moves the icons, advances their fades and the displays' counting.
    void Advance(float dtSeconds);

    void SetRandom(RandomFn random) { mRandom = std::move(random); }
    void SetFieldSize(int width, int height) {
        fieldWidth = width;
        fieldHeight = height;
    }

    Fraction& PointsDisplay() { return *pointsDisplay; }
    Fraction& ComboDisplay() { return *comboDisplay; }
    int Score() const { return pointsDisplay->TargetValue(); }

    int32_t maxSpriteCount = 10;
    float rate = 2.0f;
    float rateRange = 1.0f;
    float velocity = -7.0f;
    float spawnClock = 0.0f;
    bool spawning = true;
    float judgeClock = 0.0f;
    float missArea[2] = {0, 0}, perfectArea[2] = {0, 0}, greatArea[2] = {0, 0}, goodArea[2] = {0, 0};
    std::vector<SpriteEntry> sprites;
    std::map<int32_t, GLuint> actionTextures;
    std::map<std::string, GLuint> pointsTextures;
    std::unique_ptr<MVideoDecoder> perfectDecoder, greatDecoder, goodDecoder;
    GLuint feedbackTexture = 0;
    std::unique_ptr<OVSprite> feedbackSprite;
    std::unique_ptr<Fraction> pointsDisplay;
    std::unique_ptr<BatterFraction> comboDisplay;
    int32_t fieldWidth = 0, fieldHeight = 0;
    int32_t feedbackFrameWidth = 0, feedbackFrameHeight = 0;
    float spriteWidth = 0.0f, spriteHeight = 0.0f;
    int32_t comboCount = 0;
    bool feedbackShown = false;
    float feedbackClock = 10.0f;
    int32_t lastBand = kBandNone;

private:
    // The band each live icon is in now (an icon outside every band keeps the one it last
    // had); those inside the good, great or perfect band are listed in mListed.
    void Classify();
    void Spawn();
    void DrawField(const DrawTarget& frame);
    void UpdateFeedbackFrame();
    int Random() { return mRandom ? mRandom() : 0; }

    RandomFn mRandom;
    std::vector<SpriteEntry*> mListed;  // judged candidates of the current update
};

}  // namespace Orvix
