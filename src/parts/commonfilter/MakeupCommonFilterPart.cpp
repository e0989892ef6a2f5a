/*
 * Plays a timeline of shader filters over the frame. Prepare loads a pool of named filters and a
 * list of rules, and binds each rule to its filter by name. Update advances the current frame and
 * counts the rules playing in it; Render then chains those filters between the front and back
 * textures, using that count to choose the starting texture. Update therefore has to run before
 * Render in each frame, and UpdateFace supplies the quad they draw.
 */
#include "parts/commonfilter/MakeupCommonFilterPart.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"
#include "engine/GlobalStateService.h"
#include "engine/SuitRenderTarget.h"
#include "filters/OVShaderDataModel.h"
#include "filters/SVFilterCommonShader.h"
#include "filters/SVFilterCommonShaderRefOperator.h"
#include "platform/Log.h"

namespace Orvix {

MakeupCommonFilterPart::MakeupCommonFilterPart() { mTypeCode = kPartTypeCommonFilter; }

// Copies settings and timeline only. The pool and the rules stay empty, because the filters have a
// single owner and the rules hold raw pointers to them.
MakeupCommonFilterPart::MakeupCommonFilterPart(const MakeupCommonFilterPart& other)
    : MakeupPart(other),
      mPeriod(other.mPeriod),
      mCurrentFrame(other.mCurrentFrame),
      mAccumulatorMs(other.mAccumulatorMs),
      mFrameDurationMs(other.mFrameDurationMs),
      mFilterPoolPath(other.mFilterPoolPath),
      mFilterRulePath(other.mFilterRulePath),
      mPathHelper(other.mPathHelper),
      mActiveRuleCount(other.mActiveRuleCount),
      mAllowExternalReset(other.mAllowExternalReset),
      mInsideEvent(other.mInsideEvent) {}

MakeupCommonFilterPart::~MakeupCommonFilterPart() {
    // Rules first: the filters' active sets may point at rule parameters.
    mRules.clear();
    mPool.clear();
}

void MakeupCommonFilterPart::ClearRuntimeHandles() {
    mRules.clear();
    mPool.clear();
}

// The copy loads its own filters and rules from the copied paths, so nothing is shared with the
// original. Prepare also restarts its timeline at frame 0.
std::unique_ptr<MakeupPart> MakeupCommonFilterPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupCommonFilterPart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupCommonFilterPart::ReadConfig(const OVPugiDict& dict) {
    if (const OVPathHelper* helper = dict.GetPathHelper()) mPathHelper = *helper;
    if (dict.HasKey("FilterPoolPath")) mFilterPoolPath = dict.Get("FilterPoolPath").ToPath();
    if (dict.HasKey("FilterRulePath")) mFilterRulePath = dict.Get("FilterRulePath").ToPath();
    if (dict.HasKey("VideoFrameRate")) {
        const float duration = dict.Get("VideoFrameRate").ToFloat();
        // The value is used as a frame duration in milliseconds: 40 means 25 frames a second.
        // Update divides by it, so zero, negative and non-finite values are refused.
        if (duration > 0.0f && std::isfinite(duration)) {
            mFrameDurationMs = duration;
        } else {
            OV_LOGE("MakeupCommonFilterPart::ReadConfig(): %s: VideoFrameRate %f is no frame period; %f kept",
                    mPathHelper.GetConfigPath().c_str(), static_cast<double>(duration),
                    static_cast<double>(mFrameDurationMs));
        }
    }
    if (dict.HasKey("PlayPeriod")) mPeriod = dict.Get("PlayPeriod").ToInt();
    if (dict.HasKey("AllowExternalReset")) mAllowExternalReset = dict.Get("AllowExternalReset").ToInt() > 0;
    return true;
}

void MakeupCommonFilterPart::Prepare() {
    // A second Prepare reads the files again instead of adding to what is there.
    mRules.clear();
    mPool.clear();
    // The default duration is static and shared by all models, so it is changed only while the two
    // files are read and then put back to the standard value.
    OVShaderDataModel::SetDefaultFrameDurationMs(mFrameDurationMs);
    ReadFilterPool(mFilterPoolPath);
    // The pool must be read first, because ReadFilterRule drops any rule whose filter name is not
    // in it.
    ReadFilterRule(mFilterRulePath);
    OVShaderDataModel::SetDefaultFrameDurationMs(OVShaderDataModel::kDefaultFrameDurationMs);
    mCurrentFrame = 0;
    // The period becomes the largest play end of the rules, at least 1: ends of 30 and 50 give 50.
    // Keeping it above 0 protects the modulo in Update.
    mPeriod = 1;
    for (auto& rule : mRules) {
        if (!rule) continue;
        mPeriod = std::max(mPeriod, rule->GetPlayEnd());
        const auto it = mPool.find(rule->GetFilterName());
        rule->SetFilter(it != mPool.end() ? it->second.get() : nullptr);
    }
    mAccumulatorMs = 0.0f;
}

// Takes ownership of the filter and initialises it. A filter already stored under the name is
// replaced, and the result tells whether the new one initialised; it stays in the pool either way.
bool MakeupCommonFilterPart::SetFilter(const std::string& name,
                                       std::unique_ptr<SVFilterCommonShaderInterface> filter) {
    if (!filter) return false;
    auto it = mPool.find(name);
    if (it != mPool.end()) {
        OV_LOGE("MakeupCommonFilterPart::SetFilter(const string& key, SVFilterCommonShaderInterface* pFilter): "
                "filter name \"%s\" is exist!",
                name.c_str());
        // Rules bound to the filter that goes are bound again by Prepare.
        for (auto& rule : mRules)
            if (rule && rule->GetFilter() == it->second.get()) rule->SetFilter(filter.get());
        // The move destroys the old filter, so the rules had to be pointed at the new one before
        // this.
        it->second = std::move(filter);
    } else {
        it = mPool.emplace(name, std::move(filter)).first;
    }
    it->second->Initialize();
    return it->second->IsInitialized();
}

// A file that does not load leaves the pool as it is. A bad entry is skipped alone and the others
// still load; an entry without a type counts as a shader.
void MakeupCommonFilterPart::ReadFilterPool(const std::string& path) {
    OVPugiPlist plist;
    if (!plist.Load(path) || !plist.GetRoot()) {
        OV_LOGE("MakeupCommonFilterPart::ReadFilterPool: load %s failed", path.c_str());
        return;
    }
    plist.SetPathHelper(NestedPathHelper(path));
    const OVPugiArray* root = plist.GetRoot();
    for (int i = 0; i < root->Count(); ++i) {
        const OVPugiDict* entry = root->At(i);
        if (!entry) continue;
        std::unique_ptr<SVFilterCommonShaderInterface> filter;
        const std::string type = entry->HasKey("Type") ? entry->Get("Type").GetString() : "Shader";
        if (type == "Shader") {
            filter = std::make_unique<SVFilterCommonShader>();
        } else if (type == "RefOperator") {
            auto op = std::make_unique<SVFilterCommonShaderRefOperator>();
            // The operator gets a pointer to this part's own pool, which must outlive it. This is
            // another reason why a clone builds its own filters.
            op->SetRefFilterPool(&mPool);
            filter = std::move(op);
        } else {
            OV_LOGE("MakeupCommonFilterPart::ReadFilterPool(const std::string& path): Type = %s is invalid.",
                    type.c_str());
            continue;
        }
        if (!filter->ReadConfig(*entry)) continue;
        // The name is copied out first, since the filter is moved away in the next call.
        const std::string name = filter->GetName();
        SetFilter(name, std::move(filter));
    }
}

void MakeupCommonFilterPart::ReadFilterRule(const std::string& path) {
    OVPugiPlist plist;
    if (!plist.Load(path) || !plist.GetRoot()) {
        OV_LOGE("MakeupCommonFilterPart::ReadFilterPool: load %s failed", path.c_str());
        return;
    }
    plist.SetPathHelper(NestedPathHelper(path));
    const OVPugiArray* root = plist.GetRoot();
    for (int i = 0; i < root->Count(); ++i) {
        const OVPugiDict* entry = root->At(i);
        if (!entry) continue;
        auto rule = std::make_unique<OVFilterPlayRule>();
        if (!rule->Load(*entry)) continue;
        if (mPool.find(rule->GetFilterName()) == mPool.end()) {
            OV_LOGE("MakeupCommonFilterPart::ReadFilterPool: filter name(%s) is invalid!",
                    rule->GetFilterName().c_str());
            continue;
        }
        mRules.push_back(std::move(rule));
    }
}

// Visits, in file order, the rules that have a filter and whose play time includes the current
// frame. Update and Render share it, so both see the same passes as long as the frame and the
// rules do not change in between.
template <typename Visit>
void MakeupCommonFilterPart::ForEachPlayingRule(Visit visit) {
    for (auto& rule : mRules) {
        if (!rule || !rule->GetFilter() || !rule->IsInPlayTime(mCurrentFrame)) continue;
        visit(*rule, *rule->GetFilter());
    }
}

void MakeupCommonFilterPart::Update(float dtMs) {
    MakeupPart::Update(dtMs);
    // Negative, infinite or NaN steps never move the timeline.
    const float elapsed = (std::isfinite(dtMs) && dtMs > 0.0f) ? dtMs : 0.0f;
    const int32_t period = mPeriod > 0 ? mPeriod : 1;  // an Update before Prepare
    mAccumulatorMs += elapsed;
    // Only whole frames advance and the rest is carried over: 100 ms at 40 ms a frame gives 2
    // steps and leaves 20 ms. With period 3 and current frame 2, the new frame is (2 + 2) % 3 = 1.
    const double steps = std::trunc(static_cast<double>(mAccumulatorMs) / mFrameDurationMs);
    // Reduced by the period while still a double, so a huge time step cannot overflow the integer
    // conversion.
    const auto advance = static_cast<int64_t>(std::fmod(steps, static_cast<double>(period)));
    mCurrentFrame = static_cast<int32_t>((static_cast<int64_t>(mCurrentFrame) + advance) % period);
    mAccumulatorMs = static_cast<float>(mAccumulatorMs - steps * mFrameDurationMs);

    mActiveRuleCount = 0;
    ForEachPlayingRule([&](OVFilterPlayRule& rule, SVFilterCommonShaderInterface& filter) {
        filter.UseParamsAndSet(rule.GetUseParams(), rule.GetParams());
        filter.UpdateParams(dtMs);
        ++mActiveRuleCount;
    });
}

// The quad comes from the global render rectangle; the face is only passed on to BuildQuad.
void MakeupCommonFilterPart::UpdateFace(SuitFace* face) {
    const RectF rect = GlobalStateService::getInstance()->GetRenderRect();
    const float corners[4] = {rect.x, rect.y, rect.width, rect.height};
    BuildQuad(face, corners);
}

void MakeupCommonFilterPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible() || !target) return;
    const GLuint first = target->FrontTexture();
    const GLuint second = target->BackTexture();
    // The passes alternate so that the last one writes the second texture.
    GLuint source = (mActiveRuleCount % 2 == 1) ? first : second;
    GLuint destination = (mActiveRuleCount % 2 == 1) ? second : first;
    // One pass straight from the front into the back, over the whole frame, writes every
    // pixel of the back without reading it: the back then needs no copy of the frame. The
    // suit asked before this frame's update, so the answer given then is kept here, and the
    // back is filled after all when this frame's passes need it.
    const bool claimed = mOverwritesBack;
    mOverwritesBack = mActiveRuleCount == 1;
    bool filled = false;
    // The fill is needed when the back was left without a copy but more than one pass runs, no
    // pass runs, or the quad leaves part of the target uncovered.
    if (claimed && (mActiveRuleCount != 1 || !QuadCoversTarget(mQuad, target->Width(), target->Height()))) {
        target->FillBackFromFront();
        filled = true;
    }
    bool drew = false;
    ForEachPlayingRule([&](OVFilterPlayRule& rule, SVFilterCommonShaderInterface& filter) {
        // Set again although Update did so: two rules may share one filter, which would otherwise
        // draw both passes with the parameters of the last rule.
        filter.UseParamsAndSet(rule.GetUseParams(), rule.GetParams());
        filter.BindSource(source, target->Width(), target->Height(), 0);
        filter.SetTargetFrameBuffer(target->FrameBuffer());
        filter.SetTargetTexture(destination);
        // The call stands left of the "or", so an earlier success cannot short-circuit it and skip
        // a pass.
        drew = filter.FilterToFBOMesh(mQuad.positions, nullptr, mQuad.texCoords, nullptr, mQuad.indexCount,
                                      mQuad.indices) != 0 || drew;
        std::swap(source, destination);
    });
    // Reported only when the back really received content, by the fill or by at least one
    // successful pass.
    if (claimed && (filled || drew)) target->NoteBackOverwritten();
}

// The flag marks resets that arise while the base class handles an event, so ResetTrigger can tell
// them from calls made from outside.
void MakeupCommonFilterPart::OnEvent(uint32_t word) {
    mInsideEvent = true;
    MakeupPart::OnEvent(word);
    mInsideEvent = false;
}

// Outside an event this does nothing unless the configuration allows external resets. Otherwise
// the timeline returns to frame 0, and filter and rule parameters restart with it to stay in step.
void MakeupCommonFilterPart::ResetTrigger() {
    if (!mInsideEvent && !mAllowExternalReset) return;
    MakeupPart::ResetTrigger();
    mAccumulatorMs = 0.0f;
    mCurrentFrame = 0;
    for (auto& entry : mPool)
        if (entry.second) entry.second->StartParams();
    for (auto& rule : mRules)
        if (rule) rule->ResetParams();
}

}  // namespace Orvix
