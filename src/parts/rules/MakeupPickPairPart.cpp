/*
 * Plays a pair-matching game with eight cards around a centre timer cell, drawn on an off-screen
 * board that is then placed on the frame like a static material. mGame decides what happens and
 * queues events; RunEvents turns them into decoded frames, kept textures, messages, sounds and
 * animation restarts, so it has to follow each Step, Tap or ChangeState. ReadConfig gathers paths
 * and timings, Prepare opens videos and registers the tap listener, and the first Render lays out
 * the board and starts the game. OnTap depends on the face that Render stored.
 */
#include "parts/rules/MakeupPickPairPart.h"

#include <cstdio>

#include "config/OVPugiAny.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "drawables/AnimatedDrawable2D.h"
#include "drawables/Drawable2DReader.h"
#include "engine/InputManager.h"
#include "engine/MMusicManagerService.h"
#include "engine/MakeupSuit.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "movie/VideoMaterialInfo.h"
#include "parts/rules/FullFrameCopy.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

// The caller's handle is zeroed as well, because other code takes zero to mean that the slot is
// empty and may be filled.
void DeleteTexture(GLuint* t) {
    if (*t) glDeleteTextures(1, t);
    *t = 0;
}

// An empty path means no such video is configured. The null result is then treated as a video with
// no frames.
MVideoDecoder* OpenVideo(const PickPairVideo& v) {
    if (v.path.empty()) return nullptr;
    VideoMaterialInfo info;
    info.path = v.path;
    info.type = v.type;
    info.params = v.info;
    info.loop = true;
    return OVMoviePool::getInstance()->createMovieDecoder(info);
}

// Cuts the rate to a whole number and replaces anything below 1 by 20, so the interval division
// never meets zero: 24.9 becomes 24 (41.7 ms a frame), 0.5 becomes 20 (50 ms).
float Fps(float fps) { return fps >= 1.0f ? static_cast<float>(static_cast<int>(fps)) : 20.0f; }

}  // namespace

MakeupPickPairPart::MakeupPickPairPart() { mTypeCode = kPartTypePickPair; }

MakeupPickPairPart::~MakeupPickPairPart() {
    ReleaseVideos();
    for (GLuint* t : {&mMaskTexture, &mCoveredTexture, &mUncoveredTexture, &mCoverFrameTexture, &mBackgroundTexture,
                      &mTimerTexture, &mBoardTexture})
        DeleteTexture(t);
    for (GLuint& t : mMakeupTextures) DeleteTexture(&t);
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
    // The listener's callback captures this object, so it must be unregistered before the object
    // goes. mListeningTo is the manager it was registered with, whatever the owner returns now.
    if (mGestures && mListeningTo) mListeningTo->RemoveGestureListener(mGestures.get());
    delete mMaskProgram;
}

// Gives the decoders back to the pool but leaves the pointers as they are. A caller must either
// assign new ones straight away, as Prepare does, or be ending the object's life.
void MakeupPickPairPart::ReleaseVideos() {
    auto pool = OVMoviePool::getInstance();
    if (mCover.decoder) pool->deleteMovieDecoder(mCover.decoder);
    if (mTimer.decoder) pool->deleteMovieDecoder(mTimer.decoder);
    for (PickPairVideo& v : mMakeupVideos)
        if (v.decoder) pool->deleteMovieDecoder(v.decoder);
}

void MakeupPickPairPart::ClearRuntimeHandles() { MakeupStaticPart::ClearRuntimeHandles(); }

