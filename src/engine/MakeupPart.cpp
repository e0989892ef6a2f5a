/*
 * Implements the behaviour parts share: reading trigger and sound settings, counting trigger
 * events, and building the quad a part draws. ReadConfig stores the settings, Prepare sets the
 * counter and starting visibility, and RegisterTriggers binds the part's words to a face. OnEvent
 * then counts matching events, and on the target count it shows or hides the part and starts its
 * sound. A second word can open an after phase, whose time Update adds up. For drawing,
 * FillBackUnlessCovered comes before the draw and NoteBackDrawn after it.
 */
#include "engine/MakeupPart.h"

#include <cmath>
#include <cstring>

#include "config/OVPathHelper.h"
#include "config/OVPugiDict.h"
#include "engine/MMusicManagerService.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

const float kUnitTexCoords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

std::string ConfigPathOf(const OVPugiDict& dict) {
    const OVPathHelper* helper = dict.GetPathHelper();
    return helper ? helper->GetConfigPath() : std::string();
}

}  // namespace

MakeupPart::MakeupPart() = default;

MakeupPart::~MakeupPart() { StopBackgroundAudio(); }

std::unique_ptr<MakeupPart> MakeupPart::Clone() const { return CloneAs(*this); }

void MakeupPart::SetTriggerInfo(int32_t cycle, int32_t target, int32_t initialCount,
                                bool resetOnMiss) {
    mCycle = cycle;
    mTarget = target;
    mInitialCount = initialCount;
    mResetOnMiss = resetOnMiss;
}

// Passes on the library root taken in ReadConfig, so nested configurations are held to the same
// library as this part.
OVPathHelper MakeupPart::NestedPathHelper(const std::string& configPath, const std::string& rootA,
                                          const std::string& rootB) const {
    OVPathHelper helper(configPath, rootA, rootB);
    helper.SetLibraryRoot(mLibraryRoot);
    return helper;
}

// Only the library root is set on this helper, so the part's own configuration path plays no role.
// On false the caller must not use the path; key serves the log line.
bool MakeupPart::InsideLibrary(const std::string& path, const char* key) const {
    OVPathHelper helper;
    helper.SetLibraryRoot(mLibraryRoot);
    if (helper.IsInsideRoots(path)) return true;
    OV_LOGE("%s: \"%s\" %s leaves the material's library %s; refused", mConfigFile.c_str(), key, path.c_str(),
            mLibraryRoot.c_str());
    return false;
}

bool MakeupPart::ReadConfig(const OVPugiDict& dict) {
    // Taken before the keys, since the path helpers and the log lines of InsideLibrary depend on
    // both values.
    if (const OVPathHelper* helper = dict.GetPathHelper()) {
        mConfigFile = helper->GetConfigPath();
        mLibraryRoot = helper->GetLibraryRoot();
    }
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "AfterTrigger") {
            // Read as 64 bits because a word with its top bit set, such as 0x80000000, does not
            // fit a signed 32-bit integer.
            SetAfterTrigger(static_cast<uint32_t>(value.ToInt64()));
        } else if (key == "AfterTriggerReset") {
            mAfterTriggerResets = value.ToBool();
        } else if (key == "FaceIDs") {
            mFaceIds = value.ToIntVector();
        } else if (key == "IsEnabledResetTrigger") {
            mResetWhenFaceReturns = value.ToBool();
        } else if (key == "Layer") {
            mLayer = value.ToInt();
        } else if (key == "SoundCircle") {
            mSoundLoop = value.ToBool();
        } else if (key == "SoundEffect") {
            mSoundEffect = value.ToPath();
        } else if (key == "SoundFollow") {
            mSoundFollow = value.ToBool();
        } else if (key == "SoundFollowType") {
            mSoundFollowType = value.ToInt();
        } else if (key == "Trigger") {
            SetTrigger(static_cast<uint32_t>(value.ToInt64()));
        } else if (key == "TriggerInfo") {
            // Short lists are padded with 0 for the first three values and 1 for the reset flag:
            // {5, 2} becomes cycle 5, target 2, initial count 0, reset on a miss.
            std::vector<int32_t> info = value.ToIntVector();
            while (info.size() < 3) info.push_back(0);
            while (info.size() < 4) info.push_back(1);
            SetTriggerInfo(info[0], info[1], info[2], info[3] != 0);
            if (mCycle <= 0) {
                OV_LOGE("MakeupPart::ReadConfig(): %s: TriggerInfo cycle %d is not positive; "
                        "trigger events will not be counted",
                        ConfigPathOf(dict).c_str(), mCycle);
            }
        }
    }
    return true;
}

