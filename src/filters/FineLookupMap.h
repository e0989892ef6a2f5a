#pragma once
// A 4x4 lookup map (64 x 64 texels: sixteen 16 x 16 tiles, tile n for blue level n of 0..15
// at tile column n % 4 and tile row n / 4, red along a tile's columns, green along its
// rows) read at every 8-bit red and green level: 1024 x 1024 texels, tile n of 256 x 256 at
// the same tile column and row, texel (r, g) of a tile holding what the map, filtered
// linearly, gives for red r / 255 and green g / 255 (between the tile's texels r * 15 / 255
// and g * 15 / 255). Blue stays between two tiles, as in the map.
//
// A blend pass whose source is read texel for texel (so its colours are whole 8-bit
// levels) reads such a map unfiltered: one texel read instead of a filtered read's four,
// which the software renderer draws in about half the time of the filtered lookups.
#include <cstdint>
#include <vector>

namespace Orvix {

constexpr int kLookupMapSize = 64;       // the map's width and height
constexpr int kFineLookupMapSize = 1024; // the fine map's width and height

// map: kLookupMapSize^2 RGBA texels, rows from texture row 0. Returns the fine map as
// kFineLookupMapSize^2 RGBA texels of 16 bits a channel (0..65535), rows from row 0.
std::vector<uint16_t> MakeFineLookupMap(const uint8_t* map);

}  // namespace Orvix
