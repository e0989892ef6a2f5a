/*
 * Derives the file paths of a part from the place of the json catalogue that named it: the root is
 * cut from listPath, then kind, category name and number are appended. The fields it reads must be
 * filled before GetPlistPath is called, since a later change to them does not update the paths.
 */
#include "catalogue/MakingUpPartInfo.h"

#include <algorithm>

namespace Orvix {
namespace {

// listPath up to and including its third separator from the end; "" with fewer.
std::string MaterialRootOf(const std::string& listPath) {
    int separators = 0;
    // Walks backwards, index 0 included. In "data/lists/json/makeups.json" the third separator met
    // is the one after "data", so the root is "data/".
    for (size_t i = listPath.size(); i-- > 0;) {
        if (listPath[i] == '/' || listPath[i] == '\\') {
            if (++separators == 3) {
                std::string root = listPath.substr(0, i + 1);
                std::replace(root.begin(), root.end(), '\\', '/');
                return root;
            }
        }
    }
    return std::string();
}

std::string PartFilePath(const std::string& root, const char* kind, int category, int32_t id) {
    // A category outside the name table has an empty name, which would leave the folder as plain
    // "Plist".
    return root + "MakeUpMaterial/SmallPartPlist/" + kind + "/" + MakeupCategoryName(category) +
           "Plist/" + std::to_string(id) + ".ovdata";
}

}  // namespace

void MakingUpPartInfo::GetPlistPath() {
    const std::string root = MaterialRootOf(listPath);
    plistPath = PartFilePath(root, "MakeUpPart", category, materialId);
    if (realTime) realTimePlistPath = PartFilePath(root, "RealtimePart", category, materialId);
}

}  // namespace Orvix