void MakeupPart::Prepare() {
    // Must precede ResetTrigger, which compares the counter with the target to choose the starting
    // visibility.
    mCounter = mInitialCount;
    if (mTrigger != 0) {
        mEventFlag = 0;
        ResetTrigger();
    }
}

void MakeupPart::Update(float dtMs) {
    if (mAfterPhase) mAfterTimeMs += dtMs;
}

void MakeupPart::UpdateFace(SuitFace* /*face*/) {}

void MakeupPart::Render(SuitRenderTarget* /*target*/, SuitFace* /*face*/) {}

// With cycle 3, target 2, initial count 0 and the event flag at 1, matching events move the
// counter to 1, 2, 0. The second one triggers the part; the third misses the target and, with
// mResetOnMiss, undoes it.
void MakeupPart::OnEvent(uint32_t word) {
    if (word == mTrigger) {
        // When the counter does not advance, the comparison below still runs with the old value.
        // The cycle check also keeps the remainder from dividing by zero.
        if (mEventFlag == 1 && mCycle > 0) {
            // 64-bit so that a counter near the int32 limits cannot overflow.
            mCounter = static_cast<int32_t>((static_cast<int64_t>(mCounter) + 1) % mCycle);
        }
        if (mCounter == mTarget) {
            // Fires once until a reset: with cycle 1 and target 0 every counted event hits the
            // target, yet the sound is not restarted.
            if (!mTriggered) {
                mTriggered = true;
                if (!mSoundEffect.empty() && mOwner && mSoundEnabled)
                    MMusicManagerService::getInstance()->PlayMusic(mSoundEffect, mSoundLoop);
                const uint32_t mode = TriggerMode(mTrigger);
                if (mode == 0) SetVisible(true);
                else if (mode == 1) SetVisible(false);
            }
        } else if (mResetOnMiss) {
            ResetTrigger();
        }
    }
    // Tested after the trigger block, so if both words are equal a single event can trigger the
    // part and open its after phase.
    if (word == mAfterTrigger && mTriggered && !mAfterPhase) {
        mAfterPhase = true;
        mAfterTimeMs = 0.0f;
        // ResetTrigger also clears mAfterPhase, so with this setting the phase closes at once and
        // the part is ready to trigger again.
        if (mAfterTriggerResets) ResetTrigger();
    }
}

void MakeupPart::RegisterTriggers(SuitFace* face) {
    if (!face) return;
    if (mTrigger != 0) face->AddBinding(mTrigger, this);
    if (mAfterTrigger != 0) face->AddBinding(mAfterTrigger, this);
}

// Removes bindings by the current words, so these must not change between registering and
// unregistering, or the old bindings stay on the face.
void MakeupPart::UnregisterTriggers(SuitFace* face) {
    if (!face) return;
    if (mTrigger != 0) face->RemoveBinding(mTrigger, this);
    if (mAfterTrigger != 0) face->RemoveBinding(mAfterTrigger, this);
}

void MakeupPart::StopSound() {
    if (!mSoundEffect.empty()) MMusicManagerService::getInstance()->PauseSoundEffect();
}

// Asks for a full stop where StopSound merely pauses. The service has one effect slot, so the
// request is not tied to this part's own file.
void MakeupPart::StopBackgroundAudio() {
    if (!mSoundEffect.empty()) MMusicManagerService::getInstance()->StopSoundEffect();
}

void MakeupPart::ResetTrigger() {
    mTriggered = false;
    mAfterPhase = false;
    if (mTrigger != 0) {
        // A negative initial count rules out starting at the target, even if the counter equals
        // it. With initial count and target both 0, a mode 0 part is visible from Prepare on,
        // although mTriggered is still false.
        const bool atTarget = mInitialCount >= 0 && mTarget == mCounter;
        const uint32_t mode = TriggerMode(mTrigger);
        if (mode == 0) SetVisible(atTarget);
        else if (mode == 1) SetVisible(!atTarget);
        else SetVisible(false);
    }
}