std::unique_ptr<MakeupPart> MakeupPickPairPart::Clone() const {
    auto copy = std::make_unique<MakeupPickPairPart>();
    copy->MakeupStaticPart::operator=(*this);
    copy->MakeupStaticPart::ClearRuntimeHandles();
    // Strips the decoder from the copied settings. The clone's Prepare begins by releasing its
    // decoders, and with the pointers left in place it would give the source's running videos back
    // to the pool.
    auto config = [](PickPairVideo v) {
        v.decoder = nullptr;
        v.width = v.height = 0;
        return v;
    };
    copy->mCover = config(mCover);
    copy->mTimer = config(mTimer);
    for (const PickPairVideo& v : mMakeupVideos) copy->mMakeupVideos.push_back(config(v));
    copy->mBackgroundPath = mBackgroundPath;
    copy->mMaskPath = mMaskPath;
    auto animation = [](const std::unique_ptr<AnimatedDrawable2D>& d) -> std::unique_ptr<AnimatedDrawable2D> {
        if (!d) return nullptr;
        std::unique_ptr<Drawable2D> c = d->Clone();
        // Ownership moves to the result only when the cast succeeds; otherwise c still owns the
        // object, frees it, and the clone gets no animation.
        auto* a = dynamic_cast<AnimatedDrawable2D*>(c.get());
        if (a) c.release();
        return std::unique_ptr<AnimatedDrawable2D>(a);
    };
    copy->mWin = animation(mWin);
    copy->mLose = animation(mLose);
    copy->mLogo = animation(mLogo);
    if (mButton) copy->mButton = mButton->Clone();
    copy->mWinSound = mWinSound;
    copy->mLoseSound = mLoseSound;
    copy->mUnCoverSound = mUnCoverSound;
    copy->mCoverSound = mCoverSound;
    std::copy(mExtend, mExtend + 4, copy->mExtend);
    // Only the four configured delays cross over. Cards, state and clocks are left behind, so the
    // clone starts a game of its own.
    copy->mGame.showHintDeltaMs = mGame.showHintDeltaMs;
    copy->mGame.wrongPickDeltaMs = mGame.wrongPickDeltaMs;
    copy->mGame.winDeltaMs = mGame.winDeltaMs;
    copy->mGame.loseDeltaMs = mGame.loseDeltaMs;
    // Comes last because it opens the videos and sizes the per-video lists from the settings
    // copied above.
    copy->Prepare();
    return copy;
}

void MakeupPickPairPart::SetCoverVideo(const std::string& path, int type, const std::vector<int32_t>& info, float fps) {
    mCover.path = path;
    mCover.type = type;
    mCover.info = info;
    // The size is unknown until Decode has run on the new video, and the kept cover textures are
    // not made while it is 0.
    mCover.width = mCover.height = 0;
    mCover.frameIntervalMs = 1000.0f / Fps(fps);
}

// Takes no frame rate, because Prepare counts each timer frame as one second of play.
void MakeupPickPairPart::SetTimerVideo(const std::string& path, int type, const std::vector<int32_t>& info) {
    mTimer.path = path;
    mTimer.type = type;
    mTimer.info = info;
    mTimer.width = mTimer.height = 0;
}

void MakeupPickPairPart::AddMakeupVideo(const std::string& path, int type, const std::vector<int32_t>& info,
                                        float fps) {
    PickPairVideo v;
    v.path = path;
    v.type = type;
    v.info = info;
    v.frameIntervalMs = 1000.0f / Fps(fps);
    mMakeupVideos.push_back(v);
}

const std::string& MakeupPickPairPart::Sound(const std::string& name) const {
    if (name == "Win") return mWinSound;
    if (name == "Lose") return mLoseSound;
    if (name == "Cover") return mCoverSound;
    // Any other name, not just "UnCover", ends up here.
    return mUnCoverSound;
}

