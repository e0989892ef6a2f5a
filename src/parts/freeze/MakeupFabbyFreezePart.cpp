/*
 * Reads the settings of a freeze-frame effect, opens its video layers, nested effect parts and
 * filters, and runs the clocks that decide when the picture stands still. ReadConfig comes before
 * Prepare, which turns the stored paths into decoders, parts and shaders. OnEvent or Update then
 * calls StartCapture, the drawing code answers by setting mFrozen, and from there Update counts
 * mFreezeMs and loads layer frames until ResetFreeze goes back to idle. The three state flags and
 * mFreezeTexture are shared with the drawing code. Update and ReleaseGL make GL calls, so both
 * need the context current.
 */
#include "parts/freeze/MakeupFabbyFreezePart.h"

#include <algorithm>
#include <cmath>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"
#include "engine/MaterialConfig.h"
#include "engine/SuitFace.h"
#include "filters/OVShaderDataModel.h"
#include "filters/SVFilterCommonShader.h"
#include "movie/MVideoDecoder.h"
#include "parts/makeup/MakeupFilterPart.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// Takes the pointer by reference so the owner's field ends up null and a second release does
// nothing. The type is read from the decoder itself, so SubVideoDecoder has to run before the
// delete.
void ReleaseDecoder(MVideoDecoder*& decoder) {
    if (!decoder) return;
    MVideoDecoder::SubVideoDecoder(decoder->GetType());
    delete decoder;
    decoder = nullptr;
}

}  // namespace

// ---- layers ----

MakeupFabbyFreezePart::LayerConfig::LayerConfig(const LayerConfig& other)
    : videoType(other.videoType),
      rectangle(other.rectangle),
      videoOncePath(other.videoOncePath),
      videoCirclePath(other.videoCirclePath),
      videoOnceInfo(other.videoOnceInfo),
      videoCircleInfo(other.videoCircleInfo) {}

// Being noexcept lets a growing std::vector move its layers; with a throwing move it would use the
// copy constructor, and the copies would have no decoder and no texture.
MakeupFabbyFreezePart::LayerConfig::LayerConfig(LayerConfig&& other) noexcept
    : videoType(other.videoType),
      texture(other.texture),
      width(other.width),
      height(other.height),
      rectangle(std::move(other.rectangle)),
      loopDecoder(other.loopDecoder),
      onceDecoder(other.onceDecoder),
      videoOncePath(std::move(other.videoOncePath)),
      videoCirclePath(std::move(other.videoCirclePath)),
      videoOnceInfo(std::move(other.videoOnceInfo)),
      videoCircleInfo(std::move(other.videoCircleInfo)) {
    // The moved-from layer is still destroyed later. Without these resets its destructor would
    // delete the texture and decoders that the new layer now owns.
    other.texture = 0;
    other.loopDecoder = nullptr;
    other.onceDecoder = nullptr;
}

// Deletes a GL texture if the layer has one, so such a layer must be destroyed with the context
// current.
MakeupFabbyFreezePart::LayerConfig::~LayerConfig() { Release(); }

// The paths, frame info and rectangle stay, so OpenLayer can open the same layer again afterwards.
void MakeupFabbyFreezePart::LayerConfig::Release() {
    ReleaseDecoder(loopDecoder);
    ReleaseDecoder(onceDecoder);
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
    width = height = 0;
}

// ---- construction and configuration ----

MakeupFabbyFreezePart::MakeupFabbyFreezePart() = default;

