#pragma once
// A temporary folder for the configuration tests, removed with its content afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Orvix::Test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ov-config-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) mPath = made;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& relative) const { return mPath + "/" + relative; }

    // Writes bytes to a file below the folder, creating the folders on the way.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path full = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full.string();
    }
    std::string MakeDir(const std::string& relative) const {
        const std::filesystem::path full = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(full);
        return full.string();
    }

private:
    std::string mPath;
};

}  // namespace Orvix::Test