bool MakeupPickPairPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupStaticPart::ReadConfig(dict);
    auto has = [&](const char* key) { return dict.Get(key).GetObject() != nullptr; };
    // The three keys count only together; if one is missing, the cover keeps its previous
    // settings.
    if (has("CoverVideoInfo") && has("CoverVideoType") && has("CoverVideoPath")) {
        const OVPugiAny fps = dict.Get("CoverVideoFPS");
        SetCoverVideo(dict.Get("CoverVideoPath").ToPath(), dict.Get("CoverVideoType").ToInt(),
                      dict.Get("CoverVideoInfo").ToIntVector(), fps.GetObject() ? fps.ToFloat() : 20.0f);
    }
    if (has("TimerVideoInfo") && has("TimerVideoType") && has("TimerVideoPath"))
        SetTimerVideo(dict.Get("TimerVideoPath").ToPath(), dict.Get("TimerVideoType").ToInt(),
                      dict.Get("TimerVideoInfo").ToIntVector());
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        const char* text = value.GetString() ? value.GetString() : "";
        if (key == "BackgroundPath") mBackgroundPath = value.ToPath();
        else if (key == "MaskPath") mMaskPath = value.ToPath();
        else if (key == "WinSound") mWinSound = value.ToPath();
        else if (key == "LoseSound") mLoseSound = value.ToPath();
        else if (key == "CoverSound") mCoverSound = value.ToPath();
        else if (key == "UnCoverSound") mUnCoverSound = value.ToPath();
        else if (key == "ShowHintDelta") mGame.showHintDeltaMs = value.ToFloat();
        else if (key == "WrongPickDelta") mGame.wrongPickDeltaMs = value.ToFloat();
        else if (key == "WinDelta") mGame.winDeltaMs = value.ToFloat();
        else if (key == "LoseDelta") mGame.loseDeltaMs = value.ToFloat();
        else if (key == "FaceRectExtend") {
            float e[4];
            // Scanned into a temporary, so a text with fewer than four numbers leaves all four old
            // margins in place.
            if (std::sscanf(text, "%f,%f,%f,%f", &e[0], &e[1], &e[2], &e[3]) == 4) std::copy(e, e + 4, mExtend);
            else OV_LOGE("MakeupPickPairPart::ReadConfig(): \"FaceRectExtend\" \"%s\" is not \"l,t,r,b\"", text);
        } else if (key == "MakeupVideos") {
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* d = array->At(i);
                // An entry's place among the accepted ones becomes its pair number. A skipped
                // entry therefore moves all later videos down by one.
                if (!d || !d->Get("Path").GetObject() || !d->Get("Type").GetObject() || !d->Get("Info").GetObject())
                    continue;
                const OVPugiAny fps = d->Get("FPS");
                AddMakeupVideo(d->Get("Path").ToPath(), d->Get("Type").ToInt(), d->Get("Info").ToIntVector(),
                               fps.GetObject() ? fps.ToFloat() : 20.0f);
            }
        } else if (key == "Drawable2Ds") {
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* d = array->At(i);
                if (!d) continue;
                std::unique_ptr<Drawable2D> drawable = ReadDrawable2D(*d);
                const OVPugiAny tagValue = d->Get("Tag");
                const std::string tag = tagValue.GetString() ? tagValue.GetString() : "";
                auto animation = [&](std::unique_ptr<AnimatedDrawable2D>* slot, const char* message) {
                    // A repeated tag is logged, but the later drawable still replaces the earlier
                    // one. If the drawable is not an animation, the slot ends up empty and the
                    // drawable is freed at the end of this loop pass.
                    if (*slot) OV_LOGE("%s", message);
                    auto* a = dynamic_cast<AnimatedDrawable2D*>(drawable.get());
                    if (a) drawable.release();
                    slot->reset(a);
                };
                if (tag == "Logo") animation(&mLogo, "MakeupPickPairPart : logo animation already set");
                else if (tag == "Win") animation(&mWin, "MakeupPickPairPart : win animation already set");
                else if (tag == "Lose") animation(&mLose, "MakeupPickPairPart : lose animation already set");
                else if (tag == "Button") {
                    if (mButton) OV_LOGE("MakeupPickPairPart : button already set");
                    mButton = std::move(drawable);
                } else {
                    OV_LOGE("invalid drawable in pick pair part");
                }
            }
        }
    }
    return ok;
}

