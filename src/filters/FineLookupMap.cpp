#include "filters/FineLookupMap.h"

#include <algorithm>
#include <cmath>

namespace Orvix {
namespace {

constexpr int kTileLevels = 16;                                   // texels along a map tile
constexpr int kFineTileLevels = kFineLookupMapSize / 4;           // 256: every 8-bit level
static_assert(kLookupMapSize == 4 * kTileLevels, "4 x 4 tiles of 16 x 16");

// Where level l (0..255) falls between a tile's texels: the lower texel and the weight of
// the next, as a linear filter reads the coordinate (l / 255 * 15 + 0.5) / 64.
struct Between {
    int lower;
    double weight;
};

Between LevelBetween(int level) {
    const double at = level * double(kTileLevels - 1) / 255.0;
    const int lower = std::min(static_cast<int>(std::floor(at)), kTileLevels - 1);
    return {lower, at - lower};
}

}  // namespace

std::vector<uint16_t> MakeFineLookupMap(const uint8_t* map) {
    std::vector<uint16_t> fine(static_cast<size_t>(kFineLookupMapSize) * kFineLookupMapSize * 4);
    Between at[kFineTileLevels];
    for (int l = 0; l < kFineTileLevels; ++l) at[l] = LevelBetween(l);
    const auto texel = [map](int x, int y) { return map + (static_cast<size_t>(y) * kLookupMapSize + x) * 4; };
    for (int tile = 0; tile < kTileLevels; ++tile) {
        const int tileX = tile % 4, tileY = tile / 4;
        for (int g = 0; g < kFineTileLevels; ++g) {
            const int y0 = tileY * kTileLevels + at[g].lower;
            const int y1 = tileY * kTileLevels + std::min(at[g].lower + 1, kTileLevels - 1);
            const double wy = at[g].weight;
            uint16_t* row = fine.data() +
                            (static_cast<size_t>(tileY * kFineTileLevels + g) * kFineLookupMapSize +
                             static_cast<size_t>(tileX) * kFineTileLevels) * 4;
            for (int r = 0; r < kFineTileLevels; ++r) {
                const int x0 = tileX * kTileLevels + at[r].lower;
                const int x1 = tileX * kTileLevels + std::min(at[r].lower + 1, kTileLevels - 1);
                const double wx = at[r].weight;
                const uint8_t *a = texel(x0, y0), *b = texel(x1, y0), *c = texel(x0, y1), *d = texel(x1, y1);
                for (int k = 0; k < 4; ++k) {
                    const double top = a[k] + (b[k] - a[k]) * wx;
                    const double bottom = c[k] + (d[k] - c[k]) * wx;
                    const double value = (top + (bottom - top) * wy) * (65535.0 / 255.0);
                    row[r * 4 + k] = static_cast<uint16_t>(std::lround(std::clamp(value, 0.0, 65535.0)));
                }
            }
        }
    }
    return fine;
}

}  // namespace Orvix
