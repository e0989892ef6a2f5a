/*
 * Plays an animation in which the live face is fused into character faces, frame by frame. Prepare
 * loads the face points, opens the videos and creates the fusing objects; Update picks the frame;
 * Render fuses into a work picture, places it in the target and then lets the animated base class
 * draw its own frame. The frame index set by Update links the three: it selects the face points
 * and, through them, the mask frame. In play mode 1 this class runs its own timeline in place of
 * the base class's. Render draws nothing until Prepare has succeeded.
 */
#include "parts/rules/MakeupFaceAnimatedPart.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "config/OVPugiAny.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "face/FaceFuseMesh.h"
#include "face/InterFacePoint.h"
#include "filters/SVFilterFaceFuse.h"
#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "movie/VideoMaterialInfo.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"
#include "render/GLUtils.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

// Zeroing the name lets ReleaseOwn and the resize step in Render call this again without deleting
// a name that GL may have handed out anew.
void DeleteTexture(GLuint* t) {
    if (*t) glDeleteTextures(1, t);
    *t = 0;
}

// The decoder belongs to the movie pool, so it is handed back there instead of being deleted here;
// path, type and parameters stay for a later Prepare.
void Release(FaceAnimatedVideo& v) {
    if (v.player) OVMoviePool::getInstance()->deleteMovieDecoder(v.player);
    v.player = nullptr;
}

// Both work textures share one framebuffer, which is created on the first call and reused
// afterwards. The clear to transparent black gives areas that no pass draws a defined, invisible
// content. Framebuffer 0 and texture 0 are bound on return, so callers must bind their own target
// again.
GLuint ClearedTexture(int w, int h, GLuint* framebuffer) {
    const GLuint t = CreateTexture(w, h);
    if (!*framebuffer) glGenFramebuffers(1, framebuffer);
    BindTargetTexture(*framebuffer, t);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

}  // namespace

MakeupFaceAnimatedPart::MakeupFaceAnimatedPart() { mTypeCode = kPartTypeFaceAnimated; }

MakeupFaceAnimatedPart::~MakeupFaceAnimatedPart() { ReleaseOwn(); }

// Used by the destructor and by Prepare, so every handle is reset to null or 0 after release and a
// second call finds nothing to free. Zeroing the work size makes the next Render allocate both
// work textures again.
void MakeupFaceAnimatedPart::ReleaseOwn() {
    for (FaceAnimatedVideo& v : mMasks) Release(v);
    Release(mBackground);
    delete mFusePass;
    mFusePass = nullptr;
    delete mFuseMesh;
    mFuseMesh = nullptr;
    for (GLuint* t : {&mEmptyMask, &mMaskTexture, &mBackgroundTexture, &mWorkA, &mWorkB}) DeleteTexture(t);
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
    mFramebuffer = 0;
    mWorkWidth = mWorkHeight = 0;
}

// Positions 0 to n1 - 1 are the loop, n1 to n1 + n2 - 1 the once sequence. Passing the end of
// either goes to 0 and drops the surplus: with n1 = 10 and n2 = 5, position 8 plus 5 steps gives
// 0, not 3, and 13 plus 2 gives 0 too. Time alone therefore cannot carry the loop into the once
// sequence; that takes TriggerPosition.
int32_t MakeupFaceAnimatedPart::AdvancePosition(int32_t position, int64_t steps, int32_t n1, int32_t n2) {
    // The sum is formed in 64 bits, so a large step count after a long pause is compared before it
    // is narrowed.
    const int64_t next = position + steps;
    if (position < n1) return next >= n1 ? 0 : static_cast<int32_t>(next);
    return next >= static_cast<int64_t>(n1) + n2 ? 0 : static_cast<int32_t>(next);
}

// From the loop, a trigger jumps to the first once frame. Within the once sequence it is ignored
// up to and including n1 + triggerable: with n1 = 10 and triggerable = 3, position 13 stays, while
// 14 returns to 10 and reports a restart. If triggerable is the last once frame, no position lies
// beyond the limit and the sequence plays to its end.
int32_t MakeupFaceAnimatedPart::TriggerPosition(int32_t position, int32_t n1, int32_t triggerable, bool* restart) {
    *restart = false;
    if (position < n1) return n1;
    if (position > n1 + triggerable) {
        *restart = true;
        return n1;
    }
    return position;
}

