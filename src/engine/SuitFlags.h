#pragma once
// Suit-wide settings of a material, read from its root keys.
#include <string>

namespace Orvix {

struct SuitFlags {
    bool recordStartReset = false;   // "RecordStartReset": reset all parts on action 4
    bool recordEndReset = false;     // "RecordEndReset": reset all parts on action 5
    bool previewStartReset = false;  // "PreviewStartReset": reset all parts on action 7
    bool previewEndReset = false;    // "PreviewEndReset": reset all parts on action 8
    bool recordEndPause = false;     // "RecordEndPause": action 5 pauses the suit
    bool paused = false;             // run-time state of the suit, never read from a file
    bool specialFacelift = false;    // "SpecialFacelift": kept for the host
    std::string bgm;                 // "BGM": resolved background-music path or empty
};

}  // namespace Orvix
