#pragma once
// The makeup categories of a catalogue material and the "position" numbers of the json
// catalogue that select them.
//
//   index  name            index  name            index  name
//   0      "Public"        6      "Bronzers"      12     "Hair"
//   1      "Fundation"     7      "EyePupil"      13     "MakeupFirst"
//   2      "Mouth"         8      "Accessories"   14     "MakeupBack"
//   3      "Blusher"       9      "Doubleeyelid"  15     "Beauty"
//   4      "EyeBrow"       10     "EyeLiner"      16     "AR"
//   5      "Eye"           11     "EyeLash"       17     "WaterMark"
//
// The names form the file and key names of the catalogues ("BlusherPlist",
// "DefaultBlusherAlpha", ".../RealtimePart/BlusherPlist/7.ovdata").
#include <cstdint>

namespace Orvix {

constexpr int kMakeupCategoryCount = 18;

enum MakeupCategory : int32_t {
    kCategoryPublic = 0,
    kCategoryFundation = 1,
    kCategoryMouth = 2,
    kCategoryBlusher = 3,
    kCategoryEyeBrow = 4,
    kCategoryEye = 5,
    kCategoryBronzers = 6,
    kCategoryEyePupil = 7,
    kCategoryAccessories = 8,
    kCategoryDoubleeyelid = 9,
    kCategoryEyeLiner = 10,
    kCategoryEyeLash = 11,
    kCategoryHair = 12,
    kCategoryMakeupFirst = 13,
    kCategoryMakeupBack = 14,
    kCategoryBeauty = 15,
    kCategoryAR = 16,
    kCategoryWaterMark = 17,
};

// The category name; "" outside 0 .. kMakeupCategoryCount - 1.
const char* MakeupCategoryName(int category);

// What a json "position" (0 to 20) selects: a category, or the colour type of a category.
struct CatalogPosition {
    int32_t category = -1;       // -1: no such position
    bool selectsColourType = false;
};

constexpr int kCatalogPositionCount = 21;

// The entry of position; category -1 for a position outside 0 .. 20.
CatalogPosition LookUpCatalogPosition(int position);

}  // namespace Orvix
