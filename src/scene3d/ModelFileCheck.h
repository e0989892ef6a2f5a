#pragma once
// Checks a model file for what the model importer (assimp 5.2) is known to crash on,
// before it is imported: a glTF skin without "inverseBindMatrices" (valid glTF, read
// through a null pointer by the importer) and a texture line of an OBJ material library
// ("map_Kd", "bump", ...) without a file name. Other faults are the importer's to report.
#include <string>

namespace Orvix {

// True when the file may be imported; otherwise false with the reason in *why.
bool CheckModelFile(const std::string& path, std::string* why);

}  // namespace Orvix
