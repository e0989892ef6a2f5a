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
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Orvix {

constexpr int kLookupMapSize = 64;       // the map's width and height
constexpr int kFineLookupMapSize = 1024; // the fine map's width and height

// map: kLookupMapSize^2 RGBA texels, rows from texture row 0. Returns the fine map as
// kFineLookupMapSize^2 RGBA texels of 16 bits a channel (0..65535), rows from row 0.
std::vector<uint16_t> MakeFineLookupMap(const uint8_t* map);

// A fine map in a GL texture (kFineLookupMapSize^2, 16 bits a channel, unfiltered, clamped),
// shared by every pass that reads a map of the same texels in the same GL context: 8 MB
// once, however many passes (and clones of parts, one per face) read that map.
class SharedFineLookupMap {
public:
    SharedFineLookupMap(uint64_t poolId, std::vector<uint8_t> mapTexels, GLuint texture);
    // Deletes the texture when the program pool of its context still lives (a pool is
    // destroyed with its context current, so a dead pool's textures went with its context).
    ~SharedFineLookupMap();
    SharedFineLookupMap(const SharedFineLookupMap&) = delete;
    SharedFineLookupMap& operator=(const SharedFineLookupMap&) = delete;

    GLuint Texture() const { return mTexture; }
    // The program pool (one a GL view) of the context the texture belongs to.
    uint64_t PoolId() const { return mPoolId; }
    // The map's kLookupMapSize^2 RGBA texels it was made from.
    const std::vector<uint8_t>& MapTexels() const { return mMapTexels; }

private:
    uint64_t mPoolId;
    std::vector<uint8_t> mMapTexels;
    GLuint mTexture;
};

// The shared fine map of a map's texels (kLookupMapSize^2 RGBA, rows from texture row 0)
// in the GL context of program pool poolId: the one a pass already holds, or a new one
// made and uploaded in the current context (which must be that pool's). The last holder
// to let it go deletes it. Null when no texture could be made. GL thread only.
std::shared_ptr<SharedFineLookupMap> AcquireFineLookupMap(uint64_t poolId, const std::vector<uint8_t>& mapTexels);
// How many shared fine maps exist now (all contexts).
size_t FineLookupMapCount();

}  // namespace Orvix
