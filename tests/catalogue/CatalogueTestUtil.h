#pragma once
// Helpers of the catalogue tests: the committed test catalogue and scratch files.
#include <string>

namespace Orvix::Test {

// tests/data/catalogue/ (with the trailing '/').
std::string CatalogueRoot();
// A file of the test catalogue, relative to its root.
std::string CataloguePath(const std::string& relative);

// A fresh folder under the system's temporary folder, removed with its content when the
// object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return mPath; }
    // Writes text into Path() + "/" + relative (folders made as needed); the full path.
    std::string Write(const std::string& relative, const std::string& text) const;

private:
    std::string mPath;
};

// A plist document around the XML of one root dictionary's content.
std::string PlistOfDict(const std::string& dictContent);

}  // namespace Orvix::Test
