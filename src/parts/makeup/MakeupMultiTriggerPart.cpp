/*
 * Plays one of several frame sequences and moves to the next when an event arrives. ReadConfig
 * collects paths and decoder infos into parallel lists, Prepare starts at the first entry, and
 * Update advances while mEventFlag is set. SelectNextSequence does the stepping for both: it wraps
 * around the circle list, or around the once list if there are no circle paths, and hands the
 * chosen entry to the loader inherited from the animated part.
 */
#include "parts/makeup/MakeupMultiTriggerPart.h"

#include <cstdlib>

#include "config/OVPathHelper.h"
#include "config/OVPugiDict.h"
#include "parts/makeup/MakeupKeyReader.h"

namespace Orvix {

namespace {

// Text cut at ';' into groups and each group at ',' into items (blanks around items
// dropped, empty items kept so that positions pair up).
std::vector<std::vector<std::string>> Groups(const char* text) {
    // Starts with one group so that flush has a place to put its item. "a, b;c" gives {a, b} and
    // {c}.
    std::vector<std::vector<std::string>> groups(1);
    std::string item;
    auto flush = [&] {
        size_t a = 0, b = item.size();
        while (a < b && (item[a] == ' ' || item[a] == '\t' || item[a] == '\n' || item[a] == '\r')) ++a;
        while (b > a && (item[b - 1] == ' ' || item[b - 1] == '\t' || item[b - 1] == '\n' || item[b - 1] == '\r')) --b;
        groups.back().push_back(item.substr(a, b - a));
        item.clear();
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == ',') {
            flush();
        } else if (*p == ';') {
            flush();
            groups.emplace_back();
        } else {
            item += *p;
        }
    }
    // The last item has no separator after it, so it is flushed here. Empty text therefore makes
    // one empty item, which the next step removes, leaving no groups.
    flush();
    // A trailing separator leaves an empty last item: drop it.
    if (groups.back().size() == 1 && groups.back()[0].empty()) groups.pop_back();
    // Only a last group made of one empty item was dropped: "a;" gives {a}, while "a,b," keeps its
    // empty third item.
    return groups;
}

}  // namespace

MakeupMultiTriggerPart::MakeupMultiTriggerPart() {
    mTypeCode = kPartTypeMultiTrigger;
    mTriggered = false;
}

MakeupMultiTriggerPart::~MakeupMultiTriggerPart() = default;

void MakeupMultiTriggerPart::ClearRuntimeHandles() { MakeupAnnimatedPart::ClearRuntimeHandles(); }

std::unique_ptr<MakeupPart> MakeupMultiTriggerPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupMultiTriggerPart(*this));
    // The copied handles belong to the original, so they are cleared before Prepare loads the
    // clone's own sequence.
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupMultiTriggerPart::ReadConfig(const OVPugiDict& dict) {
    MakeupAnnimatedPart::ReadConfig(dict);
    const MakeupKeyReader read(dict, "MakeupMultiTriggerPart");
    const OVPathHelper* helper = dict.GetPathHelper();
    // A named local, because paths may refer to it throughout the loop below.
    const OVPathHelper fallback{std::string()};
    const OVPathHelper& paths = helper ? *helper : fallback;
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        const bool circle = key == "VideoCirclePaths" || key == "VideoCircleInfos";
        if (key == "VideoCirclePaths" || key == "VideoOncePaths") {
            for (const auto& group : Groups(value.GetValue()))
                for (const std::string& item : group) {
                    // An empty item is still added, as an empty path, so later paths keep their
                    // positions relative to the info groups. Groups are flattened here: "a,b;c"
                    // adds three paths.
                    const std::string path = item.empty() ? std::string() : paths.GetFullPath(item);
                    if (circle) AddCirclePath(path);
                    else AddOncePath(path);
                }
        } else if (key == "VideoCircleInfos" || key == "VideoOnceInfos") {
            // Limits the log to one line per key, however many items are bad.
            bool reported = false;
            for (const auto& group : Groups(value.GetValue())) {
                std::vector<int32_t> info;
                for (const std::string& item : group) {
                    // Skipped rather than read as 0, so "1,,2" gives {1, 2}. A group without items
                    // still adds an empty info and holds its place.
                    if (item.empty()) continue;
                    if (!IsIntegerText(item.c_str()) && !reported) {
                        read.Report(circle ? "VideoCircleInfos" : "VideoOnceInfos", value,
                                    "holds \"" + item + "\", not a whole number; read as " +
                                        std::to_string(std::atoi(item.c_str())));
                        reported = true;
                    }
                    // atoi keeps the leading digits: "12x" becomes 12 and "x" becomes 0.
                    info.push_back(std::atoi(item.c_str()));
                }
                if (circle) AddCircleInfo(info);
                else AddOnceInfo(info);
            }
        }
    }
    return true;
}

void MakeupMultiTriggerPart::Prepare() {
    MakeupAnnimatedPart::Prepare();
    // One before the first entry, so the selection below lands on index 0, also when Prepare runs
    // again.
    mSequenceIndex = -1;
    SelectNextSequence();
    SetVisible(true);
}

void MakeupMultiTriggerPart::Update(float dtMs) {
    MakeupAnnimatedPart::Update(dtMs);
    // Tested after the base update, so a change the base makes to the flag in this call counts at
    // once.
    if (mEventFlag) SelectNextSequence();
}

void MakeupMultiTriggerPart::SelectNextSequence() {
    // Circle paths take precedence: while that list has entries, even empty ones, the once list is
    // not used.
    if (!mCirclePaths.empty()) {
        // With three paths the index runs 0, 1, 2 and back to 0. The sum is made in 64 bits so
        // that adding 1 cannot overflow.
        mSequenceIndex = static_cast<int32_t>((static_cast<int64_t>(mSequenceIndex) + 1) %
                                              static_cast<int64_t>(mCirclePaths.size()));
        const std::string& path = mCirclePaths[static_cast<size_t>(mSequenceIndex)];
        // An empty path uses up its turn without loading anything, so the sequence loaded before
        // stays.
        if (!path.empty()) {
            const size_t i = static_cast<size_t>(mSequenceIndex);
            // Set before the load, which receives only the path. With fewer infos than paths, the
            // surplus paths get an empty info instead of the previous entry's.
            mLoopInfo = i < mCircleInfos.size() ? mCircleInfos[i] : std::vector<int32_t>();
            LoadLoopSequence(path);
        }
    } else if (!mOncePaths.empty()) {
        mSequenceIndex = static_cast<int32_t>((static_cast<int64_t>(mSequenceIndex) + 1) %
                                              static_cast<int64_t>(mOncePaths.size()));
        const std::string& path = mOncePaths[static_cast<size_t>(mSequenceIndex)];
        if (!path.empty()) {
            const size_t i = static_cast<size_t>(mSequenceIndex);
            // Same pairing as for the circle list: path i goes with info group i, or with an empty
            // info past the end.
            mOnceInfo = i < mOnceInfos.size() ? mOnceInfos[i] : std::vector<int32_t>();
            LoadOnceSequence(path);
        }
    }
}

}  // namespace Orvix
