#include "config/OVPathHelper.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Orvix {
namespace {

std::string WithSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// root + "/" + path; an empty root adds nothing, an absolute path ignores the root.
std::string Join(const std::string& root, const std::string& path) {
    if (root.empty() || (!path.empty() && path[0] == '/')) return path;
    if (root.back() == '/') return root + path;
    return root + "/" + path;
}

bool SameIgnoringCase(const char* a, const std::string& b) {
    const size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.empty() ? "." : path.c_str(), &info) == 0;
}

// The first entry of folder (in byte order) equal to name ignoring ASCII case.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string* match) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (SameIgnoringCase(entry->d_name, name)) found.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (found.empty()) return false;
    *match = *std::min_element(found.begin(), found.end());
    return true;
}

}  // namespace

OVPathHelper::OVPathHelper(const char* configPath, const char* rootA, const char* rootB) {
    Build(configPath, rootA, rootB);
}

OVPathHelper::OVPathHelper(const std::string& configPath, const std::string& rootA, const std::string& rootB) {
    Build(configPath.c_str(), rootA.c_str(), rootB.c_str());
}

void OVPathHelper::Build(const char* configPath, const char* rootA, const char* rootB) {
    if (configPath) {
        mConfigPath = configPath;
        const std::string slashed = WithSlashes(mConfigPath);
        const size_t cut = slashed.rfind('/');
        if (cut != std::string::npos) mConfigDirectory = slashed.substr(0, cut + 1);
    }
    if (rootA) mRootA = WithSlashes(rootA);
    if (rootB) mRootB = WithSlashes(rootB);
    if (configPath) mConfigPath = FindFile(mConfigPath, false);
}

bool OVPathHelper::Opens(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::access(path.c_str(), R_OK) == 0;
}

bool OVPathHelper::OpensIgnoringCase(const std::string& path, std::string* actual) {
    if (Opens(path)) {
        if (actual) *actual = path;
        return true;
    }
    if (path.empty()) return false;
    // Walk the components; a component missing on disk is replaced by its
    // case-insensitive match in the folder resolved so far.
    std::string resolved;
    size_t start = 0;
    if (path[0] == '/') {
        resolved = "/";
        start = 1;
    }
    bool changed = false;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        const bool last = end == path.size();
        if (!part.empty() && part != "." && part != "..") {
            const std::string candidate = resolved + part;
            if (!Exists(candidate)) {
                std::string match;
                if (!MatchInFolder(resolved, part, &match)) return false;
                resolved += match;
                changed = true;
            } else {
                resolved += part;
            }
        } else {
            resolved += part;
        }
        if (last) break;
        resolved += '/';
        start = end + 1;
    }
    if (!changed || !Opens(resolved)) return false;
    if (actual) *actual = resolved;
    return true;
}

std::string OVPathHelper::FindFile(const std::string& rawPath, bool probeSequences) const {
    const std::string path = WithSlashes(rawPath);
    std::string actual;
    if (OpensIgnoringCase(path, &actual)) return actual;
    const std::string underB = Join(mRootB, path);
    if (underB != path && OpensIgnoringCase(underB, &actual)) return actual;
    if (probeSequences && FindZeroPadded(path)) return underB;
    const std::string underA = Join(mRootA, path);
    if (underA != path && OpensIgnoringCase(underA, &actual)) return actual;
    return underA;
}

bool OVPathHelper::FindZeroPadded(const std::string& rawPath) const {
    const std::string path = WithSlashes(rawPath);
    for (int zeros = 0; zeros <= 9; ++zeros) {
        std::string variant;
        variant.reserve(path.size() + 8 * static_cast<size_t>(zeros));
        for (char c : path) {
            if (c == '.') variant.append(static_cast<size_t>(zeros), '0');
            variant += c;
        }
        if (OpensIgnoringCase(Join(mRootB, variant), nullptr)) return true;
    }
    return false;
}

std::string OVPathHelper::GetFullPath(const std::string& rawPath) const {
    const std::string path = WithSlashes(rawPath);
    const bool partFile = !mConfigPath.empty() && mConfigPath.back() == 'a';
    if (!partFile) {
        if (mRootA.empty() && mRootB.empty()) {
            const std::string built = (!path.empty() && path[0] == '/') ? path : mConfigDirectory + "res/" + path;
            std::string actual;
            if (!Opens(built) && OpensIgnoringCase(built, &actual)) return actual;
            return built;
        }
        return FindFile(path, true);
    }
    const std::string first = FindFile(path, true);
    int separators = 0;
    for (size_t i = mConfigPath.size(); i-- > 0;) {
        if (mConfigPath[i] == '/' || mConfigPath[i] == '\\') {
            if (++separators == 5) return FindFile(mConfigPath.substr(0, i + 1) + path, true);
        }
    }
    return first;
}

int WideToMultiByte(char* destination, const wchar_t* text, int length) {
    if (!destination) return 0;
    const std::string utf8 = WideToMultiByteAlloc(text);
    size_t limit = length < 0 ? utf8.size() : static_cast<size_t>(length);
    if (limit >= utf8.size()) {
        limit = utf8.size();
    } else {
        // Never cut a character: step back over continuation bytes.
        while (limit > 0 && (static_cast<unsigned char>(utf8[limit]) & 0xC0) == 0x80) --limit;
    }
    std::memcpy(destination, utf8.data(), limit);
    destination[limit] = '\0';
    return static_cast<int>(limit);
}

std::string WideToMultiByteAlloc(const wchar_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace Orvix
