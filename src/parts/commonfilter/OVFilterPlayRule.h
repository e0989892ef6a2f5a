#pragma once
// OVFilterPlayRule: one rule of a common-filter part's rule file: which pool filter plays
// during which frames of the part's looping timeline, with which parameter group and
// which shader parameters of its own.
//
// Rule dictionary:
//   "FilterName" string, required: a filter of the part's pool.
//   "UseParams"  int (0): the filter's parameter group.
//   "PlayTime"   "first, count": the window first .. first + count - 1 (a list with fewer
//                than two values is logged and keeps the default window); without it the
//                rule plays on every frame (window 0 .. 1061109567).
//   "Params"     array of parameter dictionaries (OVShaderDataModel), read only with
//                "PlayTime"; the rule owns them and hands them to the filter each frame.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "filters/OVShaderDataModel.h"
#include "filters/SVFilterCommonShaderInterface.h"

namespace Orvix {

class OVPugiDict;

class OVFilterPlayRule {
public:
    static constexpr int32_t kEndless = 1061109567;  // 0x3F3F3F3F

    OVFilterPlayRule() = default;
    virtual ~OVFilterPlayRule() = default;
    OVFilterPlayRule(const OVFilterPlayRule&) = delete;
    OVFilterPlayRule& operator=(const OVFilterPlayRule&) = delete;

    // False (logged) without "FilterName".
    virtual bool Load(const OVPugiDict& dict);
    virtual void SetFilterName(const std::string& name) { mFilterName = name; }
    virtual const std::string& GetFilterName() const { return mFilterName; }
    virtual void SetFilter(SVFilterCommonShaderInterface* filter) { mFilter = filter; }
    virtual SVFilterCommonShaderInterface* GetFilter() const { return mFilter; }
    virtual void SetPlayTime(int32_t start, int32_t end) {
        mPlayStart = start;
        mPlayEnd = end;
    }
    int32_t GetPlayStart() const { return mPlayStart; }
    virtual int32_t GetPlayEnd() const { return mPlayEnd; }
    virtual bool IsInPlayTime(int32_t frame) const { return mPlayStart <= frame && frame <= mPlayEnd; }
    // Takes ownership; prepares the parameter; replaces one of the same key. Null is ignored.
    virtual void SetParam(const std::string& key, std::unique_ptr<OVShaderDataModel> param);
    // The parameters by key (owned by the rule).
    virtual const ShaderParamMap& GetParams() const { return mParamView; }
    virtual int32_t GetUseParams() const { return mUseParams; }
    virtual void ResetParams();

private:
    std::string mFilterName;
    int32_t mUseParams = 0;
    SVFilterCommonShaderInterface* mFilter = nullptr;  // the part's pool filter, not owned
    int32_t mPlayStart = 0;
    int32_t mPlayEnd = kEndless;
    std::map<std::string, std::unique_ptr<OVShaderDataModel>> mParams;
    ShaderParamMap mParamView;  // the same parameters, as handed to filters
};

}  // namespace Orvix