// Returns 0 and leaves the texture untouched when the video has no decoder or no frames. Otherwise
// the decoder gets the caller's texture handle and the video's size fields to work on, so the same
// texture serves frame after frame.
GLuint MakeupPickPairPart::Decode(PickPairVideo& video, int32_t frame, GLuint* texture) {
    if (!video.decoder || video.decoder->GetFrameCount() <= 0) return 0;
    video.decoder->UpdateTexture(frame, *texture, video.width, video.height);
    glBindTexture(GL_TEXTURE_2D, 0);
    return *texture;
}

void MakeupPickPairPart::Prepare() {
    MakeupStaticPart::Prepare();
    DeleteTexture(&mMaskTexture);
    DeleteTexture(&mBackgroundTexture);
    mMaskTexture = LoadTextureFromFile(mMaskPath);
    mBackgroundTexture = LoadTextureFromFile(mBackgroundPath);
    ReleaseVideos();
    mCover.decoder = OpenVideo(mCover);
    for (PickPairVideo& v : mMakeupVideos) v.decoder = OpenVideo(v);
    for (GLuint& t : mMakeupTextures) DeleteTexture(&t);
    // From here on textures, frame numbers, frame counts and intervals are parallel lists indexed
    // by pair number. A video that failed to open keeps its place with a count of 0, so the
    // numbering holds.
    mMakeupTextures.assign(mMakeupVideos.size(), 0);
    mGame.makeupFrames.assign(mMakeupVideos.size(), -1);
    mGame.makeupFrameCounts.clear();
    mGame.makeupFrameIntervalsMs.clear();
    for (const PickPairVideo& v : mMakeupVideos) {
        mGame.makeupFrameCounts.push_back(v.decoder ? v.decoder->GetFrameCount() : 0);
        mGame.makeupFrameIntervalsMs.push_back(v.frameIntervalMs);
    }
    mGame.coverFrames = mCover.decoder ? mCover.decoder->GetFrameCount() : 0;
    mGame.coverFrameIntervalMs = mCover.frameIntervalMs;
    // Frame 0 of the cover is decoded straight into the texture for closed cards. When that works,
    // a later KeepCovered event finds the texture filled and does nothing.
    mGame.haveCovered = Decode(mCover, 0, &mCoveredTexture) != 0;
    mTimer.decoder = OpenVideo(mTimer);
    mGame.timerFrames = mTimer.decoder ? mTimer.decoder->GetFrameCount() : 0;
    // A timer video of 60 frames gives a limit of 60000 ms. Without a timer video the limit stays
    // as it was.
    if (mTimer.decoder) mGame.timeLimitMs = static_cast<float>(mGame.timerFrames) * 1000.0f;
    Decode(mTimer, 0, &mTimerTexture);
    mGame.timerFrame = 0;
    // The old listener has to leave the manager before the next line destroys it, or the manager
    // would keep a dangling pointer.
    if (mGestures && mListeningTo) mListeningTo->RemoveGestureListener(mGestures.get());
    mGestures = std::make_unique<GestureListener>();
    mGestures->OnTap = [this](float x, float y, int32_t count) { OnTap(x, y, count); };
    mListeningTo = mOwner ? mOwner->GetInputManager() : nullptr;
    if (mListeningTo && !mListeningTo->HasGestureListener(mGestures.get()))
        mListeningTo->AddGestureListener(mGestures.get());
    delete mMaskProgram;
    mMaskProgram = new CGLProgram(-1, "Shaders/BaseTextureMask.vs", "Shaders/BaseTextureMask.fs", "");
    mBaseProgram = PooledProgram(2);
    // Eight copies of a full-texture quad, each as two triangles of six points. The corner order
    // is the same as in CellQuads and FaceUVs, which is what lets positions and coordinates be
    // combined freely. The first copy also serves single quads such as the background and the
    // timer.
    mCardUVs.clear();
    for (int i = 0; i < 8; ++i) mCardUVs.insert(mCardUVs.end(), {0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1});
    for (AnimatedDrawable2D* a : {mWin.get(), mLose.get(), mLogo.get()}) {
        if (!a) continue;
        // The animations don't repeat by themselves; the restart events rewind them to frame 0.
        a->SetLoop(false);
        a->Prepare();
    }
    if (mButton) mButton->Prepare();
}

