/*
 * Moves the whole frame by a matrix made of two transforms, which five timed motions change.
 * ReadConfig builds the motions that depend on the dictionary, Prepare creates the other two and
 * wires targets and finish callbacks, OnEvent starts and halts them, and Update advances them.
 * Render only reads the transforms. Part of the sequence runs inside the callbacks: the shake
 * begins when the outer zoom finishes, and mState returns to 0 when the zoom back finishes.
 */
#include "parts/rules/MakeupMotionPart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/OVPugiAny.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "parts/rules/FullFrameCopy.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"

namespace Orvix {

// The single key holds the size to reach and the speed holds the rate. The sign is dropped, so -2
// and 2 mean the same; z has no speed.
std::unique_ptr<Motion> MakeupMotionPart::ScaleMotion(float scale, float speed) {
    auto m = std::make_unique<Motion>();
    m->SetType(Motion::kSpeeds);
    const float s = std::fabs(speed);
    m->SetScaleSpeed(nuvik::Vector3(s, s, -0.0f));
    m->AddScaleKey(MotionKey{0.0f, scale, scale, 1.0f});
    return m;
}

std::unique_ptr<Motion> MakeupMotionPart::Copy(const std::unique_ptr<Motion>& motion) {
    return motion ? std::make_unique<Motion>(*motion) : nullptr;
}

void MakeupMotionPart::Start(Motion* motion) {
    if (!motion) return;
    motion->Reset();
}

void MakeupMotionPart::Halt(Motion* motion) {
    if (!motion) return;
    motion->Reset();  // clears time and progress
    // Start relies on Reset alone to set a motion going, so Stop has to come after it here.
    motion->Stop();
}

// Drops just what Prepare builds again. The three configured motions stay, since restoring them
// would need the dictionary.
void MakeupMotionPart::ClearRuntimeHandles() {
    mZoomOutputMotion.reset();
    mZoomAfterShake.reset();
    mProgram = nullptr;
    mState = 0;
}

std::unique_ptr<MakeupPart> MakeupMotionPart::Clone() const {
    auto copy = std::make_unique<MakeupMotionPart>();
    copy->MakeupPart::operator=(*this);
    copy->mShakeTransform = mShakeTransform;
    copy->mZoomTransform = mZoomTransform;
    copy->mShakeZoomInSpeed = mShakeZoomInSpeed;
    copy->mShakeZoomOutSpeed = mShakeZoomOutSpeed;
    copy->mShakeMotion = Copy(mShakeMotion);
    copy->mZoomInMotion = Copy(mZoomInMotion);
    copy->mZoomOutMotion = Copy(mZoomOutMotion);
    copy->ClearRuntimeHandles();
    // Points the copied motions at this object's own transforms and replaces the zoom-out callback
    // with one that captures this object, not the source.
    copy->Prepare();
    return copy;
}

bool MakeupMotionPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupPart::ReadConfig(dict);
    const OVPugiAny shouldZoom = dict.Get("ShouldZoom");
    if (shouldZoom.GetObject() && shouldZoom.ToBool()) {
        auto number = [&](const char* key, float fallback) {
            const OVPugiAny v = dict.Get(key);
            return v.GetObject() ? v.ToFloat() : fallback;
        };
        const float inSpeed = number("ZoomInSpeed", 0.0f);
        const float outSpeed = number("ZoomOutSpeed", 0.0f);
        const float inSize = number("ZoomInSize", 1.0f);
        // Without "ShouldZoom" both inner zooms stay null, which Start, Halt and Update accept.
        mZoomInMotion = ScaleMotion(inSize, inSpeed);
        mZoomOutMotion = ScaleMotion(1.0f, outSpeed);
    }
    if (const OVPugiAny v = dict.Get("ShakeZoomInSpeed"); v.GetObject()) mShakeZoomInSpeed = v.ToFloat();
    if (const OVPugiAny v = dict.Get("ShakeZoomOutSpeed"); v.GetObject()) mShakeZoomOutSpeed = v.ToFloat();
    mShakeMotion = std::make_unique<Motion>();
    mShakeMotion->SetType(Motion::kKeyFrames);
    const OVPugiAny frames = dict.Get("TranslationKeyFrames");
    if (const OVPugiArray* array = frames.ToArray()) {
        for (int i = 0; i < array->Count(); ++i) {
            const OVPugiDict* item = array->At(i);
            const char* text = item ? item->GetValue() : nullptr;
            float k[4] = {0, 0, 0, 0};
            // sscanf stops at the first number it can't read and the rest stay 0: "0.1, 0.05"
            // gives time 0.1, x 0.05, y 0, z 0.
            if (text) std::sscanf(text, "%f, %f, %f, %f", &k[0], &k[1], &k[2], &k[3]);
            mShakeMotion->AddTranslationKey(MotionKey{k[0], k[1], k[2], k[3]});
        }
    } else if (frames.GetObject()) {
        OV_LOGE("MakeupMotionPart::ReadConfig(): \"TranslationKeyFrames\" is not an array");
    }
    return ok;
}

