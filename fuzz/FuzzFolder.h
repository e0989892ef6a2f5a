#pragma once
// What the fuzz targets share: a quiet log, a private scratch folder for the files a reader
// needs on disk, and a folder of several files packed into one input.
//
// Packed folder: the input up to the first marker line is the main file (its name is given
// by the target); every marker line "%%file NAME" starts the next file, which runs to the
// next marker or the end of the input:
//
//   <plist>...material...</plist>
//   %%file res/glasses.png
//   \x89PNG...
//   %%file res/points.txt
//   0.1,0.2,...
//
// The line break before a marker belongs to the marker, not to the file above it. Names are
// relative to the folder; "." and ".." components, empty components and bytes other than
// letters, digits, '.', '_', '-' and ' ' are dropped, so every file lands inside the folder.
// At most kMaxPackedFiles files and kMaxPackedDepth folder levels are written.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orvix::Fuzz {

constexpr size_t kMaxPackedFiles = 32;
constexpr size_t kMaxPackedDepth = 8;
constexpr const char* kPackedMarker = "%%file ";

struct PackedFile {
    std::string name;  // relative, cleaned
    std::string bytes;
};

// Silences the engine log (records still reach a sink).
void QuietLog();

// The process's own folder (in /dev/shm, else the temporary folder), made on first use and
// removed with everything in it when the process exits normally; folders that crashed
// processes left behind are removed then too. Ends without '/'.
const std::string& ScratchFolder();

// Removes everything inside the scratch folder (the folder stays).
void ClearScratch();

// Writes bytes to the scratch folder under the relative name (folders made as needed) and
// returns the full path; an empty path when the file cannot be written.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);
std::string WriteScratchFile(const std::string& name, const std::string& bytes);

// The files of a packed folder, the main file first under mainName.
std::vector<PackedFile> UnpackFolder(const uint8_t* data, size_t size, const std::string& mainName);

// The cleaned relative name, or "" when nothing usable is left.
std::string CleanRelativeName(const std::string& name);

// An input made of a header line and a body: the text up to the first line break and the
// rest; without a line break the whole input is the header.
struct HeaderAndBody {
    std::string header;
    std::string body;
};
HeaderAndBody SplitHeaderLine(const uint8_t* data, size_t size);

// The fields of text separated by separator, at most maxFields (the last takes the rest).
std::vector<std::string> SplitFields(const std::string& text, char separator, size_t maxFields);

// Clears the scratch folder and writes the packed files below folder (relative to the
// scratch folder), those keep refuses left out (when given); returns the full path of the
// main file.
std::string WritePackedFolder(const uint8_t* data, size_t size, const std::string& folder,
                              const std::string& mainName,
                              const std::function<bool(const PackedFile& file)>& keep = {});

}  // namespace Orvix::Fuzz
