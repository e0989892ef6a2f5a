/*
 * Connects the rules in mGame to tasks, messages, sounds and drawing. ReadConfig fills the
 * settings and drawables, and Prepare then builds the sprite batch, the glyph atlas, the tasks and
 * the message listener. Face updates steer the player, Update steps the rules, and Render keeps
 * the view rectangle current and draws. The rules do not act on the engine themselves: they queue
 * events, and RunEvents carries these out, so the methods here that advance the game call it
 * straight afterwards. Nearly all geometry depends on mGame.view, which Render sets.
 */
#include "parts/rules/MakeupCollisionPart.h"

#include <cstdio>

#include "config/OVPugiAny.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "drawables/Drawable2DReader.h"
#include "drawables/FaceAnimatedDrawable.h"
#include "drawables/GlyphAtlas.h"
#include "drawables/Label.h"
#include "drawables/MotionDrawable.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/GlobalStateService.h"
#include "engine/MMusicManagerService.h"
#include "engine/MakeupSuit.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "engine/Task.h"
#include "nuvik/Matrix4.h"
#include "particles/MGLSpriteBatch.h"
#include "particles/MGLTechnique.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"

namespace Orvix {

namespace {

constexpr uint32_t kSpriteBatchQuads = 5;

void Cancel(const std::shared_ptr<Task>& task) {
    // A task without a manager has nothing to be cancelled from, so a null or unscheduled task is
    // accepted.
    if (task && task->Manager()) task->Manager()->CancelTask(task);
}

// An empty slot clones to an empty slot, so optional drawables need no check in Clone.
std::unique_ptr<Drawable2D> CloneOf(const std::unique_ptr<Drawable2D>& d) { return d ? d->Clone() : nullptr; }

// A filled slot is logged but still replaced: the last drawable given wins and the earlier one is
// destroyed.
void Store(std::unique_ptr<Drawable2D>* slot, std::unique_ptr<Drawable2D> drawable, const char* message) {
    if (*slot) OV_LOGE("%s", message);
    *slot = std::move(drawable);
}

}  // namespace

MakeupCollisionPart::MakeupCollisionPart() { mTypeCode = kPartTypeCollision; }

MakeupCollisionPart::~MakeupCollisionPart() {
    // The task callbacks and the listener capture this, so they have to be withdrawn before the
    // members they use are destroyed.
    Cancel(mSpawnTask);
    Cancel(mRestartTask);
    Cancel(mEffectEndTask);
    // Removal goes to the manager remembered in mListeningTo, the one the listener was added to,
    // and not to whatever Input() would return now.
    if (mMessageListener && mListeningTo) mListeningTo->RemoveMessageListener(mMessageListener.get());
}

// Clone builds a fresh part (owned objects are cloned or made by Prepare), so no copied
// handle ever needs forgetting.
void MakeupCollisionPart::ClearRuntimeHandles() {}

// Copies settings and clones drawables, but takes over no running state: the copy gets its own
// tasks, atlas, batch and listener from Prepare.
std::unique_ptr<MakeupPart> MakeupCollisionPart::Clone() const {
    auto copy = std::make_unique<MakeupCollisionPart>();
    copy->MakeupPart::operator=(*this);
    // Only the configuration is copied, so the score, the collidables and the pending events of
    // this game stay behind.
    copy->mGame.config = mGame.config;
    copy->mProgram = mProgram;
    copy->mPlayer = CloneOf(mPlayer);
    copy->mBackground = CloneOf(mBackground);
    copy->mVictoryLabel = CloneOf(mVictoryLabel);
    copy->mDefeatLabel = CloneOf(mDefeatLabel);
    copy->mCollideEffect = CloneOf(mCollideEffect);
    for (const auto& t : mTemplates) copy->mTemplates.push_back(CloneOf(t));
    copy->mCollidablePath = mCollidablePath;
    copy->mTextFilePath = mTextFilePath;
    copy->mTextRows = mTextRows;
    copy->mTextColumns = mTextColumns;
    copy->mSymbols = mSymbols;
    copy->mCollideSound = mCollideSound;
    // Has to come last, because Prepare reads the paths, the grid, the symbols and the drawables
    // copied above.
    copy->Prepare();
    return copy;
}

void MakeupCollisionPart::SetPlayer(std::unique_ptr<Drawable2D> d) {
    Store(&mPlayer, std::move(d), "MakeupCollisionPart : player already set");
}
void MakeupCollisionPart::SetBackground(std::unique_ptr<Drawable2D> d) {
    Store(&mBackground, std::move(d), "MakeupCollisionPart : bg already set");
}
void MakeupCollisionPart::SetVictoryLabel(std::unique_ptr<Drawable2D> d) {
    Store(&mVictoryLabel, std::move(d), "MakeupCollisionPart : mVictoryLabel already set");
}
void MakeupCollisionPart::SetDefeatLabel(std::unique_ptr<Drawable2D> d) {
    Store(&mDefeatLabel, std::move(d), "MakeupCollisionPart : mDefeatLabel already set");
}
void MakeupCollisionPart::SetCollideEffect(std::unique_ptr<Drawable2D> d) {
    Store(&mCollideEffect, std::move(d), "MakeupCollisionPart : mCollideEffect already set");
}

// Returns the base part's result. A malformed value here is logged and the earlier setting kept,
// without turning the result to false. Keys are handled in dictionary order.
bool MakeupCollisionPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupPart::ReadConfig(dict);
    CollisionConfig& c = mGame.config;
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        // The sscanf calls below need a real string, so a value without text is read as an empty
        // one and fails their field count.
        const char* text = value.GetString() ? value.GetString() : "";
        if (key == "CollidablePath") {
            mCollidablePath = value.ToPath();
        } else if (key == "CollidableWidthRange") {
            // Parsed into locals first, so a text with a single number cannot leave half a range
            // in the configuration.
            float a = 0, b = 0;
            if (std::sscanf(text, "%f, %f", &a, &b) == 2) c.widthRange[0] = a, c.widthRange[1] = b;
            else OV_LOGE("MakeupCollisionPart::ReadConfig(): \"CollidableWidthRange\" \"%s\" is not \"a, b\"", text);
        } else if (key == "CollidableCreateDelta") {
            c.createDelta = value.ToFloat();
        } else if (key == "CollidableSpeed") {
            c.speed = value.ToFloat();
        } else if (key == "Trigger") {
            SetTrigger(static_cast<uint32_t>(value.ToInt()));
        } else if (key == "TextFilePath") {
            mTextFilePath = value.ToPath();
        } else if (key == "RestartDelta") {
            c.restartDelta = value.ToFloat();
        } else if (key == "TextRC") {
            float r = 0, col = 0;
            if (std::sscanf(text, "%f,%f", &r, &col) == 2) {
                // The numbers are read as floats and cut towards zero, so "2.0,8.0" gives 2 rows
                // and 8 columns.
                mTextRows = static_cast<int>(r);
                mTextColumns = static_cast<int>(col);
            } else {
                OV_LOGE("MakeupCollisionPart::ReadConfig(): \"TextRC\" \"%s\" is not \"rows,columns\"", text);
            }
        } else if (key == "Symbols") {
            // A new list replaces the old one instead of adding to it.
            mSymbols.clear();
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* item = array->At(i);
                const char* s = item ? item->GetValue() : nullptr;
                // The cell is the array index, not the count of symbols kept: "a", an empty item
                // and "c" map a to cell 0 and c to cell 2. Only the first byte of an item is used.
                if (s && *s) mSymbols.emplace_back(s[0], i);
            }
        } else if (key == "GameMode") {
            c.gameMode = value.ToInt();
        } else if (key == "LockMove") {
            int x = 0, y = 0;
            // Any non-zero number locks its axis: "1,0" fixes x and leaves y free to follow the
            // face.
            if (std::sscanf(text, "%d,%d", &x, &y) == 2) c.lockX = x != 0, c.lockY = y != 0;
            else OV_LOGE("MakeupCollisionPart::ReadConfig(): \"LockMove\" \"%s\" is not \"x,y\"", text);
        } else if (key == "Drawables") {
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* item = array->At(i);
                if (!item) continue;
                const OVPugiAny tag = item->Get("Tag");
                // An entry without a tag is skipped before its drawable is read, so nothing is
                // loaded for it.
                if (!tag.GetObject()) continue;
                std::unique_ptr<Drawable2D> d = ReadDrawable2D(*item);
                const std::string name = tag.GetString() ? tag.GetString() : "";
                if (name == "Player") SetPlayer(std::move(d));
                else if (name == "Bg") SetBackground(std::move(d));
                else if (name == "VictoryLabel") SetVictoryLabel(std::move(d));
                else if (name == "DefeatLabel") SetDefeatLabel(std::move(d));
                else if (name == "CollideEffect") SetCollideEffect(std::move(d));
            }
        } else if (key == "CollideEffectDuration") {
            c.collideEffectDuration = value.ToFloat();
        } else if (key == "CollidableTemplates") {
            // Templates are appended in array order, and Collidable::templateIndex refers to that
            // order. Entries that give no drawable are left out, since Prepare and Update use each
            // element without a null check.
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i)
                if (const OVPugiDict* item = array->At(i))
                    if (std::unique_ptr<Drawable2D> d = ReadDrawable2D(*item)) mTemplates.push_back(std::move(d));
        } else if (key == "PlayerRectScale") {
            // The rectangle is filled in a local and assigned only when all four numbers were
            // read.
            CollisionRect r;
            if (std::sscanf(text, "%f,%f,%f,%f", &r.x, &r.y, &r.width, &r.height) == 4) c.playerRectScale = r;
            else OV_LOGE("MakeupCollisionPart::ReadConfig(): \"PlayerRectScale\" \"%s\" is not \"x,y,w,h\"", text);
        } else if (key == "Sensibility") {
            c.sensibility = value.ToFloat();
        } else if (key == "FullScore") {
            c.fullScore = value.ToInt();
        } else if (key == "CollideSoundEffect") {
            mCollideSound = value.ToPath();
            // Tells the rules whether there is a sound to ask for; an empty path switches it off.
            c.hitSound = !mCollideSound.empty();
        }
    }
    return ok;
}

