#pragma once
// Colour files of the colourable categories (blusher, eyebrow, eyeliner, eyelash): one
// colour variant per file, plist > array > dict:
//   <key>ID</key><string>7</string>
//   <key>DefaultAlpha</key><string>60</string>
//   <key>ORGBA</key><string>80, 255, 128, 0, 255</string>   (opacity %, r, g, b, a 0..255)
#include <string>
#include <vector>

#include "catalogue/MaterialColorInfo.h"

namespace Orvix {

// Appends the file's colour variant: colour = the last four "ORGBA" numbers / 255,
// opacity = the first x 0.01 (missing numbers count as 0). A key the file lacks reads 0
// and is logged as a warning. False, nothing appended, when the file cannot be loaded
// (the plist reader logs the cause) or holds no dictionary.
bool ReadAlphaConfig(const std::string& path, std::vector<MaterialColorInfo>* colours);

}  // namespace Orvix
