#pragma once
// MakeupCollisionPart ("Collision", type code 28): a game over the camera frame. Objects
// fall from the top of the view; a player sprite steered by the face position dodges
// them (GameMode 0) or catches them (other modes). The rules are CollisionGame's; this
// class reads the keys, owns the drawables, schedules the game's tasks with the suit's
// input manager and draws.
//
// Keys (after the base part's): "CollidablePath" (one image for every collidable, drawn
//   through a sprite batch), "CollidableTemplates" (array of drawable dictionaries, used
//   without "CollidablePath"), "CollidableWidthRange" "%f, %f" (factors of the player's
//   width), "CollidableCreateDelta" (s), "CollidableSpeed" (view heights per ms),
//   "GameMode", "LockMove" "%d,%d", "PlayerRectScale" "%f,%f,%f,%f", "Sensibility" (0.4),
//   "FullScore", "RestartDelta" (s, 1), "CollideEffectDuration" (s, 1),
//   "CollideSoundEffect", "TextFilePath" glyph sheet, "TextRC" "%f,%f" (rows, columns;
//   1, 10), "Symbols" (array; item i's first character -> cell i), "Drawables" (array of
//   drawable dictionaries with "Tag" "Player", "Bg", "VictoryLabel", "DefeatLabel" or
//   "CollideEffect"; other tags are dropped).
// Part messages: posts 0 (game started), 1 (lost), 2 (won), 6 (restarted); obeys 3
// (end), 4 and 7 (restart). Output: the background, collidables, player, labels and
// collide effect drawn into the back texture; a full-frame quad.
// Example:
//   <dict><key>Type</key><string>Collision</string><key>GameMode</key><string>1</string>
//   <key>FullScore</key><string>10</string><key>CollidablePath</key><string>apple.png</string>
//   <key>CollidableWidthRange</key><string>0.5, 0.8</string>
//   <key>CollidableCreateDelta</key><string>0.8</string><key>CollidableSpeed</key>
//   <string>0.0004</string><key>Drawables</key><array><dict><key>Tag</key>
//   <string>Player</string><key>Type</key><string>Drawable2D</string>...</dict></array></dict>
// GL thread only (the tasks and the listener run inside the input manager's update).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/InputManager.h"
#include "engine/MakeupPart.h"
#include "parts/rules/CollisionGame.h"

namespace Orvix {

class CGLProgram;
class Drawable2D;
class GlyphAtlas;
class MGLSpriteBatch;
class Task;

class MakeupCollisionPart : public MakeupPart {
public:
    MakeupCollisionPart();
    ~MakeupCollisionPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    // The game's random source draws from the part's own stream.
    void SetRandomStream(uint32_t stream) override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t) override {}
    void ResetTrigger() override {}

    void SetPlayer(std::unique_ptr<Drawable2D> drawable);
    void SetBackground(std::unique_ptr<Drawable2D> drawable);
    void SetVictoryLabel(std::unique_ptr<Drawable2D> drawable);
    void SetDefeatLabel(std::unique_ptr<Drawable2D> drawable);
    void SetCollideEffect(std::unique_ptr<Drawable2D> drawable);

    void SpawnCollidable();
    void Restart();
    void EndGame();
    void OnPartMessage(int code);

    CollisionGame& Game() { return mGame; }
    Drawable2D* Player() const { return mPlayer.get(); }
    Drawable2D* Background() const { return mBackground.get(); }
    Drawable2D* VictoryLabel() const { return mVictoryLabel.get(); }
    Drawable2D* DefeatLabel() const { return mDefeatLabel.get(); }
    Drawable2D* CollideEffect() const { return mCollideEffect.get(); }
    const std::vector<std::unique_ptr<Drawable2D>>& Templates() const { return mTemplates; }
    const std::string& CollidablePath() const { return mCollidablePath; }
    const std::string& TextFilePath() const { return mTextFilePath; }
    int TextRows() const { return mTextRows; }
    int TextColumns() const { return mTextColumns; }
    const std::string& CollideSound() const { return mCollideSound; }
    const std::vector<std::pair<char, int>>& Symbols() const { return mSymbols; }
    MGLSpriteBatch* SpriteBatch() const { return mSpriteBatch.get(); }
    // The player's on-screen rectangle relative to the view (after its transform update).
    CollisionRect PlayerRect() const;
    bool PlayerShows() const;

private:
    void PrepareDrawable(Drawable2D* drawable);
    void DrawDrawable(Drawable2D* drawable, SuitRenderTarget* target, SuitFace* face);
    void MovePlayer(SuitFace* face);
    // Carries out what the game asked for.
    void RunEvents();
    bool Shows(const Drawable2D* drawable) const;
    InputManager* Input() const;

    CollisionGame mGame;
    float mFrameSize[2] = {0.0f, 0.0f};
    CGLProgram* mProgram = nullptr;  // from the pool
    std::unique_ptr<Drawable2D> mPlayer, mBackground, mVictoryLabel, mDefeatLabel, mCollideEffect;
    std::vector<std::unique_ptr<Drawable2D>> mTemplates;
    std::unique_ptr<MGLSpriteBatch> mSpriteBatch;
    std::string mCollidablePath;
    int mBatchTextureWidth = 0, mBatchTextureHeight = 0;
    std::shared_ptr<Task> mSpawnTask, mRestartTask, mEffectEndTask;
    std::string mTextFilePath;
    std::unique_ptr<GlyphAtlas> mAtlas;
    int mTextRows = 1, mTextColumns = 10;
    std::vector<std::pair<char, int>> mSymbols;
    std::string mCollideSound;
    std::unique_ptr<InputManager::MessageListener> mMessageListener;
    InputManager* mListeningTo = nullptr;
};

}  // namespace Orvix