InputManager* MakeupCollisionPart::Input() const { return mOwner ? mOwner->GetInputManager() : nullptr; }

void MakeupCollisionPart::PrepareDrawable(Drawable2D* d) {
    if (!d) return;
    // A label gets the atlas before its own Prepare. The pointer is borrowed from mAtlas, which
    // therefore has to exist before any label comes through here.
    if (auto* label = dynamic_cast<Label*>(d)) label->SetGlyphs(mAtlas.get());
    d->Prepare();
}

// Builds the runtime objects from the settings already read. The atlas is made before the
// drawables are prepared because labels refer to it, and the listener is attached at the end.
void MakeupCollisionPart::Prepare() {
    if (!mCollidablePath.empty()) {
        mSpriteBatch = std::make_unique<MGLSpriteBatch>();
        mSpriteBatch->Init(mCollidablePath, kSpriteBatchQuads);
        // The image size is kept for SpawnCollidable, where it serves as the size of every
        // collidable drawn through the batch.
        mBatchTextureWidth = mSpriteBatch->TextureWidth();
        mBatchTextureHeight = mSpriteBatch->TextureHeight();
    }
    mSpawnTask = Task::Create([this] { SpawnCollidable(); });
    mProgram = PooledProgram(2);
    // The timed restart clears ended itself before restarting; restarts by message or by a view
    // change call Restart directly.
    mRestartTask = Task::Create([this] {
        mGame.ended = false;
        Restart();
    });
    // A negative effectX marks the effect as over, which lets Render go on to the victory or
    // defeat label.
    mEffectEndTask = Task::Create([this] { mGame.effectX = -1.0f; });
    SetVisible(true);
    mAtlas = std::make_unique<GlyphAtlas>();
    if (!mTextFilePath.empty()) {
        mAtlas->SetGrid(mTextRows, mTextColumns);
        // A cell is one share of the sheet: 1 row and 10 columns give cells 0.1 wide and 1.0 high.
        // The check keeps a zero grid from dividing by zero.
        if (mTextRows > 0 && mTextColumns > 0) mAtlas->SetCellTexSize(1.0f / mTextColumns, 1.0f / mTextRows);
        mAtlas->SetPath(mTextFilePath);
        // Path, grid and symbol cells are all handed over before Load.
        for (const auto& [ch, cell] : mSymbols) mAtlas->SetCharCell(ch, cell);
        mAtlas->Load();
    }
    for (Drawable2D* d : {mPlayer.get(), mBackground.get(), mVictoryLabel.get(), mDefeatLabel.get(),
                          mCollideEffect.get()})
        PrepareDrawable(d);
    for (auto& t : mTemplates) {
        PrepareDrawable(t.get());
        // Gives templates a neutral placement at the origin in both orientations. Render
        // overwrites size and position for each collidable, so a placement read from the
        // configuration does not last.
        DrawablePlacement p;
        p.anchor[0] = p.anchor[1] = 0.0f;
        p.size[0] = p.size[1] = 1.0f;
        p.position[0] = p.position[1] = 0.0f;
        p.sizeUnit[0] = 0;
        // As in MovePlayer, a size unit of 2 marks the side that follows from the other one and
        // the texture's aspect ratio.
        p.sizeUnit[1] = 2;
        p.positionUnit = 0;
        t->SetPlacement(Drawable2D::kPortrait, p);
        t->SetPlacement(Drawable2D::kLandscape, p);
        // Mode 3 sets both bits tested by Shows, so templates are drawn in portrait and landscape
        // views alike.
        t->SetShowMode(3);
    }
    if (mMessageListener) OV_LOGE("MakeupCollisionPart:non null partMsgListener");
    // On a repeated Prepare the old listener has to leave its manager first, because the next
    // assignment destroys it.
    if (mMessageListener && mListeningTo) mListeningTo->RemoveMessageListener(mMessageListener.get());
    mMessageListener = std::make_unique<InputManager::MessageListener>([this](int32_t code) { OnPartMessage(code); });
    mListeningTo = Input();
    if (mListeningTo && !mListeningTo->HasMessageListener(mMessageListener.get()))
        mListeningTo->AddMessageListener(mMessageListener.get());
}

