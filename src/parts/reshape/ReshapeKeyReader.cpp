#include "parts/reshape/ReshapeKeyReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "config/OVPathHelper.h"
#include "config/OVPugiAny.h"
#include "config/OVPugiDict.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

bool IsSeparator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits the text into items; empty items between separators are skipped.
std::vector<std::string> Items(const char* text) {
    std::vector<std::string> items;
    std::string current;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (IsSeparator(*p)) {
            if (!current.empty()) items.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) items.push_back(current);
    return items;
}

bool ParseFloatItem(const std::string& item, float* out) {
    const char* begin = item.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    if (std::fabs(value) > std::numeric_limits<float>::max()) return false;
    *out = static_cast<float>(value);
    return true;
}

bool ParseIntItem(const std::string& item, int32_t* out) {
    const char* begin = item.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || *end != '\0' || errno == ERANGE) return false;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

ReshapeKeyReader::ReshapeKeyReader(const char* owner, const OVPugiDict& dict) : mOwner(owner) {
    const OVPathHelper* helper = dict.GetPathHelper();
    mFile = helper && !helper->GetConfigPath().empty() ? helper->GetConfigPath() : "(material)";
}

void ReshapeKeyReader::LogMalformed(const char* key, const char* text) const {
    OV_LOGE("%s::ReadConfig(): %s: key \"%s\": malformed value \"%s\" (default kept)",
            mOwner.c_str(), mFile.c_str(), key, text ? text : "");
}

bool ReshapeKeyReader::ReadInt(const char* key, const OVPugiAny& value, int32_t* out) const {
    const std::vector<std::string> items = Items(value.GetString());
    int32_t parsed = 0;
    if (items.size() != 1 || !ParseIntItem(items[0], &parsed)) {
        LogMalformed(key, value.GetString());
        return false;
    }
    *out = parsed;
    return true;
}

bool ReshapeKeyReader::ReadFloat(const char* key, const OVPugiAny& value, float* out) const {
    const std::vector<std::string> items = Items(value.GetString());
    float parsed = 0.0f;
    if (items.size() != 1 || !ParseFloatItem(items[0], &parsed)) {
        LogMalformed(key, value.GetString());
        return false;
    }
    *out = parsed;
    return true;
}

bool ReshapeKeyReader::ReadIntList(const char* key, const OVPugiAny& value,
                                   std::vector<int32_t>* out) const {
    std::vector<int32_t> parsed;
    for (const std::string& item : Items(value.GetString())) {
        int32_t v = 0;
        if (!ParseIntItem(item, &v)) {
            LogMalformed(key, value.GetString());
            return false;
        }
        parsed.push_back(v);
    }
    *out = std::move(parsed);
    return true;
}

bool ReshapeKeyReader::ReadFloatList(const char* key, const OVPugiAny& value,
                                     std::vector<float>* out) const {
    std::vector<float> parsed;
    for (const std::string& item : Items(value.GetString())) {
        float v = 0.0f;
        if (!ParseFloatItem(item, &v)) {
            LogMalformed(key, value.GetString());
            return false;
        }
        parsed.push_back(v);
    }
    *out = std::move(parsed);
    return true;
}

}  // namespace Orvix
