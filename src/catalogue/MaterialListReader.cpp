/*
 * Fills material records from two catalogue formats. The json reader descends from top-level
 * objects to materials to category entries, skips malformed elements with a warning, and hands
 * over its list only once the whole file has been walked. A category entry either describes a part
 * file, whose paths are then derived, or just sets a colour type. The plist reader instead writes
 * straight into the caller's records and takes part paths as they are written, so what those
 * records held before matters there.
 */
#include "catalogue/MaterialListReader.h"

#include <cstdio>

#include "config/OVPugiPlist.h"
#include "config/OVRapidJson.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

// A json member as an integer; 0 when missing.
int32_t IntOf(const OVRapidDict& dict, const char* name) { return dict.Get(name).ToInt(); }

// Tests both the wrapper and the json value behind it, so array elements such as numbers or
// strings are turned away before their members are read.
bool IsObject(const OVRapidDict* dict) {
    return dict && dict->GetJsonValue() && dict->GetJsonValue()->IsObject();
}

// Applies one element of "materials" to the slot its position selects. The entry index serves only
// the log messages.
void ReadCategoryEntry(const std::string& path, int32_t materialId, int entryIndex,
                       const OVRapidDict& entry, MakingUpMaterialInfo* material) {
    auto position = entry.Find("position");
    if (position == entry.End()) {
        OV_LOGW("ReadMaterialList(): %s: material %d, entry %d has no \"position\"; ignored",
                path.c_str(), materialId, entryIndex);
        return;
    }
    // The value is converted before the range check, so a position whose text reads as 0 selects
    // Fundation, the first row of the table.
    const int32_t number = position->second.ToInt();
    const CatalogPosition slot = LookUpCatalogPosition(number);
    if (slot.category < 0) {
        OV_LOGW("ReadMaterialList(): %s: material %d, entry %d: \"position\" %d is outside 0..%d; "
                "ignored",
                path.c_str(), materialId, entryIndex, number, kCatalogPositionCount - 1);
        return;
    }
    // The slot may already hold values from an earlier entry, since several positions can lead to
    // the same category. Position 4 and position 12 both end in the EyeBrow slot and fill
    // different fields, in either order.
    MakingUpPartInfo& part = material->parts[static_cast<size_t>(slot.category)];
    if (slot.selectsColourType) {
        // Here "material_id" is the id of a colour variant, not of a part file. The part is not
        // marked present, so a colour type alone does not bring the category into the assembly.
        part.colourType = IntOf(entry, "material_id");
        return;
    }
    // Unlike the keys in the loop below, this one is written even when the entry lacks it, which
    // turns the default -1 into 0.
    if (slot.category == kCategoryMouth) material->mouthType = IntOf(entry, "mouthType");
    part.listPath = path;
    part.present = true;
    // Must be set before GetPlistPath, which builds the folder name from it; a new part starts out
    // as Accessories.
    part.category = slot.category;
    // Only keys found in the entry are written, so the others keep the defaults of the part, such
    // as 70 for both strengths, or the values of an earlier entry for the same category.
    for (auto it = entry.Begin(); it != entry.End(); ++it) {
        const std::string_view key = it->first;
        if (key == "material_id") part.materialId = it->second.ToInt();
        else if (key == "filter") part.defaultAlpha = it->second.ToInt();
        else if (key == "real_filter") part.realTimeAlpha = it->second.ToInt();
        else if (key == "support_real") part.realTime = it->second.ToInt() != 0;
    }
    // Runs after the loop because the paths depend on materialId and realTime, and the keys may
    // come in any order.
    part.GetPlistPath();
}

void ReadMaterial(const std::string& path, const OVRapidDict& source, bool supportsRealTime,
                  MakingUpMaterialInfo* material) {
    // Read ahead of the loop because the titles and the log messages use the id, wherever it
    // stands in the object.
    material->materialId = IntOf(source, "material_id");
    material->supportsRealTime = supportsRealTime;
    for (auto it = source.Begin(); it != source.End(); ++it) {
        const std::string_view key = it->first;
        const OVRapidAny& value = it->second;
        if (key == "title_zh" || key == "title_en") {
            // Room for the longest case: the eleven characters of -2147483648, the underscore and
            // the final zero. Id 42 gives "00042_", and larger numbers than five digits are not
            // cut.
            char id[16];
            std::snprintf(id, sizeof id, "%05d_", material->materialId);
            (key == "title_zh" ? material->name : material->englishName) = std::string(id) + value.GetValue();
        } else if (key == "filter") {
            material->defaultAlpha = value.ToInt();
        } else if (key == "real_filter") {
            material->realTimeAlpha = value.ToInt();
        } else if (key == "materials") {
            const OVRapidArray* entries = value.ToArray();
            if (!entries) {
                OV_LOGW("ReadMaterialList(): %s: material %d: \"materials\" is not an array; ignored",
                        path.c_str(), material->materialId);
                // Gives up this key only; the remaining keys of the material are still read.
                continue;
            }
            for (int i = 0; i < entries->Count(); ++i) {
                const OVRapidDict* entry = entries->At(i);
                if (!IsObject(entry)) {
                    OV_LOGW("ReadMaterialList(): %s: material %d, entry %d is not an object; ignored",
                            path.c_str(), material->materialId, i);
                    continue;
                }
                // Entries are applied in file order, so for a field set twice the later one wins.
                ReadCategoryEntry(path, material->materialId, i, *entry, material);
            }
        }
    }
}

}  // namespace