// Builds nine quads of 12 floats, column by column, so cell = 3 * c + r and the centre is cell 4.
// The factor k makes the cells square in pixels: on a 720 x 1280 board k is 0.5625 and the cell
// centres lie 240 pixels apart both ways. The half sizes carry a factor of 1.1, so each quad is
// 264 pixels wide and high and overlaps its neighbours.
std::vector<float> MakeupPickPairPart::CellQuads(int boardWidth, int boardHeight) {
    std::vector<float> quads;
    const float k = boardHeight > 0 ? static_cast<float>(boardWidth) / boardHeight : 1.0f;
    const float hw = 0.36666668f, hh = 1.1f * k / 3.0f;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            const float cx = c * 2.0f / 3.0f - 2.0f / 3.0f, cy = (r - 1) * 2.0f * k / 3.0f;
            const float x0 = cx - hw, x1 = cx + hw, y0 = cy - hh, y1 = cy + hh;
            quads.insert(quads.end(), {x0, y0, x0, y1, x1, y0, x1, y1, x1, y0, x0, y1});
        }
    return quads;
}

// Turns the face rectangle, widened by four margins, into texture coordinates. All margins are
// fractions of the face width, the vertical ones too. With x = 100, w = 200, W = 1000 and side
// margins of 0.1, the edges are 80 and 320 pixels, so u runs from 0.08 to 0.32. Near the frame's
// border the values can leave 0..1, and a frame size of 0 gives 0.
std::vector<float> MakeupPickPairPart::FaceUVs(float x, float y, float w, float h, int W, int H, const float e[4]) {
    const float left = x - e[0] * w, top = y - e[1] * w, right = x + w + e[2] * w, bottom = y + h + e[3] * w;
    const float uL = W > 0 ? left / W : 0, uR = W > 0 ? right / W : 0, vT = H > 0 ? top / H : 0,
                vB = H > 0 ? bottom / H : 0;
    return {uL, vT, uL, vB, uR, vT, uR, vB, uR, vT, uL, vB};
}

// The board is upright whatever the frame is: 1280 x 720 also gives 720 wide by 1280 high. Render
// calls this while mBoardHeight is 0, so a later change of frame size does not lay it out again.
void MakeupPickPairPart::SetupBoard(int w, int h) {
    mBoardHeight = std::max(w, h);
    mBoardWidth = std::min(w, h);
    SetRectangle(0.0f, 0.0f, static_cast<float>(mBoardWidth), static_cast<float>(mBoardHeight));
    DeleteTexture(&mBoardTexture);
    mBoardTexture = CreateTexture(mBoardWidth, mBoardHeight);
    glBindTexture(GL_TEXTURE_2D, 0);
    mCellQuads = CellQuads(mBoardWidth, mBoardHeight);
    mGame.boardReady = true;
    // Starts the game, which needs the board size and cells set above. Events queued here wait for
    // the caller's RunEvents.
    mGame.ChangeState(kPickUncovering);
}