// The part starts in the opposite state to the one its trigger brings: mode 0 hidden, mode 1
// visible. Other modes keep their visibility here, but ResetTrigger hides them.
void MakeupPart::SetTrigger(uint32_t word) {
    mTrigger = word;
    mTriggered = false;
    if (word != 0) {
        const uint32_t mode = TriggerMode(word);
        if (mode == 0) SetVisible(false);
        else if (mode == 1) SetVisible(true);
    }
}

void MakeupPart::SetAfterTrigger(uint32_t word) {
    mAfterPhase = false;
    mAfterTrigger = word;
}

// Writes into the face's own buffers and keeps pointers to them, so the quad is valid only as long
// as those buffers and their contents are. A missing face, rectangle or buffer leaves mQuad as it
// was.
void MakeupPart::BuildQuad(SuitFace* face, const float rect[4]) {
    if (!face || !rect) return;
    const FaceMeshBuffers buffers = face->MeshBuffers();
    if (!buffers.positions || !buffers.normalisedPositions || !buffers.indices) return;
    mQuad.positions = buffers.positions;
    mQuad.sourcePositions = buffers.positions;
    mQuad.normalisedSourcePositions = buffers.normalisedPositions;
    mQuad.indices = buffers.indices;
    mQuad.texCoords = kUnitTexCoords;
    const float left = rect[0];
    const float top = rect[1];
    const float right = rect[0] + rect[2];
    const float bottom = rect[1] + rect[3];
    // Corner order is top left, top right, bottom left, bottom right: {10, 20, 30, 40} becomes
    // (10, 20), (40, 20), (10, 60), (40, 60). The unit texture coordinates and the indices rely on
    // it.
    const float corners[8] = {left, top, right, top, left, bottom, right, bottom};
    std::memcpy(mQuad.positions, corners, sizeof(corners));
    const float fw = static_cast<float>(face->FrameWidth());
    const float fh = static_cast<float>(face->FrameHeight());
    for (int i = 0; i < 4; ++i) {
        // A face without a frame size leaves the normalised corners at 0.
        mQuad.normalisedSourcePositions[2 * i] = fw > 0.0f ? corners[2 * i] / fw : 0.0f;
        mQuad.normalisedSourcePositions[2 * i + 1] = fh > 0.0f ? corners[2 * i + 1] / fh : 0.0f;
    }
    mQuad.vertexCount = 4;
    mQuad.indexCount = 6;
    if (buffers.indexCount) *buffers.indexCount = 6;
    // Two triangles sharing the edge between corners 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mQuad.indices, indices, sizeof(indices));
}

// Recognises exactly the layout BuildQuad writes for a rectangle equal to the target. A larger
// quad would cover the target too but gives false, which merely costs its caller a fill.
bool QuadCoversTarget(const PartQuad& quad, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || quad.vertexCount != 4 || quad.indexCount != 6 || !quad.sourcePositions ||
        !quad.normalisedSourcePositions || !quad.indices)
        return false;
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    static const float kCorners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // k % 2 picks width for x and height for y: at 720 x 1280, entry 2 must be 720 and entry 5
    // must be 1280.
    const float size[2] = {static_cast<float>(width), static_cast<float>(height)};
    for (int i = 0; i < 6; ++i)
        if (quad.indices[i] != kIndices[i]) return false;
    for (int k = 0; k < 8; ++k) {
        // Exact corners: such a quad is built from the frame rectangle itself.
        if (std::fabs(quad.sourcePositions[k] - kCorners[k] * size[k % 2]) > 1e-3f) return false;
        if (std::fabs(quad.normalisedSourcePositions[k] - kCorners[k]) > 1e-6f) return false;
    }
    return true;
}

// Call before drawing, and hand the result to NoteBackDrawn as filled. A quad covering the whole
// target replaces the back anyway, so the copy is spared; otherwise the area outside the quad
// needs the front's picture.
bool MakeupPart::FillBackUnlessCovered(SuitRenderTarget* target) const {
    if (!mOverwritesBack || !target || QuadCoversTarget(mQuad, target->Width(), target->Height())) return false;
    target->FillBackFromFront();
    return true;
}

void MakeupPart::NoteBackDrawn(SuitRenderTarget* target, bool filled, bool drew) const {
    // A fill counts even if nothing was drawn, because it has already changed the back.
    if (mOverwritesBack && target && (filled || drew)) target->NoteBackOverwritten();
}

}  // namespace Orvix
