/*
 * Supplies input for the catalogue tests: paths into the committed data, a temporary folder that
 * lives as long as its object, and plist text to write there.
 */
#include "CatalogueTestUtil.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Orvix::Test {

std::string CatalogueRoot() { return std::string(OV_TEST_DATA_DIR) + "/catalogue/"; }

std::string CataloguePath(const std::string& relative) { return CatalogueRoot() + relative; }

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ov-catalogue-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a null
    // character.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed: " + pattern);
    mPath = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program from inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string ScratchFolder::Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path full = std::filesystem::path(mPath) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << text;
    return full.string();
}

std::string PlistOfDict(const std::string& dictContent) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<dict>\n" +
           dictContent + "\n</dict>\n</array>\n</plist>\n";
}

}  // namespace Orvix::Test
