#pragma once
// MakingUpPartInfo: one makeup category of a catalogue material: which part file the
// catalogue names for it, its strengths and its colour variant.
//
// Part files lie in the "MakeUpMaterial/SmallPartPlist/" tree of the folder three levels
// above the json catalogue (GetPlistPath):
//   <root>MakeUpMaterial/SmallPartPlist/MakeUpPart/<Category>Plist/<id>.ovdata    still image
//   <root>MakeUpMaterial/SmallPartPlist/RealtimePart/<Category>Plist/<id>.ovdata  real time
// e.g. a catalogue "data/lists/json/makeups.json" with a blusher entry of "material_id" 7
// gives "data/MakeUpMaterial/SmallPartPlist/RealtimePart/BlusherPlist/7.ovdata".
#include <cstdint>
#include <string>

#include "catalogue/MakeupCategory.h"

namespace Orvix {

class MakingUpPartInfo {
public:
    MakingUpPartInfo() = default;
    MakingUpPartInfo(const MakingUpPartInfo&) = default;
    MakingUpPartInfo& operator=(const MakingUpPartInfo&) = default;
    virtual ~MakingUpPartInfo() = default;

    // Fills plistPath, and realTimePlistPath when realTime is set (otherwise it keeps its
    // text), from listPath, the category name and materialId. The root is listPath up to
    // and including its third separator ('/' or '\') counted from the end; empty with
    // fewer separators. Backslashes of the root are written as '/'.
    virtual void GetPlistPath();

    std::string listPath;          // the json catalogue the entry came from
    int32_t materialId = 0;        // number of the part file ("material_id")
    int32_t category = kCategoryAccessories;
    bool present = false;          // the catalogue names a part file for the category
    int32_t defaultAlpha = 70;     // percent ("filter"; plist "Default<Category>Alpha")
    int32_t realTimeAlpha = 70;    // percent used by the real-time assembly ("real_filter")
    int32_t colourType = -1;       // chosen colour or shape variant (MaterialColorInfo::id)
    bool realTime = false;         // a real-time part file exists ("support_real")
    std::string plistPath;         // still-image part file
    std::string realTimePlistPath; // real-time part file
};

}  // namespace Orvix
