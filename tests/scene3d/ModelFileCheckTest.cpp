// Model files the importer is known to crash on are refused before it reads them.
#include "scene3d/ModelFileCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Orvix {
namespace {

namespace fs = std::filesystem;

// Writes small model files into a temporary directory and hands the first of each set to
// CheckModelFile, comparing the verdict and, for a refusal, the reason text. Glb wraps JSON in a
// binary glTF container so the same skin can be tested in both forms; it writes integers in host
// order and so relies on a little-endian host.
std::string Glb(const std::string& json) {
    std::string padded = json;
    while (padded.size() % 4) padded += ' ';
    // The 20 bytes are the 12-byte file header plus the 8-byte chunk header. Both lengths include
    // the padding: 5 bytes of JSON become 8, giving a total of 28.
    const uint32_t total = static_cast<uint32_t>(20 + padded.size()), length = static_cast<uint32_t>(padded.size());
    std::string bytes = "glTF";
    const uint32_t version = 2;
    bytes.append(reinterpret_cast<const char*>(&version), 4);
    bytes.append(reinterpret_cast<const char*>(&total), 4);
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes += "JSON" + padded;
    return bytes;
}

TEST(ModelFileCheckTest, KnownImporterCrashesAreRefused) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("ov-model-check-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string withMatrices = R"({"asset":{"version":"2.0"},"skins":[{"joints":[0],"inverseBindMatrices":0}]})";
    const std::string withoutMatrices = R"({"asset":{"version":"2.0"},"skins":[{"joints":[0]}]})";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // first is the model
        const char* reason;                                      // null: accepted
    };
    // Broken JSON and a missing material library are accepted, since only the listed crash causes
    // are refused. The reason quotes the keyword in lower case, and the blanks around "bump" do
    // not count as a file name. The library named sub/h.mtl is written beside the model as h.mtl
    // and still checked.
    const std::vector<Case> cases = {
        {"skin with matrices", {{"a.gltf", withMatrices}}, nullptr},
        {"skin without matrices", {{"b.gltf", withoutMatrices}}, "inverseBindMatrices"},
        {"binary skin without matrices", {{"c.glb", Glb(withoutMatrices)}}, "inverseBindMatrices"},
        {"binary skin with matrices", {{"d.glb", Glb(withMatrices)}}, nullptr},
        {"json the importer reports", {{"e.gltf", "{not json"}}, nullptr},
        {"obj with a whole material", {{"f.obj", "mtllib f.mtl\nv 0 0 0\n"}, {"f.mtl", "newmtl m\nmap_Kd tex.png\n"}},
         nullptr},
        {"texture line without a file", {{"g.obj", "mtllib g.mtl\n"}, {"g.mtl", "newmtl m\nmap_Kd\n"}},
         "\"map_kd\" names no file"},
        {"bump line without a file", {{"h.obj", "mtllib sub/h.mtl\n"}, {"h.mtl", "newmtl m\n  bump  \n"}},
         "\"bump\" names no file"},
        {"missing material library", {{"i.obj", "mtllib none.mtl\n"}}, nullptr},
        {"other formats", {{"j.fbx", "anything"}}, nullptr},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so all the bytes are on file
        // before the check opens it.
        for (const auto& [name, bytes] : c.files) std::ofstream(dir / name, std::ios::binary) << bytes;
        std::string why;
        const bool accepted = CheckModelFile((dir / c.files[0].first).string(), &why);
        EXPECT_EQ(accepted, c.reason == nullptr) << c.name << ": " << why;
        if (c.reason) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        }
    }
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, so a failed cleanup cannot
    // fail the test.
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace Orvix
