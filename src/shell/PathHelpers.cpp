/*
 * Lists files in a folder tree, cuts paths, decodes UTF-8 to wide text and picks unused file
 * names. The folder walk calls itself for each subfolder and appends to one shared list, depth
 * first. The functions keep no state, but the walk and the name search depend on what is on disk
 * at the time of the call.
 */
#include "shell/PathHelpers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Orvix {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The length test comes first because the subtraction would wrap for a name shorter than the
// suffix. An empty suffix accepts every name, and an empty suffix list accepts none.
bool Accepts(const std::vector<std::string>& suffixes, const std::string& name) {
    for (const std::string& suffix : suffixes) {
        if (suffix == "*.*") return true;
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

}  // namespace

void FindFilesRecursive(std::vector<std::string>* out, const std::vector<std::string>& suffixes,
                        std::string directory, bool recurse) {
    if (out == nullptr || directory.empty()) return;
    std::replace(directory.begin(), directory.end(), '\\', '/');
    if (directory.back() != '/') directory += '/';
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        // Skipping "." and ".." keeps the recursion from entering the same folder again or
        // climbing to its parent.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    // The names are copied and the folder closed before any subfolder is opened, so the depth of
    // the tree does not add open handles.
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string full = directory + name;
        struct stat info {};
        // stat follows links, so a link counts as what it points to. An entry that has vanished,
        // or a link without a target, is skipped.
        if (stat(full.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (recurse) FindFilesRecursive(out, suffixes, full, true);
        } else if (S_ISREG(info.st_mode) && Accepts(suffixes, name)) {
            out->push_back(full);
        }
    }
}

std::string GetPathTail(std::string path, int n) {
    if (n < 1) return std::string();
    size_t cut = std::string::npos;
    size_t end = path.size();
    for (int i = 0; i < n; ++i) {
        size_t found = std::string::npos;
        // k stays one above the index tested, so the unsigned counter can reach 0 without
        // wrapping. For "a/b/c/d" and n = 2 the cuts are at 5 and then 3, which leaves "c/d". A
        // separator at the end counts too: "a/b/" with n = 1 gives "".
        for (size_t k = end; k > 0; --k)
            if (IsSeparator(path[k - 1])) {
                found = k - 1;
                break;
            }
        if (found == std::string::npos) return path;  // fewer separators than n: the whole path
        cut = found;
        end = found;
    }
    return path.substr(cut + 1);
}

std::string GetPathDirectory(const std::string& path) {
    for (size_t k = path.size(); k > 0; --k)
        if (IsSeparator(path[k - 1])) return path.substr(0, k);
    return std::string();
}

std::unique_ptr<wchar_t[]> MultiByteToWide(const char* text) {
    if (text == nullptr) return nullptr;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const size_t length = std::strlen(text);
    // Each code point takes at least one byte, so the byte count plus the terminator is always
    // enough room.
    std::unique_ptr<wchar_t[]> out(new wchar_t[length + 1]);
    size_t w = 0;
    for (size_t i = 0; i < length;) {
        const unsigned char c = s[i];
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return nullptr;
        }
        for (int k = 1; k <= extra; ++k) {
            // A sequence cut off by the end of the text makes the whole conversion fail, as does a
            // byte that is no continuation byte. For C3 A9 the lead gives 3, and 3 * 64 + 0x29 is
            // 0xE9.
            if (i + static_cast<size_t>(k) >= length) return nullptr;
            const unsigned char d = s[i + static_cast<size_t>(k)];
            if ((d & 0xC0) != 0x80) return nullptr;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not valid UTF-8.
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // C0 80, for example, decodes to 0, which is below the 0x80 that a two-byte form must
        // reach.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return nullptr;
        out[w++] = static_cast<wchar_t>(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    out[w] = L'\0';
    return out;
}

std::string FreeFilePath(const std::string& path) {
    struct stat info;
    // lstat looks at a link itself, so a link with a missing target still counts as taken. Nothing
    // is created here: asking again before the file exists gives the same name.
    if (lstat(path.c_str(), &info) != 0) return path;
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    // A dot in a folder name or at the start of the file name begins no extension: "out.d/Record"
    // becomes "out.d/Record-2" and ".cfg" becomes ".cfg-2".
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    for (int number = 2;; ++number) {
        const std::string candidate = path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
        if (lstat(candidate.c_str(), &info) != 0) return candidate;
    }
}

}  // namespace Orvix
