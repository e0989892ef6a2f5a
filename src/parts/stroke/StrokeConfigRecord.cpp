/*
 * Turns the text values of a stroke part's dictionaries into typed records, which MakeupStrokePart
 * keeps and builds its layers and curves from. ReadStrokeConfigRecord walks one layer's dictionary
 * and hands the key lists and video entries to the local readers, while ReadEaseFunctionTable does
 * the same for the curve table. Number lists go through SplitStrokeNumbers, which stops at the
 * first unreadable piece, so a damaged list still yields its leading complete groups. Nothing is
 * kept between calls, and malformed input is reported by a log line rather than by a return value.
 */
#include "parts/stroke/StrokeConfigRecord.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

bool IsSeparator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Drops the fraction towards zero (2.9 gives 2, -2.9 gives -2). NaN becomes 0 and large values
// saturate before the cast, because converting an out-of-range double to an integer is undefined.
int32_t TruncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return static_cast<int32_t>(-2147483647 - 1);
    return static_cast<int32_t>(v);
}

float Channel(double v) { return static_cast<float>(v / 255.0); }

// Cuts the flat number list into groups of six and keeps the complete ones in text order, without
// sorting by time. With 14 numbers the loop makes two keys, from indexes 0 and 6, and the last two
// numbers are only reported.
std::vector<StrokeColorKey> ReadColorKeys(const OVPugiAny& value, const char* key, const std::string& file) {
    bool bad = false;
    const std::vector<double> n = SplitStrokeNumbers(value.GetString(), &bad);
    std::vector<StrokeColorKey> keys;
    for (size_t i = 0; i + 6 <= n.size(); i += 6) {
        StrokeColorKey k;
        k.time = TruncInt(n[i]);
        k.easeId = TruncInt(n[i + 1]);
        // Channels lose their fraction before scaling, so 127.9 is stored as 127 / 255, about
        // 0.498. There is no clamp: 510 becomes 2.0.
        for (int c = 0; c < 4; ++c) k.color[c] = Channel(static_cast<double>(TruncInt(n[i + 2 + c])));
        keys.push_back(k);
    }
    if (bad || n.size() % 6 != 0)
        OV_LOGW("MakeupStrokePart::ReadConfig(): %s: \"%s\" holds %zu readable numbers, not groups of "
                "six (time, ease id, R, G, B, A); the rest is ignored",
                file.c_str(), key, n.size());
    return keys;
}

// Works like ReadColorKeys with groups of three, except that the range keeps its fraction, since
// widths are small values such as 0.02.
std::vector<StrokeRangeKey> ReadRangeKeys(const OVPugiAny& value, const char* key, const std::string& file) {
    bool bad = false;
    const std::vector<double> n = SplitStrokeNumbers(value.GetString(), &bad);
    std::vector<StrokeRangeKey> keys;
    for (size_t i = 0; i + 3 <= n.size(); i += 3) {
        StrokeRangeKey k;
        k.time = TruncInt(n[i]);
        k.easeId = TruncInt(n[i + 1]);
        k.range = static_cast<float>(n[i + 2]);
        keys.push_back(k);
    }
    if (bad || n.size() % 3 != 0)
        OV_LOGW("MakeupStrokePart::ReadConfig(): %s: \"%s\" holds %zu readable numbers, not groups of "
                "three (time, ease id, range); the rest is ignored",
                file.c_str(), key, n.size());
    return keys;
}

// Finds the type first, because it decides which of the record's four materials the other keys are
// written to; their order in the dictionary therefore does not matter. Two elements of the same
// type fill the same material: the later one overwrites the keys it has and leaves the others as
// they were.
void ReadVideoMaterials(const OVPugiArray& array, const std::string& file, StrokeConfigRecord* record) {
    for (int i = 0; i < array.Count(); ++i) {
        const OVPugiDict* element = array.At(i);
        if (!element) continue;
        auto typeIt = element->Find("VideoMaterialType");
        if (typeIt == element->End()) {
            OV_LOGW("MakeupStrokePart::ReadConfig(): %s: VideoMaterialConfigure element %d has no "
                    "\"VideoMaterialType\"; skipped",
                    file.c_str(), i);
            continue;
        }
        const std::string type = typeIt->second.GetString();
        StrokeVideoMaterial* target = nullptr;
        if (type == "BeforeOnce") target = &record->beforeOnce;
        else if (type == "BeforeCircle") target = &record->beforeCircle;
        else if (type == "AfterOnce") target = &record->afterOnce;
        else if (type == "AfterCircle") target = &record->afterCircle;
        if (!target) {
            OV_LOGW("MakeupStrokePart::ReadConfig(): %s: VideoMaterialConfigure element %d has the unknown "
                    "type \"%s\"; skipped",
                    file.c_str(), i, type.c_str());
            continue;
        }
        for (auto it = element->Begin(); it != element->End(); ++it) {
            const std::string_view key = it->first;
            if (key == "VideoType") {
                target->videoType = it->second.ToInt();
            } else if (key == "VideoFPS") {
                target->videoFPS = it->second.ToInt();
            } else if (key == "VideoInfo") {
                std::vector<int32_t> info;
                for (double v : SplitStrokeNumbers(it->second.GetString())) info.push_back(TruncInt(v));
                target->videoInfo = info;
            } else if (key == "VideoPath") {
                target->videoPath = it->second.ToPath();
            }
        }
    }
}

}  // namespace

