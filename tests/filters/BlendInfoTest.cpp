// The blend record the factory fills for a kind and a need-mask flag, and the resource
// paths of the passes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "filters/BlendInfo.h"
#include "filters/FilterResources.h"

namespace Orvix {
namespace {

// One table row: kind and needMask go into MakeBlendInfo, and the other fields are what the record
// must hold afterwards.
struct InfoCase {
    int kind;
    bool needMask;
    // Zero also stands for a rejected kind: the test expects MakeBlendInfo to return false exactly
    // on the rows with 0 here.
    int programType;
    // Both shader names omit the "Shaders/OVFilter_" prefix, which the test puts in front before
    // comparing.
    const char* vertex;
    const char* fragment;
    // Letters must follow the order in which Flags() appends them, because the strings are
    // compared whole: "SMCK" would fail where "SMKC" passes.
    const char* flags;  // S M K L A C B O R
    const char* lookup;
    size_t extraLookups;
};

// Packs the record's switches into one string, so a single comparison covers all nine and a
// failure prints both sets of letters. A switch that is off adds nothing.
std::string Flags(const BlendInfo& i) {
    std::string s;
    if (i.source) s += 'S';
    if (i.material) s += 'M';
    if (i.mask) s += 'K';
    if (i.lookup) s += 'L';
    if (i.additional) s += 'A';
    if (i.mixColor) s += 'C';
    if (i.brightness) s += 'B';
    if (i.stepOffset) s += 'O';
    if (i.reserved) s += 'R';
    return s;
}

TEST(BlendInfoTest, KindsGiveTheirRecord) {
    // The mask letter K does not simply follow needMask. Kind 3 gains it with the flag, moving
    // from program 7 to 8 and to the Mask shaders, while kind 24 has it without the flag and kinds
    // -1 and 23 lack it even with the flag.
    const InfoCase cases[] = {
        {-1, true, 2, "BaseTexture.vs", "BaseTexture.fs", "M", "", 0},
        {0, false, 2, "BaseTexture.vs", "BaseTexture.fs", "M", "", 0},
        {1, true, 4, "ColorNormalMask.vs", "ColorNormalMask.fs", "SMKC", "", 0},
        {3, false, 7, "ColorOverlay.vs", "ColorOverlay.fs", "SMLC", "Overlay/PSMultiply/PSMultiply100.jpg", 0},
        {3, true, 8, "ColorOverlayMask.vs", "ColorOverlayMask.fs", "SMKLC", "Overlay/PSMultiply/PSMultiply100.jpg", 0},
        {6, false, 9, "TextureOverlay.vs", "TextureOverlay.fs", "SMLC", "Overlay/PSSoftlight/PSSoftlight100.jpg", 0},
        {7, false, 7, "ColorOverlay.vs", "ColorOverlay.fs", "SMLC", "Overlay/PSLight/PSLight100.jpg", 0},
        {12, true, 10, "TextureOverlayMask.vs", "TextureOverlayMask.fs", "SMKLC", "Overlay/PSOverlay/PSOverlay100.jpg", 0},
        {15, false, 7, "ColorOverlay.vs", "ColorOverlay.fs", "SMLC", "Overlay/PSSunshine/PSSunshine100.jpg", 0},
        {18, false, 9, "TextureOverlay.vs", "TextureOverlay.fs", "SMLC", "Overlay/PSDarken/PSDarken100.jpg", 0},
        {19, true, 12, "ColorOverlayMask.vs", "ColorColorMask.fs", "SMKC", "", 0},
        {22, false, 15, "TextureNormal.vs", "TextureIntensity.fs", "SMC", "", 0},
        {23, true, 19, "VideoMask.vs", "VideoMask.fs", "MC", "", 0},
        {24, false, 20, "DeEyeBrow.vs", "DeEyeBrow.fs", "SMKC", "", 0},
        {28, false, 25, "ColorOverlay.vs", "MaskHightlightShadow.fs", "SMLC", "Overlay/PSScreen/PSScreen100.jpg", 0},
        {30, false, 28, "ColorNormal.vs", "ColorLipstick.fs", "SMLCB", "Overlay/PSHardLight/PSHardLight100.jpg", 2},
        {31, true, 31, "TextureNormalMask.vs", "TextureLipstickMask.fs", "SMKLCB", "Overlay/PSHardLight/PSHardLight100.jpg", 2},
        {52, true, 36, "TextureMapy_4x4Mask2.vs", "TextureMapy_4x4Mask2.fs", "SKAC", "", 0},
        {54, false, 37, "TextureMapy_4x4Mask2.vs", "TextureMapy_4x4Mask2Lipstick.fs", "SKLACB", "Overlay/PSHardLight/PSHardLight100.jpg", 2},
        {101, false, 39, "Gaussian9HValue.vs", "Gaussian9HValue.fs", "SO", "", 0},
        {200, true, 120, "FabbyDepthMask.vs", "FabbyDepthMask.fs", "SMKCR", "", 0},
        // Not blend kinds: the start record.
        {150, false, 0, "Base.vs", "Base.fs", "SMLC", "", 0},
        {-2, true, 0, "Base.vs", "Base.fs", "SMLC", "", 0},
        {201, false, 0, "Base.vs", "Base.fs", "SMLC", "", 0},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.needMask ? " with mask" : ""));
        BlendInfo info;
        // The result is kept rather than asserted, since a rejected kind must still leave a filled
        // record: for 150 the call returns false, yet info.kind must read 150 and the shaders must
        // be the Base pair.
        const bool known = MakeBlendInfo(c.kind, c.needMask, &info);
        EXPECT_EQ(known, c.programType != 0);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.programType, c.programType);
        EXPECT_EQ(info.vertexShader, std::string("Shaders/OVFilter_") + c.vertex);
        EXPECT_EQ(info.fragmentShader, std::string("Shaders/OVFilter_") + c.fragment);
        EXPECT_EQ(Flags(info), c.flags);
        EXPECT_EQ(info.lookupImage, c.lookup);
        EXPECT_EQ(info.extraLookups.size(), c.extraLookups);
    }
}

