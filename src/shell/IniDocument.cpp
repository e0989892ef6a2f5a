/*
 * Parses .ini text into a list of lines, looks keys up by scanning those lines, and writes a key
 * by replacing or inserting one line. No index is kept: each lookup finds the section header first
 * and then searches only up to the next header. Lines are interpreted anew on every scan, so the
 * line list is the only state, and a line index is valid only until the next insertion or Parse.
 */
#include "shell/IniDocument.h"

#include <cstddef>

namespace Orvix {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Folds only A to Z, so the bytes of multi-byte UTF-8 characters must match exactly and the result
// does not depend on the locale.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The name of a section header line, or false when the line is no header.
bool HeaderName(const std::string& line, std::string* name) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] != '[') return false;
    // Without a closing bracket the rest of the line is the name, so "[Video" opens the section
    // "Video". With one, "[ A ] x" has it at index 4 and the 3 characters after the opening
    // bracket trim to "A".
    const size_t close = trimmed.find(']');
    *name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key and raw value of an entry line, or false for comments, blanks and lines without '='.
bool EntryParts(const std::string& line, std::string* key, std::string* value) {
    const std::string trimmed = Trim(line);
    // A header line is refused even when it holds '=', so "[a=b]" is not taken for an entry.
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[') return false;
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(trimmed.substr(0, eq));
    *value = Trim(trimmed.substr(eq + 1));
    return true;
}

std::string Unquote(const std::string& value) {
    // Needs two characters so that a lone quote is not taken as both the opening and the closing
    // one. Just one pair is removed, and quotes that do not match stay in the value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool HasLineBreak(const std::string& text) {
    return text.find('\n') != std::string::npos || text.find('\r') != std::string::npos;
}

}  // namespace

void IniDocument::Parse(const std::string& text) {
    mLines.clear();
    size_t pos = 0;
    // Without this skip the mark would stay in front of the first line, and a header there would
    // not be recognised.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        mLines.push_back(std::move(line));
        // Steps past the line break. Text that ends with a break adds no empty last line, so
        // Serialize, which ends each line with a break, does not make the file grow.
        pos = end + 1;
    }
}

// The byte-order mark and the "\r" before a line break were dropped by Parse and are not written
// back.
std::string IniDocument::Serialize() const {
    std::string out;
    for (const std::string& line : mLines) {
        out += line;
        out += '\n';
    }
    return out;
}

long IniDocument::FindSection(const std::string& section) const {
    std::string name;
    for (size_t i = 0; i < mLines.size(); ++i) {
        if (HeaderName(mLines[i], &name) && EqualNoCase(name, section)) return static_cast<long>(i);
    }
    return -1;
}

// Stops at the next header whatever its name. When a section name occurs twice, the entries under
// the second header are therefore not reached by FindKey.
size_t IniDocument::SectionEnd(size_t header) const {
    std::string name;
    size_t i = header + 1;
    while (i < mLines.size() && !HeaderName(mLines[i], &name)) ++i;
    return i;
}

long IniDocument::FindKey(size_t header, const std::string& key) const {
    const size_t end = SectionEnd(header);
    std::string name;
    std::string value;
    for (size_t i = header + 1; i < end; ++i) {
        if (EntryParts(mLines[i], &name, &value) && EqualNoCase(name, key)) return static_cast<long>(i);
    }
    return -1;
}

bool IniDocument::HasSection(const std::string& section) const { return FindSection(section) >= 0; }

bool IniDocument::Find(const std::string& section, const std::string& key, std::string* value) const {
    const long header = FindSection(section);
    if (header < 0) return false;
    const long line = FindKey(static_cast<size_t>(header), key);
    if (line < 0) return false;
    std::string name;
    std::string raw;
    // FindKey has already accepted this line, so the result needs no check; the line is split
    // again to get the value. A null value pointer makes Find a plain test for existence.
    EntryParts(mLines[static_cast<size_t>(line)], &name, &raw);
    if (value) *value = Unquote(raw);
    return true;
}

// Names are checked trimmed, as Set writes them. Each refused form would be read back differently:
// a ']' would end the section name early, a '=' would split the key, and a leading ';' or '['
// would turn the entry into a comment or header.
bool IniDocument::IsStorable(const std::string& section, const std::string& key,
                             const std::string& value) {
    const std::string s = Trim(section);
    const std::string k = Trim(key);
    if (s.empty() || s.find('[') != std::string::npos || s.find(']') != std::string::npos ||
        HasLineBreak(s)) {
        return false;
    }
    if (k.empty() || k.find('=') != std::string::npos || k[0] == '[' || k[0] == ';' ||
        HasLineBreak(k)) {
        return false;
    }
    return !HasLineBreak(value);
}

bool IniDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
    if (!IsStorable(section, key, value)) return false;
    // The value goes in as given, while reading trims it and removes an outer pair of quotes. A
    // value whose outer blanks matter has to be passed with quotes around it.
    const std::string entry = Trim(key) + "=" + value;
    const long header = FindSection(section);
    if (header < 0) {
        // Puts one blank line before the new section, unless the document is empty or already ends
        // with a blank line.
        if (!mLines.empty() && !Trim(mLines.back()).empty()) mLines.emplace_back();
        mLines.push_back("[" + Trim(section) + "]");
        mLines.push_back(entry);
        return true;
    }
    const long line = FindKey(static_cast<size_t>(header), key);
    if (line >= 0) {
        mLines[static_cast<size_t>(line)] = entry;
        return true;
    }
    // After the last non-blank line of the section, so a blank separator stays below it.
    size_t insert = SectionEnd(static_cast<size_t>(header));
    while (insert > static_cast<size_t>(header) + 1 && Trim(mLines[insert - 1]).empty()) --insert;
    // With the header at 0, entries at 1 and 2, a blank at 3 and the next header at 4, insert
    // moves from 4 to 3. In a section without entries it stops right below the header.
    mLines.insert(mLines.begin() + static_cast<std::ptrdiff_t>(insert), entry);
    return true;
}

}  // namespace Orvix