// Carries over configuration alone. Flags, clocks, the freeze texture, the kept face, the effect
// parts and both filters start at their defaults, and the copied layers have no decoders, so a
// clone needs its own Prepare before it can show anything.
MakeupFabbyFreezePart::MakeupFabbyFreezePart(const MakeupFabbyFreezePart& other)
    : MakeupPart(other),
      mEffectPath(other.mEffectPath),
      mFilterPath(other.mFilterPath),
      mBackgroundLayers(other.mBackgroundLayers),
      mProspectLayers(other.mProspectLayers),
      mBottomLayer(other.mBottomLayer),
      mScaleValue(other.mScaleValue),
      mScaleTime(other.mScaleTime),
      mScaleStartTime(other.mScaleStartTime),
      mScaleLayer(other.mScaleLayer),
      mFramePeriodMs(other.mFramePeriodMs),
      mResetTime(other.mResetTime),
      mTriggerToFreeze(other.mTriggerToFreeze),
      mTriggerFreezeTime(other.mTriggerFreezeTime),
      mFreezeTrigger(other.mFreezeTrigger),
      mSwellColor(other.mSwellColor),
      mSwellThickness(other.mSwellThickness),
      mFilterPoolPath(other.mFilterPoolPath),
      mPathHelper(other.mPathHelper) {}

// ReleaseGL is virtual, and a destructor would not reach a subclass's override; the qualified name
// makes that plain.
MakeupFabbyFreezePart::~MakeupFabbyFreezePart() { MakeupFabbyFreezePart::ReleaseGL(); }

std::unique_ptr<MakeupPart> MakeupFabbyFreezePart::Clone() const { return CloneAs(*this); }

// Absent keys leave the field as it was. A layer without video paths keeps empty strings, and
// OpenLayer then opens nothing for it.
void MakeupFabbyFreezePart::ReadLayer(const OVPugiDict& dict, LayerConfig* layer) {
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        if (key == "Rectangle") layer->rectangle = it->second.ToFloatVector();
        else if (key == "VideoOncePath") layer->videoOncePath = it->second.ToPath();
        else if (key == "VideoOnceInfo") layer->videoOnceInfo = it->second.ToIntVector();
        else if (key == "VideoCirclePath") layer->videoCirclePath = it->second.ToPath();
        else if (key == "VideoCircleInfo") layer->videoCircleInfo = it->second.ToIntVector();
        else if (key == "VideoType") layer->videoType = it->second.ToInt();
    }
}

bool MakeupFabbyFreezePart::ReadConfig(const OVPugiDict& dict) {
    // Stored before the keys are walked, because the MiddleConfig folders below are built from
    // this helper's directory.
    if (const OVPathHelper* helper = dict.GetPathHelper()) mPathHelper = *helper;
    MakeupPart::ReadConfig(dict);
    const std::string& directory = mPathHelper.GetConfigDirectory();
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "BackGroundConfig" || key == "ProspectConfig") {
            // Array order is drawing order: DrawLayers blends the elements from first to last, so
            // a later element lies on top of an earlier one.
            std::vector<LayerConfig>& list = key == "BackGroundConfig" ? mBackgroundLayers : mProspectLayers;
            if (const OVPugiArray* array = value.ToArray()) {
                for (int i = 0; i < array->Count(); ++i) {
                    const OVPugiDict* element = array->At(i);
                    if (!element) continue;
                    list.emplace_back();
                    // The reference to back() is used up before the next emplace_back, which may
                    // move the vector's storage.
                    ReadLayer(*element, &list.back());
                }
            }
        } else if (key == "MiddleConfig") {
            const OVPugiArray* array = value.ToArray();
            // A value that is no array, or an empty one, gives null here and leaves both folders
            // empty.
            const OVPugiDict* first = array && array->Count() > 0 ? array->At(0) : nullptr;
            if (first) {
                // Folders of the material: one outside its library is refused.
                const auto inside = [&](const char* name, std::string* folder) {
                    auto found = first->Find(name);
                    if (found == first->End()) return;
                    const std::string path = directory + found->second.GetString();
                    // A refused folder leaves the member empty, which LoadFilterConfig treats the
                    // same as a folder that was not configured.
                    if (InsideLibrary(path, name)) *folder = path;
                };
                inside("EffectPath", &mEffectPath);
                inside("FilterPath", &mFilterPath);
            }
        } else if (key == "BottomLayer") {
            const OVPugiArray* array = value.ToArray();
            const OVPugiDict* first = array && array->Count() > 0 ? array->At(0) : nullptr;
            if (first) ReadLayer(*first, &mBottomLayer);
        } else if (key == "ScaleValue") {
            // Clamped to 1.0 .. 1.5: 0.8 becomes 1.0 and 2.0 becomes 1.5.
            mScaleValue = std::min(1.5f, std::max(1.0f, value.ToFloat()));
        } else if (key == "ScaleTime") {
            mScaleTime = value.ToFloat();
            // Zero and negative times take the default too. The comparison is made in double, and
            // the float nearest to 0.01 lies just below it (about 0.0099999998), so that value
            // also becomes 0.2.
            if (static_cast<double>(mScaleTime) < 0.01) {
                OV_LOGE("放大时间不能为零 设置为默认0.2");
                mScaleTime = 0.2f;
            }
        } else if (key == "ResetTime") {
            mResetTime = value.ToFloat();
        } else if (key == "FreezeTrigger") {
            // Read as 64 bits and then narrowed, so a word with the top bit set, such as
            // 2147483649, keeps its bits; it would not fit a signed 32-bit read.
            mFreezeTrigger = static_cast<uint32_t>(value.ToInt64());
        } else if (key == "ScaleStartTime") {
            mScaleStartTime = value.ToFloat();
        } else if (key == "SwellThickness") {
            mSwellThickness = value.ToFloat();
        } else if (key == "SwellColor") {
            const std::vector<float> c = value.ToFloatVector();
            // Missing components keep their default of 1 and extra ones are ignored: three numbers
            // set r, g and b and leave a at 1.
            for (size_t k = 0; k < c.size() && k < 4; ++k) mSwellColor[k] = c[k];
        } else if (key == "ScaleLayer") {
            mScaleLayer = value.ToInt();
        } else if (key == "TriggerToFreeze") {
            mTriggerToFreeze = value.ToInt();
        } else if (key == "TriggerFreezeTime") {
            mTriggerFreezeTime = value.ToFloat();
        } else if (key == "FilterPoolPath") {
            mFilterPoolPath = value.ToPath();
        }
    }
    return true;
}

