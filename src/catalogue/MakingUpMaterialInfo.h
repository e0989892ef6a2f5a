#pragma once
// MakingUpMaterialInfo: one material of a makeup catalogue with its eighteen categories
// (indexed by MakeupCategory).
#include <array>
#include <cstdint>
#include <string>

#include "catalogue/MakeupCategory.h"
#include "catalogue/MakingUpPartInfo.h"

namespace Orvix {

struct MakingUpMaterialInfo {
    int32_t materialId = 0;        // json "material_id"; plist "ID"
    std::string name;              // json "%05d_%s" of id and "title_zh"; plist "Name"
    std::string englishName;       // json "%05d_%s" of id and "title_en"; empty without one
    bool supportsRealTime = false; // json "support_real"; always true from the plist reader
    int32_t mouthType = -1;        // json "mouthType" of the mouth entry; plist "MouthType"
    int32_t defaultAlpha = 70;     // json "filter"; plist "DefaultAlpha"
    int32_t realTimeAlpha = 70;    // json "real_filter"
    std::array<MakingUpPartInfo, kMakeupCategoryCount> parts;
};

}  // namespace Orvix
