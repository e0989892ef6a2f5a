/*
 * Turns the resource paths named by a material into paths on disk and refuses those that lead
 * outside the permitted folders. Construction stores the two roots, locates the configuration file
 * and derives the library root from it; GetFullPath then resolves a path by the kind of
 * configuration file and checks the result against the library root, the two roots and the program
 * roots. Names whose case differs from the disk are matched folder by folder. The program roots
 * are one mutex-guarded list shared by the whole process. Two functions at the end encode wide
 * text as UTF-8.
 */
#include "config/OVPathHelper.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/Log.h"

#ifndef OV_SOURCE_ROOT
#define OV_SOURCE_ROOT "."
#endif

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

// Folds A-Z only; the bytes of non-ASCII UTF-8 characters must match exactly.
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
    // readdir returns names in no fixed order, so the matches are collected and the smallest wins:
    // with "Res" and "res" on disk, "RES" gives "Res" on every run.
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (SameIgnoringCase(entry->d_name, name)) found.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (found.empty()) return false;
    *match = *std::min_element(found.begin(), found.end());
    return true;
}

namespace fs = std::filesystem;

// Absolute, with symbolic links of the existing part resolved and ".." folded; empty
// when the path cannot be made absolute.
fs::path Canonical(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), error);
    if (error) return {};
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) return absolute.lexically_normal();
    return canonical;
}

// Compares whole components, so "/data/lib2" is not within "/data/lib" as a plain text prefix test
// would claim. An empty path, which Canonical returns on failure, is never within anything.
bool Within(const fs::path& path, const fs::path& root) {
    if (path.empty() || root.empty()) return false;
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// An unset or empty environment variable falls back to the folder under OV_SOURCE_ROOT. The
// variables are read once, when the list is first used; later changes to them have no effect.
struct ProgramRootList {
    ProgramRootList() {
        const char* resources = std::getenv("OV_RESOURCE_ROOT");
        const char* shaders = std::getenv("OV_SHADER_ROOT");
        roots.push_back(resources && *resources ? resources : OV_SOURCE_ROOT "/resources");
        roots.push_back(shaders && *shaders ? shaders : OV_SOURCE_ROOT "/shaders");
    }
    std::mutex mutex;
    std::vector<std::string> roots;
};

ProgramRootList& ProgramRootsValue() {
    static ProgramRootList sList;
    return sList;
}

}  // namespace

void OVPathHelper::AddProgramRoot(const std::string& root) {
    if (root.empty()) return;
    ProgramRootList& list = ProgramRootsValue();
    std::lock_guard<std::mutex> lock(list.mutex);
    // Duplicates are found by text alone: "a" and "a/" are both kept.
    if (std::find(list.roots.begin(), list.roots.end(), root) == list.roots.end()) list.roots.push_back(root);
}

std::vector<std::string> OVPathHelper::ProgramRoots() {
    ProgramRootList& list = ProgramRootsValue();
    std::lock_guard<std::mutex> lock(list.mutex);
    // The copy is made under the lock, so callers can walk it while another thread adds a root.
    return list.roots;
}

void OVPathHelper::SetLibraryRoot(const std::string& root) {
    if (!root.empty()) mLibraryRoot = Canonical(root).string();
}

bool OVPathHelper::IsInsideRoots(const std::string& path) const {
    // Without a library root there is no limit. Build depends on this, as it searches for the
    // configuration file before the library root is known.
    if (mLibraryRoot.empty()) return true;
    // The path is judged by where it leads after links and ".." are resolved, not by its spelling.
    const fs::path resolved = Canonical(path);
    if (Within(resolved, fs::path(mLibraryRoot))) return true;
    for (const std::string* root : {&mRootA, &mRootB})
        if (!root->empty() && Within(resolved, Canonical(*root))) return true;
    for (const std::string& root : ProgramRoots())
        if (Within(resolved, Canonical(root))) return true;
    return false;
}

