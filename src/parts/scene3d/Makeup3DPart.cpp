/*
 * Shows an animated model on a tracked head and lets event words show it, hide it or start its
 * animation. ReadConfig stores the settings and Prepare copies them into a new renderer, so a
 * changed key takes effect at the next Prepare. For each frame, UpdateFace stores the pose, Update
 * advances the millisecond clocks and picks an animation time, and Render builds the matrices and
 * draws. OnEvent, ResetTrigger and UpdateMeshAnimation share mTriggered and mAfterPhase, which
 * together with the animation mode select the clock in use.
 */
#include "parts/scene3d/Makeup3DPart.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/ValueListParser.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/MMusicManagerService.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "face/Face.h"
#include "parts/scene3d/HeadPoseCamera.h"
#include "platform/Log.h"
#include "render/GLUtils.h"

namespace Orvix {

namespace {

// The low 16 bits carry the visibility mode: 0x00020001 gives 1. OnEvent shows the part for 0,
// hides it for 1 and leaves it alone for other values.
uint32_t TriggerModeOf(uint32_t word) { return word & 0xFFFFu; }

// The floating remainder; a zero divisor gives 0.
float Mod(float a, float b) { return b != 0.0f ? static_cast<float>(std::fmod(double(a), double(b))) : 0.0f; }

int ToIndex(double v) { return static_cast<int>(std::trunc(v)); }

// Runs of separators count as one, so "1, 2;;3" gives three words and an empty field cannot hold a
// place. The terminating zero is handled as a separator too, which flushes the last word. Null
// text gives an empty list.
std::vector<std::string> SplitWords(const char* text) {
    std::vector<std::string> out;
    std::string word;
    for (const char* p = text ? text : ""; ; ++p) {
        const char c = *p;
        if (c == '\0' || c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (c == '\0') break;
        } else {
            word += c;
        }
    }
    return out;
}

}  // namespace

std::vector<double> SplitNumberList(const char* text) {
    std::vector<double> out;
    // A word that is not a number becomes 0 and keeps its place in the list.
    for (const std::string& w : SplitWords(text)) out.push_back(std::atof(w.c_str()));
    return out;
}

Makeup3DPart::Makeup3DPart() { mTypeCode = kPartType3D; }

Makeup3DPart::~Makeup3DPart() = default;

bool Makeup3DPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        const char* text = value.GetString();
        if (key == "Path") {
            mModelPath = value.ToPath();
        } else if (key == "BasicPath") {
            mBasicPath = value.ToPath();
        } else if (key == "DirectLight") {
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* element = array->At(i);
                float v[7] = {0, 0, 0, 0, 0, 0, 0};  // missing components are 0
                // Three direction components come first, then four colour components. A null
                // element still adds a light, with all seven values 0.
                if (element) ParseFloatList(element->GetValue(), v, 7);
                DirectionalLight light;
                for (int c = 0; c < 3; ++c) light.direction[c] = v[c];
                for (int c = 0; c < 4; ++c) light.color[c] = v[3 + c];
                mLights.push_back(light);
            }
        } else if (key == "AmbientColor") {
            const std::vector<double> v = SplitNumberList(text);
            for (size_t c = 0; c < 3; ++c) mAmbient[c] = c < v.size() ? static_cast<float>(v[c]) : 0.0f;
        } else if (key == "EnableBumping") {
            mBumping = value.ToInt() > 0;
        } else if (key == "EnableLighting") {
            mLighting = value.ToInt() > 0;
        } else if (key == "EnableSkinning") {
            mSkinning = value.ToInt() > 0;
        } else if (key == "EnableSpecular") {
            mSpecular = value.ToInt() > 0;
        } else if (key == "LightEffectConfigure") {
            const std::vector<double> v = SplitNumberList(text);
            // The list is read as index and value pairs: "0,1,2,0" maps 0 to 1 and 2 to 0. An
            // unpaired last number is dropped, and a repeated index takes the later value.
            for (size_t i = 0; i + 1 < v.size(); i += 2) mLightEffects[ToIndex(v[i])] = ToIndex(v[i + 1]);
        } else if (key == "BlendModeConfigure") {
            const std::vector<std::string> w = SplitWords(text);
            for (size_t i = 0; i + 1 < w.size(); i += 2) mBlendModes[std::atoi(w[i].c_str())] = w[i + 1];
        } else if (key == "SpecularConfigure") {
            const std::vector<double> v = SplitNumberList(text);
            for (size_t i = 0; i + 1 < v.size(); i += 2) mSpecularDegrees[ToIndex(v[i])] = static_cast<float>(v[i + 1]);
        } else if (key == "SpecularColorConfigure") {
            const std::vector<double> v = SplitNumberList(text);
            // Each group is an index and four colour components. The bound drops an incomplete
            // group: 12 numbers give two entries, and the last two numbers are ignored.
            for (size_t i = 0; i + 4 < v.size(); i += 5)
                mSpecularColors[ToIndex(v[i])] = {float(v[i + 1]), float(v[i + 2]), float(v[i + 3]), float(v[i + 4])};
        } else if (key == "EnableMipmap") {
            mMipmapOn = value.ToInt() > 0;
        } else if (key == "EnableMSAA") {
            mMultisampling = value.ToInt() > 0;
        } else if (key == "MeshTriggerAni") {
            mMeshAnimationMode = value.ToInt();
        } else if (key == "BlendFunc") {
            const std::vector<double> v = SplitNumberList(text);
            for (size_t i = 0; i < 4; ++i) mBlendFactors[i] = i < v.size() ? ToIndex(v[i]) : 0;
        } else if (key == "DepthIndex") {
            mDepthIndex = value.ToInt();
        } else if (key == "CircleDuration") {
            mCircleDurationMs = value.ToFloat();
        } else if (key == "OnceDuration") {
            mOnceDurationMs = value.ToFloat();
        } else if (key == "MultiTriggerCircleTime") {
            const std::vector<double> v = SplitNumberList(text);
            for (size_t i = 0; i < 2; ++i) mLoopWindowMs[i] = i < v.size() ? static_cast<float>(v[i]) : 0.0f;
        } else if (key == "EnableReflection") {
            mReflection = value.ToInt() > 0;
        } else if (key == "ReflectMode") {
            mReflectMode = value.ToInt();
        } else if (key == "EMTextures") {
            const std::string folder = value.ToPath();
            // The old list is cleared first because Prepare builds the cube map from exactly six
            // paths. The order is that of the GL cube faces: +X, -X, +Y, -Y, +Z, -Z.
            mEnvironmentFaces.clear();
            for (const char* face : {"/right.jpg", "/left.jpg", "/top.jpg", "/bottom.jpg", "/front.jpg", "/back.jpg"})
                mEnvironmentFaces.push_back(folder + face);
        } else if (key == "NewReflictionPath") {
            mReflectionImagePath = value.ToPath();
        } else if (key == "ReflectionConfigure") {
            const std::vector<double> v = SplitNumberList(text);
            for (size_t i = 0; i + 1 < v.size(); i += 2) mReflectionFactors[ToIndex(v[i])] = static_cast<float>(v[i + 1]);
        } else if (key == "UseSourceTextureMeshs") {
            mSourceTextureMeshes.clear();
            for (double v : SplitNumberList(text)) mSourceTextureMeshes.push_back(ToIndex(v));
        } else if (key == "PosEstimatorType") {
            mPoseEstimatorType = value.ToInt();
        }
    }
    return true;
}