// Runs of separators count as one, so "1,,2" gives 1 and 2, and null or blank text gives an empty
// list without setting *bad. Numbers read before a bad piece are still returned, which is why
// callers check both *bad and the count.
std::vector<double> SplitStrokeNumbers(const char* text, bool* bad) {
    std::vector<double> out;
    if (bad) *bad = false;
    if (!text) return out;
    const char* p = text;
    while (*p) {
        while (*p && IsSeparator(*p)) ++p;
        if (!*p) break;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(p, &end);
        // strtod leaves end at p when it finds no number. The finite check also stops at "nan",
        // "inf" and values too large for a double, so callers get finite numbers only.
        if (end == p || !std::isfinite(v)) {
            if (bad) *bad = true;
            break;
        }
        out.push_back(v);
        p = end;
        // A number must be followed by a separator or the end of the text. In "12px,5" the 12 is
        // already stored when the "p" ends the reading, and the 5 is not reached.
        if (*p && !IsSeparator(*p)) {
            if (bad) *bad = true;
            break;
        }
    }
    return out;
}

// Each array element adds one entry, even a null one, which keeps the id -1 and has no points.
// Duplicate ids stay in the table; Prepare decides between them.
void ReadEaseFunctionTable(const OVPugiArray& array, const std::string& file,
                           std::vector<EaseCurveEntry>* table) {
    table->clear();
    for (int i = 0; i < array.Count(); ++i) {
        const OVPugiDict* element = array.At(i);
        EaseCurveEntry entry;
        if (element) {
            for (auto it = element->Begin(); it != element->End(); ++it) {
                const std::string_view key = it->first;
                if (key == "EaseFunctionID") {
                    int id = -1;
                    if (std::sscanf(it->second.GetString(), "%d", &id) == 1) entry.id = id;
                } else if (key == "EaseFunctionParameter") {
                    bool bad = false;
                    const std::vector<double> n = SplitStrokeNumbers(it->second.GetString(), &bad);
                    entry.points.clear();
                    // Five numbers 0, 0, 0.5, 1, 1 give the points (0, 0) and (0.5, 1); the fifth
                    // has no partner and is left out.
                    for (size_t k = 0; k + 2 <= n.size(); k += 2)
                        entry.points.emplace_back(static_cast<float>(n[k]), static_cast<float>(n[k + 1]));
                    if (bad || n.size() % 2 != 0)
                        OV_LOGW("MakeupStrokePart::ReadConfig(): %s: EaseFunctionParameter of element %d "
                                "holds %zu readable numbers, not x, y pairs; the rest is ignored",
                                file.c_str(), i, n.size());
                }
            }
        }
        table->push_back(entry);
    }
}

// Keys that are absent or unknown leave the record's defaults in place. The dynamic flags do not
// affect what is read: the key lists are stored even when their flag is off.
StrokeConfigRecord ReadStrokeConfigRecord(const OVPugiDict& dict, const std::string& file) {
    StrokeConfigRecord r;
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "StrokeRange") {
            float range = 0.0f;
            if (std::sscanf(value.GetString(), "%f", &range) == 1) r.range = range;
        } else if (key == "RGBA") {
            float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // Only commas separate the values here, unlike in the lists: "255;0;0;255" stops after
            // the first. "255,128" gives n = 2 and the colour 1, 0.502, 0, 0, so a missing alpha
            // means fully transparent. Text without content makes sscanf return a negative count,
            // which the log shows as 0.
            const int n = std::sscanf(value.GetString(), "%f,%f,%f,%f", &c[0], &c[1], &c[2], &c[3]);
            if (n < 4)
                OV_LOGW("MakeupStrokePart::ReadConfig(): %s: \"RGBA\" \"%s\" holds %d of four values; "
                        "the missing ones are 0",
                        file.c_str(), value.GetString(), n < 0 ? 0 : n);
            for (int k = 0; k < 4; ++k) r.color[k] = c[k] / 255.0f;
        } else if (key == "Path") {
            r.path = value.ToPath();
        } else if (key == "IsDynamicColor") {
            r.isDynamicColor = value.ToInt() > 0;
        } else if (key == "IsDynamicRange") {
            r.isDynamicRange = value.ToInt() > 0;
        } else if (key == "IsDynamicMaterial") {
            r.isDynamicMaterial = value.ToInt() > 0;
        } else if (key == "BeforeOnceColorList") {
            r.beforeOnceColors = ReadColorKeys(value, "BeforeOnceColorList", file);
        } else if (key == "BeforeCircleColorList") {
            r.beforeCircleColors = ReadColorKeys(value, "BeforeCircleColorList", file);
        } else if (key == "AfterOnceColorList") {
            r.afterOnceColors = ReadColorKeys(value, "AfterOnceColorList", file);
        } else if (key == "AfterCircleColorList") {
            r.afterCircleColors = ReadColorKeys(value, "AfterCircleColorList", file);
        } else if (key == "BeforeOnceRangeList") {
            r.beforeOnceRanges = ReadRangeKeys(value, "BeforeOnceRangeList", file);
        } else if (key == "BeforeCircleRangeList") {
            r.beforeCircleRanges = ReadRangeKeys(value, "BeforeCircleRangeList", file);
        } else if (key == "AfterOnceRangeList") {
            r.afterOnceRanges = ReadRangeKeys(value, "AfterOnceRangeList", file);
        } else if (key == "AfterCircleRangeList") {
            r.afterCircleRanges = ReadRangeKeys(value, "AfterCircleRangeList", file);
        } else if (key == "VideoMaterialConfigure") {
            if (const OVPugiArray* array = value.ToArray()) ReadVideoMaterials(*array, file, &r);
        }
    }
    return r;
}

}  // namespace Orvix