OVPathHelper::OVPathHelper(const char* configPath, const char* rootA, const char* rootB) {
    Build(configPath, rootA, rootB);
}

OVPathHelper::OVPathHelper(const std::string& configPath, const std::string& rootA, const std::string& rootB) {
    Build(configPath.c_str(), rootA.c_str(), rootB.c_str());
}

// The order matters: the roots must be stored before FindFile, which searches them, and the
// library root is derived last from the path FindFile returned.
void OVPathHelper::Build(const char* configPath, const char* rootA, const char* rootB) {
    if (configPath) {
        mConfigPath = configPath;
        const std::string slashed = WithSlashes(mConfigPath);
        const size_t cut = slashed.rfind('/');
        // Taken from the path as passed, before FindFile may replace it, with the '/' kept:
        // "m/x.plist" gives "m/".
        if (cut != std::string::npos) mConfigDirectory = slashed.substr(0, cut + 1);
    }
    if (rootA) mRootA = WithSlashes(rootA);
    if (rootB) mRootB = WithSlashes(rootB);
    if (configPath) mConfigPath = FindFile(mConfigPath, false);
    if (mConfigPath.empty()) return;
    // The library root: the material root of a part file (five separators above it, as
    // GetFullPath looks there), else the parent of the material's folder.
    if (mConfigPath.back() == 'a') {
        // Counts from the end: in "/m/a/b/c/d/x.ovdata" the fifth '/' is the one before "a", so
        // the root is "/m/". With fewer than five the code below decides instead.
        int separators = 0;
        for (size_t i = mConfigPath.size(); i-- > 0;) {
            if (mConfigPath[i] == '/' && ++separators == 5) {
                mLibraryRoot = Canonical(mConfigPath.substr(0, i + 1)).string();
                return;
            }
        }
    }
    // Trailing separators are dropped because parent_path of "/lib/mat/" would be "/lib/mat"
    // itself. For "/lib/mat/x.plist" the library root becomes "/lib", so neighbouring materials
    // are reachable.
    std::string folder = mConfigDirectory;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    mLibraryRoot = Canonical(folder).parent_path().string();
}

bool OVPathHelper::Opens(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::access(path.c_str(), R_OK) == 0;
}

// The exact spelling is tried first, which costs no folder listing. *actual is written on success
// alone and then holds the spelling on disk: "/r/Tex/A.png" becomes "/r/tex/a.png" if those are
// the names there.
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
            // There is no backtracking: a component that exists as spelled is kept, even if a
            // folder differing in case holds the rest of the path.
            if (!Exists(candidate)) {
                std::string match;
                if (!MatchInFolder(resolved, part, &match)) return false;
                resolved += match;
                changed = true;
            } else {
                resolved += part;
            }
        } else {
            // Empty parts, "." and ".." are copied unchanged, since they are not names to look up.
            resolved += part;
        }
        if (last) break;
        resolved += '/';
        start = end + 1;
    }
    // An unchanged path is the very one Opens refused at the top, so it is not tried again.
    if (!changed || !Opens(resolved)) return false;
    if (actual) *actual = resolved;
    return true;
}

bool OVPathHelper::ProbeInside(const std::string& candidate, std::string* actual) const {
    // Outside the roots nothing is looked at: the case-insensitive search lists folders.
    return IsInsideRoots(candidate) && OpensIgnoringCase(candidate, actual);
}

// Search order: the path as given, under root B, zero-padded names under root B if asked for, then
// under root A. If nothing opens, the root A path is returned all the same, so a result does not
// prove that the file exists.
std::string OVPathHelper::FindFile(const std::string& rawPath, bool probeSequences) const {
    const std::string path = WithSlashes(rawPath);
    std::string actual;
    if (ProbeInside(path, &actual)) return actual;
    const std::string underB = Join(mRootB, path);
    // Join returns the path itself for an empty root or an absolute path; the comparison avoids
    // probing it twice.
    if (underB != path && ProbeInside(underB, &actual)) return actual;
    // The name is returned without the zeros: if "f_00.png" exists under root B, "f_.png" gives
    // root B's "f_.png", which itself need not exist.
    if (probeSequences && FindZeroPadded(path)) return underB;
    const std::string underA = Join(mRootA, path);
    if (underA != path && ProbeInside(underA, &actual)) return actual;
    return underA;
}

