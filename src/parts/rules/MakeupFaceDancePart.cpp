/*
 * Runs a face-controlled game as a material part. Prepare builds the control, the progress bar and
 * four video decoders from the settings and starts the phase object. Update advances the clock and
 * the two looping videos; Render asks the phase object what this frame shows, draws that into a
 * private layer and blends the layer over the camera picture. Game logic advances in Render, using
 * the time step stored by Update, so each Render should follow one Update.
 */
#include "parts/rules/MakeupFaceDancePart.h"

#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/FilterResources.h"
#include "movie/MVideoDecoder.h"
#include "movie/VideoMaterialInfo.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"
#include "render/GLUtils.h"

namespace Orvix {

namespace {

// Length of one video frame in milliseconds, 1000 / 24; LoopFrame uses it to turn the clock into a
// frame index.
constexpr float kSequenceFrameMs = 41.666668f;

// A decoder is returned even for an empty path, but it is not opened then; callers look at its
// frame count before choosing a frame.
std::unique_ptr<MVideoDecoder> OpenVideo(const FaceDanceVideoParam& param, bool loop) {
    auto decoder = std::make_unique<MVideoDecoder>();
    VideoMaterialInfo info;
    info.path = param.path;
    info.params = param.info;
    info.type = 4;
    info.fps = 41;
    info.loop = loop;
    if (!param.path.empty()) decoder->Open(info);
    return decoder;
}

// Frame index of a looping video, or -1 when it has no frames.
int64_t LoopFrame(const MVideoDecoder* decoder, float clockS) {
    if (!decoder || decoder->GetFrameCount() <= 0) return -1;
    // At 1.05 s the quotient is 25.2, so a 20-frame video shows frame 25 % 20 = 5.
    return static_cast<int64_t>(clockS * 1000.0f / kSequenceFrameMs) % decoder->GetFrameCount();
}

void LogGLError(int line) {
    // glGetError also clears the flag it returns, so a later check does not report the same error
    // again.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        OV_LOGE("glGetError() = %i (0x%.8x) at line %i\n", static_cast<int>(error),
                static_cast<unsigned>(error), line);
}

void DeleteTexture(GLuint* texture) {
    if (*texture) glDeleteTextures(1, texture);
    *texture = 0;
}

}  // namespace

MakeupFaceDancePart::MakeupFaceDancePart() { mTypeCode = kPartTypeStatic; }

MakeupFaceDancePart::~MakeupFaceDancePart() { ReleaseResources(); }

// Leaves every handle empty, so both Prepare and the destructor can call it. With the layer
// texture at 0, the next Render creates a new layer.
void MakeupFaceDancePart::ReleaseResources() {
    mControl.reset();
    mProgress.reset();
    DeleteTexture(&mBackgroundTexture);
    DeleteTexture(&mReadyTexture);
    DeleteTexture(&mWarningTexture);
    DeleteTexture(&mFulminationTexture);
    DeleteTexture(&mLayerTexture);
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
    mFramebuffer = 0;
    mReadyDecoder.reset();
    mBackgroundDecoder.reset();
    mWarningDecoder.reset();
    mFulminationDecoder.reset();
}

// The decoders, control and progress bar are held by unique ownership, so a new part is made and
// only base state, settings and clock are copied. The base handles are cleared because they still
// belong to the source; Prepare then builds the copy's own objects and starts its game from the
// beginning.
std::unique_ptr<MakeupPart> MakeupFaceDancePart::Clone() const {
    auto copy = std::make_unique<MakeupFaceDancePart>();
    copy->MakeupStaticPart::operator=(*this);
    copy->MakeupStaticPart::ClearRuntimeHandles();
    copy->mSettings = mSettings;
    copy->mGameClock = mGameClock;
    copy->mFrameSeconds = mFrameSeconds;
    copy->Prepare();
    return copy;
}

// The base class's ReadConfig is not called, and the result is true whatever the dictionary holds.
bool MakeupFaceDancePart::ReadConfig(const OVPugiDict& dict) {
    ReadFaceDanceSettings(dict, &mSettings);
    if (!mSettings.soundEffect.empty()) SetSoundEffect(mSettings.soundEffect);
    return true;
}