bool MakeupCollisionPart::Shows(const Drawable2D* d) const {
    if (!d) return false;
    const CollisionRect& v = mGame.view;
    // Bit 1 stands for a portrait view and bit 2 for the rest, so a square view counts as
    // landscape: 720 x 1280 tests bit 1, 720 x 720 tests bit 2.
    const uint16_t bit = v.height > v.width ? 1 : 2;
    return (d->ShowMode() & bit) != 0;
}

bool MakeupCollisionPart::PlayerShows() const { return Shows(mPlayer.get()); }

// The transform is updated first so that the rectangle reflects the latest placement and viewport.
// Without a player the result is a default rectangle.
CollisionRect MakeupCollisionPart::PlayerRect() const {
    if (!mPlayer) return {};
    mPlayer->UpdateTransform();
    const auto& r = mPlayer->ViewRect();
    return {r[0], r[1], r[2], r[3]};
}

// Carries out the queued events in order and then empties the queue. The loop walks the game's own
// container, so code run by a case must not queue further events. Without an input manager, posts
// and schedules are dropped, not kept for later.
void MakeupCollisionPart::RunEvents() {
    InputManager* input = Input();
    auto& events = mGame.Events();
    for (const CollisionEvent& e : events) {
        switch (e.kind) {
            case CollisionEventKind::Post:
                if (input) input->PostPartMessage(e.code);
                break;
            case CollisionEventKind::ScheduleSpawn:
                if (input) input->ScheduleTask(mSpawnTask, e.seconds);
                break;
            case CollisionEventKind::CancelSpawn:
                Cancel(mSpawnTask);
                break;
            case CollisionEventKind::ScheduleRestart:
                // The delay travels in the event, so the rules decide the timing and this class
                // only passes it on.
                if (input) input->ScheduleTask(mRestartTask, e.seconds);
                break;
            case CollisionEventKind::ScheduleEffectEnd:
                if (input) input->ScheduleTask(mEffectEndTask, e.seconds);
                break;
            case CollisionEventKind::CancelEffectEnd:
                Cancel(mEffectEndTask);
                break;
            case CollisionEventKind::PlayHitSound:
                MMusicManagerService::getInstance()->PlayMusic(mCollideSound, false);
                break;
            case CollisionEventKind::ShowEffect:
                if (mCollideEffect) {
                    const CollisionRect& v = mGame.view;
                    // The viewport is refreshed before the placement is changed, so the effect is
                    // laid out against the present frame and view.
                    mCollideEffect->SetViewport(mFrameSize[0], mFrameSize[1], v.x, v.y, v.width, v.height);
                    const int which = v.height > v.width ? Drawable2D::kPortrait : Drawable2D::kLandscape;
                    // Only the position is replaced, and only for the current orientation; size,
                    // anchor and units stay as configured.
                    DrawablePlacement p = mCollideEffect->Placement(which);
                    p.position[0] = e.x;
                    p.position[1] = e.y;
                    mCollideEffect->SetPlacement(which, p);
                    if (auto* motion = dynamic_cast<MotionDrawable*>(mCollideEffect.get())) {
                        motion->UpdateTransform();
                        // Starts the motion from its beginning, so that a second hit does not
                        // continue a half-played effect.
                        motion->GetMotion().Reset();
                    }
                }
                break;
            case CollisionEventKind::ClearSprites:
                if (mSpriteBatch) mSpriteBatch->Restart();
                break;
        }
    }
    events.clear();
}

