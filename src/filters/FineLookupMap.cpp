/*
 * Expands a small colour lookup map on the processor into a large 16-bit texture and lets all
 * holders in one GL context share it. A request hashes the map's texels, searches a registry of
 * weak references and compares the full texels before reusing a texture; otherwise it builds,
 * uploads and registers a new one. The registry never keeps a map alive: the destructor of the
 * shared object takes its entry out again. One mutex guards the entries and their count.
 */
#include "filters/FineLookupMap.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "platform/Log.h"
#include "render/GLProgramPool.h"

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

// Level 128 gives 128 * 15 / 255 = 7.53, so lower is 7 and weight about 0.53. Level 255 gives
// exactly 15 with weight 0, so the last texel is read alone.
Between LevelBetween(int level) {
    const double at = level * double(kTileLevels - 1) / 255.0;
    const int lower = std::min(static_cast<int>(std::floor(at)), kTileLevels - 1);
    return {lower, at - lower};
}

// The fine maps that exist, by program pool and a hash of the map's texels. The registry is
// never destroyed, so a fine map let go during the program's exit still finds it.
struct Registry {
    // The plain pointer identifies the entry during destruction, when the weak reference has
    // already expired and can no longer be locked. A key can have several slots, because different
    // texels may share a hash.
    struct Slot {
        const SharedFineLookupMap* map;
        std::weak_ptr<SharedFineLookupMap> weak;
    };
    std::mutex mutex;
    std::map<std::pair<uint64_t, uint64_t>, std::vector<Slot>> maps;
    size_t count = 0;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

uint64_t HashTexels(const std::vector<uint8_t>& texels) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (uint8_t byte : texels) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// Returns 0 when no texture name is generated. The caller's texture binding, unpack alignment and
// unpack buffer are put back, so a pass can call this in the middle of its own setup.
GLuint UploadFineLookupMap(const std::vector<uint8_t>& mapTexels) {
    const std::vector<uint16_t> fine = MakeFineLookupMap(mapTexels.data());
    GLint bound = 0, unpackAlignment = 4, unpackBuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    // With an unpack buffer bound, GL would take the data pointer below as an offset into that
    // buffer.
    if (unpackBuffer != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, kFineLookupMapSize, kFineLookupMapSize, 0, GL_RGBA, GL_UNSIGNED_SHORT,
                 fine.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    if (unpackBuffer != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    // Only level 0 exists, and the default minifying filter expects mipmaps, so the texture would
    // be incomplete without this setting.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return texture;
}

}  // namespace

SharedFineLookupMap::SharedFineLookupMap(uint64_t poolId, std::vector<uint8_t> mapTexels, GLuint texture)
    : mPoolId(poolId), mMapTexels(std::move(mapTexels)), mTexture(texture) {}

SharedFineLookupMap::~SharedFineLookupMap() {
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        const auto key = std::make_pair(mPoolId, HashTexels(mMapTexels));
        auto found = registry.maps.find(key);
        if (found != registry.maps.end()) {
            auto& slots = found->second;
            // Matches by address, not by key alone, since a newer map of the same texels may
            // already be registered beside this one.
            slots.erase(std::remove_if(slots.begin(), slots.end(), [this](const Registry::Slot& s) { return s.map == this; }),
                        slots.end());
            if (slots.empty()) registry.maps.erase(found);
        }
        --registry.count;
    }
    if (mTexture != 0 && CGLProgramPool::IsLive(mPoolId)) glDeleteTextures(1, &mTexture);
}

std::shared_ptr<SharedFineLookupMap> AcquireFineLookupMap(uint64_t poolId, const std::vector<uint8_t>& mapTexels) {
    // MakeFineLookupMap gets a bare pointer without a length, so the size of 64 * 64 * 4 = 16384
    // bytes has to be checked here.
    if (mapTexels.size() != static_cast<size_t>(kLookupMapSize) * kLookupMapSize * 4) return nullptr;
    Registry& registry = TheRegistry();
    const auto key = std::make_pair(poolId, HashTexels(mapTexels));
    // Declared before the lock: a fine map whose last holder lets it go meanwhile is
    // destroyed after the lock is given back (its destructor takes the lock).
    std::vector<std::shared_ptr<SharedFineLookupMap>> candidates;
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.maps.find(key);
    if (found != registry.maps.end()) {
        for (const Registry::Slot& slot : found->second) {
            // An expired slot yields null: its map is being destroyed and has yet to remove
            // itself, so it is passed over and a new one may be made.
            candidates.push_back(slot.weak.lock());
            const auto& held = candidates.back();
            if (held && held->MapTexels() == mapTexels) return held;
        }
    }
    // The lock is still held, which makes the search, the upload and the registration one step for
    // other callers.
    const GLuint texture = UploadFineLookupMap(mapTexels);
    if (texture == 0) {
        OV_LOGE("AcquireFineLookupMap(): no texture could be made for a fine lookup map");
        return nullptr;
    }
    auto made = std::make_shared<SharedFineLookupMap>(poolId, mapTexels, texture);
    registry.maps[key].push_back({made.get(), made});
    ++registry.count;
    return made;
}

size_t FineLookupMapCount() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.count;
}

// Interpolates between four texels of the same tile for each red and green pair; one table of
// positions serves both axes, as their spacing is equal.
std::vector<uint16_t> MakeFineLookupMap(const uint8_t* map) {
    std::vector<uint16_t> fine(static_cast<size_t>(kFineLookupMapSize) * kFineLookupMapSize * 4);
    Between at[kFineTileLevels];
    for (int l = 0; l < kFineTileLevels; ++l) at[l] = LevelBetween(l);
    const auto texel = [map](int x, int y) { return map + (static_cast<size_t>(y) * kLookupMapSize + x) * 4; };
    for (int tile = 0; tile < kTileLevels; ++tile) {
        const int tileX = tile % 4, tileY = tile / 4;
        for (int g = 0; g < kFineTileLevels; ++g) {
            const int y0 = tileY * kTileLevels + at[g].lower;
            // The next texel is clamped to the tile's own last row, as the columns are below. At
            // level 255 lower + 1 would be 16, which belongs to a neighbouring tile and so to
            // another blue level.
            const int y1 = tileY * kTileLevels + std::min(at[g].lower + 1, kTileLevels - 1);
            const double wy = at[g].weight;
            // Start of this green row inside the tile: tile 5 lies at column 1, row 1, so its
            // first row begins at texel (256, 256) of the fine map.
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
                    // The factor is 257, which maps 255 to 65535 and 128 to 32896; fractions
                    // between 8-bit levels survive in the extra bits.
                    const double value = (top + (bottom - top) * wy) * (65535.0 / 255.0);
                    row[r * 4 + k] = static_cast<uint16_t>(std::lround(std::clamp(value, 0.0, 65535.0)));
                }
            }
        }
    }
    return fine;
}

}  // namespace Orvix