TEST(BlendInfoTest, HighlightMapsInNameOrder) {
    BlendInfo info;
    ASSERT_TRUE(MakeBlendInfo(53, false, &info));
    // Ends the test on a mismatch, because the iterator steps below read two entries and would run
    // past the end of a shorter container.
    ASSERT_EQ(info.extraLookups.size(), 2u);
    auto it = info.extraLookups.begin();
    EXPECT_EQ(it->first, "blend_weight_texture");
    EXPECT_EQ(it->second, "Overlay/blend_weight_texture.png");
    ++it;
    EXPECT_EQ(it->first, "level_map_texture");
    EXPECT_EQ(it->second, "Overlay/level_map_texture.png");
}

// The root outlives the test, so the old value is saved first and put back last. The checks
// between are EXPECTs, which let the test run on to the restore after a failure.
TEST(FilterResourcesTest, ResolvesAgainstTheRoot) {
    const std::string saved = FilterResources::ResourceRoot();
    FilterResources::SetResourceRoot("/data/res");
    EXPECT_EQ(FilterResources::ResolveResourcePath("Overlay/Comic/comic.png"), "/data/res/Overlay/Comic/comic.png");
    EXPECT_EQ(FilterResources::ResolveResourcePath("Overlay\\PSBurn\\PSBurn100.jpg"), "/data/res/Overlay/PSBurn/PSBurn100.jpg");
    EXPECT_EQ(FilterResources::ResolveResourcePath("./Overlay/a.png"), "/data/res/Overlay/a.png");
    EXPECT_EQ(FilterResources::ResolveResourcePath("/abs/a.png"), "/abs/a.png");
    // With a trailing slash on the root, the join must not produce a second one.
    FilterResources::SetResourceRoot("/data/res/");
    EXPECT_EQ(FilterResources::ResolveResourcePath("a.png"), "/data/res/a.png");
    FilterResources::SetResourceRoot(saved);
}

}  // namespace
}  // namespace Orvix