// Run by mSpawnTask. With the player hidden or absent it returns before the rules are asked, so
// this run adds no collidable and queues no event.
void MakeupCollisionPart::SpawnCollidable() {
    if (!PlayerShows()) return;
    const CollisionRect player = PlayerRect();
    // The rules choose the template index and call back for its texture size. The batch image,
    // when there is one, answers for every index; a bad index or a template without a texture
    // leaves *w and *h as the rules passed them.
    mGame.Spawn(player, static_cast<int>(mTemplates.size()), [this](int index, float* w, float* h) {
        if (mSpriteBatch) {
            *w = static_cast<float>(mBatchTextureWidth);
            *h = static_cast<float>(mBatchTextureHeight);
        } else if (index >= 0 && index < static_cast<int>(mTemplates.size()) && mTemplates[index]->Texture() != 0) {
            *w = static_cast<float>(mTemplates[index]->TextureWidth());
            *h = static_cast<float>(mTemplates[index]->TextureHeight());
        }
    });
    RunEvents();
}

// The player gets the current frame and view first, so that later reads of its rectangle use the
// geometry the new round is played in.
void MakeupCollisionPart::Restart() {
    if (mPlayer) {
        const CollisionRect& v = mGame.view;
        mPlayer->SetViewport(mFrameSize[0], mFrameSize[1], v.x, v.y, v.width, v.height);
    }
    mGame.Restart(mPlayer != nullptr);
    RunEvents();
}