void Makeup3DPart::Prepare() {
    MakeupPart::Prepare();
    mIdleMs = mTriggerMs = mPlayMs = 0.0f;
    mRenderer.ptr = std::make_unique<MGLSkinnedMesh>();
    MGLSkinnedMesh& r = *mRenderer.ptr;
    r.Initialize();
    r.SetBumping(mBumping);
    r.SetLighting(mLighting);
    r.SetSkinning(mSkinning);
    r.SetMsaa(mMultisampling);
    r.SetReflectMode(mReflectMode);
    r.SetSpecular(mSpecular);
    r.SetMipmap(mMipmapOn);
    r.SetSpecularDegrees(mSpecularDegrees);
    r.SetSpecularColors(mSpecularColors);
    r.SetLightEffectFlags(mLightEffects);
    r.SetUseSourceTextureMeshs(mSourceTextureMeshes);
    r.SetMeshDefines(mBlendModes);
    if (mReflection) {
        r.SetReflectionFactors(mReflectionFactors);
        if (mEnvironmentFaces.size() == 6) {
            std::array<std::string, 6> faces;
            for (size_t i = 0; i < 6; ++i) faces[i] = mEnvironmentFaces[i];
            r.SetEnvironmentCubeMap(CreateCubeTexture(faces));
        }
        if (!mReflectionImagePath.empty()) r.SetReflectionTexture(mReflectionImagePath);
    }
    r.SetAmbientColor(mAmbient[0], mAmbient[1], mAmbient[2]);
    r.SetDirectLights(mLights);
    // The setter takes the second pair of the configured list first: "BlendFunc" a,b,c,d arrives
    // as c,d,a,b.
    r.SetBlendFactors(mBlendFactors[2], mBlendFactors[3], mBlendFactors[0], mBlendFactors[1]);
    r.SetDepthIndex(mDepthIndex);
    r.LoadBasicMesh(mBasicPath);
    r.LoadModel(mModelPath);
    // Modes 2 and 3 stay still until OnEvent starts them; the other listed modes animate from the
    // beginning.
    switch (mMeshAnimationMode) {
        case 0: case 1: case 4: case 5: case 6: r.SetAnimate(true); break;
        case 2: case 3: r.SetAnimate(false); break;
        default: break;
    }
    if (!r.Loaded()) OV_LOGE("MeshRender is not Ready! (%s)", mModelPath.c_str());
}

