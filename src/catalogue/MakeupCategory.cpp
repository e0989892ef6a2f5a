/*
 * Two constant tables turn a category index into its name and a catalogue position into a
 * category, each behind a function that checks the range first. Both are indexed directly, so the
 * order of the rows is the data. The json reader picks the part slot to fill by position, while
 * part paths and plist keys are built from the names.
 */
#include "catalogue/MakeupCategory.h"

namespace Orvix {
namespace {

// Rows follow the MakeupCategory values. The spelling goes into file paths and plist keys, so a
// changed letter makes those lookups miss.
const char* const kCategoryNames[kMakeupCategoryCount] = {
    "Public",       "Fundation", "Mouth",   "Blusher",     "EyeBrow",    "Eye",
    "Bronzers",     "EyePupil",  "Accessories", "Doubleeyelid", "EyeLiner", "EyeLash",
    "Hair",         "MakeupFirst", "MakeupBack", "Beauty",  "AR",         "WaterMark",
};

// Positions 11 to 14 name categories that 2, 4, 6 and 7 already select, but with true: position 4
// gives EyeBrow its part file, position 12 its colour type.
const CatalogPosition kPositions[kCatalogPositionCount] = {
    {kCategoryFundation, false},    // 0
    {kCategoryMouth, false},        // 1
    {kCategoryBlusher, false},      // 2
    {kCategoryBronzers, false},     // 3
    {kCategoryEyeBrow, false},      // 4
    {kCategoryEye, false},          // 5
    {kCategoryEyeLiner, false},     // 6
    {kCategoryEyeLash, false},      // 7
    {kCategoryDoubleeyelid, false}, // 8
    {kCategoryEyePupil, false},     // 9
    {kCategoryAccessories, false},  // 10
    {kCategoryBlusher, true},       // 11
    {kCategoryEyeBrow, true},       // 12
    {kCategoryEyeLiner, true},      // 13
    {kCategoryEyeLash, true},       // 14
    {kCategoryMakeupFirst, false},  // 15
    {kCategoryMakeupBack, false},   // 16
    {kCategoryBeauty, false},       // 17
    {kCategoryHair, false},         // 18
    {kCategoryAR, false},           // 19
    {kCategoryWaterMark, false},    // 20
};

}  // namespace

const char* MakeupCategoryName(int category) {
    if (category < 0 || category >= kMakeupCategoryCount) return "";
    return kCategoryNames[category];
}

CatalogPosition LookUpCatalogPosition(int position) {
    // The default entry carries category -1, which a caller must test before using it as an index.
    if (position < 0 || position >= kCatalogPositionCount) return CatalogPosition{};
    return kPositions[position];
}

}  // namespace Orvix
