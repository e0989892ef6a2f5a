/*
 * Finds network files by probing the disk, nested layout first, and still returns a path when
 * nothing exists.
 */
#include "photo/algorithms/PhotoModelFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Orvix {

std::string DefaultPhotoModelRoot() {
    const char* models = std::getenv("OV_MODEL_ROOT");
    if (models && *models) return models;
    return std::string(OV_SOURCE_ROOT) + "/models";
}

std::string PhotoModelFile(const std::string& root, const char* relative) {
    namespace fs = std::filesystem;
    if (root.empty()) return relative;
    // The error code overloads keep a failed probe from throwing; it just counts as not found.
    std::error_code ec;
    const fs::path base(root);
    const fs::path nested = base / relative;
    if (fs::is_regular_file(nested, ec)) return nested.string();
    const fs::path flat = base / fs::path(relative).filename();
    if (fs::is_regular_file(flat, ec)) return flat.string();
    fs::path name = base;
    // A trailing slash leaves the file name empty, so "x/models/" is reduced to "x/models" before
    // the comparison.
    if (!name.has_filename()) name = name.parent_path();
    return name.filename() == "models" ? flat.string() : nested.string();
}

}  // namespace Orvix