void MakeupCollisionPart::EndGame() {
    mGame.EndGame();
    RunEvents();
}

void MakeupCollisionPart::OnPartMessage(int code) {
    // The two restart codes are handled here because Restart also refreshes the player's viewport;
    // other codes go to the rules.
    if (code == 4 || code == 7) {
        Restart();
        return;
    }
    mGame.OnPartMessage(code, mPlayer != nullptr);
    RunEvents();
}

// Turns the face rectangle into a player position. PlayerShows also guarantees that mPlayer is not
// null for the rest of the method.
void MakeupCollisionPart::MovePlayer(SuitFace* face) {
    if (!PlayerShows()) return;
    const RectF r = face->Rect();
    const CollisionRect& v = mGame.view;
    const int which = v.height > v.width ? Drawable2D::kPortrait : Drawable2D::kLandscape;
    DrawablePlacement p = mPlayer->Placement(which);
    float w = p.size[0], h = p.size[1];
    const float tw = static_cast<float>(mPlayer->TextureWidth()), th = static_cast<float>(mPlayer->TextureHeight());
    // Sizes are shares of the view, so the derived side needs the view's aspect as well as the
    // texture's. A 100 x 200 texture with h = 0.2 in a 720 x 1280 view is 256 pixels high and 128
    // wide, so w = 128 / 720, about 0.178.
    if (p.sizeUnit[0] == 2 && th > 0 && v.width > 0) w = (tw * h / th) * v.height / v.width;
    else if (p.sizeUnit[1] == 2 && tw > 0 && v.height > 0) h = (th * w / tw) * v.width / v.height;
    float x = 0, y = 0;
    // The completed w and h go in with the face and frame sizes, which is why the derived side has
    // to be worked out first.
    CollisionGame::SteerPosition(r.x, r.y, r.width, r.height, face->FrameWidth(), face->FrameHeight(),
                                 mGame.config.sensibility, w, h, &x, &y);
    // A locked axis keeps the coordinate it already has in the placement.
    if (!mGame.config.lockX) p.position[0] = x;
    if (!mGame.config.lockY) p.position[1] = y;
    mPlayer->SetPlacement(which, p);
}