bool ReadMaterialList(const std::string& path, std::vector<MakingUpMaterialInfo>* materials,
                      bool realTimeOnly) {
    OVRapidJson json;
    if (!json.Load(path)) {
        OV_LOGE("%s 文件加载失败", path.c_str());
        return false;
    }
    const OVRapidArray* root = json.GetRootArray();
    if (!root) {
        OV_LOGE("ReadMaterialList(): %s: the top level is not an array of objects", path.c_str());
        return false;
    }
    // Collected apart from the output, so that the list of the caller is replaced in one step at
    // the end. A valid catalogue without usable materials therefore yields true and an empty list.
    std::vector<MakingUpMaterialInfo> result;
    for (int i = 0; i < root->Count(); ++i) {
        const OVRapidDict* top = root->At(i);
        // One test covers a null element, a missing key and a "makeups" value that is not an
        // array.
        const OVRapidArray* makeups = top ? top->Get("makeups").ToArray() : nullptr;
        if (!makeups) {
            OV_LOGW("ReadMaterialList(): %s: top-level object %d has no \"makeups\" array; ignored",
                    path.c_str(), i);
            continue;
        }
        for (int j = 0; j < makeups->Count(); ++j) {
            const OVRapidDict* source = makeups->At(j);
            if (!IsObject(source)) {
                OV_LOGW("ReadMaterialList(): %s: \"makeups\" element %d of object %d is not an "
                        "object; ignored",
                        path.c_str(), j, i);
                continue;
            }
            // Looked up before a record is added, so that a filtered material leaves no empty
            // record behind.
            const bool supportsRealTime = IntOf(*source, "support_real") != 0;
            if (realTimeOnly && !supportsRealTime) continue;
            result.emplace_back();
            // The reference to the last record is used only during this call; the next
            // emplace_back may move the records.
            ReadMaterial(path, *source, supportsRealTime, &result.back());
        }
    }
    *materials = std::move(result);
    return true;
}

bool ReadMakeupMaterialList(const std::string& path, std::vector<MakingUpMaterialInfo>* materials) {
    OVPugiPlist plist;
    if (!plist.Load(path)) return false;
    const OVPugiArray* root = plist.GetRoot();
    if (!root) return false;
    // Record i belongs to dictionary i. Surplus records are dropped and new ones start with their
    // defaults.
    materials->resize(static_cast<size_t>(root->Count()));
    for (int i = 0; i < root->Count(); ++i) {
        const OVPugiDict* dict = root->At(i);
        MakingUpMaterialInfo& material = (*materials)[static_cast<size_t>(i)];
        // Set before the null test, so a record without a dictionary also counts as real time but
        // keeps everything else.
        material.supportsRealTime = true;
        if (!dict) continue;
        for (auto it = dict->Begin(); it != dict->End(); ++it) {
            const std::string_view key = it->first;
            const OVPugiAny& value = it->second;
            if (key == "ID") {
                material.materialId = value.ToInt();
            } else if (key == "Name") {
                material.name = value.GetValue();
            } else if (key == "DefaultAlpha") {
                material.defaultAlpha = value.ToInt();
            } else if (key == "MouthType") {
                material.mouthType = value.ToInt();
            } else if (key == "BlusherColorType") {
                // The colour type keys have names of their own that the category loop below would
                // not match; the one for EyeBrow even lacks the word "Color".
                material.parts[kCategoryBlusher].colourType = value.ToInt();
            } else if (key == "EyeLinerColorType") {
                material.parts[kCategoryEyeLiner].colourType = value.ToInt();
            } else if (key == "EyeLashColorType") {
                material.parts[kCategoryEyeLash].colourType = value.ToInt();
            } else if (key == "EyeBrowType") {
                material.parts[kCategoryEyeBrow].colourType = value.ToInt();
            } else {
                // Starts at 1, so no key is matched for Public. Whole keys are compared, which
                // keeps "EyeBrowPlist" from being taken for Eye; "BlusherPlist" matches at
                // category 3. A key that fits no category is passed over silently.
                for (int category = 1; category < kMakeupCategoryCount; ++category) {
                    const std::string name = MakeupCategoryName(category);
                    MakingUpPartInfo& part = material.parts[static_cast<size_t>(category)];
                    if (key == name + "Plist") {
                        part.present = true;
                        part.realTime = true;
                        part.category = category;
                        // The path comes from the file itself, so listPath, materialId and
                        // GetPlistPath play no part for this catalogue.
                        part.realTimePlistPath = value.GetValue();
                        break;
                    }
                    if (key == "Default" + name + "Alpha") {
                        part.defaultAlpha = value.ToInt();
                        break;
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace Orvix
