#pragma once
// CollisionGame: the rules of the collision game, GL-free.
//
// Collidables fall from above the view (y grows downwards, pixels relative to the view's
// origin); the player's hit rectangle (its on-screen rectangle scaled by
// PlayerRectScale) dodges them (mode 0: every collidable leaving the bottom scores, the
// first hit loses) or catches them (other modes: every hit scores, FullScore wins).
// Touching edges hit. A game ends (EndGame), restarts after RestartDelta or on part
// messages 4 and 7, and waits for the next real face before spawning again; message 3
// ends it.
//
// The game does not talk to the input manager itself: every effect on the outside
// (part messages, task schedules and cancels, sounds, the collide effect) is appended to
// Events(), which the owner carries out and clears. The default random source is its own
// generator seeded by RandomSeed (platform/RandomSeed.h); tests inject their own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orvix {

struct CollisionRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    bool operator==(const CollisionRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const CollisionRect& o) const { return !(*this == o); }
};

struct Collidable {
    int32_t templateIndex = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

struct CollisionConfig {
    int32_t gameMode = 1;  // 0 dodge, other catch
    bool lockX = false, lockY = false;
    float widthRange[2] = {0.0f, 0.0f};
    float speed = 0.0f;        // view heights per millisecond
    float createDelta = 1.0f;  // seconds between spawns
    float collideEffectDuration = 1.0f;
    float restartDelta = 1.0f;
    CollisionRect playerRectScale{0.0f, 0.0f, 1.0f, 1.0f};
    float sensibility = 0.4f;
    int32_t fullScore = 0;
    bool hitSound = false;  // a "CollideSoundEffect" is set
};

enum class CollisionEventKind {
    Post,               // code
    ScheduleSpawn,      // seconds
    CancelSpawn,
    ScheduleRestart,    // seconds
    ScheduleEffectEnd,  // seconds
    CancelEffectEnd,
    PlayHitSound,
    ShowEffect,         // x, y
    ClearSprites,
};

struct CollisionEvent {
    CollisionEventKind kind;
    int32_t code = 0;
    float seconds = 0.0f;
    float x = 0.0f, y = 0.0f;
    bool operator==(const CollisionEvent& o) const {
        return kind == o.kind && code == o.code && seconds == o.seconds && x == o.x && y == o.y;
    }
};

class CollisionGame {
public:
    using RandomFn = std::function<int()>;

    CollisionGame();

    // Score text of the labels: FullScore - score (at least 0) with a target, else the
    // score; one leading blank below 10.
    static std::string ScoreText(int score, int fullScore);
    // Player position (x, y) in its layout from the face rectangle, the image size, the
    // player's size and the sensibility (u, v clamped to 0..1).
    static void SteerPosition(float fx, float fy, float fw, float fh, int imageWidth, int imageHeight,
                              float sensibility, float playerW, float playerH, float* x, float* y);

    void Restart(bool hasPlayer);
    void EndGame();
    // The first real face after a restart starts spawning.
    void FaceArrived();
    // A new collidable above the view: its width from the player's width, its height by
    // the aspect of the source image (no spawn without a source of width >= 1); x = 0
    // when the view has no room.
    // sourceSize(index) gives the width and height of the image the collidable shows.
    void Spawn(const CollisionRect& player, int templateCount,
               const std::function<void(int index, float* width, float* height)>& sourceSize);
    // One update of the falling collidables against the player's on-screen rectangle.
    void Step(float dtMs, const CollisionRect& player);
    // 3 ends the game; 4 and 7 restart it.
    void OnPartMessage(int code, bool hasPlayer);

    void SetRandom(RandomFn random) { mRandom = std::move(random); }
    std::vector<CollisionEvent>& Events() { return mEvents; }

    CollisionConfig config;
    CollisionRect view;
    std::vector<Collidable> collidables;
    int32_t score = 0;
    bool lost = false;
    bool ended = false;
    bool startPending = false;
    float effectX = 0.0f, effectY = 0.0f;

private:
    int Random() { return mRandom ? mRandom() : 0; }

    RandomFn mRandom;
    std::vector<CollisionEvent> mEvents;
};

}  // namespace Orvix
