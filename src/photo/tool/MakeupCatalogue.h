#pragma once
// MakeupCatalogue: what the still-image tool offers per makeup position: the part files of
// the position (local makeup), the colours of four positions and the whole looks of a
// material list. GL-free.
//
// Folders, under <root>/MakeUpMaterial/SmallPartPlist/MakeUpPart/, each name + "Plist":
//   parts of positions 1..15: Fundation, Mouth, Blusher, EyeBrow, Eye, Bronzers, EyePupil,
//     Accessories, Doubleeyelid, EyeLiner, EyeLash, Hair, MakeupFirst, MakeupBack, Beauty;
//   colours: BlusherColor (3), EyeBrowColor (4), EyeLinerColor (10), EyeLashColor (11).
// Files with the suffix ".ovdata" are listed recursively, sorted by path; an item's name is
// the file name cut before its last '.'. A missing folder gives an empty list.
// LoadPartList(list) replaces the whole looks with the list's materials (json catalogue)
// and re-reads every part and colour list from the root, whichever list was chosen.
#include <string>
#include <vector>

#include "catalogue/MakingUpMaterialInfo.h"
#include "catalogue/MaterialColorInfo.h"
#include "photo/render/MakeupPositions.h"

namespace Orvix {

struct MakeupPartItem {
    std::string name;
    std::string path;
};

class MakeupCatalogue {
public:
    // The folder that holds "MakeUpMaterial"; empty for the working directory.
    void SetRoot(const std::string& root) { mRoot = root; }
    const std::string& Root() const { return mRoot; }

    // False when the material list does not load (the whole looks are then kept; the part
    // and colour lists are re-read all the same).
    bool LoadPartList(const std::string& listPath);

    const std::vector<MakeupPartItem>& Items(int position) const;
    const std::string& FolderName(int position) const;
    const std::vector<MaterialColorInfo>& Colours(int position) const;
    // The looks' names: with english, each look's English name ("title_en") where it has one.
    std::vector<std::string> WholeLookNames(bool english = false) const;
    // Whole look number look of the dialog (1 = the first material); null for 0 or beyond.
    const MakingUpMaterialInfo* WholeLook(int look) const;
    int WholeLookCount() const { return static_cast<int>(mLooks.size()); }
    // The item of the position whose path is the same text; -1 when none.
    int FindItem(int position, const std::string& path) const;
    // The colour of the position with that identifier; -1 when none.
    int FindColour(int position, int id) const;

    // Folder names (without "Plist"); "" for a position without parts or colours.
    static const char* PartFolder(int position);
    static const char* ColourFolder(int position);

private:
    std::string FolderPath(const char* name) const;

    std::string mRoot;
    std::vector<MakeupPartItem> mItems[kMakeupPositionCount];
    std::string mFolderNames[kMakeupPositionCount];
    std::vector<MaterialColorInfo> mColours[kMakeupPositionCount];
    std::vector<MakingUpMaterialInfo> mLooks;
};

}  // namespace Orvix