void Makeup3DPart::Update(float dtMs) {
    MakeupPart::Update(dtMs);
    // The idle clock keeps running while triggered, so mode 0 loops on through a trigger without a
    // jump.
    mIdleMs += dtMs;
    if (mTriggered) {
        mTriggerMs += dtMs;
        mPlayMs += dtMs;
    }
    UpdateMeshAnimation();
}

void Makeup3DPart::GiveAnimationTime(float ms) {
    mLastGivenMs = ms;
    if (mRenderer.ptr) mRenderer.ptr->UpdateAnimation(ms);
}

// Picks the time on the model's timeline from the mode and the trigger state. A hidden part is
// left at its last time. mLastGivenMs becomes -1 first, so it stays negative when this call gives
// the renderer no time.
void Makeup3DPart::UpdateMeshAnimation() {
    if (!IsVisible()) return;
    mLastGivenMs = -1.0f;
    const float D = mRenderer.ptr ? mRenderer.ptr->GetAnimationDuration() : 0.0f;
    const float O = mOnceDurationMs, C = mCircleDurationMs;
    const float S = mLoopWindowMs[0], E = mLoopWindowMs[1];
    switch (mMeshAnimationMode) {
        // With a duration of 2000, an idle time of 4500 gives 500; a model without a duration
        // stays at 0.
        case 0: GiveAnimationTime(Mod(mIdleMs, D)); break;
        case 1: GiveAnimationTime(mTriggered ? 0.0f : Mod(mIdleMs, D)); break;
        // The play clock is passed on unwrapped, so this mode runs once; OnEvent rewinds it when a
        // trigger arrives after the end.
        case 2: GiveAnimationTime(mTriggered ? mPlayMs : 0.0f); break;
        case 3: GiveAnimationTime(mTriggered ? Mod(mTriggerMs, D) : 0.0f); break;
        case 4:
        case 5: {
            if (!mTriggered) {
                float t = mIdleMs;
                // Once mode 5 has finished a triggered run, adding O skips the intro and puts the
                // idle clock straight into the circle.
                if (mMeshAnimationMode == 5 && !mIntroPending) t += O;
                // The intro covers 0..O and the circle the C ms after it. With O = 1000 and C =
                // 500, a time of 1700 becomes 700 mod 500 + 1000 = 1200.
                if (t >= O) t = C > 0.0f ? Mod(t - O, C) + O : O;  // no circle: hold its start
                mLastAnimationMs = t;
                GiveAnimationTime(t);
            } else {
                // The triggered run continues from the time last shown, so the model does not
                // jump: a trigger at 1200 gives 1500 after 300 ms. Past D the part goes back to
                // waiting with its idle clock at 0.
                const float t = mLastAnimationMs + mTriggerMs;
                if (t > D) {
                    mTriggered = false;
                    mIdleMs = 0.0f;
                    if (mMeshAnimationMode == 5) mIntroPending = false;
                } else {
                    GiveAnimationTime(t);
                }
            }
            break;
        }
        case 6: {
            if (!mTriggered) {
                GiveAnimationTime(0.0f);
            } else if (!mAfterPhase) {
                float t = mTriggerMs;
                // After the lead-in up to S, the window S..E repeats until the after trigger. With
                // S = 500 and E = 1500, a time of 2700 becomes 2200 mod 1000 + 500 = 700. An empty
                // window holds at S.
                if (t >= S) t = E - S > 0.0f ? Mod(t - S, E - S) + S : S;
                mLastAnimationMs = t;
                GiveAnimationTime(t);
            } else {
                // The ending starts from the loop time last shown and runs to D; then both flags
                // drop and the model returns to time 0.
                const float t = mLastAnimationMs + mAfterTimeMs;
                if (t > D) {
                    mTriggered = false;
                    mAfterPhase = false;
                    GiveAnimationTime(0.0f);
                } else {
                    GiveAnimationTime(t);
                }
            }
            break;
        }
        default: break;
    }
}

