/*
 * Scans glTF, GLB and OBJ files as plain data before the import and turns down those with one of
 * two specific gaps. CheckModelFile picks the scan by extension: glTF JSON goes straight to the
 * skin scan, a GLB first has its JSON chunk located, and an OBJ leads on to the material libraries
 * it names. Each scan answers true for input it cannot make sense of, so a false result comes with
 * a reason in *why.
 */
#include "scene3d/ModelFileCheck.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace Orvix {
namespace {

// 256 x 1,048,576 = 268,435,456 bytes. The brace gives the shift the wide stream type instead of
// int.
constexpr std::streamsize kMaxCheckedBytes = std::streamsize{256} << 20;

bool ReadAll(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *bytes = text.str();
    // The size is known only once the whole file is in memory. A file of exactly the limit still
    // passes.
    return static_cast<std::streamsize>(bytes->size()) <= kMaxCheckedBytes;
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, so the bytes are taken as unsigned char; a
    // plain char above 127 could be negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Gives the lower-case extension without its dot: "models/Hat.GLB" gives "glb". In "v1.2/hat" the
// dot (2) comes before the slash (4) and belongs to the folder, so the result is empty.
std::string Extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return Lower(path.substr(dot + 1));
}

// Stops at the first skin without the member. Only its presence is tested, not what it refers to.
bool SkinsHaveBindMatrices(const char* json, size_t size, std::string* why) {
    rapidjson::Document document;
    document.Parse(json, size);
    if (document.HasParseError() || !document.IsObject()) return true;  // the importer reports it
    // FindMember can be asked for an absent key, whereas rapidjson's operator[] asserts on one.
    const auto skins = document.FindMember("skins");
    if (skins == document.MemberEnd() || !skins->value.IsArray()) return true;
    for (rapidjson::SizeType i = 0; i < skins->value.Size(); ++i) {
        const auto& skin = skins->value[i];
        if (!skin.IsObject() || !skin.HasMember("inverseBindMatrices")) {
            *why = "skin " + std::to_string(i) + " has no \"inverseBindMatrices\" (the model importer cannot read it)";
            return false;
        }
    }
    return true;
}

bool Gltf(const std::string& bytes, bool binary, std::string* why) {
    if (!binary) return SkinsHaveBindMatrices(bytes.data(), bytes.size(), why);
    // glTF binary: 12-byte header, then the first chunk (length, type "JSON", data).
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) return true;
    uint32_t length = 0;
    // Copied with memcpy because a cast pointer into the byte buffer might not be aligned for
    // uint32_t.
    std::memcpy(&length, bytes.data() + 12, 4);
    // The size test above keeps size() - 20 from wrapping below zero. A 120-byte file thus admits
    // a chunk of at most 100 bytes.
    if (std::memcmp(bytes.data() + 16, "JSON", 4) != 0 || length > bytes.size() - 20) return true;
    return SkinsHaveBindMatrices(bytes.data() + 20, length, why);
}

// A library that cannot be opened yields no lines and so passes. Line numbers in the message count
// from 1, blank lines included.
bool MaterialLibraryLinesHaveFiles(const std::string& path, std::string* why) {
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string keyword, argument;
        if (!(words >> keyword)) continue;
        keyword = Lower(keyword);
        // rfind with position 0 is a starts-with test, so "map_Kd", lowered to "map_kd", matches.
        const bool texture = keyword.rfind("map_", 0) == 0 || keyword == "bump" || keyword == "disp" ||
                             keyword == "decal" || keyword == "refl";
        // One further word is enough to pass; whether such a file exists is not looked at.
        if (texture && !(words >> argument)) {
            *why = path + " line " + std::to_string(number) + ": \"" + keyword + "\" names no file";
            return false;
        }
    }
    return true;
}

bool Obj(const std::string& path, const std::string& bytes, std::string* why) {
    const size_t slash = path.rfind('/');
    // The folder keeps its final slash so that a name can be appended directly: "models/hat.obj"
    // gives "models/".
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword, library;
        if (!(words >> keyword) || keyword != "mtllib") continue;
        // One mtllib line may name several libraries, and each word is checked in turn. For a
        // model in "models/", "tex/hat.mtl" is cut to "hat.mtl" and opened as "models/hat.mtl".
        while (words >> library) {
            const size_t cut = library.find_last_of("/\\");  // the importer looks beside the model
            if (!MaterialLibraryLinesHaveFiles(folder + library.substr(cut == std::string::npos ? 0 : cut + 1), why))
                return false;
        }
    }
    return true;
}

}  // namespace

bool CheckModelFile(const std::string& path, std::string* why) {
    const std::string extension = Extension(path);
    // Other formats pass without being opened.
    if (extension != "gltf" && extension != "glb" && extension != "obj") return true;
    std::string bytes;
    if (!ReadAll(path, &bytes)) return true;  // missing or huge: the importer reports it
    if (extension == "obj") return Obj(path, bytes, why);
    return Gltf(bytes, extension == "glb", why);
}

}  // namespace Orvix
