#pragma once
// MakeupPositionRecord: what one makeup category (position) file of a catalogue material
// holds, as ReadPositionConfig (PositionConfig.h) fills it. The still-image renderer and
// the hair-colour pipeline keep one per category.
//
// The record owns the parts it holds; whoever takes them (the assembly, the renderer)
// moves them out of `parts`.
#include <array>
#include <cstdint>
#include <string>

#include "engine/MaterialConfig.h"
#include "engine/SuitFlags.h"

namespace Orvix {

constexpr int kEyebrowPointCount = 40;

struct MakeupPositionRecord {
    int32_t defaultAlpha = 70;                               // "DefaultAlpha"
    std::array<int32_t, 3> beautyAlphaRange{{20, 40, 70}};   // "BeautyAlphaRange"
    PartList parts;                                          // "FacePart" or the mouth variant
    bool hasEyebrowPoints = false;                           // set by "EyeBowPoints"
    std::array<float, kEyebrowPointCount> eyebrowPoints{};   // "EyeBowPoints"
    bool hasBackgroundMusic = false;                         // set by "BGM"
    std::string backgroundMusicPath;                         // "BGM", resolved
    // Kept for the still-image tool, which sets them itself.
    bool toolFlag = false;
    std::array<int32_t, 8> toolValues{};
    int32_t action = 0;                                      // "Action"
    int32_t sound = 0;                                       // "Sound"
    bool toolEnabled = true;                                 // kept for the still-image tool
    bool specialFacelift = false;                            // "SpecialFacelift"
    SuitFlags suitFlags;                                     // the material root keys
};

}  // namespace Orvix
