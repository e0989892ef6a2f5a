/*
 * Runs the collision game as a state machine driven by its owner. Restart empties the field and
 * waits, FaceArrived asks for the first spawn, each Spawn asks for the next, Step moves and tests
 * the collidables, and EndGame asks for the restart. Timing lives outside: the game only queues
 * requests, so it advances when the owner carries them out in order and calls back.
 */
#include "parts/rules/CollisionGame.h"

#include <algorithm>

#include "platform/RandomSeed.h"

namespace Orvix {

CollisionGame::CollisionGame() : mRandom(SeededRandomSource()) {}

// With a target of 20 and a score of 13 this gives " 7"; a score past the target stays at " 0".
// Without a target, 12 gives "12".
std::string CollisionGame::ScoreText(int score, int fullScore) {
    int n = fullScore < 1 ? score : std::max(0, fullScore - score);
    std::string text = std::to_string(n);
    if (n < 10) text = " " + text;
    return text;
}

// Maps the face centre through a window centred in the image and sized in face widths and heights.
// For a 1280x720 image, sensibility 0.4 and a face 200 wide, kx is 0.8 and the window runs from
// 560 to 720, so a centre at 640 gives u = 0.5.
void CollisionGame::SteerPosition(float fx, float fy, float fw, float fh, int W, int H, float sensibility,
                                  float w, float h, float* x, float* y) {
    const float kx = W > H ? 2.0f * sensibility : sensibility;
    const float ky = W > H ? sensibility : 2.0f * sensibility;
    float u = fw * kx != 0.0f ? ((fx + fx + fw) / 2.0f - (W / 2 - kx * 0.5f * fw)) / (fw * kx) : 0.0f;
    float v = fh * ky != 0.0f ? ((fy + fy + fh) / 2.0f - (H / 2 - ky * 0.5f * fh)) / (fh * ky) : 0.0f;
    // Clamping keeps x between w/2 and 1 - w/2 and y between h and 1: with w = 0.2, x runs from
    // 0.1 to 0.9.
    u = std::clamp(u, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    *x = w * 0.5f + u - w * u;
    *y = h + v - h * v;
}

void CollisionGame::Restart(bool hasPlayer) {
    if (hasPlayer) {
        mEvents.push_back({CollisionEventKind::ClearSprites});
        collidables.clear();
        mEvents.push_back({CollisionEventKind::CancelSpawn});
        // Spawning stays cancelled until FaceArrived sees this flag.
        startPending = true;
        mEvents.push_back({CollisionEventKind::Post, 6});
        score = 0;
        lost = false;
        ended = false;
    }
    effectX = -1.0f;
}

// The guard keeps a second end, such as message 3 after a loss, from scheduling another restart.
void CollisionGame::EndGame() {
    if (ended) return;
    ended = true;
    // Ending short of a target is a loss: 7 of 10 posts code 1, while reaching 10 posts code 2.
    if (config.fullScore > 0 && score < config.fullScore) lost = true;
    mEvents.push_back({CollisionEventKind::ScheduleRestart, 0, config.restartDelta});
    mEvents.push_back({CollisionEventKind::Post, lost ? 1 : 2});
    collidables.clear();
    mEvents.push_back({CollisionEventKind::CancelSpawn});
}

void CollisionGame::FaceArrived() {
    if (!startPending) return;
    startPending = false;
    mEvents.push_back({CollisionEventKind::ScheduleSpawn, 0, 0.0f});
    mEvents.push_back({CollisionEventKind::Post, 0});
}

void CollisionGame::Spawn(const CollisionRect& player, int templateCount,
                          const std::function<void(int, float*, float*)>& sourceSize) {
    // The unsigned cast keeps the index in range even for a negative random number.
    const int index = templateCount > 0 ? static_cast<int>(static_cast<unsigned>(Random()) % templateCount) : 0;
    float sourceWidth = 0.0f, sourceHeight = 0.0f;
    if (sourceSize) sourceSize(index, &sourceWidth, &sourceHeight);
    const float t = static_cast<float>(Random() % 1000) / 1000.0f;
    // t = 0 gives the second bound and t near 1 approaches the first. With a range of {0.2, 0.4},
    // t = 0.25 and a player 200 wide, the width is (0.3 + 0.05) * 200 = 70.
    const float width = ((1.0f - t) * config.widthRange[1] + config.widthRange[0] * t) * player.width;
    if (sourceWidth >= 1.0f) {
        const float height = sourceHeight * width / sourceWidth;
        const int room = static_cast<int>(view.width - width);
        const float x = room > 0 ? static_cast<float>(Random() % room) : 0.0f;
        // Placed at -height, its bottom edge starts exactly on the top of the view.
        collidables.push_back({index, x, -height, width, height});
    }
    // Queued even when nothing was created, otherwise one missing image would end the chain of
    // spawns.
    mEvents.push_back({CollisionEventKind::ScheduleSpawn, 0, config.createDelta});
}

void CollisionGame::Step(float dtMs, const CollisionRect& P) {
    if (ended) return;
    const CollisionRect& s = config.playerRectScale;
    const CollisionRect R{P.x + s.x * P.width, P.y + s.y * P.height, s.width * P.width, s.height * P.height};
    // The index advances only past a collidable that stays; after an erase the next one has moved
    // into slot i.
    for (size_t i = 0; i < collidables.size();) {
        Collidable& c = collidables[i];
        if (c.y >= view.height) {
            collidables.erase(collidables.begin() + static_cast<long>(i));
            if (config.gameMode == 0) ++score;
            continue;
        }
        const float right = c.x + c.width, bottom = c.y + c.height;
        if (c.x > R.Right() || R.x > right || c.y > R.Bottom() || R.y > bottom) {
            // At speed 0.0005, a view 1000 high and 16 ms, the fall is 8 pixels. The tests above
            // use the position before this move.
            c.y += config.speed * view.height * dtMs;
            ++i;
            continue;
        }
        if (config.hitSound) mEvents.push_back({CollisionEventKind::PlayHitSound});
        // Cancelled first, so that the end of an earlier effect cannot cut the new one short.
        mEvents.push_back({CollisionEventKind::CancelEffectEnd});
        // Centre of the overlap: a player spanning 100 to 200 and a collidable spanning 180 to 240
        // give 190.
        effectX = (std::max(R.x, c.x) + std::min(R.Right(), right)) * 0.5f;
        effectY = (std::max(c.y, R.y) + std::min(R.Bottom(), bottom)) * 0.5f;
        mEvents.push_back({CollisionEventKind::ShowEffect, 0, 0.0f, effectX, effectY});
        mEvents.push_back({CollisionEventKind::ScheduleEffectEnd, 0, config.collideEffectDuration});
        collidables.erase(collidables.begin() + static_cast<long>(i));
        if (ended) continue;
        if (config.gameMode == 0) {
            // Set before EndGame, which would otherwise post a win when there is no target.
            lost = true;
            EndGame();
            return;
        }
        ++score;
        if (config.fullScore >= 1 && score == config.fullScore) {
            // EndGame empties the list being walked, so the loop must be left at once.
            EndGame();
            return;
        }
    }
}

void CollisionGame::OnPartMessage(int code, bool hasPlayer) {
    if (code == 3) EndGame();
    else if (code == 4 || code == 7) Restart(hasPlayer);
}

}  // namespace Orvix