bool OVPathHelper::FindZeroPadded(const std::string& rawPath) const {
    const std::string path = WithSlashes(rawPath);
    for (int zeros = 0; zeros <= 9; ++zeros) {
        std::string variant;
        variant.reserve(path.size() + 8 * static_cast<size_t>(zeros));
        for (char c : path) {
            // Zeros go before every dot, folder names included: "f_.png" is tried as "f_.png",
            // "f_0.png", "f_00.png" and so on up to nine zeros.
            if (c == '.') variant.append(static_cast<size_t>(zeros), '0');
            variant += c;
        }
        if (ProbeInside(Join(mRootB, variant), nullptr)) return true;
    }
    return false;
}

std::string OVPathHelper::GetFullPath(const std::string& rawPath) const {
    const std::string resolved = Resolve(rawPath);
    // Missing paths count too: players list the folder of a frame pattern and probe names.
    if (resolved.empty() || IsInsideRoots(resolved)) return resolved;
    OV_LOGE("OVPathHelper::GetFullPath(): %s: the resource path \"%s\" (%s) leaves the material's library %s; "
            "refused",
            mConfigPath.c_str(), rawPath.c_str(), resolved.c_str(), mLibraryRoot.c_str());
    return std::string();
}

// A configuration path ending in 'a' is treated as a part file and searched from five separators
// up. Other files use the two roots or, when both are empty, the "res/" folder beside the
// configuration file.
std::string OVPathHelper::Resolve(const std::string& rawPath) const {
    const std::string path = WithSlashes(rawPath);
    const bool partFile = !mConfigPath.empty() && mConfigPath.back() == 'a';
    if (!partFile) {
        if (mRootA.empty() && mRootB.empty()) {
            // With the configuration at "m/x.plist", "a.png" becomes "m/res/a.png"; an absolute
            // path is kept.
            const std::string built = (!path.empty() && path[0] == '/') ? path : mConfigDirectory + "res/" + path;
            std::string actual;
            // The search ignoring case runs only if the exact name does not open; if it fails too,
            // the built path is returned for the caller to handle.
            if (!Opens(built) && ProbeInside(built, &actual)) return actual;
            return built;
        }
        return FindFile(path, true);
    }
    const std::string first = FindFile(path, true);
    int separators = 0;
    for (size_t i = mConfigPath.size(); i-- > 0;) {
        if (mConfigPath[i] == '/' || mConfigPath[i] == '\\') {
            // For "/m/a/b/c/d/x.ovdata" and "t/e.png" this looks for "/m/t/e.png". The earlier
            // result is used only when there are fewer than five separators.
            if (++separators == 5) return FindFile(mConfigPath.substr(0, i + 1) + path, true);
        }
    }
    return first;
}

// The destination needs room for length bytes plus the NUL, or for the whole encoded text plus the
// NUL when length is negative. Returns the bytes written without the NUL; a null text gives "" and
// 0.
int WideToMultiByte(char* destination, const wchar_t* text, int length) {
    if (!destination) return 0;
    const std::string utf8 = WideToMultiByteAlloc(text);
    // Cutting "aé" (61 C3 A9) at 2 would split the second character: byte 2 is a continuation
    // byte, so the limit drops to 1 and "a" is written.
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
        // Each wchar_t is taken as a whole code point, so surrogate halves are not joined: each
        // becomes U+FFFD, as do values beyond U+10FFFF.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC, for example, splits into 2, 02 and 2C (hex) and gives E2 82 AC.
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