// ---- preparation ----

void MakeupFabbyFreezePart::Prepare() {
    OpenLayers();
    LoadFilterConfig();
    ReadFilterPool();
    MakeupPart::Prepare();
    // Assigned after the base call, so this is the value that stands when Prepare returns.
    mTypeCode = kPartTypeFreeze;
}

void MakeupFabbyFreezePart::OpenLayers() {
    for (LayerConfig& layer : mBackgroundLayers) OpenLayer(layer);
    for (LayerConfig& layer : mProspectLayers) OpenLayer(layer);
    OpenLayer(mBottomLayer);
}

void MakeupFabbyFreezePart::OpenLayer(LayerConfig& layer) {
    // In float arithmetic 1000 / 41.666668 rounds to 24.0, so the cast yields 24 and not 23.
    const int32_t fps = static_cast<int32_t>(1000.0f / mFramePeriodMs);
    auto open = [&](const std::string& path, const std::vector<int32_t>& params, MVideoDecoder*& slot) {
        if (path.empty()) return;
        // Preparing a second time replaces the decoder; without this release the earlier one would
        // leak.
        ReleaseDecoder(slot);
        VideoMaterialInfo info;
        info.path = path;
        info.type = layer.videoType;
        info.params = params;
        info.fps = fps;
        info.shared = false;
        // Set for the once decoder as well. Playing once is decided in UpdateLayerTexture, which
        // leaves that decoder when the frame index reaches its frame count.
        info.loop = true;
        info.frameRateFromPlayer = false;
        slot = new MVideoDecoder();
        slot->Open(info);
    };
    open(layer.videoOncePath, layer.videoOnceInfo, layer.onceDecoder);
    open(layer.videoCirclePath, layer.videoCircleInfo, layer.loopDecoder);
}