void MakeupFaceDancePart::Prepare() {
    ReleaseResources();
    mControl = std::make_unique<FaceDanceControl>();
    mControl->SetRandom(SeededRandomSource(RandomStream()));
    mControl->Init(mSettings.config);
    mControl->spriteWidth = mSettings.spriteWidth;
    mControl->spriteHeight = mSettings.spriteHeight;
    // The ready and warning videos play once, while the background and fulmination videos are
    // opened as loops, matching the wrap in LoopFrame.
    mReadyDecoder = OpenVideo(mSettings.readyParam, false);
    mBackgroundDecoder = OpenVideo(mSettings.backgroundParam, true);
    mWarningDecoder = OpenVideo(mSettings.warningParam, false);
    mFulminationDecoder = OpenVideo(mSettings.fulminationParam, true);
    mProgress = std::make_unique<OVProgress>();
    mProgress->width = mSettings.progressWidth;
    mProgress->height = mSettings.progressHeight;
    // The slider and full pictures come from the material, the bar's background from the shared
    // filter resources.
    mProgress->InitWithPaths(mSettings.progressSliderPath, mSettings.progressFullPath,
                             FilterResources::ResolveResourcePath(kProgressBackground));
    mLocateMethod = 1;
    // The phase object is replaced to drop all earlier game state, then given its settings; Start
    // comes last so that it begins with them in place.
    mPhase = FaceDancePhase();
    mPhase.crazyPoints = mSettings.crazyPoints;
    mPhase.crazyKeepTime = mSettings.crazyKeepTime;
    mPhase.gameConfig = mSettings.config.game;
    mPhase.crazyConfig = mSettings.crazyConfig;
    mPhase.Start();
    mPrepared = true;
}

void MakeupFaceDancePart::Update(float dtMs) {
    // Milliseconds become seconds, 40 ms giving 0.04; Render passes this step on to the phase
    // object and the control.
    mFrameSeconds = dtMs * 0.001f;
    mGameClock += mFrameSeconds;
    FaceDanceVideoParam& bg = mSettings.backgroundParam;
    const int64_t bgFrame = LoopFrame(mBackgroundDecoder.get(), mGameClock);
    if (bgFrame >= 0)
        mBackgroundDecoder->UpdateTexture(static_cast<int32_t>(bgFrame), mBackgroundTexture, bg.width, bg.height);
    LogGLError(__LINE__);
    FaceDanceVideoParam& fu = mSettings.fulminationParam;
    const int64_t fuFrame = LoopFrame(mFulminationDecoder.get(), mGameClock);
    if (fuFrame >= 0)
        mFulminationDecoder->UpdateTexture(static_cast<int32_t>(fuFrame), mFulminationTexture, fu.width, fu.height);
}

