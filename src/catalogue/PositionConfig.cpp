/*
 * Reads the part file of one category into a record: first the plain settings of its first
 * dictionary, then the effect parts through a reader chosen by category. The mouth takes its parts
 * from one of several variants in the file, and the other categories go through ReadSuitConfig.
 * Both the settings pass and the mouth reader load the file through the same helper function, each
 * with a plist of its own. Nothing is returned to tell a failed read from a file without parts, so
 * callers see only the record.
 */
#include "catalogue/PositionConfig.h"

#include <algorithm>
#include <vector>

#include "catalogue/MakeupCategory.h"
#include "config/OVPathHelper.h"
#include "config/OVPugiPlist.h"
#include "config/ValueListParser.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

// The first dictionary of the file named by the helper, with the helper installed; null
// when the file cannot be loaded (logged by the plist reader) or holds no dictionary.
const OVPugiDict* LoadConfigDict(const OVPathHelper& pathHelper, OVPugiPlist* plist,
                                 const char* caller) {
    if (!plist->Load(pathHelper.GetConfigPath())) return nullptr;
    // The helper is installed before the dictionary is handed out, so that it is in place when a
    // caller resolves a path value such as "BGM".
    plist->SetPathHelper(pathHelper);
    const OVPugiArray* root = plist->GetRoot();
    if (!root || root->Count() == 0) {
        OV_LOGE("%s(): %s: no configuration dictionary in the file", caller,
                pathHelper.GetConfigPath().c_str());
        return nullptr;
    }
    // The dictionary is reached through the caller's plist, so that object has to stay alive while
    // the pointer is in use.
    return root->At(0);
}

// False as well when "FacePart" is missing or is not an array.
bool HasParts(const OVPugiDict& variant) {
    const OVPugiArray* parts = variant.Get("FacePart").ToArray();
    return parts && parts->Count() > 0;
}

}  // namespace

void ReadPositionConfig(const OVPathHelper& pathHelper, MakeupPositionRecord* record,
                        std::string* bgmPath, int32_t mouthType, int32_t category) {
    OVPugiPlist plist;
    const OVPugiDict* dict = LoadConfigDict(pathHelper, &plist, "ReadPositionConfig");
    // Leaves the whole record untouched, including parts from an earlier read.
    if (!dict) return;
    const std::string& file = pathHelper.GetConfigPath();

    // Keys the file lacks keep the value the record came with, so a reused record carries old
    // settings over.
    for (auto it = dict->Begin(); it != dict->End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "DefaultAlpha") {
            record->defaultAlpha = value.ToInt();
        } else if (key == "BeautyAlphaRange") {
            std::vector<int32_t> range = value.ToIntVector();
            // Only ever lengthens the list, so the copy below has three values to read: "20, 40"
            // becomes 20, 40, 0, and of four values the last is ignored.
            range.resize(std::max<size_t>(range.size(), 3), 0);
            for (size_t i = 0; i < 3; ++i) record->beautyAlphaRange[i] = range[i];
        } else if (key == "EyeBowPoints") {
            // This first pass has no limit and serves only to count; the second pass fills the
            // fixed array with at most 40 values. A list of 45 is reported and its last five are
            // dropped.
            std::vector<float> all;
            ParseFloatListFromText(value.GetValue(), &all);
            if (all.size() > kEyebrowPointCount) {
                OV_LOGW("ReadPositionConfig(): %s: EyeBowPoints holds %zu values; the first %d are used",
                        file.c_str(), all.size(), kEyebrowPointCount);
            }
            ParseFloatList(value.GetValue(), record->eyebrowPoints.data(), kEyebrowPointCount);
            record->hasEyebrowPoints = true;
        } else if (key == "BGM") {
            record->backgroundMusicPath = value.ToPath();
            // A null bgmPath is allowed; the record receives the path either way.
            if (bgmPath) *bgmPath = record->backgroundMusicPath;
            record->hasBackgroundMusic = true;
        } else if (key == "Action") {
            record->action = value.ToInt();
        } else if (key == "Sound") {
            record->sound = value.ToInt();
        } else if (key == "SpecialFacelift") {
            record->specialFacelift = value.ToBool();
        }
    }

    // The part list is replaced, not extended, even when the reader returns an empty one. For the
    // mouth the suit flags are not passed on and keep their values.
    if (category == kCategoryMouth) {
        record->parts = ReadMouthTypes(pathHelper, mouthType);
    } else {
        record->parts = ReadSuitConfig(pathHelper, &record->suitFlags);
    }
}

PartList ReadMouthTypes(const OVPathHelper& pathHelper, int32_t mouthType) {
    OVPugiPlist plist;
    const OVPugiDict* dict = LoadConfigDict(pathHelper, &plist, "ReadMouthTypes");
    if (!dict) return {};
    const std::string& file = pathHelper.GetConfigPath();
    auto found = dict->Find("MouthTypes");
    if (found == dict->End()) {
        OV_LOGE("配置文件中未发现MouthTypes键 (%s)", file.c_str());
        return {};
    }
    const OVPugiArray* variants = found->second.ToArray();
    if (!variants || variants->Count() == 0) {
        OV_LOGE("ReadMouthTypes(): %s: MouthTypes holds no variant dictionary; no mouth parts",
                file.c_str());
        return {};
    }
    const int count = variants->Count();
    // Brings the type into the valid range: with six variants, -1 becomes 0 and 9 becomes 5.
    int chosen = mouthType < 0 ? 0 : (mouthType >= count ? count - 1 : mouthType);
    // Among the first four variants an empty one gives way to the next higher one that has parts.
    // With mouthType 1 and variants 1 and 2 empty, variant 3 is used. The search neither turns
    // back to lower numbers nor goes past 3; if it finds nothing, the choice stands. Variants from
    // 4 on are taken as they are.
    if (chosen < 4) {
        for (int k = chosen; k < 4 && k < count; ++k) {
            const OVPugiDict* variant = variants->At(k);
            if (variant && HasParts(*variant)) {
                chosen = k;
                break;
            }
        }
    }
    const OVPugiDict* variant = variants->At(chosen);
    if (!variant) return {};
    return ReadFaceParts(*variant);
}

}  // namespace Orvix
