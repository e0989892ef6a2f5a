/*
 * Turns one byte string into files on disk and hands out the paths. The first call of
 * ScratchFolder creates a folder that the process keeps until exit, and the writing functions put
 * their files below it. Packed input is cut at marker lines by UnpackFolder, which passes the name
 * after each marker through CleanRelativeName before WritePackedFolder writes the files. Failed
 * writes are reported as empty paths by WriteScratchFile, while a scratch folder that cannot be
 * made aborts the process.
 */
#include "FuzzFolder.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Log.h"

namespace Orvix::Fuzz {

namespace fs = std::filesystem;

namespace {

// Registered once the folder exists, so ScratchFolder() here just returns the stored name.
void RemoveScratchAtExit() {
    std::error_code ignored;
    fs::remove_all(ScratchFolder(), ignored);
}

// Memory-backed /dev/shm when there is one: rewriting a file on a disk file system can wait
// for the disk on every input (ext4 flushes a file replaced by truncation when it closes).
std::string ScratchParent() {
    // Creating entries in a folder needs both write and search permission.
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Scratch folders are named "ovfuzz-<pid>-XXXXXX". A process that crashed (or a fork-mode
// job that was stopped) leaves its folder behind: folders of processes that no longer run
// are removed when the next one starts.
constexpr const char* kScratchPrefix = "ovfuzz-";

void RemoveFoldersOfEndedProcesses(const std::string& parent) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(parent, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, std::strlen(kScratchPrefix), kScratchPrefix) != 0) continue;
        // Parsing stops at the dash after the number: "ovfuzz-123-abc" gives 123, and a name
        // without digits gives 0.
        const long pid = std::strtol(name.c_str() + std::strlen(kScratchPrefix), nullptr, 10);
        // Signal 0 delivers nothing and just tests for the process. ESRCH must be checked because
        // EPERM also fails but means the process is alive under another user. Zero and negative
        // values are ruled out first, as kill would take them for process groups.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ignored);
    }
}

bool NameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == ' ';
}

}  // namespace

void QuietLog() { Log::SetQuiet(true); }

const std::string& ScratchFolder() {
    // Never destroyed: the exit handler that removes the folder still needs its name.
    static const std::string* const folder = [] {
        const std::string parent = ScratchParent();
        RemoveFoldersOfEndedProcesses(parent);
        std::string pattern = parent + "/" + kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz: cannot make the scratch folder");
            std::abort();
        }
        std::atexit(RemoveScratchAtExit);
        return new std::string(pattern);
    }();
    return *folder;
}

// Empties the folder but keeps the folder itself, since its name is fixed for the whole process.
void ClearScratch() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(ScratchFolder(), ignored))
        fs::remove_all(entry.path(), ignored);
}

// The name must be relative, because joining an absolute one would discard the scratch folder.
// Zero bytes still create an empty file.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const fs::path path = fs::path(ScratchFolder()) / name;
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return {};
    if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return out ? path.string() : std::string();
}

std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
    return WriteScratchFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string CleanRelativeName(const std::string& name) {
    std::string out;
    size_t depth = 0;
    size_t start = 0;
    while (start <= name.size() && depth < kMaxPackedDepth) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string part;
        for (size_t i = start; i < end; ++i)
            if (NameByte(name[i])) part += name[i];
        // Tested after the filtering, so a part such as ".?." has already become ".." and is
        // dropped. "../a\b?/c" therefore gives "a/b/c".
        if (!part.empty() && part != "." && part != "..") {
            if (!out.empty()) out += '/';
            out += part;
            ++depth;
        }
        start = end + 1;
    }
    return out;
}

// The main file comes first, even when empty, and counts towards kMaxPackedFiles. Duplicate names
// stay in the list; on disk the later one overwrites the earlier.
std::vector<PackedFile> UnpackFolder(const uint8_t* data, size_t size, const std::string& mainName) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string marker = std::string("\n") + kPackedMarker;
    std::vector<PackedFile> files;
    size_t at = text.find(marker);
    files.push_back({mainName, text.substr(0, at)});
    while (at != std::string::npos && files.size() < kMaxPackedFiles) {
        const size_t nameStart = at + marker.size();
        const size_t nameEnd = text.find('\n', nameStart);
        const std::string name =
            CleanRelativeName(text.substr(nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart));
        // The line break that ends the name may already start the next marker (empty file).
        const size_t bodyStart = nameEnd == std::string::npos ? text.size() : nameEnd + 1;
        at = nameEnd == std::string::npos ? std::string::npos : text.find(marker, nameEnd);
        // With nameEnd 20 and the next marker also at 20, bodyStart is 21; without max the length
        // 20 - 21 would wrap and take in the rest of the input.
        const size_t bodyEnd = at == std::string::npos ? text.size() : std::max(at, bodyStart);
        if (!name.empty()) files.push_back({name, text.substr(bodyStart, bodyEnd - bodyStart)});
    }
    return files;
}

HeaderAndBody SplitHeaderLine(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\n');
    if (end == std::string::npos) return {input, {}};
    return {input.substr(0, end), input.substr(end + 1)};
}

// The last permitted field keeps its separators: "a|b|c" with maxFields 2 gives "a" and "b|c".
// Empty text gives one empty field, maxFields 0 gives none.
std::vector<std::string> SplitFields(const std::string& text, char separator, size_t maxFields) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (maxFields > 0) {
        const size_t end = fields.size() + 1 == maxFields ? std::string::npos : text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

// Everything written to scratch earlier is deleted first. The path returned is that of the main
// file, even if keep refused it or its write failed.
std::string WritePackedFolder(const uint8_t* data, size_t size, const std::string& folder,
                              const std::string& mainName, const std::function<bool(const PackedFile&)>& keep) {
    ClearScratch();
    for (const PackedFile& file : UnpackFolder(data, size, mainName))
        if (!keep || keep(file)) WriteScratchFile(folder + "/" + file.name, file.bytes);
    return ScratchFolder() + "/" + folder + "/" + mainName;
}

}  // namespace Orvix::Fuzz