void MakeupPickPairPart::RunEvents() {
    InputManager* input = mOwner ? mOwner->GetInputManager() : nullptr;
    // Events are handled in the order they were queued, so a cover frame decoded by one event is
    // the frame that a following keep event copies.
    for (const PickPairEvent& e : mGame.Events()) {
        switch (e.kind) {
            case PickPairEventKind::DecodeCover:
                Decode(mCover, e.a, &mCoverFrameTexture);
                break;
            case PickPairEventKind::KeepUncovered:
            case PickPairEventKind::KeepCovered: {
                GLuint* keep = e.kind == PickPairEventKind::KeepUncovered ? &mUncoveredTexture : &mCoveredTexture;
                // Each kept picture is made once, and only after a cover frame with a known size
                // has been decoded. It has to be a copy, because the next DecodeCover overwrites
                // mCoverFrameTexture.
                if (*keep == 0 && mCoverFrameTexture && mCover.width > 0 && mCover.height > 0) {
                    *keep = CreateTexture(mCover.width, mCover.height);
                    if (!mFramebuffer) glGenFramebuffers(1, &mFramebuffer);
                    BindTargetTexture(mFramebuffer, *keep);
                    glViewport(0, 0, mCover.width, mCover.height);
                    glDisable(GL_BLEND);
                    DrawBaseTextureStrip(mBaseProgram, mCoverFrameTexture, kFullQuadPositions, kFullQuadTexCoords);
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                }
                break;
            }
            case PickPairEventKind::DecodeTimer:
                Decode(mTimer, e.a, &mTimerTexture);
                break;
            case PickPairEventKind::DecodeMakeup:
                // The game names the video by pair number, so the index is checked before it
                // reaches either list.
                if (e.a >= 0 && e.a < static_cast<int>(mMakeupVideos.size()))
                    Decode(mMakeupVideos[e.a], e.b, &mMakeupTextures[e.a]);
                break;
            case PickPairEventKind::Post:
                if (input) input->PostPartMessage(e.a);
                break;
            case PickPairEventKind::Sound:
                if (!Sound(e.name).empty()) MMusicManagerService::getInstance()->PlayMusic(Sound(e.name), false);
                break;
            case PickPairEventKind::RestartLogo:
            case PickPairEventKind::RestartWin:
            case PickPairEventKind::RestartLose: {
                AnimatedDrawable2D* a = e.kind == PickPairEventKind::RestartLogo ? mLogo.get()
                                        : e.kind == PickPairEventKind::RestartWin ? mWin.get()
                                                                                  : mLose.get();
                if (a) a->SetFrameIndex(0);
                break;
            }
        }
    }
    mGame.Events().clear();
}

void MakeupPickPairPart::OnTap(float x, float y, int) {
    // A tap before the first Render has no face to be placed against and is dropped.
    if (!mFace) return;
    const int method = LocateMethod();
    // With these locate methods the tap is converted into the material's own space first, so that
    // the game can compare it with board positions.
    if (method == 15 || method == 25 || method == 27) convertToMaterialSpace(&x, &y, mFace);
    float button[4];
    const float* buttonRect = nullptr;
    if (mButton) {
        // Brings the button's rectangle up to date before it is read. The rectangle is x, y,
        // width, height, while the game gets its edges: 100, 200, 50, 40 becomes 100, 200, 150,
        // 240. Without a button the game receives null.
        mButton->UpdateTransform();
        const auto& r = mButton->FrameRect();
        button[0] = r[0], button[1] = r[1], button[2] = r[0] + r[2], button[3] = r[1] + r[3];
        buttonRect = button;
    }
    mGame.Tap(x, y, mBoardWidth, mBoardHeight, buttonRect);
    RunEvents();
}

