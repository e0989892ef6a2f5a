/*
 * Holds the fixed tables behind the makeup positions and the lookups into them. The position
 * number itself is the row index of the part table, while category labels start at position 1 and
 * so sit one entry lower. Out-of-range positions give empty strings, not errors.
 */
#include "photo/render/MakeupPositions.h"

#include "engine/StartupGlobals.h"

namespace Orvix {

namespace {

// The row order is the position number, so a row cannot be moved or inserted without renumbering
// the enum.
const MakeupPositionInfo kPositionTable[kMakeupPositionCount] = {
    {"", ""},
    {"Fundation", ""},                        // 1 foundation
    {"Mouth", ""},                            // 2 lipstick
    {"Blusher", "BlusherColor"},              // 3 blushes
    {"EyeBrow", "EyeBrowColor"},              // 4 brows
    {"Eye", ""},                              // 5 eyeshadow
    {"Bronzers", ""},                         // 6 contour
    {"EyePupil", ""},                         // 7 contact
    {"Accessories", ""},                      // 8 decoration
    {"Doubleeyelid", ""},                     // 9 double eyelids
    {"EyeLiner", "EyeLinerColor"},            // 10 eyeliner
    {"EyeLash", "EyeLashColor"},              // 11 mascara
    {"Hair", ""},                             // 12 hair colour
    {"MakeupFirst", ""},                      // 13 before makeup
    {"MakeupBack", ""},                       // 14 after makeup
    {"Beauty", ""},                           // 15 beauty level
    {"", ""},                                 // 16 AR
    {"", ""},                                 // 17 watermark
};

// PositionLabel() relies on this: position 17 reads entry 16, the last label.
static_assert(StartupGlobals::kCategoryCount == kMakeupPositionCount - 1,
              "one category label for each position after 0");

}  // namespace

// The kPass constants index this array, so moving an entry across one of their bounds also moves
// that position to another pass.
const int kMakeupRenderOrder[kMakeupPositionCount] = {15, 1, 13, 6, 3, 2, 7, 5, 10,
                                                      11, 4, 9, 12, 8, 14, 16, 17, 0};

const MakeupPositionInfo& PositionInfo(int position) {
    if (position < 0 || position >= kMakeupPositionCount) return kPositionTable[0];
    return kPositionTable[position];
}

const char* PositionLabel(int position, bool english) {
    if (position < 1 || position >= kMakeupPositionCount) return "";
    const size_t entry = static_cast<size_t>(position - 1);
    return english ? StartupGlobals::kCategoryLabelsEnglish[entry] : StartupGlobals::kCategoryLabelsChinese[entry];
}

}  // namespace Orvix
