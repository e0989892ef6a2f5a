/*
 * Reads and writes single .ini keys, loading the whole file into an IniDocument on each call, so
 * changes made on disk between calls are seen. Reading falls back to the default whenever the file
 * cannot be loaded. Writing must tell a missing file, which it creates, from an unreadable one,
 * which it leaves alone, and it replaces the file by renaming a finished temporary one.
 */
#include "shell/PrivateProfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "shell/IniDocument.h"

namespace Orvix {
namespace PrivateProfile {
namespace {

enum class LoadResult { Loaded, Missing, Failed };

LoadResult LoadText(const std::string& path, std::string* text) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return error ? LoadResult::Failed : LoadResult::Missing;
    std::ifstream in(path, std::ios::binary);
    if (!in) return LoadResult::Failed;
    std::ostringstream buffer;
    // For an empty file this sets the fail state of buffer, not of in, so the file still counts as
    // loaded, with empty text.
    buffer << in.rdbuf();
    if (in.bad()) return LoadResult::Failed;
    *text = buffer.str();
    return LoadResult::Loaded;
}

}  // namespace

std::string CutToChars(const std::string& text, size_t maxChars) {
    size_t pos = 0;
    size_t chars = 0;
    while (pos < text.size() && chars < maxChars) {
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        size_t length = 1;
        if (lead >= 0xF0 && lead < 0xF8) length = 4;
        else if (lead >= 0xE0) length = lead < 0xF0 ? 3 : 1;
        else if (lead >= 0xC0) length = 2;
        // A character cut off by the end of the text or lacking a continuation byte advances by
        // one byte. C3 A9 is thus one character of two bytes, while C3 followed by "a" counts as
        // two characters.
        bool whole = pos + length <= text.size();
        for (size_t i = 1; whole && i < length; ++i) {
            whole = (static_cast<unsigned char>(text[pos + i]) & 0xC0) == 0x80;
        }
        pos += whole ? length : 1;
        ++chars;
    }
    return text.substr(0, pos);
}

int LeadingInt(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    long long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Once the value exceeds INT_MAX further digits are consumed but not added, so the long
        // long cannot overflow. "-2147483648" reaches 2147483648 before the sign is applied and
        // comes out as exactly INT_MIN.
        if (value <= INT_MAX) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& defaultValue, size_t bufferChars) {
    // One place is reserved for the terminator, so 260 gives at most 259 characters. The test for
    // 0 keeps the subtraction from wrapping, and the result is then empty.
    const size_t maxChars = bufferChars > 0 ? bufferChars - 1 : 0;
    std::string text;
    std::string value;
    IniDocument document;
    if (LoadText(path, &text) == LoadResult::Loaded) document.Parse(text);
    if (!document.Find(section, key, &value)) {
        // Only the default's trailing blanks go; leading ones stay. A value found in the file may
        // keep trailing blanks that stood inside quotes.
        value = defaultValue;
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    return CutToChars(value, maxChars);
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
    // Checked before any file is touched, which is also why the result of Set below needs no test.
    if (!IniDocument::IsStorable(section, key, value)) {
        OV_LOGE("PrivateProfile::WriteString(): %s: [%s] %s: names and value must fit on one line",
                path.c_str(), section.c_str(), key.c_str());
        return false;
    }
    std::string text;
    const LoadResult loaded = LoadText(path, &text);
    // Going on after a failed read would replace the existing settings with a file holding just
    // this key. A missing file passes with empty text and starts a new document.
    if (loaded == LoadResult::Failed) {
        OV_LOGE("PrivateProfile::WriteString(): %s: cannot be read: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    IniDocument document;
    document.Parse(text);
    document.Set(section, key, value);
    // Being in the same folder keeps the temporary file on the same file system, which rename
    // needs.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            OV_LOGE("PrivateProfile::WriteString(): %s: cannot be written: %s", path.c_str(),
                    std::strerror(errno));
            return false;
        }
        const std::string serialized = document.Serialize();
        out.write(serialized.data(), static_cast<std::streamsize>(serialized.size()));
        // Flushing before the test makes an error in writing the buffered bytes show up while the
        // old file is still in place. The block then closes the stream before the rename.
        out.flush();
        if (!out) {
            OV_LOGE("PrivateProfile::WriteString(): %s: write failed", temporary.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        OV_LOGE("PrivateProfile::WriteString(): %s: cannot replace: %s", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace PrivateProfile
}  // namespace Orvix
