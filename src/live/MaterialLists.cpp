/*
 * Turns part-configuration files into records and records into the colour table of the material
 * assembly, and reads material indices out of file names. ReadAlphaConfig appends one record per
 * file; ColourTableOf later converts the collected records, grouped by position. File names go
 * through the same two helpers in both places where a number is taken from them.
 */
#include "live/MaterialLists.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// Accepts both slash and backslash, whatever the platform.
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A whole decimal number (optional sign); false for anything else, out of int range too.
bool ParseWholeInt(const std::string& text, int* value) {
    if (text.empty()) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A sign alone is not a number.
    if (i == text.size()) return false;
    // Checked by hand because strtol would skip leading spaces and stop quietly at trailing
    // letters.
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, a value can pass strtol and still not fit.
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    *value = static_cast<int>(parsed);
    return true;
}

}  // namespace

bool ReadAlphaConfig(const std::string& path, std::vector<PartAlphaConfig>* list) {
    if (list == nullptr) return false;
    OVPugiPlist plist;
    if (!plist.Load(path) || plist.GetRoot() == nullptr || plist.GetRoot()->Count() < 1) {
        OV_LOGE("ReadAlphaConfig(): %s: not a part configuration", path.c_str());
        return false;
    }
    const OVPugiDict* dict = plist.GetRoot()->At(0);
    if (dict == nullptr) return false;
    // The record is filled locally and appended at the end, so a failed read leaves the list as it
    // was.
    PartAlphaConfig record;
    record.path = path;
    if (dict->HasKey("DefaultAlpha")) record.defaultAlpha = dict->Get("DefaultAlpha").ToFloat();
    if (dict->HasKey("ORGBA")) {
        const std::vector<float> values = dict->Get("ORGBA").ToFloatVector();
        // A shorter list keeps 1.0 in the remaining places; values after the fifth are ignored.
        for (size_t i = 0; i < values.size() && i < record.orgba.size(); ++i) record.orgba[i] = values[i];
    }
    if (dict->HasKey("ID")) {
        record.hasId = true;
        record.id = dict->Get("ID").ToInt();
    } else {
        std::string stem = FileName(path);
        const size_t dot = stem.find_last_of('.');
        // Cuts the last extension only: "9.b.ovdata" leaves "9.b", which is no number, so the
        // record gets no id.
        if (dot != std::string::npos) stem.resize(dot);
        int id = 0;
        if (ParseWholeInt(stem, &id)) {
            record.hasId = true;
            record.id = id;
        }
    }
    list->push_back(record);
    return true;
}

MaterialColorTable ColourTableOf(const std::vector<std::vector<PartAlphaConfig>>& positions) {
    MaterialColorTable table;
    // Positions beyond the table's size are dropped.
    const size_t count = std::min(positions.size(), table.size());
    for (size_t position = 0; position < count; ++position) {
        for (const PartAlphaConfig& config : positions[position]) {
            if (!config.hasId) continue;
            MaterialColorInfo colour;
            colour.id = config.id;
            colour.defaultAlpha = static_cast<int32_t>(config.defaultAlpha);
            // "40, 200, 50, 100, 255" gives the colour 0.784, 0.196, 0.392, 1.0 and, from its
            // first value, the opacity 0.4.
            for (size_t k = 0; k < 4; ++k) colour.colour[k] = config.orgba[k + 1] / 255.0f;
            colour.opacity = config.orgba[0] * 0.01f;
            table[position].push_back(colour);
        }
    }
    return table;
}

int JsonMaterialIndex(const std::string& path) {
    static const char kSuffix[] = ".json";
    const std::string name = FileName(path);
    const size_t n = std::strlen(kSuffix);
    // The length test refuses a bare ".json"; the suffix comparison is case-sensitive.
    if (name.size() <= n || name.compare(name.size() - n, n, kSuffix) != 0) return -1;
    int index = -1;
    if (!ParseWholeInt(name.substr(0, name.size() - n), &index) || index < 0) return -1;
    return index;
}

}  // namespace Orvix