void MakeupCollisionPart::UpdateFace(SuitFace* face) {
    // While no face is found the player stays where it was last placed.
    if (!face || face->IsNoFace()) return;
    // The rules hear of the face before the player moves, and their events are carried out in
    // between.
    mGame.FaceArrived();
    RunEvents();
    MovePlayer(face);
}

void MakeupCollisionPart::Update(float dtMs) {
    // The rules stand still after the end or while the player is hidden, but the drawables below
    // go on animating, so labels and effects still move on an end screen.
    if (!mGame.ended && PlayerShows()) {
        // The player's rectangle is taken afresh for each step, so the rules see the position set
        // by the last MovePlayer.
        mGame.Step(dtMs, PlayerRect());
        RunEvents();
    }
    for (Drawable2D* d : {mPlayer.get(), mBackground.get(), mDefeatLabel.get(), mVictoryLabel.get(),
                          mCollideEffect.get()})
        if (d) d->Update(dtMs);
    for (auto& t : mTemplates) t->Update(dtMs);
}

// Draws one drawable into the target's back texture, skipping those not meant for the current
// orientation.
void MakeupCollisionPart::DrawDrawable(Drawable2D* d, SuitRenderTarget* target, SuitFace* face) {
    if (!d || !Shows(d)) return;
    // The text is set at each draw, so every label shows the current score, whichever slot it sits
    // in.
    if (auto* label = dynamic_cast<Label*>(d)) label->SetText(CollisionGame::ScoreText(mGame.score, mGame.config.fullScore));
    // A face-animated drawable first needs its own pass, which takes a double-buffer target and a
    // face record; without either of them the pass is skipped.
    if (auto* faceDrawable = dynamic_cast<FaceAnimatedDrawable*>(d)) {
        auto* buffer = dynamic_cast<DoubleBufferTarget*>(target);
        auto* adapter = dynamic_cast<FaceRecordAdapter*>(face);
        if (buffer && adapter && adapter->Record()) faceDrawable->RenderToFBO(*adapter->Record(), buffer->Buffer(), mProgram);
    }
    // Bound after the face pass, so that the drawing below goes to the back texture whatever that
    // pass had bound.
    if (!BindTargetTexture(target->FrameBuffer(), target->BackTexture()))
        OV_LOGE("MakeupCollisionPart : bind fbo fail");
    const CollisionRect& v = mGame.view;
    d->SetViewport(mFrameSize[0], mFrameSize[1], v.x, v.y, v.width, v.height);
    d->Render(mProgram);
}

