/*
 * Turns a parsed property list into suit flags and a part list, and keeps a per-thread record of
 * the material files being loaded. ReadSuitConfig loads the file, fills the flags and hands the
 * root dictionary to ReadFaceParts, which has the part factory make an object for each usable
 * entry and lets that object read its own keys. Owner and NestedMaterialLoad share gChain: each
 * may push one file, and its destructor pops the last entry, so guards must end in reverse order
 * of creation, on the thread that made them.
 */
#include "engine/MaterialConfig.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "config/OVPathHelper.h"
#include "config/OVPugiPlist.h"
#include "engine/PartFactory.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"

namespace Orvix {

namespace {

const char* const kActionNames[] = {"None", "Open Mouth", "Blink Eye", "Shake Head"};

std::string ConfigPathOf(const OVPugiDict& dict) {
    const OVPathHelper* helper = dict.GetPathHelper();
    return helper ? helper->GetConfigPath() : std::string();
}

// A missing key leaves *flag as it was, so a caller that reuses a SuitFlags object keeps the
// earlier material's value for that key.
void ReadFlag(const OVPugiDict& dict, const char* key, bool* flag) {
    auto it = dict.Find(key);
    if (it != dict.End()) *flag = it->second.ToBool();
}

// The chain of material files being loaded on this thread, outermost first, and how many
// nested materials the outermost has loaded so far at each level below it (index 0: its
// own nested materials, 1: theirs, ...).
struct LoadChain {
    std::vector<std::string> files;
    // These counts do not drop when a nested load ends; they return to zero only when an Owner is
    // made on an empty chain.
    std::array<int, NestedMaterialLoad::kMaxDepth> loadedAtLevel{};
};
thread_local LoadChain gChain;

// weakly_canonical also accepts a path whose last components do not exist. If it fails, the path
// is compared as given.
std::string CanonicalConfigPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

}  // namespace

NestedMaterialLoad::Owner::Owner(const std::string& file) {
    const std::string self = file.empty() ? std::string("(material made in code)") : CanonicalConfigPath(file);
    if (gChain.files.empty()) gChain.loadedAtLevel.fill(0);
    // The file is already on the chain when, for example, a NestedMaterialLoad pushed it and one
    // of its parts now makes its own Owner. mPushed then stays false, so this destructor leaves
    // the entry to the guard that pushed it.
    if (std::find(gChain.files.begin(), gChain.files.end(), self) != gChain.files.end()) return;
    gChain.files.push_back(self);
    mPushed = true;
}

NestedMaterialLoad::Owner::~Owner() {
    if (mPushed && !gChain.files.empty()) gChain.files.pop_back();
}

NestedMaterialLoad::NestedMaterialLoad(const std::string& owner, const std::string& path, const char* what) {
    const std::string file = CanonicalConfigPath(path);
    const char* ownerName = owner.empty() ? "(material made in code)" : owner.c_str();
    // With only the first material on the chain the size is 1, so depth and level are 0; inside
    // one of its nested materials both are 1. An empty chain gives depth -1, which is clamped to
    // level 0.
    const int depth = static_cast<int>(gChain.files.size()) - 1;  // below the first material
    const size_t level = static_cast<size_t>(std::max(depth, 0));    // of the nested one, less 1
    if (std::find(gChain.files.begin(), gChain.files.end(), file) != gChain.files.end()) {
        OV_LOGE("%s: \"%s\" %s refused: that material is already being loaded (it names itself, directly or "
                "through another material)",
                ownerName, what, path.c_str());
    } else if (depth >= kMaxDepth) {
        // At five files (the first and four nested) depth is 4 and the load stops here. This test
        // must precede the next one, because it keeps level within the four elements of
        // loadedAtLevel.
        OV_LOGE("%s: \"%s\" %s refused: materials nest at most %d deep", ownerName, what, path.c_str(), kMaxDepth);
    } else if (gChain.loadedAtLevel[level] >= kMaxNested) {
        OV_LOGE("%s: \"%s\" %s refused: at most %d nested materials load at nesting level %d", ownerName, what,
                path.c_str(), kMaxNested, static_cast<int>(level) + 1);
    } else {
        mAllowed = true;
        ++gChain.loadedAtLevel[level];
        gChain.files.push_back(file);
    }
}

NestedMaterialLoad::~NestedMaterialLoad() {
    if (mAllowed && !gChain.files.empty()) gChain.files.pop_back();
}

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
        // The range test also keeps the index inside kActionNames, which has four entries.
        if (value >= 0 && value <= 3) OV_LOGI("Action : %s", kActionNames[value]);
    }
    // Takes the values when the caller passes null, so the reads below need no null check.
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
    // Each part's random stream comes from the material's folder and file name (the same
    // wherever the library lies) and the part's index in the array.
    const std::filesystem::path file(configPath);
    const std::string materialName = (file.parent_path().filename() / file.filename()).string();
    for (int i = 0; i < array->Count(); ++i) {
        const OVPugiDict* entry = array->At(i);
        if (!entry) continue;
        auto type = entry->Find("Type");
        if (type == entry->End()) continue;
        std::unique_ptr<MakeupPart> part = CreatePart(type->second.GetValue(), configPath);
        if (!part) continue;
        // The index counts skipped entries too: if entry 1 has an unknown type, entry 2 still gets
        // stream index 2 although it becomes parts[1]. Removing the unknown entry from the file
        // would therefore change the stream of the parts after it. The stream is set before
        // ReadConfig so that it is in place while the part reads its keys.
        part->SetRandomStream(RandomStreamOf(materialName, static_cast<uint32_t>(i)));
        part->ReadConfig(*entry);
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace Orvix