void MakeupFabbyFreezePart::LoadFilterConfig() {
    mEffectParts.clear();
    const NestedMaterialLoad::Owner owner(ConfigFile());
    if (!mEffectPath.empty()) {
        const std::string path = mEffectPath + "/configuration.plist";
        // load is declared in the if statement so that it lives through the whole branch,
        // including the Prepare calls of the parts, which may load materials of their own.
        if (const NestedMaterialLoad load(ConfigFile(), path, "EffectPath"); load.Allowed()) {
            SuitFlags flags;
            PartList parts = ReadSuitConfig(NestedPathHelper(path), &flags);
            for (auto& part : parts) {
                // Null entries are dropped here, which is why the loops over mEffectParts
                // elsewhere use the pointers without a check.
                if (!part) continue;
                part->Prepare();  // may load further materials
                mEffectParts.push_back(std::move(part));
            }
        }
    } else {
        OV_LOGI("没有配置中间层ar 确认时候确实不需要");
    }
    mFilterPart.reset();
    if (!mFilterPath.empty()) {
        SuitFlags flags;
        PartList parts = ReadSuitConfig(NestedPathHelper(mFilterPath + "/configuration.plist"), &flags);
        // Just the first part of the list is considered. Anything else in it is destroyed with the
        // list when the block ends.
        if (!parts.empty() && dynamic_cast<MakeupFilterPart*>(parts[0].get())) {
            // The dynamic_cast above has proved the type, so the static_cast is valid; release()
            // hands ownership over without a moment in which two owners hold the part.
            mFilterPart.reset(static_cast<MakeupFilterPart*>(parts[0].release()));
            mFilterPart->Prepare();
        } else {
            OV_LOGE("转换滤镜错误 确认配置文件type为F且只有F");
        }
    }
}

void MakeupFabbyFreezePart::ReadFilterPool() {
    if (mFilterPoolPath.empty()) return;
    OVPugiPlist plist;
    if (!plist.Load(mFilterPoolPath)) {
        OV_LOGE("MakeupCommonFilterPart::ReadFilterPool: load %s failed", mFilterPoolPath.c_str());
        return;
    }
    // The pool file gets a helper built from its own path and this part's two roots, and it must
    // be in place before the shader paths of the entries are read.
    plist.SetPathHelper(NestedPathHelper(mFilterPoolPath, mPathHelper.GetRootA(), mPathHelper.GetRootB()));
    const OVPugiArray* root = plist.GetRoot();
    // Reset after a successful load, so a pool file that cannot be read leaves an earlier filter
    // in place.
    mPoolFilter.reset();
    // The loop ends as soon as one entry has made a filter. Null entries and entries without a
    // Name are passed over, and a null root gives no iterations.
    for (int i = 0; root && i < root->Count() && !mPoolFilter; ++i) {
        const OVPugiDict* entry = root->At(i);
        if (!entry) continue;
        if (entry->Find("Name") == entry->End()) {
            OV_LOGE("MakeupCommonFilterPart::ReadFilterPool: find filter name failed!");
            continue;
        }
        auto vs = entry->Find("VSPath");
        auto fs = entry->Find("FSPath");
        mPoolFilter = std::make_unique<SVFilterCommonShader>(vs != entry->End() ? vs->second.ToPath() : std::string(),
                                                             fs != entry->End() ? fs->second.ToPath() : std::string());
        if (const OVPugiArray* params = entry->Get("Params").ToArray()) {
            for (int k = 0; k < params->Count(); ++k) {
                const OVPugiDict* p = params->At(k);
                if (!p) continue;
                auto model = std::make_unique<OVShaderDataModel>();
                if (model->ReadConfig(*p)) {
                    // Copied out before the move: argument evaluation order is unspecified, so
                    // calling GetKey() beside std::move(model) could use a pointer already given
                    // away.
                    const std::string key = model->GetKey();
                    mPoolFilter->AddParam(0, key, std::move(model));
                }
            }
        }
    }
    // Runs after the parameters have been added, and not at all when no entry had a name.
    if (mPoolFilter) mPoolFilter->Initialize();
}

// May be called repeatedly. The background and prospect lists are emptied with their
// configuration, so they need ReadConfig again, whereas the bottom layer keeps its paths. State
// flags and clocks are not touched; ResetFreeze handles those.
void MakeupFabbyFreezePart::ReleaseGL() {
    for (LayerConfig& layer : mBackgroundLayers) layer.Release();
    for (LayerConfig& layer : mProspectLayers) layer.Release();
    mBackgroundLayers.clear();
    mProspectLayers.clear();
    mEffectParts.clear();
    mBottomLayer.Release();
    if (mFreezeTexture) glDeleteTextures(1, &mFreezeTexture);
    mFreezeTexture = 0;
    mCapturedFace.reset();
    mPoolFilter.reset();
    mFilterPart.reset();
}

