/*
 * Turns a folder tree and a material list into per-position tables that callers address by index.
 * SetRoot comes before LoadPartList, because the folder paths are built from the root during the
 * load; until then the getters return empty lists. The getters hand out references and pointers
 * into the tables, so a later load can leave a caller with dead ones. FindItem and FindColour lead
 * back from a path or identifier to the index that Items and Colours use.
 */
#include "photo/tool/MakeupCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalogue/MaterialColorReader.h"
#include "catalogue/MaterialListReader.h"

namespace Orvix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartRoot = "MakeUpMaterial/SmallPartPlist/MakeUpPart/";

// The directory walk comes in no defined order, so the sort is what makes item indices repeatable.
// An error while walking ends the loop quietly and keeps the files found so far.
std::vector<std::string> FindPartFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".ovdata") files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool ValidPosition(int position) { return position >= 0 && position < kMakeupPositionCount; }

}  // namespace

const char* MakeupCatalogue::PartFolder(int position) {
    // Checked before the table lookup: 0 and numbers above 15 have no part folder.
    if (position < 1 || position > 15) return "";
    return PositionInfo(position).partFolder;
}

const char* MakeupCatalogue::ColourFolder(int position) {
    switch (position) {
        case kPositionBlushes: return "BlusherColor";
        case kPositionBrows: return "EyeBrowColor";
        case kPositionEyeliner: return "EyeLinerColor";
        case kPositionMascara: return "EyeLashColor";
        default: return "";
    }
}

// Root "data" and name "Mouth" give "data/MakeUpMaterial/SmallPartPlist/MakeUpPart/MouthPlist". An
// empty root gets no slash, else the path would start at the file system root.
std::string MakeupCatalogue::FolderPath(const char* name) const {
    std::string path = mRoot;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kPartRoot + name + "Plist";
}

bool MakeupCatalogue::LoadPartList(const std::string& listPath) {
    std::vector<MakingUpMaterialInfo> looks;
    const bool loaded = ReadMaterialList(listPath, &looks, false);
    // The list was read into a temporary, so a failed read cannot leave half of it in mLooks.
    if (loaded) mLooks = std::move(looks);
    for (int p = 1; p <= 15; ++p) {
        mItems[p].clear();
        for (const std::string& file : FindPartFiles(FolderPath(PartFolder(p)))) {
            std::string name = fs::path(file).filename().string();
            const size_t dot = name.rfind('.');
            // "rose.v2.ovdata" becomes "rose.v2".
            if (dot != std::string::npos) name.resize(dot);
            mItems[p].push_back({name, file});
        }
        mFolderNames[p] = PartFolder(p);
    }
    for (int p = 0; p < kMakeupPositionCount; ++p) {
        const char* folder = ColourFolder(p);
        if (*folder == '\0') continue;
        mColours[p].clear();
        for (const std::string& file : FindPartFiles(FolderPath(folder))) ReadAlphaConfig(file, &mColours[p]);
    }
    return loaded;
}

const std::vector<MakeupPartItem>& MakeupCatalogue::Items(int position) const {
    // Static because the returned reference must outlive the call.
    static const std::vector<MakeupPartItem> kNone;
    return ValidPosition(position) ? mItems[position] : kNone;
}

const std::string& MakeupCatalogue::FolderName(int position) const {
    static const std::string kNone;
    return ValidPosition(position) ? mFolderNames[position] : kNone;
}

const std::vector<MaterialColorInfo>& MakeupCatalogue::Colours(int position) const {
    static const std::vector<MaterialColorInfo> kNone;
    return ValidPosition(position) ? mColours[position] : kNone;
}

std::vector<std::string> MakeupCatalogue::WholeLookNames(bool english) const {
    std::vector<std::string> names;
    for (const MakingUpMaterialInfo& look : mLooks)
        names.push_back(english && !look.englishName.empty() ? look.englishName : look.name);
    return names;
}

const MakingUpMaterialInfo* MakeupCatalogue::WholeLook(int look) const {
    // Tested before the subtraction, so look 0 cannot wrap around to a huge index.
    if (look < 1 || look > static_cast<int>(mLooks.size())) return nullptr;
    return &mLooks[static_cast<size_t>(look) - 1];
}

int MakeupCatalogue::FindItem(int position, const std::string& path) const {
    const auto& items = Items(position);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].path == path) return static_cast<int>(i);
    }
    return -1;
}

int MakeupCatalogue::FindColour(int position, int id) const {
    const auto& colours = Colours(position);
    for (size_t i = 0; i < colours.size(); ++i) {
        if (colours[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace Orvix
