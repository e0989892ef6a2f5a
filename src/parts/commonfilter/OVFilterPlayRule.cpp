/*
 * Turns one rule dictionary into a frame window and a set of owned shader parameters. Load fills
 * the fields and passes each parameter it can read to SetParam, which prepares and stores it;
 * ResetParams later resets what was stored.
 */
#include "parts/commonfilter/OVFilterPlayRule.h"

#include <climits>
#include <vector>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "platform/Log.h"

namespace Orvix {

bool OVFilterPlayRule::Load(const OVPugiDict& dict) {
    if (!dict.HasKey("FilterName")) {
        OV_LOGE("MakeupCommonFilterPart::ReadFilterPool: find filter name failed!");
        return false;
    }
    mFilterName = dict.Get("FilterName").GetString();
    if (dict.HasKey("UseParams")) mUseParams = dict.Get("UseParams").ToInt();
    if (!dict.HasKey("PlayTime")) return true;
    const std::vector<int32_t> window = dict.Get("PlayTime").ToIntVector();
    if (window.size() < 2) {
        OV_LOGE("OVFilterPlayRule::Load(): %s: PlayTime \"%s\" needs a first frame and a count; every frame kept",
                mFilterName.c_str(), dict.Get("PlayTime").GetString());
    } else {
        // A start of 10 and a count of 5 give 10 + 5 - 1 = 14, the last frame that still plays.
        // The sum is made in 64 bits and clamped, since two large values would overflow int32_t.
        const int64_t last = static_cast<int64_t>(window[0]) + window[1] - 1;
        SetPlayTime(window[0], static_cast<int32_t>(last > INT32_MAX ? INT32_MAX : (last < INT32_MIN ? INT32_MIN : last)));
    }
    const OVPugiArray* params = dict.Get("Params").ToArray();
    if (!params) return true;
    for (int i = 0; i < params->Count(); ++i) {
        const OVPugiDict* entry = params->At(i);
        if (!entry) continue;
        auto param = std::make_unique<OVShaderDataModel>();
        if (!param->ReadConfig(*entry)) continue;
        const std::string key = param->GetKey();
        SetParam(key, std::move(param));
    }
    return true;
}

void OVFilterPlayRule::SetParam(const std::string& key, std::unique_ptr<OVShaderDataModel> param) {
    if (!param) return;
    param->Prepare();
    // The raw pointer is taken before the move empties param; the object itself stays put, so the
    // view remains valid.
    mParamView[key] = param.get();
    mParams[key] = std::move(param);
}

void OVFilterPlayRule::ResetParams() {
    for (auto& entry : mParams)
        if (entry.second) entry.second->Reset();
}

}  // namespace Orvix