void MakeupMotionPart::Prepare() {
    MakeupPart::Prepare();
    if (mZoomInMotion) mZoomInMotion->SetTarget(&mShakeTransform);
    if (mZoomOutMotion) {
        mZoomOutMotion->SetTarget(&mShakeTransform);
        // The callback looks up mZoomAfterShake when it fires, so the motion may be created
        // further down.
        mZoomOutMotion->SetFinishCallback([this] {
            if (mZoomAfterShake) Start(mZoomAfterShake.get());
            else OV_LOGE("null ptr : mZoomAfterShake");
        });
    }
    if (!mShakeMotion) {
        OV_LOGE("null ptr : mShakeMotion");
    } else {
        mShakeMotion->SetTarget(&mShakeTransform);
        mShakeMotion->SetLoopCount(-1);
        // With key offsets up to 0.05, m is 0.05 and the outer zoom goes to 1.05; with no keys m
        // is 0 and the size stays 1.
        float m = 0.0f;
        for (const MotionKey& k : mShakeMotion->TranslationKeys())
            m = std::max({m, std::fabs(k.x), std::fabs(k.y), std::fabs(k.z)});
        mZoomOutputMotion = ScaleMotion(m + 1.0f, mShakeZoomInSpeed);
        mZoomOutputMotion->SetTarget(&mZoomTransform);
        mZoomOutputMotion->SetFinishCallback([this] {
            Start(mZoomInMotion.get());
            Start(mShakeMotion.get());
        });
        mZoomAfterShake = ScaleMotion(1.0f, mShakeZoomOutSpeed);
        mZoomAfterShake->SetTarget(&mZoomTransform);
        mZoomAfterShake->SetFinishCallback([this] { mState = 0; });
    }
    mProgram = PooledProgram(2);
    SetVisible(true);
}

void MakeupMotionPart::Update(float dtMs) {
    const float s = dtMs / 1000.0f;
    for (Motion* m : {mShakeMotion.get(), mZoomInMotion.get(), mZoomOutMotion.get(), mZoomOutputMotion.get(),
                      mZoomAfterShake.get()})
        if (m) m->Update(s);
}

void MakeupMotionPart::OnEvent(uint32_t word) {
    // A trigger of 0 counts as none. State 2 is let through, so a new trigger during the zoom back
    // starts the effect again.
    if (word == mTrigger && mTrigger != 0) {
        if (mState == 1) return;
        Halt(mZoomAfterShake.get());
        Halt(mZoomOutMotion.get());
        if (mZoomOutputMotion) Start(mZoomOutputMotion.get());
        else OV_LOGE("null ptr : mZoomOutputMotion");
        mState = 1;
    } else if (word == mAfterTrigger) {
        if (mState != 1) return;
        Halt(mZoomOutputMotion.get());
        Halt(mShakeMotion.get());
        Halt(mZoomInMotion.get());
        // The shake can be halted at any offset; without this the picture would stay off centre
        // while it zooms back.
        mShakeTransform.SetPosition(nuvik::Vector3(0.0f, 0.0f, 0.0f));
        // With an inner zoom the outer one waits for its finish callback; without it the outer
        // zoom back starts at once.
        if (mZoomOutMotion) Start(mZoomOutMotion.get());
        else if (mZoomAfterShake) Start(mZoomAfterShake.get());
        else OV_LOGE("null ptr : mZoomAfterShake");
        mState = 2;
    }
}

void MakeupMotionPart::DrawMatrix(float out[16]) const {
    const nuvik::Matrix4 product = mZoomTransform.Matrix() * mShakeTransform.Matrix();
    const float* t = product.getTranspose();
    std::copy(t, t + 16, out);
}

void MakeupMotionPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target) return;
    if (!BindTargetTexture(target->FrameBuffer(), target->BackTexture())) OV_LOGE("MakeupMotionPart : bind fbo fail");
    float mvp[16];
    DrawMatrix(mvp);
    glViewport(0, 0, target->Width(), target->Height());
    glDisable(GL_BLEND);
    DrawBaseTextureStrip(mProgram, target->FrontTexture(), kFullQuadPositions, kFullQuadTexCoords, mvp);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const float full[4] = {0.0f, 0.0f, static_cast<float>(target->Width()), static_cast<float>(target->Height())};
    if (face) BuildQuad(face, full);
}

}  // namespace Orvix