// count is in vertices, six for each quad. Positions and coordinates are read from client memory
// at glDrawArrays, so the caller's arrays must live until this returns.
void MakeupPickPairPart::DrawQuads(GLuint texture, GLuint mask, const float* positions, const float* uvs, int count) {
    if (count <= 0) return;
    // Falls back to the plain program, drawing without the mask, when no mask is given or the mask
    // program did not build.
    CGLProgram* program = mask && mMaskProgram && mMaskProgram->Program() ? mMaskProgram : mBaseProgram;
    if (!program || program->Program() == 0) return;
    const GLuint id = program->Program();
    glUseProgram(id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<GLint> attributes;
    auto attribute = [&](const char* name, const float* data) {
        const GLint location = glGetAttribLocation(id, name);
        // An attribute the shader doesn't have is skipped, and only those enabled here are
        // disabled after the draw.
        if (location < 0) return;
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 0, data);
        attributes.push_back(location);
    };
    if (program == mMaskProgram) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mask);
        program->SetUniform1i("uMaterial", 0);
        program->SetUniform1i("uMask", 1);
        attribute("aPosition", positions);
        attribute("aUV", uvs);
        // Stretches the whole mask over every card. mCardUVs holds eight quads, so a masked draw
        // may have at most 48 vertices.
        attribute("aMaskUV", mCardUVs.data());
    } else {
        const Mat4 identity = IdentityMat4();
        program->SetUniformMatrix4fv("mvpMatrix", identity.data());
        program->SetUniform1i("materialMap", 0);
        attribute("vPosition", positions);
        attribute("vUV", uvs);
    }
    glDrawArrays(GL_TRIANGLES, 0, count);
    for (GLint a : attributes) glDisableVertexAttribArray(a);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void MakeupPickPairPart::DrawCards(GLuint texture, GLuint mask, const std::vector<int>& cards, const float* uvs) {
    if (cards.empty() || !texture) return;
    std::vector<float> quads;
    for (int card : cards) {
        const int cell = PickPairGame::CellOfCard(card);
        // Copies the 12 floats of the card's cell. The coordinates in uvs are taken from the start
        // whatever the card numbers are, which works because all eight quads in the lists passed
        // here are alike: cards 2 and 5 use the first two.
        quads.insert(quads.end(), mCellQuads.begin() + 12 * cell, mCellQuads.begin() + 12 * cell + 12);
    }
    DrawQuads(texture, mask, quads.data(), uvs, static_cast<int>(6 * cards.size()));
}

void MakeupPickPairPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target || !face) return;
    mFace = face;
    // The game moves on before anything is drawn, and its events run at once, so the textures used
    // below belong to the new state.
    mGame.Step(mFrameStepMs);
    RunEvents();
    if (mBoardHeight == 0) {
        const int w = face->FrameWidth() > 0 ? face->FrameWidth() : target->Width();
        const int h = face->FrameHeight() > 0 ? face->FrameHeight() : target->Height();
        SetupBoard(w, h);
        // Carries out the events of the opening state now, before this first frame is drawn.
        RunEvents();
    }
    const RectF r = face->Rect();
    mFaceUVs = FaceUVs(r.x, r.y, r.width, r.height, face->FrameWidth(), face->FrameHeight(), mExtend);
    std::vector<float> faceUVs;
    // One copy for each card, since DrawCards may draw all eight in a single call.
    for (int i = 0; i < 8; ++i) faceUVs.insert(faceUVs.end(), mFaceUVs.begin(), mFaceUVs.end());
    if (!mFramebuffer) glGenFramebuffers(1, &mFramebuffer);
    if (!BindTargetTexture(mFramebuffer, mBoardTexture)) OV_LOGE("MakeupPickPairPart : bind fbo fail");
    glViewport(0, 0, mBoardWidth, mBoardHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    static const float kFull[12] = {-1, -1, -1, 1, 1, -1, 1, 1, 1, -1, -1, 1};
    if (mBackgroundTexture) DrawQuads(mBackgroundTexture, 0, kFull, mCardUVs.data(), 6);
    const int s = mGame.state;
    // Animations.
    auto animate = [&](Drawable2D* d) {
        if (!d) return;
        d->SetViewport(static_cast<float>(mBoardWidth), static_cast<float>(mBoardHeight), 0, 0,
                       static_cast<float>(mBoardWidth), static_cast<float>(mBoardHeight));
        // Bound again for each drawable, so that it draws onto the board whatever was bound before
        // it.
        BindTargetTexture(mFramebuffer, mBoardTexture);
        d->Render(mBaseProgram);
    };
    // This and the range tests below rely on the numeric order of the states; a state added to the
    // list has to fit into these ranges.
    if (s >= kPickUncovering && s <= kPickUnpicking) animate(mLogo.get());
    else if (s == kPickLose) animate(mLose.get());
    else if (s == kPickWin) animate(mWin.get());
    else if (s == kPickResetable) {
        // A won and a lost game share this state, so allUncovered tells which animation stays on
        // screen behind the button.
        animate(mGame.allUncovered ? static_cast<Drawable2D*>(mWin.get()) : mLose.get());
        animate(mButton.get());
    }
    // Sets framebuffer, viewport and blending again instead of counting on what the drawables left
    // behind.
    BindTargetTexture(mFramebuffer, mBoardTexture);
    glViewport(0, 0, mBoardWidth, mBoardHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<int> all, inState[4];
    for (int i = 0; i < 8; ++i) {
        all.push_back(i);
        // Groups the cards so that each group needs one draw call. State 0 is drawn closed and 2
        // open, while 1 and 3 use the moving cover; the & 3 keeps the index inside the four lists.
        inState[mGame.cards[i].state & 3].push_back(i);
    }
    // Faces.
    if (s == kPickUncovered) DrawCards(target->FrontTexture(), mMaskTexture, all, faceUVs.data());
    else if (s >= kPickPickable) DrawCards(target->FrontTexture(), mMaskTexture, inState[2], faceUVs.data());
    // Covers.
    if (s == kPickUncovering || s == kPickUncovered || s == kPickCovering) {
        // In the opening states all eight cards move together, so one decoded cover frame serves
        // them all.
        DrawCards(mCoverFrameTexture, 0, all, mCardUVs.data());
    } else if (s >= kPickPickable && s <= kPickUnpicking) {
        DrawCards(mCoveredTexture, 0, inState[0], mCardUVs.data());
        DrawCards(mUncoveredTexture, 0, inState[2], mCardUVs.data());
        // Opening and closing cards share the current cover frame, so both groups go into one
        // call.
        std::vector<int> moving = inState[1];
        moving.insert(moving.end(), inState[3].begin(), inState[3].end());
        DrawCards(mCoverFrameTexture, 0, moving, mCardUVs.data());
    } else if (s >= kPickLose) {
        // Once the game is decided no moving cover is drawn, just the two kept pictures.
        DrawCards(mCoveredTexture, 0, inState[0], mCardUVs.data());
        DrawCards(mUncoveredTexture, 0, inState[2], mCardUVs.data());
    }
    // Looks.
    for (size_t p = 0; p < mMakeupTextures.size(); ++p) {
        std::vector<int> cards;
        for (int i = 0; i < 8; ++i) {
            // A look appears only on an open card, or on all cards while they are first shown. It
            // is drawn after face and cover and so lies on top of them.
            const bool show = s == kPickUncovered || (s >= kPickPickable && mGame.cards[i].state == 2);
            // Both cards of a pair take the same video's texture. A pair number without a video
            // matches no p, and its cards show no look.
            if (show && mGame.cards[i].Pair() == static_cast<int>(p)) cards.push_back(i);
        }
        DrawCards(mMakeupTextures[p], 0, cards, mCardUVs.data());
    }
    // Timer in the centre cell.
    if (mTimerTexture) DrawQuads(mTimerTexture, 0, mCellQuads.data() + 12 * 4, mCardUVs.data(), 6);
    // The board is finished here and its framebuffer released, since the pass below samples the
    // board texture.
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Place the board like a static material.
    const int m = LocateMethod();
    // The locate method picks the geometry that carries the board: a rectangle, the face mesh or
    // the hand. The ranges interleave, for example 25 and 27 are rectangles but 26 is a mesh, and
    // any other number draws empty geometry.
    if (m == 1 || m == 11 || (m >= 15 && m <= 25) || m == 27) BuildRectGeometry(face);
    else if (m == 0 || (m >= 2 && m <= 10) || (m >= 12 && m <= 14) || m == 26) BuildFaceMeshGeometry(face, m);
    else if (m == 28) BuildHandGeometry(face, m);
    else EmptyGeometry(face);
    if (BindMainPass(target, false)) {
        mMainPass->SetExtraTexture(mBoardTexture, 0);
        mMainPass->SetOpacity(1.0f);
        DrawMesh();
    }
}

void MakeupPickPairPart::SetRandomStream(uint32_t stream) {
    MakeupPart::SetRandomStream(stream);
    // The game gets its own source made from the same stream number that the base part receives.
    mGame.SetRandom(SeededRandomSource(stream));
}

}  // namespace Orvix