void Makeup3DPart::UpdateFace(SuitFace* face) {
    if (!IsVisible() || face == nullptr) return;
    auto* adapter = dynamic_cast<FaceRecordAdapter*>(face);
    // Without a record the previous pose stays in use. Estimator type 0 asks GetPose for solution
    // 0, and any other value asks for solution 1.
    if (adapter && adapter->Record())
        adapter->Record()->GetPose(mHeadTranslation, mHeadRotation, mPoseEstimatorType == 0 ? 0 : 1);
    const float rect[4] = {0.0f, 0.0f, float(face->FrameWidth()), float(face->FrameHeight())};
    BuildQuad(face, rect);
}

void Makeup3DPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible() || target == nullptr || !mRenderer.ptr) return;
    const int W = target->Width(), H = target->Height();
    if (W <= 0 || H <= 0 || target->FrontTexture() == 0) return;
    const HeadPoseMatrices m = ComputeHeadPoseMatrices(mHeadRotation, mHeadTranslation, W, H);
    MGLSkinnedMesh& r = *mRenderer.ptr;
    r.BindSource(target->FrontTexture(), W, H, 0);
    r.SetTargetFrameBuffer(target->FrameBuffer());
    r.SetTargetTexture(target->BackTexture());
    r.Render(glm::value_ptr(m.mvp), glm::value_ptr(m.modelView), glm::value_ptr(m.normal));
}

// Counts matching events and fires when the counter stands on mTarget. With a cycle of 3, a target
// of 2 and a counter at 0, the second event fires, and so does every third one after it. With
// mEventFlag at 0 the counter stands still. The 64-bit sum keeps the increment from overflowing.
void Makeup3DPart::OnEvent(uint32_t word) {
    if (word == mTrigger) {
        if (mEventFlag != 0 && mCycle > 0)
            mCounter = static_cast<int32_t>((static_cast<int64_t>(mCounter) + 1) % mCycle);
        if (mCounter == mTarget) {
            if (!mTriggered) {
                mTriggered = true;
                // With mSoundFollow set, the sound is not started here.
                if (!mSoundEffect.empty() && mOwner && !mSoundFollow && mSoundEnabled)
                    MMusicManagerService::getInstance()->PlayMusic(mSoundEffect, mSoundLoop);
                const uint32_t mode = TriggerModeOf(mTrigger);
                if (mode == 0) SetVisible(true);
                else if (mode == 1) SetVisible(false);
                if (mRenderer.ptr) {
                    if (mMeshAnimationMode == 1) mRenderer.ptr->SetAnimate(false);
                    else if (mMeshAnimationMode == 2 || mMeshAnimationMode == 3) mRenderer.ptr->SetAnimate(true);
                }
                // Both clocks restart so that the next Update measures from this event.
                mTriggerMs = 0.0f;
                mPlayMs = 0.0f;
            } else {
                const float D = mRenderer.ptr ? mRenderer.ptr->GetAnimationDuration() : 0.0f;
                // A trigger during a run does not interrupt it; the play clock is rewound once it
                // has passed the end.
                if (mPlayMs > D) mPlayMs = 0.0f;  // a finished run starts again
            }
        } else if (mResetOnMiss) {
            ResetTrigger();
        }
    } else if (word == mAfterTrigger && mTriggered && !mAfterPhase) {
        // The flag lets the after trigger act once per run. When mAfterTriggerResets is set,
        // ResetTrigger clears it again at once.
        mAfterPhase = true;
        mAfterTimeMs = 0.0f;
        if (mAfterTriggerResets) ResetTrigger();
    }
}

// Returns to the state before the trigger. A part whose trigger shows it (mode 0) is hidden, and
// one whose trigger hides it (mode 1) is shown. The reverse holds when mInitialCount is not
// negative and the counter already stands on the target. The counter itself is not changed.
void Makeup3DPart::ResetTrigger() {
    mTriggered = false;
    mAfterPhase = false;
    if (mTrigger != 0) {
        const uint32_t mode = TriggerModeOf(mTrigger);
        if (mInitialCount >= 0 && mCounter == mTarget) SetVisible(mode == 0);
        else SetVisible(mode == 1);
    }
    // An initial count of -1 overrides the choice above and shows the part whatever its trigger
    // mode.
    if (mInitialCount == -1) SetVisible(true);
    mIdleMs = mTriggerMs = mPlayMs = 0.0f;
}

// Ends a running trigger but leaves visibility, counter and clocks as they are; ResetTrigger is
// the call that applies the new word's starting visibility.
void Makeup3DPart::SetTrigger(uint32_t word) {
    mTrigger = word;
    mTriggered = false;
}

}  // namespace Orvix
