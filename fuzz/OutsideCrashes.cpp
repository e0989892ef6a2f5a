/*
 * Decides from a file's name or its bytes whether to hold it back; either match is enough, and one
 * environment variable switches both tests off.
 */
#include "OutsideCrashes.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Orvix::Fuzz {
namespace {

bool IsModelFile(const std::string& name) {
    static const char* const kModelSuffixes[] = {".obj", ".mtl", ".gltf", ".glb", ".fbx", ".dae", ".3ds"};
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* suffix : kModelSuffixes) {
        const size_t length = std::strlen(suffix);
        if (lower.size() >= length && lower.compare(lower.size() - length, length, suffix) == 0) return true;
    }
    return false;
}

// The size test goes first: compare throws when 128 lies past the end.
bool IsDicom(const std::string& bytes) { return bytes.size() >= 132 && bytes.compare(128, 4, "DICM") == 0; }

}  // namespace

bool ReachesOutsideCrash(const std::string& name, const std::string& bytes) {
    // Read once per process; even the value 0 counts as set.
    static const bool sFeedAll = std::getenv("OV_FUZZ_OUTSIDE_CRASHES") != nullptr;
    return !sFeedAll && (IsModelFile(name) || IsDicom(bytes));
}

}  // namespace Orvix::Fuzz