// ---- state machine ----

void MakeupFabbyFreezePart::StartCapture() {
    // Both ways of triggering end here. The freeze clock does not start yet: Render has to
    // complete the capture and set mFrozen first.
    mStarted = true;
    mCapturePending = true;
    mFrozen = false;
}

void MakeupFabbyFreezePart::Update(float dtMs) {
    MakeupPart::Update(dtMs);
    mElapsedMs += dtMs;
    for (auto& part : mEffectParts)
        if (part->IsVisible()) part->Update(dtMs);
    if (mTriggerToFreeze == 1 && !mStarted) {
        // Strictly greater, with milliseconds turned into seconds: a time of 2 fires on the first
        // update past 2000 ms. ResetFreeze zeroes mElapsedMs, so the freeze comes round again 2
        // seconds after each return to idle.
        if (mElapsedMs * 0.001f > mTriggerFreezeTime && mTriggerFreezeTime > 0.0f) {
            StartCapture();
            return;
        }
    }
    if (mStarted && mFrozen) {
        // Counts from the completed capture, so time spent waiting for a usable mask does not
        // shorten the still scene.
        mFreezeMs += dtMs;
        if (mFreezeMs * 0.001f > mResetTime) {
            // Returns straight after the reset, so no layer frame is loaded for a scene that has
            // ended.
            ResetFreeze();
            return;
        }
        // The last step may pass mScaleTime by part of a frame: with 0.2 s and 33 ms updates,
        // progress goes from 0.198 to 0.231 and then stops.
        if (mFreezeMs * 0.001f > mScaleStartTime && mScaleProgress < mScaleTime) mScaleProgress += dtMs * 0.001f;
        UpdateLayerTexture(mBottomLayer, mFreezeMs);
        for (LayerConfig& layer : mProspectLayers) UpdateLayerTexture(layer, mFreezeMs);
        for (LayerConfig& layer : mBackgroundLayers) UpdateLayerTexture(layer, mFreezeMs);
    }
}

void MakeupFabbyFreezePart::OnEvent(uint32_t word) {
    // Ignored while a freeze is running or pending, so a repeated event cannot restart it. The
    // effect parts below receive the word in every state.
    if (!mStarted && mTriggerToFreeze == 0 && word == mFreezeTrigger) StartCapture();
    for (auto& part : mEffectParts) part->OnEvent(word);
}

void MakeupFabbyFreezePart::SetEventArrived(int arrived) {
    MakeupPart::SetEventArrived(arrived);
    for (auto& part : mEffectParts) part->SetEventArrived(arrived);
}

// While a capture is pending neither branch runs, so the effect parts keep the face they had last.
// Once frozen they follow the kept copy and ignore the live face.
void MakeupFabbyFreezePart::UpdateFace(SuitFace* face) {
    if (!mStarted) {
        for (auto& part : mEffectParts)
            if (part->IsVisible()) part->UpdateFace(face);
    } else if (mFrozen) {
        for (auto& part : mEffectParts)
            if (part->IsVisible()) part->UpdateFace(mCapturedFace.get());
    }
}

void MakeupFabbyFreezePart::RegisterTriggers(SuitFace* face) {
    if (face) face->AddBinding(mFreezeTrigger, this);
    for (auto& part : mEffectParts) part->RegisterTriggers(face);
}

void MakeupFabbyFreezePart::UnregisterTriggers(SuitFace* face) {
    // Must use the same word as RegisterTriggers did, so mFreezeTrigger may not change between the
    // two calls.
    if (face) face->RemoveBinding(mFreezeTrigger, this);
    for (auto& part : mEffectParts) part->UnregisterTriggers(face);
}

