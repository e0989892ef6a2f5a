/*
 * Turns a blend kind and a need-mask flag into the record of shaders, inputs and lookup images for
 * one pass. A constant table holds a row for each kind or range of kinds. MakeBlendInfo writes a
 * start record, looks up the row with FindRow and overwrites the record from it, choosing between
 * the plain and the mask variant. SetFlags decodes the row's letters into booleans. Nothing is
 * loaded or compiled here, and the result depends on the arguments alone.
 */
#include "filters/BlendInfo.h"

#include <cstring>

namespace Orvix {
namespace {

// Joined in front of the shader names, so the rows hold only the part that follows it.
constexpr char kShaderPrefix[] = "Shaders/OVFilter_";
constexpr char kHardLight[] = "Overlay/PSHardLight/PSHardLight100.jpg";
constexpr char kMultiply[] = "Overlay/PSMultiply/PSMultiply100.jpg";
constexpr char kScreen[] = "Overlay/PSScreen/PSScreen100.jpg";

// One line of the table, made of plain pointers to string literals so that the whole table can be
// constexpr. With maskType 0 both mask names are null and must not be read. The letters and the
// lookup have to be kept in step by hand: the rows with L are the ones that name a lookup.
struct BlendRow {
    int firstKind;
    int lastKind;
    int programType;
    const char* vertex;
    const char* fragment;
    const char* flags;   // letters of S M K L A C B O R (R = reserved)
    const char* lookup;  // null: none, "pair": by the pair of kinds 3..18
    bool highlightMaps;
    int maskType;  // 0: the row has no mask variant
    const char* maskVertex;
    const char* maskFragment;
};

// Rows whose kinds are a range list every kind of it (3..17 odd and 4..18 even are
// told apart below).
constexpr BlendRow kRows[] = {
    {-1, 0, 2, "BaseTexture.vs", "BaseTexture.fs", "M", nullptr, false, 0, nullptr, nullptr},
    {1, 1, 3, "ColorNormal.vs", "ColorNormal.fs", "SMC", nullptr, false, 4, "ColorNormalMask.vs", "ColorNormalMask.fs"},
    {2, 2, 5, "TextureNormal.vs", "TextureNormal.fs", "SMC", nullptr, false, 6, "TextureNormalMask.vs", "TextureNormalMask.fs"},
    {3, 17, 7, "ColorOverlay.vs", "ColorOverlay.fs", "SMLC", "pair", false, 8, "ColorOverlayMask.vs", "ColorOverlayMask.fs"},
    {4, 18, 9, "TextureOverlay.vs", "TextureOverlay.fs", "SMLC", "pair", false, 10, "TextureOverlayMask.vs", "TextureOverlayMask.fs"},
    {19, 19, 11, "ColorOverlay.vs", "ColorColor.fs", "SMC", nullptr, false, 12, "ColorOverlayMask.vs", "ColorColorMask.fs"},
    {20, 20, 13, "TextureOverlay.vs", "TextureColor.fs", "SMC", nullptr, false, 14, "TextureOverlayMask.vs", "TextureColorMask.fs"},
    {21, 21, 17, "ColorNormal.vs", "ColorIntensity.fs", "SMC", nullptr, false, 18, "ColorNormalMask.vs", "ColorIntensityMask.fs"},
    {22, 22, 15, "TextureNormal.vs", "TextureIntensity.fs", "SMC", nullptr, false, 16, "TextureNormalMask.vs", "TextureIntensityMask.fs"},
    {23, 23, 19, "VideoMask.vs", "VideoMask.fs", "MC", nullptr, false, 0, nullptr, nullptr},
    {24, 24, 20, "DeEyeBrow.vs", "DeEyeBrow.fs", "SMKC", nullptr, false, 0, nullptr, nullptr},
    {25, 25, 22, "Base3D.vs", "Base3DNormal.fs", "SMC", nullptr, false, 0, nullptr, nullptr},
    {26, 26, 23, "Base3D.vs", "Base3DOverlay.fs", "SMLC", kMultiply, false, 0, nullptr, nullptr},
    {27, 27, 24, "Base3D.vs", "Base3DIntensity.fs", "SMC", nullptr, false, 0, nullptr, nullptr},
    {28, 28, 25, "ColorOverlay.vs", "MaskHightlightShadow.fs", "SMLC", kScreen, false, 0, nullptr, nullptr},
    {29, 29, 26, "ColorOverlay.vs", "MaskHightlightShadow.fs", "SMLC", kMultiply, false, 0, nullptr, nullptr},
    {30, 30, 28, "ColorNormal.vs", "ColorLipstick.fs", "SMLCB", kHardLight, true, 29, "ColorNormalMask.vs", "ColorLipstickMask.fs"},
    {31, 31, 30, "TextureNormal.vs", "TextureLipstick.fs", "SMLCB", kHardLight, true, 31, "TextureNormalMask.vs", "TextureLipstickMask.fs"},
    {50, 50, 33, "TextureMapy_4x4.vs", "TextureMapy_4x4.fs", "SAC", nullptr, false, 0, nullptr, nullptr},
    {51, 51, 34, "TextureMapy_4x4Mask.vs", "TextureMapy_4x4Mask.fs", "SMAC", nullptr, false, 0, nullptr, nullptr},
    {52, 52, 36, "TextureMapy_4x4Mask2.vs", "TextureMapy_4x4Mask2.fs", "SKAC", nullptr, false, 0, nullptr, nullptr},
    {53, 53, 35, "TextureMapy_4x4Mask.vs", "TextureMapy_4x4MaskLipstick.fs", "SMLACB", kHardLight, true, 0, nullptr, nullptr},
    {54, 54, 37, "TextureMapy_4x4Mask2.vs", "TextureMapy_4x4Mask2Lipstick.fs", "SKLACB", kHardLight, true, 0, nullptr, nullptr},
    {100, 100, 38, "TextureNormal2.vs", "TextureNormal2.fs", "SMC", nullptr, false, 0, nullptr, nullptr},
    {101, 101, 39, "Gaussian9HValue.vs", "Gaussian9HValue.fs", "SO", nullptr, false, 0, nullptr, nullptr},
    {102, 102, 40, "Gaussian9VValue.vs", "Gaussian9VValue.fs", "SO", nullptr, false, 0, nullptr, nullptr},
    {200, 200, 120, "FabbyDepthMask.vs", "FabbyDepthMask.fs", "SMKCR", nullptr, false, 0, nullptr, nullptr},
};

// Lookups of kinds 3..18, one for each pair (3, 4), (5, 6), ...
constexpr const char* kPairLookups[] = {
    "Overlay/PSMultiply/PSMultiply100.jpg",   "Overlay/PSSoftlight/PSSoftlight100.jpg",
    "Overlay/PSLight/PSLight100.jpg",         "Overlay/PSScreen/PSScreen100.jpg",
    "Overlay/PSOverlay/PSOverlay100.jpg",     "Overlay/PSBurn/PSBurn100.jpg",
    "Overlay/PSSunshine/PSSunshine100.jpg",   "Overlay/PSDarken/PSDarken100.jpg",
};

// Returns the first row that fits, so ranges must stay disjoint, apart from the two that
// interleave.
const BlendRow* FindRow(int kind) {
    for (const BlendRow& row : kRows) {
        if (kind < row.firstKind || kind > row.lastKind) continue;
        // The two lookup rows alternate: odd kinds are the colour row, even the texture row.
        if (row.firstKind == 3 || row.firstKind == 4) {
            // Kind 4 also lies in 3..17, but 4 - 3 is odd, so the search goes on to the row
            // starting at 4, where the difference is 0.
            if ((kind - row.firstKind) % 2 != 0) continue;
        }
        return &row;
    }
    return nullptr;
}

// Assigns false as well as true, so a second call replaces the first completely: for kind 50,
// "SAC" clears the material and lookup flags that the start record had set.
void SetFlags(const char* flags, BlendInfo* info) {
    info->source = std::strchr(flags, 'S') != nullptr;
    info->material = std::strchr(flags, 'M') != nullptr;
    info->mask = std::strchr(flags, 'K') != nullptr;
    info->lookup = std::strchr(flags, 'L') != nullptr;
    info->additional = std::strchr(flags, 'A') != nullptr;
    info->mixColor = std::strchr(flags, 'C') != nullptr;
    info->brightness = std::strchr(flags, 'B') != nullptr;
    info->stepOffset = std::strchr(flags, 'O') != nullptr;
    info->reserved = std::strchr(flags, 'R') != nullptr;
}

}  // namespace

bool MakeBlendInfo(int kind, bool needMask, BlendInfo* info) {
    if (!info) return false;
    *info = BlendInfo();
    info->kind = kind;
    // The start record is filled before the search, so an unknown kind such as 32 returns false
    // yet leaves defined values behind.
    SetFlags("SMLC", info);
    info->programType = 0;
    info->vertexShader = std::string(kShaderPrefix) + "Base.vs";
    info->fragmentShader = std::string(kShaderPrefix) + "Base.fs";

    const BlendRow* row = FindRow(kind);
    if (!row) return false;
    SetFlags(row->flags, info);
    // A mask asked of a row without that variant falls back to the plain one: with the flag, kind
    // 1 gives program type 4, while kind 23 stays at 19.
    const bool masked = needMask && row->maskType != 0;
    info->programType = masked ? row->maskType : row->programType;
    // The mask names are read only when masked, since adding a null pointer to a std::string is
    // undefined.
    info->vertexShader = std::string(kShaderPrefix) + (masked ? row->maskVertex : row->vertex);
    info->fragmentShader = std::string(kShaderPrefix) + (masked ? row->maskFragment : row->fragment);
    // Has to follow SetFlags, which would clear it: the rows with a mask variant carry no K in
    // their letters. Kind 24 carries K itself and gets the flag without asking.
    if (masked) info->mask = true;
    if (row->lookup) {
        // Compared by content, as equal literals need not share an address. The integer division
        // puts both kinds of a pair on one entry: 9 and 10 both give 3, the screen image, and
        // kinds 3 to 18 stay within 0..7.
        info->lookupImage = std::strcmp(row->lookup, "pair") == 0 ? kPairLookups[(kind - 3) / 2] : row->lookup;
    }
    // Set for the lipstick kinds 30, 31, 53 and 54. The map sorts by sampler name, so
    // blend_weight_texture comes before level_map_texture whatever the order of insertion.
    if (row->highlightMaps) {
        info->extraLookups["blend_weight_texture"] = "Overlay/blend_weight_texture.png";
        info->extraLookups["level_map_texture"] = "Overlay/level_map_texture.png";
    }
    return true;
}

}  // namespace Orvix
