#include "engine/MaterialConfig.h"

#include "config/OVPathHelper.h"
#include "config/OVPugiPlist.h"
#include "engine/PartFactory.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

const char* const kActionNames[] = {"None", "Open Mouth", "Blink Eye", "Shake Head"};

std::string ConfigPathOf(const OVPugiDict& dict) {
    const OVPathHelper* helper = dict.GetPathHelper();
    return helper ? helper->GetConfigPath() : std::string();
}

void ReadFlag(const OVPugiDict& dict, const char* key, bool* flag) {
    auto it = dict.Find(key);
    if (it != dict.End()) *flag = it->second.ToBool();
}

}  // namespace

PartList ReadSuitConfig(const OVPathHelper& pathHelper, SuitFlags* flags) {
    OVPugiPlist plist;
    if (!plist.Load(pathHelper.GetConfigPath())) return {};
    plist.SetPathHelper(pathHelper);
    OVPugiArray* root = plist.GetRoot();
    if (!root || root->Count() == 0) {
        OV_LOGE("ReadSuitConfig(): %s: no configuration dictionary in the file",
                pathHelper.GetConfigPath().c_str());
        return {};
    }
    const OVPugiDict* dict = root->At(0);
    if (!dict) return {};

    auto action = dict->Find("Action");
    if (action != dict->End()) {
        const int32_t value = action->second.ToInt();
        if (value >= 0 && value <= 3) OV_LOGI("Action : %s", kActionNames[value]);
    }
    SuitFlags scratch;
    SuitFlags* out = flags ? flags : &scratch;
    ReadFlag(*dict, "RecordStartReset", &out->recordStartReset);
    ReadFlag(*dict, "RecordEndReset", &out->recordEndReset);
    ReadFlag(*dict, "PreviewStartReset", &out->previewStartReset);
    ReadFlag(*dict, "PreviewEndReset", &out->previewEndReset);
    ReadFlag(*dict, "RecordEndPause", &out->recordEndPause);
    auto bgm = dict->Find("BGM");
    out->bgm = bgm != dict->End() ? bgm->second.ToPath() : std::string();
    ReadFlag(*dict, "SpecialFacelift", &out->specialFacelift);
    return ReadFaceParts(*dict);
}

PartList ReadFaceParts(const OVPugiDict& dict) {
    PartList parts;
    const std::string configPath = ConfigPathOf(dict);
    auto facePart = dict.Find("FacePart");
    if (facePart == dict.End()) {
        OV_LOGE("配置文件中未发现FacePart键 (%s)", configPath.c_str());
        return parts;
    }
    const OVPugiArray* array = facePart->second.ToArray();
    if (!array) {
        OV_LOGE("ReadFaceParts(): %s: FacePart is not an array of dictionaries", configPath.c_str());
        return parts;
    }
    for (int i = 0; i < array->Count(); ++i) {
        const OVPugiDict* entry = array->At(i);
        if (!entry) continue;
        auto type = entry->Find("Type");
        if (type == entry->End()) continue;
        std::unique_ptr<MakeupPart> part = CreatePart(type->second.GetValue(), configPath);
        if (!part) continue;
        part->ReadConfig(*entry);
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace Orvix
