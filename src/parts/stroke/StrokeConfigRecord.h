#pragma once
// The configuration of the stroke part as a material writes it: the ease-curve table and
// one record per outline layer with its colour, width, material and key-frame lists.
//
// Part dictionary keys (after the base keys of MakeupPart):
//   "EaseFunctionTable"  array of dicts: "EaseFunctionID" int, "EaseFunctionParameter"
//                        float list x0, y0, x1, y1, ... (a last odd value is dropped)
//   "StrokeConfigure1"   array of dicts, one layer each, drawn in array order:
//     "StrokeRange" float (width as a fraction of the frame), "RGBA" "r,g,b,a" 0..255,
//     "Path" material image, "IsDynamicColor"/"IsDynamicRange"/"IsDynamicMaterial" int > 0,
//     "BeforeOnceColorList", "BeforeCircleColorList", "AfterOnceColorList",
//     "AfterCircleColorList": groups of six numbers time ms, ease id, R, G, B, A (0..255),
//     "BeforeOnceRangeList", ... "AfterCircleRangeList": groups of three: time ms,
//     ease id, range,
//     "VideoMaterialConfigure" array of dicts: "VideoMaterialType" (BeforeOnce,
//     BeforeCircle, AfterOnce, AfterCircle), "VideoType", "VideoFPS", "VideoInfo",
//     "VideoPath".
// Lists separate their numbers by ',', ';' or blanks. Malformed pieces (an incomplete
// group, an odd curve value, an unknown video material type, a short "RGBA") are logged
// with the material file and skipped; the rest of the entry is still read.
//
// Example:
//   <key>StrokeConfigure1</key><array><dict>
//     <key>StrokeRange</key><string>0.02</string>
//     <key>RGBA</key><string>255,255,255,255</string>
//     <key>IsDynamicColor</key><string>1</string>
//     <key>BeforeCircleColorList</key><string>0,1,255,0,0,255, 1000,1,0,0,255,255</string>
//   </dict></array>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvix {

class OVPugiArray;
class OVPugiDict;

struct EaseCurveEntry {
    std::string kind = "bezier_curve";
    int32_t id = -1;
    std::vector<std::pair<float, float>> points;
};

struct StrokeVideoMaterial {
    static constexpr int32_t kDefaultFps = 24;
    std::string videoPath;
    int32_t videoType = 0;
    std::vector<int32_t> videoInfo;
    int32_t videoFPS = kDefaultFps;
};

struct StrokeColorKey {
    int32_t time = 0;    // ms from the start of the list's timeline
    int32_t easeId = 0;  // curve from this key to the next
    std::array<float, 4> color{};  // 0..1
};

struct StrokeRangeKey {
    int32_t time = 0;
    int32_t easeId = 0;
    float range = 0.0f;
};

// Which of the two timelines of a layer plays: before or after the part's trigger.
enum class StrokePhase { kBefore = 0, kAfter = 1 };

struct StrokeConfigRecord {
    std::array<float, 4> color{};
    std::string path;
    float range = 0.0f;
    bool isDynamicColor = false;
    bool isDynamicRange = false;
    bool isDynamicMaterial = false;
    StrokeVideoMaterial beforeOnce, beforeCircle, afterOnce, afterCircle;
    std::vector<StrokeColorKey> beforeOnceColors, beforeCircleColors, afterOnceColors,
        afterCircleColors;
    std::vector<StrokeRangeKey> beforeOnceRanges, beforeCircleRanges, afterOnceRanges,
        afterCircleRanges;

    const std::vector<StrokeColorKey>& OnceColors(StrokePhase p) const {
        return p == StrokePhase::kBefore ? beforeOnceColors : afterOnceColors;
    }
    const std::vector<StrokeColorKey>& CircleColors(StrokePhase p) const {
        return p == StrokePhase::kBefore ? beforeCircleColors : afterCircleColors;
    }
    const std::vector<StrokeRangeKey>& OnceRanges(StrokePhase p) const {
        return p == StrokePhase::kBefore ? beforeOnceRanges : afterOnceRanges;
    }
    const std::vector<StrokeRangeKey>& CircleRanges(StrokePhase p) const {
        return p == StrokePhase::kBefore ? beforeCircleRanges : afterCircleRanges;
    }
};

// Numbers of a list value separated by ',', ';' or blanks; reading stops at the first
// piece that is no number (*bad set when given).
std::vector<double> SplitStrokeNumbers(const char* text, bool* bad = nullptr);

// The ease table of the array (replaces *table). file names the material in log lines.
void ReadEaseFunctionTable(const OVPugiArray& array, const std::string& file,
                           std::vector<EaseCurveEntry>* table);
// One layer from its dictionary.
StrokeConfigRecord ReadStrokeConfigRecord(const OVPugiDict& dict, const std::string& file);

}  // namespace Orvix
