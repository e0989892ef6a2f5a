#pragma once
// SVFilterPhotoshopBlender: puts a colour, a texture or a lookup onto the frame with one
// of the blend kinds of the material configuration (a part's "FilterType"; the kinds and
// their flags are listed in filters/BlendInfo.h, the formulas in the shaders).
//
// Inputs:  source 0 (the frame, sets the pass size), extra input 0 (material), extra
//          input 1 (4x4 lookup map), extra input 2 (mask: SetMaskTexture/LoadMaskData);
//          colour (r, g, b, a; default 1), opacity (default 1), brightness (default 0).
// Lookups: the record's lookup image in material texture 0 and the extra lookups in
//          material textures 1, 2, ... (name order), loaded by Initialize from the
//          resource root (filters/FilterResources.h), read with linear filtering as
//          loaded: the shaders read curves and tables between their entries (a
//          luminance, a coverage, a product of colours). Only a read that falls on entry
//          centres (see FilterToFBOMesh) is made unfiltered.
// Refusal: a lookup the kind reads that is missing or of a size the kind cannot read (a
//          blend table 256 x 256, a curve 256 wide, a 4x4 lookup map 64 x 64) is logged
//          once (naming the file, its size and the size needed) and the pass draws its
//          source unchanged over the mesh instead of mixing in the black of an empty or
//          misread map.
// Output:  the pass's own texture or the borrowed target; the draw does not clear it,
//          so only the mesh or quad is written.
// Program: pool program of the record's type, built from its shader pair with AddProgram
//          (attributes "vPosition", "vSrcUV", "vUV", "vMaskUV"; "mvpMatrix").
// Uniforms: "vMixColor" = (r, g, b, opacity) with a brightness flag, else
//          (r, g, b, a x opacity); "uLightValue" = brightness; "singleStepOffset" =
//          (1 / width, 1 / height).
// GL state: kind 0 draws with blending (source alpha, one minus source alpha), kind 23
//          with (one, one minus source alpha); both put the previous blend enable and
//          blend functions back afterwards, so no blend state leaks into the next pass.
//          Other kinds do not touch the blend state.
//
//   auto pass = SVFilterPhotoshopBlender::Create(3, false);  // colour multiply
//   pass->Initialize();
//   pass->BindSource(front, w, h, 0); pass->SetExtraTexture(material, 0);
//   pass->SetColor(r, g, b, a); pass->SetOpacity(o);
//   pass->FilterToFBOMesh(positions, sourceUV, materialUV, maskUV, count, indices);
#include <memory>
#include <string>
#include <vector>

#include "filters/BlendInfo.h"
#include "filters/FineLookupMap.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterPhotoshopBlender : public SVFilterBase {
public:
    static constexpr int kSourceUnit = 0;
    static constexpr int kMaterialUnit = 1;
    static constexpr int kLookupUnit = 2;
    static constexpr int kAdditionalUnit = 3;
    static constexpr int kMaskUnit = 4;
    static constexpr int kFirstExtraLookupUnit = 5;

    // A new pass for the kind, not yet initialised; null (logged) for a kind that is not
    // a blend kind.
    static std::unique_ptr<SVFilterPhotoshopBlender> Create(int kind, bool needMask);

    explicit SVFilterPhotoshopBlender(const BlendInfo& info);
    ~SVFilterPhotoshopBlender() override;

    // Releases everything, takes the program from the pool and loads the lookups.
    void Initialize() override;
    void Release() override;
    int GetFilterType() const override { return mInfo.kind; }
    void BindTexture() override;
    // The whole frame: the quad pass over (0, 0)..(width, height).
    GLuint FilterToFBO() override;
    // Positions in pixels of the pass; source, material and mask coordinates, 2 floats a
    // vertex each (those the kind does not use may be null); 16-bit triangle indices.
    // Where the source coordinates are the positions over the pass size (the quad passes
    // always), the source is read texel for texel and so sampled without filtering: the
    // software rasteriser's filtered reads cost a third of such a pass, and at texel
    // centres both give the same value. Its colours are then whole 8-bit levels (for an
    // 8-bit source), so a 4x4 lookup map (64 x 64, read with linear filtering) is read
    // through its fine map (filters/FineLookupMap.h, one shared by every pass reading a map
    // of the same texels), unfiltered: the same values within a level, at half the cost of
    // the filtered lookups. Likewise a blend table read at the source colour and the mix
    // colour (the colour kinds' layer) is read unfiltered when the mix colour is whole
    // 8-bit levels: every read then falls on an entry's centre.
    GLuint FilterToFBOMesh(const float* positions, const float* sourceCoords,
                           const float* materialCoords, const float* maskCoords, int indexCount,
                           const GLushort* indices) override;
    // Four corners in strip order (lower left, lower right, upper left, upper right);
    // material coordinates or null for (0,0), (1,0), (0,1), (1,1). Source coordinates are
    // the corners over the pass size; a masked kind reads its mask with the material
    // coordinates.
    GLuint FilterToFBOWithTexCoords(const float* positions, const float* materialCoords) override;

    const BlendInfo& Info() const { return mInfo; }

    // What the 4x4 lookup map (extra input 1) comes from, for the pass's messages (e.g.
    // "look.plist: \"AdditionalTexture\" = \"lut.png\""); empty: the texture's name.
    void SetLookupMapOrigin(std::string origin) { mLookupMapOrigin = std::move(origin); }
    // Why a 4x4 lookup map cannot be read ("is no texture", "is 1x1; a 4x4 lookup map is
    // 64x64"), or empty when it can. GL thread.
    static std::string LookupMapProblem(GLuint map);
    // The message of a draw refused for its 4x4 lookup map: "blend kind <kind>: <what>
    // <problem>; the pass draws its source unchanged" (what: "the 4x4 lookup map of
    // <origin>", or of the texture without an origin). Other passes that read such a map
    // (the photo tool's hair dye) refuse with the same words.
    static std::string LookupMapRefusal(int kind, const std::string& origin, GLuint map, const std::string& problem);
    // Whether a lookup the pass loaded itself was refused (Initialize logged it).
    bool LookupsRefused() const { return mLookupsRefused; }
    // The fine map the pass holds (0: none), and how many draws read it so far.
    GLuint FineLookupMapTexture() const { return mFineMap ? mFineMap->Texture() : 0; }
    int FineLookupDraws() const { return mFineDraws; }
    // How many draws read the blend table at its entries, unfiltered, so far.
    int TableAtEntriesDraws() const { return mTableAtCentresDraws; }
    // Whether this context's filtered reads of 8-bit textures give whole 8-bit levels: found
    // once a context by drawing a filtered read into a float target.
    bool FilteredReadsGiveWholeLevels();

