#pragma once
// MakeupCommonFilterPart ("CommonFilter", type code 36): a looping timeline of data-driven
// GPU filters over the whole frame.
//
// Inputs:  the suit's double buffer (first texture: the picture so far).
// Output:  the second texture (the suit then copies it into the first inside the part's
//          quad, which covers the render rectangle).
// Files:   a filter pool (named SVFilterCommonShader / SVFilterCommonShaderRefOperator
//          entries; "Type" "Shader" or absent, or "RefOperator") and a rule file
//          (OVFilterPlayRule entries: which filter plays in which frames, with which
//          group and parameters). Paths inside each file resolve against
//          "<folder of that file>/res/".
// Timeline: Update(dt) advances one frame per "VideoFrameRate" ms (a duration, not a
//          rate; the remainder carries over) through 0 .. period - 1, the period being
//          the largest window end over the rules (at least 1). Every rule whose window
//          holds the current frame and whose filter exists plays; the passes chain
//          through the double buffer so that the last one writes the second texture.
//
// Material keys:
//   "FilterPoolPath"     material path of the pool plist
//   "FilterRulePath"     material path of the rule plist
//   "VideoFrameRate"     float ms per timeline frame (41.666668; a value <= 0 is logged
//                        and the default kept)
//   "PlayPeriod"         int, replaced by Prepare
//   "AllowExternalReset" bool: resets from outside the part's own trigger logic (the
//                        suit's resets) also restart the timeline
// Example:
//   <dict><key>Type</key><string>CommonFilter</string>
//         <key>FilterPoolPath</key><string>pool.plist</string>
//         <key>FilterRulePath</key><string>rules.plist</string></dict>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/OVPathHelper.h"
#include "engine/MakeupPart.h"
#include "filters/SVFilterCommonShaderInterface.h"
#include "parts/commonfilter/OVFilterPlayRule.h"

namespace Orvix {

class MakeupCommonFilterPart : public MakeupPart {
public:
    static constexpr float kDefaultFrameDurationMs = 41.666668f;

    MakeupCommonFilterPart();
    ~MakeupCommonFilterPart() override;

    // A copy holds the configuration only: it reads its own pool and rules (Prepare).
    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    // Reads the pool, then the rules; binds the rules and computes the period.
    void Prepare() override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;

    virtual void ReadFilterPool(const std::string& path);
    virtual void ReadFilterRule(const std::string& path);
    // Stores the filter under name (an existing one is logged and deleted) and
    // initialises it; returns whether it is ready to run.
    virtual bool SetFilter(const std::string& name, std::unique_ptr<SVFilterCommonShaderInterface> filter);

    const CommonFilterPool& Pool() const { return mPool; }
    const std::vector<std::unique_ptr<OVFilterPlayRule>>& Rules() const { return mRules; }
    int32_t Period() const { return mPeriod; }
    int32_t CurrentFrame() const { return mCurrentFrame; }
    float AccumulatorMs() const { return mAccumulatorMs; }
    float FrameDurationMs() const { return mFrameDurationMs; }
    int32_t ActiveRuleCount() const { return mActiveRuleCount; }
    const std::string& FilterPoolPath() const { return mFilterPoolPath; }
    const std::string& FilterRulePath() const { return mFilterRulePath; }
    bool AllowExternalReset() const { return mAllowExternalReset; }

protected:
    // Configuration only (containers stay empty).
    MakeupCommonFilterPart(const MakeupCommonFilterPart& other);

private:
    template <typename Visit>
    void ForEachPlayingRule(Visit visit);

    CommonFilterPool mPool;
    std::vector<std::unique_ptr<OVFilterPlayRule>> mRules;
    int32_t mPeriod = 0;
    int32_t mCurrentFrame = 0;
    float mAccumulatorMs = 0.0f;
    float mFrameDurationMs = kDefaultFrameDurationMs;
    std::string mFilterPoolPath;
    std::string mFilterRulePath;
    OVPathHelper mPathHelper;
    int32_t mActiveRuleCount = 0;
    bool mAllowExternalReset = false;
    bool mInsideEvent = false;
};

}  // namespace Orvix
