#pragma once
// File and path helpers of the desktop tools: finding configuration files in a folder
// tree and cutting paths.
//
// Paths are UTF-8; '/' and '\' are both accepted as separators (materials and settings
// are often written on Windows). Directory listings are sorted by name (byte order), so
// every run lists the same files in the same order.
#include <memory>
#include <string>
#include <vector>

namespace Orvix {

// Appends to out the full paths of the files under directory whose names are accepted by
// one of the suffixes: "*.*" accepts every file, any other suffix a name that ends with
// exactly that text (case-sensitive). Each file is listed once. Subfolders are searched
// when recurse is set. The directory may be given with or without a trailing separator;
// the paths appended use '/' after it. An unreadable or missing directory adds nothing.
void FindFilesRecursive(std::vector<std::string>* out, const std::vector<std::string>& suffixes,
                        std::string directory, bool recurse);

// The last n components of the path, with the path's own separators ("D:\a\b\c\d.plist",
// 3 gives "b\c\d.plist"). A path with fewer than n separators comes back whole; n below 1
// gives an empty string.
std::string GetPathTail(std::string path, int n);

// The path up to and including its last separator; empty when it has none.
std::string GetPathDirectory(const std::string& path);

// A file name that does not exist yet: path itself when nothing is there, else the same name
// with "-2", "-3", ... before its extension ("out/Record.mp4" gives "out/Record-2.mp4"), the
// first that is free. So a new file never replaces an earlier one.
std::string FreeFilePath(const std::string& path);

// UTF-8 text as a new wide string (UTF-32) owned by the caller, or null for null text or
// text that is not valid UTF-8.
std::unique_ptr<wchar_t[]> MultiByteToWide(const char* text);

}  // namespace Orvix