// Updates the frame size and view, then paints back to front with blending: background,
// collidables, player, effect. The order matters because later layers cover earlier ones.
void MakeupCollisionPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target || !face) return;
    // The face's frame size is preferred; the target's size stands in for a side that is zero or
    // negative.
    const int iw = face->FrameWidth() > 0 ? face->FrameWidth() : target->Width();
    const int ih = face->FrameHeight() > 0 ? face->FrameHeight() : target->Height();
    mFrameSize[0] = static_cast<float>(iw);
    mFrameSize[1] = static_cast<float>(ih);
    const auto state = GlobalStateService::getInstance();
    RectF r = state->renderRect;
    // A render rectangle with an empty side takes the frame's width and height but keeps its own x
    // and y.
    if (r.width == 0.0f || r.height == 0.0f) r = RectF{r.x, r.y, state->frameRect.width, state->frameRect.height};
    const CollisionRect view{r.x, r.y, r.width, r.height};
    if (view != mGame.view) {
        // The new view is stored before Restart, which reads it for the player's viewport. Any
        // change of position or size, such as a rotation of the screen, starts the round again.
        mGame.view = view;
        if (mSpriteBatch && mSpriteBatch->Technique()) {
            // The batch works in frame pixels: x runs from 0 to iw and y from 0 to ih, with
            // identity view and model matrices.
            mSpriteBatch->Technique()->SetProjectionMatrix(
                nuvik::setOrthoFrustum(0, static_cast<float>(iw), 0, static_cast<float>(ih), -1, 1));
            mSpriteBatch->Technique()->SetViewMatrix(nuvik::Matrix4());
            mSpriteBatch->Technique()->SetModelMatrix(nuvik::Matrix4());
        }
        Restart();
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawDrawable(mBackground.get(), target, face);
    if (!mGame.ended && PlayerShows()) {
        const int which = view.height > view.width ? Drawable2D::kPortrait : Drawable2D::kLandscape;
        if (!mSpriteBatch) {
            for (const Collidable& c : mGame.collidables) {
                // A collidable without a matching template is skipped, which also covers an empty
                // template list.
                if (c.templateIndex < 0 || c.templateIndex >= static_cast<int>(mTemplates.size())) continue;
                Drawable2D* t = mTemplates[c.templateIndex].get();
                // A template serves as a stamp: one drawable is resized, moved and drawn again for
                // each collidable that refers to it, so its placement afterwards is that of the
                // last one drawn.
                DrawablePlacement p = t->Placement(which);
                p.size[0] = c.width;
                p.size[1] = c.height;
                p.position[0] = c.x;
                p.position[1] = c.y;
                t->SetPlacement(which, p);
                DrawDrawable(t, target, face);
            }
        } else if (!mGame.collidables.empty()) {
            BindTargetTexture(target->FrameBuffer(), target->BackTexture());
            // The batch projection covers the whole frame, so the viewport has to as well; the
            // view's offset is added to each sprite instead.
            glViewport(0, 0, iw, ih);
            static const Vec3f kX = {1, 0, 0}, kY = {0, 1, 0}, kZ = {0, 0, 1};
            static const float kWhite[4] = {1, 1, 1, 1};
            static const float kPivot[2] = {0.5f, 0.5f};
            // The batch is refilled from the collidables on each frame. With the pivot at 0.5 a
            // sprite is placed by its centre: x = 100, width 50 and a view starting at 20 give 100
            // + 25 + 20 = 145.
            mSpriteBatch->Restart();
            for (const Collidable& c : mGame.collidables)
                mSpriteBatch->Draw({c.x + c.width / 2 + view.x, c.y + c.height / 2 + view.y, -0.5f}, kX, kY, kZ,
                                   c.width, c.height, 0, 0, 1, 1, kWhite, kPivot, 0.0f, true, true, kX, kY);
            mSpriteBatch->Finish();
            mSpriteBatch->Flush();
            // Blending is set again so that the player is drawn with the expected state, whatever
            // the batch left behind.
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        DrawDrawable(mPlayer.get(), target, face);
    } else if (mGame.effectX < 0.0f) {
        // The result label waits until effectX is negative, which mEffectEndTask brings about, so
        // that it does not appear on top of a running collide effect.
        DrawDrawable(mGame.lost ? mDefeatLabel.get() : mVictoryLabel.get(), target, face);
    }
    // Stands outside the branches above, so the effect of the last hit can still play after the
    // game has ended.
    if (mGame.effectX > 0.0f) DrawDrawable(mCollideEffect.get(), target, face);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The output quad spans the whole frame in pixels, not just the view, because the back texture
    // holds the full picture.
    const float full[4] = {0.0f, 0.0f, static_cast<float>(iw), static_cast<float>(ih)};
    BuildQuad(face, full);
}

void MakeupCollisionPart::SetRandomStream(uint32_t stream) {
    MakeupPart::SetRandomStream(stream);
    // The game gets a source seeded with the same stream number as the base part, so equal streams
    // give both the same starting point.
    mGame.SetRandom(SeededRandomSource(stream));
}

}  // namespace Orvix
