// The catalogue readers: a catalogue folder packed into one input (FuzzFolder.h). The main
// file, MakeUpMaterial/MaterialList/makeups.json, is read as the json catalogue, as the
// property-list catalogue and as a colour file; the packed colour files
// (MakeUpMaterial/ColorConfig/<Category>/<n>.plist) fill the colour table; every material
// read is assembled into parts (category files under MakeUpMaterial/SmallPartPlist/), and
// every packed ".ovdata" file is also read as the category file its folder names.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "catalogue/MakeupCategory.h"
#include "catalogue/MaterialAssembly.h"
#include "catalogue/MaterialColorReader.h"
#include "catalogue/MaterialListReader.h"
#include "catalogue/PositionConfig.h"
#include "config/OVPathHelper.h"
#include "parts/PartKinds.h"

namespace {

constexpr const char* kListName = "MakeUpMaterial/MaterialList/makeups.json";
constexpr const char* kColourFolder = "MakeUpMaterial/ColorConfig/";
constexpr size_t kMaxAssembled = 4;  // materials assembled from one input

// The category a folder is named after ("Blusher" of the colour files, "BlusherPlist" of
// the category files); -1 when none.
int CategoryOfFolder(const std::string& folder) {
    for (int c = 0; c < Orvix::kMakeupCategoryCount; ++c) {
        const std::string name = Orvix::MakeupCategoryName(c);
        if (folder == name || folder == name + "Plist") return c;
    }
    return -1;
}

std::string ParentFolderName(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {};
    const size_t before = name.rfind('/', slash - 1);
    return name.substr(before == std::string::npos ? 0 : before + 1,
                       before == std::string::npos ? slash : slash - before - 1);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Part files of the property-list catalogue are written as the catalogue names them; the
// target keeps relative names inside the catalogue folder and drops the others.
void KeepInside(const std::string& root, Orvix::MakingUpMaterialInfo* material) {
    for (Orvix::MakingUpPartInfo& part : material->parts) {
        std::string& path = part.realTimePlistPath;
        std::string slashes = path;
        for (char& c : slashes)
            if (c == '\\') c = '/';
        if (path.empty() || Orvix::Fuzz::CleanRelativeName(slashes) != slashes) {
            path.clear();
            part.present = false;
            continue;
        }
        path = root + "/" + path;
    }
}

void Assemble(std::vector<Orvix::MakingUpMaterialInfo> materials, const Orvix::MaterialColorTable& colours,
              const std::string& root, bool keepInside) {
    if (materials.size() > kMaxAssembled) materials.resize(kMaxAssembled);
    for (Orvix::MakingUpMaterialInfo& material : materials) {
        if (keepInside) KeepInside(root, &material);
        Orvix::PartList parts = Orvix::BuildMaterialParts(material, colours, Orvix::OVPathHelper());
        for (const auto& part : parts)
            if (!part) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Fuzz::QuietLog();
    if (!Orvix::RegisterAllPartKinds()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string listPath = Orvix::Fuzz::WritePackedFolder(data, size, "catalogue", kListName);
    const std::string root = Orvix::Fuzz::ScratchFolder() + "/catalogue";
    const std::vector<Orvix::Fuzz::PackedFile> files = Orvix::Fuzz::UnpackFolder(data, size, kListName);

    Orvix::MaterialColorTable colours;
    std::vector<Orvix::MaterialColorInfo> scratch;
    Orvix::ReadAlphaConfig(listPath, &scratch);
    for (const Orvix::Fuzz::PackedFile& file : files) {
        if (file.name.compare(0, std::strlen(kColourFolder), kColourFolder) != 0) continue;
        const int category = CategoryOfFolder(ParentFolderName(file.name));
        if (category >= 0) Orvix::ReadAlphaConfig(root + "/" + file.name, &colours[static_cast<size_t>(category)]);
    }

    for (bool realTimeOnly : {false, true}) {
        std::vector<Orvix::MakingUpMaterialInfo> materials;
        if (Orvix::ReadMaterialList(listPath, &materials, realTimeOnly) && !realTimeOnly)
            Assemble(materials, colours, root, false);
    }
    std::vector<Orvix::MakingUpMaterialInfo> plistMaterials;
    if (Orvix::ReadMakeupMaterialList(listPath, &plistMaterials)) Assemble(plistMaterials, colours, root, true);

    for (const Orvix::Fuzz::PackedFile& file : files) {
        if (!EndsWith(file.name, ".ovdata")) continue;
        const int category = CategoryOfFolder(ParentFolderName(file.name));
        Orvix::MakeupPositionRecord record;
        std::string bgm;
        const Orvix::OVPathHelper helper(root + "/" + file.name);
        Orvix::ReadPositionConfig(helper, &record, &bgm, 1, category < 0 ? Orvix::kCategoryAccessories : category);
    }
    return 0;
}