// Forgets the handles without freeing them, because in a fresh copy they still belong to the
// source part. Calling it on a part that owns its handles would leak them.
void MakeupFaceAnimatedPart::ClearRuntimeHandles() {
    MakeupAnnimatedPart::ClearRuntimeHandles();
    mFuseMesh = nullptr;
    mFusePass = nullptr;
    mEmptyMask = mMaskTexture = mBackgroundTexture = mWorkA = mWorkB = mFramebuffer = 0;
    mWorkWidth = mWorkHeight = 0;
    for (FaceAnimatedVideo& v : mMasks) v.player = nullptr;
    mBackground.player = nullptr;
}

std::unique_ptr<MakeupPart> MakeupFaceAnimatedPart::Clone() const {
    std::unique_ptr<MakeupFaceAnimatedPart> copy(new MakeupFaceAnimatedPart(*this));
    // The member-wise copy shares raw pointers and GL names with the source. They must be dropped
    // before Prepare, whose ReleaseOwn would otherwise free objects the source still uses.
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

// Records the settings; the decoder is opened by Prepare. A player that is already open is
// reported but kept, and goes on until Prepare replaces it.
void MakeupFaceAnimatedPart::SetBackgroundVideo(const std::string& path, int type,
                                                const std::vector<int32_t>& parameters) {
    if (mBackground.player) OV_LOGE("MakeupFaceAnimatedPart : mBackgroundVideo.frame != NULL");
    mBackground.parameters = parameters;
    mBackground.path = path;
    mBackground.type = type;
    mBackground.width = mBackground.height = 0;
}

// The order of calls matters: Render gives character face j the mask at index j modulo the number
// of masks.
void MakeupFaceAnimatedPart::AddMaskVideo(const std::string& path, int type, const std::vector<int32_t>& parameters) {
    FaceAnimatedVideo v;
    v.path = path;
    v.type = type;
    v.parameters = parameters;
    mMasks.push_back(v);
}

// The result is the base class's alone; the keys read here are optional, and a missing one leaves
// the member as it was. File paths and masks are appended, so reading a second dictionary adds to
// the lists.
bool MakeupFaceAnimatedPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupAnnimatedPart::ReadConfig(dict);
    auto get = [&](const char* key) { return dict.Get(key); };
    if (const OVPugiAny v = get("MaterialFacePointsFilePath"); v.GetObject()) mFacePointFiles.push_back(v.ToPath());
    if (const OVPugiArray* a = get("MultiMaterialFacePointsFilePath").ToArray())
        for (auto it = a->Begin(); it != a->End(); ++it) mFacePointFiles.push_back(it->ToPath());
    if (const OVPugiAny v = get("MeshAlphaBlend"); v.GetObject()) {
        // The value is read as a list and its first number taken; the 0 to 1 range is checked
        // later, in Ready.
        const std::vector<float> values = v.ToFloatVector();
        if (!values.empty()) mMeshAlphaBlend = values[0];
    }
    // The background needs all three keys; if one is missing, none of them is applied.
    const OVPugiAny bgPath = get("BackgroundVideoPath"), bgType = get("BackgroundVideoType"),
                    bgInfo = get("BackgroundVideoInfo");
    if (bgPath.GetObject() && bgType.GetObject() && bgInfo.GetObject())
        SetBackgroundVideo(bgPath.ToPath(), bgType.ToInt(), bgInfo.ToIntVector());
    // One type and one parameter list serve every mask path, so the paths have no effect without
    // both.
    const OVPugiAny maskType = get("MaskVideoType"), maskInfo = get("MaskVideoInfo");
    if (maskType.GetObject() && maskInfo.GetObject())
        if (const OVPugiArray* a = get("MaskVideoPaths").ToArray())
            for (auto it = a->Begin(); it != a->End(); ++it)
                AddMaskVideo(it->ToPath(), maskType.ToInt(), maskInfo.ToIntVector());
    if (const OVPugiAny v = get("PlayMode"); v.GetObject()) mPlayMode = v.ToInt();
    if (const OVPugiAny v = get("FacePointVideoType"); v.GetObject()) mFacePointVideoType = v.ToInt();
    if (const OVPugiAny v = get("TriggerableFrameIndex"); v.GetObject()) mTriggerable = v.ToInt();
    if (const OVPugiAny v = get("WithBorder"); v.GetObject()) mWithBorder = v.ToInt() != 0;
    if (const OVPugiAny v = get("ShowAnimationWhenNoFace"); v.GetObject()) mShowWhenNoFace = v.ToInt() != 0;
    return ok;
}