// Draws at the layer's size into whatever framebuffer is bound, so Render must have set the layer
// size and bound the layer first. Texture 0 is skipped, and blending is off on return.
void MakeupFaceDancePart::DrawFullFrame(GLuint texture) {
    if (!texture) return;
    const float w = static_cast<float>(mLayerWidth), h = static_cast<float>(mLayerHeight);
    glViewport(0, 0, mLayerWidth, mLayerHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawTextureStrip(texture, 0, 0, w, h, 0, 0, 1, 1, OrthoMat4(w, h), 1.0f, false);
    glDisable(GL_BLEND);
}

void MakeupFaceDancePart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target || !mControl) return;
    const int w = target->Width(), h = target->Height();
    if (w <= 0 || h <= 0) return;
    // The layer follows the target's size and is recreated only when that changes.
    if (!mLayerTexture || mLayerWidth != w || mLayerHeight != h) {
        DeleteTexture(&mLayerTexture);
        mLayerTexture = CreateTexture(w, h);
        glBindTexture(GL_TEXTURE_2D, 0);
        mLayerWidth = w;
        mLayerHeight = h;
    }
    if (!mFramebuffer) glGenFramebuffers(1, &mFramebuffer);
    // The game layer: opaque white under a background video, which then replaces the camera
    // picture; without one the layer starts clear and the game is drawn over the picture.
    BindTargetTexture(mFramebuffer, mLayerTexture);
    glViewport(0, 0, w, h);
    const float base = mBackgroundTexture ? 1.0f : 0.0f;
    glClearColor(base, base, base, base);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawFullFrame(mBackgroundTexture);

    const int64_t readyFrames = mReadyDecoder ? mReadyDecoder->GetFrameCount() : 0;
    const int64_t warningFrames = mWarningDecoder ? mWarningDecoder->GetFrameCount() : 0;
    // Begin decides what this frame shows and whether the control runs; End must come after the
    // control's update, so that it sees this frame's result.
    const FaceDanceFrame step = mPhase.Begin(mFrameSeconds, mGameClock, readyFrames, warningFrames, *mControl);
    if (step.video != kNoVideo) {
        MVideoDecoder* decoder = step.video == kReadyVideo ? mReadyDecoder.get() : mWarningDecoder.get();
        GLuint& texture = step.video == kReadyVideo ? mReadyTexture : mWarningTexture;
        FaceDanceVideoParam& param = step.video == kReadyVideo ? mSettings.readyParam : mSettings.warningParam;
        decoder->UpdateTexture(static_cast<int32_t>(step.videoFrame), texture, param.width, param.height);
        // Updating the video texture may change the bindings, so the layer is made the target
        // again before drawing.
        BindTargetTexture(mFramebuffer, mLayerTexture);
        DrawFullFrame(texture);
    }
    DrawTarget layer{mFramebuffer, mLayerTexture, w, h};
    if (step.drawProgress && mProgress) {
        mProgress->progress = step.progress;
        mProgress->fullOverride = mFulminationTexture;
        mProgress->framebuffer = mFramebuffer;
        mProgress->targetTexture = mLayerTexture;
        mProgress->viewportWidth = static_cast<float>(w);
        mProgress->viewportHeight = static_cast<float>(h);
        mProgress->Draw(OrthoMat4(static_cast<float>(w), static_cast<float>(h)));
    }
    // The control receives the face even when it is null; only the quad below is skipped in that
    // case.
    if (step.runControl) mControl->Update(&layer, face, mFrameSeconds);
    mPhase.End(*mControl);
    ComposeFrame(target);
    // A full-frame quad: the suit lays the back texture onto the front.
    const float rect[4] = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    if (face) BuildQuad(face, rect);
}

void MakeupFaceDancePart::ComposeFrame(SuitRenderTarget* target) {
    const int w = target->Width(), h = target->Height();
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The back texture: the frame so far (a texel copy where the textures allow one), then
    // the game layer over it.
    glDisable(GL_BLEND);
    // If the direct copy is refused, the front texture is drawn into the back one instead.
    // Blending was turned off above so that this draw replaces the old content rather than mixing
    // with it.
    if (!CopyTextureTexels(target->FrontTexture(), target->BackTexture(), w, h)) {
        BindTargetTexture(target->FrameBuffer(), target->BackTexture());
        glViewport(0, 0, w, h);
        DrawTextureStrip(target->FrontTexture(), 0, 0, fw, fh, 0, 0, 1, 1, OrthoMat4(fw, fh), 1.0f, false);
    }
    // Needed on both paths, since a successful copy has not bound the back texture as the target.
    BindTargetTexture(target->FrameBuffer(), target->BackTexture());
    glViewport(0, 0, w, h);
    glEnable(GL_BLEND);
    // The layer's alpha decides the mix: 0 keeps the camera picture, 1 hides it, and 0.25 gives a
    // quarter layer and three quarters picture.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawTextureStrip(mLayerTexture, 0, 0, fw, fh, 0, 0, 1, 1, OrthoMat4(fw, fh), 1.0f, false);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    LogGLError(__LINE__);
}

}  // namespace Orvix