// Leaves the freeze flags and clocks alone; a running freeze goes on until ResetFreeze.
void MakeupFabbyFreezePart::ResetTrigger() {
    MakeupPart::ResetTrigger();
    for (auto& part : mEffectParts) part->ResetTrigger();
}

void MakeupFabbyFreezePart::ClearEventFlag() {
    MakeupPart::ClearEventFlag();
    for (auto& part : mEffectParts) part->ClearEventFlag();
}

// Layer textures and decoders survive for the next freeze. With mFreezeMs back at 0, their
// sequences start again from the beginning.
void MakeupFabbyFreezePart::ResetFreeze() {
    if (mFreezeTexture) glDeleteTextures(1, &mFreezeTexture);
    mFreezeTexture = 0;
    mFreezeWidth = mFreezeHeight = 0;
    mCapturedFace.reset();
    mStarted = mCapturePending = mFrozen = false;
    mElapsedMs = mFreezeMs = mScaleProgress = 0.0f;
    for (auto& part : mEffectParts) part->ResetTrigger();
}

void MakeupFabbyFreezePart::CaptureFace(SuitFace* face) {
    // Made even without a face, so mCapturedFace is not null while frozen. The values are copied
    // because the live face goes on changing after the capture.
    auto copy = std::make_unique<BasicSuitFace>();
    if (face) {
        copy->faceIndex = face->FaceIndex();
        copy->trackerId = face->TrackerId();
        if (const float* landmarks = face->Landmarks())
            copy->landmarks.assign(landmarks, landmarks + 2 * kFaceLandmarkCount);
        copy->rect = face->Rect();
        copy->frameWidth = face->FrameWidth();
        copy->frameHeight = face->FrameHeight();
        copy->noFace = face->IsNoFace();
    }
    mCapturedFace = std::move(copy);
}

const SuitFace* MakeupFabbyFreezePart::CapturedFace() const { return mCapturedFace.get(); }

// Chooses a frame from the time alone, with no playback state. With 20 once frames and 10 loop
// frames, 1000 ms gives index 24, so loop frame 4; 1500 ms gives 36, so loop frame 16 % 10 = 6.
void MakeupFabbyFreezePart::UpdateLayerTexture(LayerConfig& layer, float timeMs) {
    const float f = timeMs / mFramePeriodMs;
    MVideoDecoder* decoder = nullptr;
    int64_t frame = 0;
    const int64_t m = layer.loopDecoder ? layer.loopDecoder->GetFrameCount() : 0;
    if (layer.onceDecoder) {
        const int64_t n = layer.onceDecoder->GetFrameCount();
        // A once sequence of zero frames fails this test at once and falls through to the loop.
        if (static_cast<int64_t>(f) < n) {
            decoder = layer.onceDecoder;
            frame = static_cast<int64_t>(f);
        } else if (m > 0) {  // a loop of no frames counts as none
            decoder = layer.loopDecoder;
            frame = static_cast<int64_t>(f - static_cast<float>(n)) % m;
        }
    } else if (m >= 1) {
        decoder = layer.loopDecoder;
        frame = static_cast<int64_t>(f) % m;
    }
    if (decoder) {
        decoder->UpdateTexture(static_cast<int32_t>(frame), layer.texture, layer.width, layer.height);
    } else {
        // With no frame to show, the layer becomes one transparent texel, so a finished once
        // sequence without a loop disappears instead of holding its last picture.
        static const uint8_t kClear[4] = {0, 0, 0, 0};
        if (!layer.texture) {
            glGenTextures(1, &layer.texture);
        }
        glBindTexture(GL_TEXTURE_2D, layer.texture);
        // The default minifying filter expects mipmaps, and a texture without them would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kClear);
        glBindTexture(GL_TEXTURE_2D, 0);
        // A width of 1 records the texel's real size and replaces the size of the last video
        // frame.
        layer.width = layer.height = 1;
    }
    CheckGLError(__LINE__);
}

FreezeQuad MakeupFabbyFreezePart::ZoomCoords() const {
    return FreezeGeometry::ZoomCoords(mScaleValue, mScaleTime, mScaleProgress);
}

}  // namespace Orvix