// Checked by Prepare, which only logs a failure, and again by each Render, which then draws
// nothing.
bool MakeupFaceAnimatedPart::Ready() const {
    if (!mFaces.Loaded()) {
        OV_LOGE("MakeupFaceAnimatedPart::Ready: is not load material face points !");
        return false;
    }
    if (mMeshAlphaBlend < 0.0f || mMeshAlphaBlend > 1.0f) {
        OV_LOGE("MakeupFaceAnimatedPart::Ready: mesh alpha blend error ! (MeshAlphaBlend = %.2f)",
                static_cast<double>(mMeshAlphaBlend));
        return false;
    }
    return true;
}

// Face points are loaded before anything is allocated. If loading fails, the point set is left
// empty, no decoder or fusing object of this class is created, and Render stops at its Ready
// check.
void MakeupFaceAnimatedPart::Prepare() {
    MakeupAnnimatedPart::Prepare();
    mPointBuffer.assign(2 * kMaterialFacePoints, 0.0f);
    ClearFacePoints();
    if (!LoadFacePoints()) {
        ClearFacePoints();
        return;
    }
    if (!Ready()) OV_LOGE("MakeupFaceAnimatedPart::Prepare: real time face fuse is not ready !");
    else OV_LOGI("MakeupFaceAnimatedPart::Prepare: Done.");
    // Frees what an earlier Prepare created, so a repeated call does not leak; it must precede the
    // creation below.
    ReleaseOwn();
    // Sixteen bytes are 2 x 2 RGBA texels, all transparent. Render binds this texture as the mask
    // when there is no mask picture.
    const uint8_t zeros[16] = {};
    mEmptyMask = CreateTextureEx(zeros, 2, 2, GL_RGBA, false, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    auto open = [this](FaceAnimatedVideo& v) {
        if (v.player) {
            OV_LOGE("MakeupFaceAnimatedPart: frame is not null!!!");
            Release(v);
        }
        if (v.path.empty()) return;
        VideoMaterialInfo info;
        info.path = v.path;
        info.params = v.parameters;
        info.type = v.type;
        // The frame time is turned into a rate so the videos match the animation: 40 ms gives 25
        // frames per second, and fractions are cut off.
        info.fps = static_cast<int32_t>(1000.0f / mFrameDurationMs);
        v.player = OVMoviePool::getInstance()->createMovieDecoder(info);
    };
    for (FaceAnimatedVideo& v : mMasks) open(v);
    open(mBackground);
    mFusePass = new SVFilterFaceFuse();
    mFusePass->Initialize();
    // The idle loop of play mode 1 runs without a trigger, and OnEvent then bypasses the base
    // class, so the part is made visible here.
    if (mPlayMode == 1) SetVisible(true);
    // The default of -1 becomes the last once frame, for example 4 for five frames, so a trigger
    // cannot cut the sequence short.
    if (mTriggerable == -1) mTriggerable = mOnceCount - 1;
    mFuseMesh = new CFaceFuseMesh(mWithBorder);
    mPosition = 0;
}

void MakeupFaceAnimatedPart::Update(float dtMs) {
    if (mBackground.player && mBackground.player->GetFrameCount() > 0) {
        // The background keeps its own clock in both play modes. A call advances it by one frame
        // at most: at the 0.05 s interval, a 120 ms step moves one frame and leaves 70 ms for
        // later calls.
        mBackgroundClockS += dtMs / 1000.0f;
        if (mBackgroundClockS > mBackgroundIntervalS) {
            mBackgroundFrame += 1;
            mBackgroundClockS -= mBackgroundIntervalS;
            if (mBackgroundFrame >= mBackground.player->GetFrameCount()) mBackgroundFrame = 0;
        }
    }
    if (mPlayMode != 1) {
        MakeupAnnimatedPart::Update(dtMs);
        return;
    }
    const int32_t n1 = mLoopCount, n2 = mOnceCount;
    // Play mode 1 needs frames in both sequences; without them the position and the shown frame
    // stay unchanged.
    if (n1 == 0 || n2 == 0) {
        OV_LOGE("MakeupFaceAnimated part:error");
        return;
    }
    mTimeAccumulatorMs += dtMs;
    // Whole frames are taken and the rest kept: 100 ms gathered at 40 ms per frame gives 2 steps
    // and leaves 20 ms. A frame time of 0 gives no steps and avoids the division.
    const int64_t steps = mFrameDurationMs > 0 ? static_cast<int64_t>(std::floor(mTimeAccumulatorMs / mFrameDurationMs)) : 0;
    mTimeAccumulatorMs -= static_cast<float>(steps) * mFrameDurationMs;
    mPosition = AdvancePosition(mPosition, steps, n1, n2);
    // Positions put the loop first, but frame indices put the once sequence first. With n1 = 10
    // and n2 = 5, position 12 is frame 2 and position 3 is frame 8.
    mCurrentFrame = mPosition >= n1 ? mPosition - n1 : mPosition + n2;
    ShowFrame(mCurrentFrame);
}

// In play mode 1 the event word is not examined, so each event that arrives here counts as a
// trigger. The shown frame changes at the next Update.
void MakeupFaceAnimatedPart::OnEvent(uint32_t word) {
    if (mPlayMode != 1) {
        MakeupAnnimatedPart::OnEvent(word);
        return;
    }
    bool restart = false;
    mPosition = TriggerPosition(mPosition, mLoopCount, mTriggerable, &restart);
    if (restart && mOnceDecoder) {
        mOnceDecoder->Reset();
        // Wait (at most 2 s) for the once sequence's first frame.
        const auto start = std::chrono::steady_clock::now();
        // This blocks the calling thread, polling every millisecond; when the limit passes,
        // playback goes on without the frame.
        while (!mOnceDecoder->GetFrame(0) &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2000))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MakeupFaceAnimatedPart::ResetTrigger() {
    // In play mode 1 the once sequence ends by itself in AdvancePosition, so there is no trigger
    // to reset.
    if (mPlayMode != 1) MakeupAnnimatedPart::ResetTrigger();
}

// Turns the animation frame into an index into the face-point frames. With 5 once and 10 loop
// frames, frame 8 gives 8 for type 0, 3 for type 1 and -1 for type 2. At -1 Render fuses no face
// but still places the work picture.
int32_t MakeupFaceAnimatedPart::FacePointFrame() const {
    const int32_t d = mCurrentFrame;
    switch (mFacePointVideoType) {
        case 0:
            return d;
        case 2:
            return mOnceCount > 0 && mCurrentFrame < mOnceCount ? mCurrentFrame : -1;
        case 1:
            return mLoopCount > 0 && mCurrentFrame >= mOnceCount ? mCurrentFrame - mOnceCount : -1;
        default:
            return -1;
    }
}

// Builds the geometry as if the material were a whole picture of the given size, by swapping the
// rectangle for the duration of the call. It must be restored, since Render takes the work
// picture's aspect from it on the next frame. A locate method outside 0 to 28 gets empty geometry.
void MakeupFaceAnimatedPart::Place(SuitFace* face, float width, float height) {
    float saved[4] = {mRect[0], mRect[1], mRect[2], mRect[3]};
    SetRectangle(0.0f, 0.0f, width, height);
    const int m = mLocateMethod;
    if (m == 1 || m == 11 || (m >= 15 && m <= 25) || m == 27) BuildRectGeometry(face);
    else if (m == 0 || (m >= 2 && m <= 10) || (m >= 12 && m <= 14) || m == 26) BuildFaceMeshGeometry(face, m);
    else if (m == 28) BuildHandGeometry(face, m);
    else EmptyGeometry(face);
    SetRectangle(saved[0], saved[1], saved[2], saved[3]);
}

void MakeupFaceAnimatedPart::DrawQuad(SuitRenderTarget* target, SuitFace* face) {
    // A frame size of 0 or less in the face record falls back to the target's size.
    const float full[4] = {0.0f, 0.0f, static_cast<float>(face->FrameWidth() > 0 ? face->FrameWidth() : target->Width()),
                           static_cast<float>(face->FrameHeight() > 0 ? face->FrameHeight() : target->Height())};
    BuildQuad(face, full);
    if (mQuad.indexCount > 0)
        target->DrawElements(mQuad.sourcePositions, mQuad.normalisedSourcePositions, mQuad.indexCount, mQuad.indices);
}

void MakeupFaceAnimatedPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target || !face || !Ready() || !mFusePass || !mFuseMesh) return;
    const int tw = target->Width(), th = target->Height();
    if (!IsVisible() || face->IsNoFace()) {
        // With the option off, nothing at all is drawn in this state, not even the base class's
        // frame.
        if (!mShowWhenNoFace) return;
        if (mBackground.player && mBackground.player->GetFrameCount() > 0 && mMainPass) {
            mBackground.player->UpdateTexture(mBackgroundFrame, mBackgroundTexture, mBackground.width,
                                              mBackground.height);
            Place(face, static_cast<float>(mBackground.width), static_cast<float>(mBackground.height));
            mMainPass->BindSource(target->BackTexture(), tw, th, 0);
            mMainPass->SetExtraTexture(mBackgroundTexture, 0);
            mMainPass->SetTargetFrameBuffer(target->FrameBuffer());
            mMainPass->SetTargetTexture(target->FrontTexture());
            mMainPass->SetOpacity(1.0f);
            DrawMesh();
        }
    } else {
        // The work picture is as wide as the target's shorter side and keeps the rectangle's
        // aspect: a 720 x 1280 target with a 400 x 600 rectangle gives 720 x 1080. A rectangle
        // without width gives a square.
        const int W = std::min(tw, th);
        const int H = mRect[2] > 0 ? static_cast<int>(W * mRect[3] / mRect[2]) : W;
        if (W <= 0 || H <= 0) return;
        if (W != mWorkWidth || H != mWorkHeight) {
            DeleteTexture(&mWorkA);
            DeleteTexture(&mWorkB);
            mWorkA = ClearedTexture(W, H, &mFramebuffer);
            mWorkB = ClearedTexture(W, H, &mFramebuffer);
            mWorkWidth = W;
            mWorkHeight = H;
        }
        const auto* adapter = dynamic_cast<const FaceRecordAdapter*>(face);
        const Face* record = adapter ? adapter->Record() : nullptr;
        const FacePoint* dense =
            record && record->DenseFace() ? record->DenseFace()->GetFacePoints(face->FaceIndex()) : nullptr;
        // Dense points are reached only through a FaceRecordAdapter. Any other face, or a record
        // without them, ends the call before the base class draws.
        if (!dense) {
            OV_LOGE("MakeupFaceAnimatedPart::Render: inter face points failed !");
            return;
        }
        std::vector<float> user(2 * kMaterialFacePoints);
        for (int k = 0; k < kMaterialFacePoints; ++k) user[2 * k] = dense[k].x, user[2 * k + 1] = dense[k].y;
        mFusePass->SetTargetFrameBuffer(target->FrameBuffer());
        mFusePass->SetTargetTexture(mWorkB);
        // Source slot 1 stays the camera picture for all faces below; slot 0 takes the work
        // picture so far and slot 2 the mask.
        mFusePass->BindSource(target->FrontTexture(), tw, th, 1);
        if (mBackground.player && mBackground.player->GetFrameCount() > 0) {
            mBackground.player->UpdateTexture(mBackgroundFrame, mBackgroundTexture, mBackground.width,
                                              mBackground.height);
            mFusePass->BindSource(mBackgroundTexture, W, H, 0);
            mFusePass->DrawBackGround();
        }
        // Names the work texture that holds the newest result. It starts as mWorkB, where the
        // background was just drawn, and changes only when a mask is used.
        GLuint latest = mWorkB;
        int32_t frame = FacePointFrame();
        const auto& frames = mFaces.Frames();
        // An index past the end uses the last face-point frame. With no frames at all it becomes
        // -1, which the next test skips.
        if (frame >= 0 && frame >= static_cast<int32_t>(frames.size())) {
            frame = static_cast<int32_t>(frames.size()) - 1;
            OV_LOGE("MakeupFaceAnimatedPart:invalid face point frame index");
        }
        if (frame >= 0) {
            const auto& faces = frames[static_cast<size_t>(frame)];
            for (size_t j = 0; j < faces.size(); ++j) {
                for (int k = 0; k < kMaterialFacePoints; ++k) {
                    // The file's points are fractions of the picture and are scaled to work
                    // pixels: 0.5 at W = 720 becomes 360.
                    mPointBuffer[2 * k] = faces[j][2 * k] * W;
                    mPointBuffer[2 * k + 1] = faces[j][2 * k + 1] * H;
                }
                if (!mFuseMesh->CalcFaceFuseMesh(mPointBuffer.data(), W, H, user.data(), tw, th, mMeshAlphaBlend)) {
                    OV_LOGE("MakeupFaceAnimatedPart::Render: calc face fuse mesh failed !");
                    // Skips this character face alone; nothing has been rebound yet, so the next
                    // face builds on the same latest texture.
                    continue;
                }
                if (!mMasks.empty()) {
                    FaceAnimatedVideo& mask = mMasks[j % mMasks.size()];
                    if (mask.player && mask.player->GetFrameCount() > 0)
                        mask.player->UpdateTexture(frame, mMaskTexture, mask.width, mask.height);
                    // A pass must not read the texture it writes, so the two work textures swap
                    // roles per face: face 0 goes from B to A, face 1 from A to B. DrawBackGround
                    // first carries the picture so far into the new output, and the fused face is
                    // then drawn over it.
                    const GLuint output = latest == mWorkB ? mWorkA : mWorkB;
                    mFusePass->BindSource(latest, W, H, 0);
                    mFusePass->BindSource(mMaskTexture ? mMaskTexture : mEmptyMask, std::max(1, mask.width),
                                          std::max(1, mask.height), 2);
                    mFusePass->SetTargetTexture(output);
                    mFusePass->DrawBackGround();
                    latest = output;
                } else {
                    // Without masks each face is drawn straight into mWorkB. Binding mWorkA as the
                    // source keeps the target from being read while it is written.
                    mFusePass->BindSource(mWorkA, W, H, 0);
                    mFusePass->BindSource(mEmptyMask, 2, 2, 2);
                }
                mFusePass->SetAlphaBlend(0.0f);
                std::vector<float> tex(2 * CFaceFuseMesh::kVertexCount);
                const float* p = mFuseMesh->Positions();
                for (int k = 0; k < CFaceFuseMesh::kVertexCount; ++k) {
                    // Maps clip coordinates from -1..1 to texture coordinates 0..1, so that -1
                    // gives 0 and 0 gives 0.5; each vertex thus samples the work picture at its
                    // own place.
                    tex[2 * k] = (p[2 * k] + 1.0f) / 2.0f;
                    tex[2 * k + 1] = (p[2 * k + 1] + 1.0f) / 2.0f;
                }
                mFusePass->FilterFuse(p, tex.data(), mFuseMesh->UserTexCoords(), mFuseMesh->SecondMaterialTexCoords(),
                                      mFuseMesh->Indices(), mFuseMesh->IndexCount());
            }
        }
        Place(face, static_cast<float>(W), static_cast<float>(H));
        if (BindMainPass(target, false)) {
            mMainPass->SetExtraTexture(latest, 0);
            mMainPass->SetOpacity(1.0f);
            DrawMesh();
        }
        DrawQuad(target, face);
    }
    // Place left geometry built for the work picture or the background, so the face geometry is
    // updated again, with the restored rectangle, before the base class draws the animation frame.
    MakeupAnnimatedPart::UpdateFace(face);
    MakeupAnnimatedPart::Render(target, face);
}

}  // namespace Orvix