private:
    GLuint Draw(const char* caller, const float* positions, const float* sourceCoords,
                const float* materialCoords, const float* maskCoords, int indexCount,
                const GLushort* indices);
    // Whether every vertex reads the source at its own pixel (source coordinates = positions
    // over the pass size): the source is then read texel for texel, so unfiltered.
    bool SourceReadTexelForTexel(const float* positions, const float* sourceCoords, const GLushort* indices,
                                 int indexCount) const;
    void BindTextures(CGLProgram* program, GLuint additionalMap);
    // For a pass whose source is read texel for texel: the fine map (filters/FineLookupMap.h)
    // of the 4x4 lookup map, taken again whenever the map's texels change, or 0 (the map read
    // as it is) for a map that is not 64 x 64 RGBA read with linear filtering.
    GLuint FineLookupMapOf(GLuint map);
    // The kind's program with FINE_LOOKUP, built on first use; null when it cannot be.
    CGLProgram* FineLookupProgram();
    // Whether the blend table is read at entry centres this draw, when the source colours are
    // whole 8-bit levels (sourceLevels: an 8-bit source read texel for texel): the colour
    // kinds (layer = the mix colour) with whole 8-bit mix colour levels; the texture kinds
    // (layer = material x mix colour) with a mix colour of 0s and 1s and an 8-bit material
    // without mipmaps, where the context's filtered reads of 8-bit textures give whole
    // levels (the software rasteriser filters them in 8-bit fixed point).
    bool BlendTableReadAtCentres(bool sourceLevels);
    // The program of kind -1 (the material copy) from this context's pool, or null.
    CGLProgram* CopyProgram();
    // The 4x4 lookup map a kind with an additional map reads, checked; false (logged once
    // for each map and problem) when it cannot be read.
    bool LookupMapUsable(GLuint map);
    // Draws source 0 unchanged over the mesh (a lookup was refused). Returns the output.
    GLuint DrawSourceUnchanged(const float* positions, const float* sourceCoords, int indexCount,
                               const GLushort* indices, bool unfiltered);
    // Checks a lookup Initialize loaded into a material slot; false (logged) when refused.
    bool CheckLoadedLookup(int slot, const std::string& path, int width, int height);

    BlendInfo mInfo;
    GLuint mNearestSampler = 0;  // owned: unfiltered reads of a source read texel for texel
    CGLProgram* mFineProgram = nullptr;  // the pool's
    bool mFineProgramFailed = false;
    std::shared_ptr<SharedFineLookupMap> mFineMap;  // shared with the passes reading such a map
    std::vector<uint8_t> mMapTexels;                // the map read back this draw
    int mFineDraws = 0;
    int mTableAtCentresDraws = 0;
    bool mLookupsRefused = false;      // a lookup loaded by Initialize was refused
    std::string mLookupMapOrigin;
    std::string mReportedMapProblem;   // the last 4x4 lookup map problem logged
};

}  // namespace Orvix
