#pragma once
// What the live view reads besides single materials: the per-position part configurations
// (colour variants of blusher, eyebrow, eyelash and eyeliner, scanned at creation) and the
// pieces that turn a material list (json or ".ovdata" catalogue) into one makeup part list.
// No GL.
//
// A part configuration is plist > array > dict with "DefaultAlpha", "ORGBA" and, to be
// chosen by a material's colour type, "ID":
//   <key>ID</key><string>9</string>
//   <key>DefaultAlpha</key><string>0.6</string>
//   <key>ORGBA</key><string>40, 200, 50, 100, 255</string>
// A file without "ID" whose name is a number ("9.ovdata") takes that number.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/MaterialAssembly.h"

namespace Orvix {

// One part configuration: "DefaultAlpha", "ORGBA" (padded with 1.0 to five values: opacity
// in percent, then red, green, blue, alpha in 0..255) and its id.
struct PartAlphaConfig {
    std::string path;
    float defaultAlpha = 1.0f;
    std::array<float, 5> orgba{{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
    bool hasId = false;
    int32_t id = 0;
};

// Reads one part-configuration file into the list; false (logged) when it cannot be read.
bool ReadAlphaConfig(const std::string& path, std::vector<PartAlphaConfig>* list);

// The colour variants the material assembly chooses from, by makeup position (the
// positions are the catalogue's category numbers): colour = "ORGBA" values 1 to 4 / 255,
// opacity = value 0 x 0.01. Records without an id cannot be chosen and are left out.
MaterialColorTable ColourTableOf(const std::vector<std::vector<PartAlphaConfig>>& positions);

// The material index a "<n>.json" path selects in the loaded material list: the number
// that makes up the file name in front of ".json" ("3.json", "/any/folder/3.json" give 3);
// -1 when the name is not a number.
int JsonMaterialIndex(const std::string& path);

}  // namespace Orvix
