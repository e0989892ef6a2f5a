#pragma once
// MaskDistanceField: the signed distance from the person's edge, at the resolution of
// the processed person mask, for passes that draw bands around the person (outlines).
//
// The distance is the largest-axis (chessboard) distance to the mask's half level (the
// person's edge), measured in pixels of the target picture and given in units of the
// target's shorter side, so that a band of width r (a fraction of the shorter side, as
// outline widths are written) covers every point whose value is at most r: the square
// reach of a separable dilation by r x the shorter side in pixels both across and up and
// down. Positive outside the person, negative inside, 0 on the mask's 0.5 level. The edge
// is placed between the texels by the mask's levels on either side of it (taken as
// linear along each step), so the distance runs smoothly along a slanted or round edge
// (to a few hundredths of a texel) instead of in whole steps; on a hard mask (levels 0
// and 255) the edge lies half way between neighbours of the two kinds.
//
// The grid keeps the target's aspect: its longer side has the mask's longer side in
// texels, its shorter side as many as the aspect gives (480 x 270 for a 480 x 480 mask
// under a 16:9 picture), so the distance is isotropic in target pixels and its cost
// depends neither on the picture's size nor on any band's width.
//
// MaskDistanceField (GL thread): reads the processed mask back, builds the grid and
// keeps it as a one-channel float texture (linear filtering, edges clamped). With the
// mask, its serial, its size and the target's aspect of the last build, the last
// texture is kept (serial 0 builds on every call). A mask without a person point gives
// kFar everywhere, a mask that is all person -kFar.
//
// Band regions: the grid is cut into tiles of kTile x kTile texels; for each the build
// keeps the smallest distance over the tile and a margin of kApron texels, and whether
// the processed mask is fully person (255) over the same area. BandRegions(reach) gives
// the tiles where a band of width reach (soft edge included) can show around the person:
// some distance below reach and not all person. Outside them such a band leaves the
// picture as it is, so a pass may draw only there.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace Orvix {

struct SignedDistanceGrid {
    int width = 0;
    int height = 0;
    std::vector<float> values;  // row 0 first, width x height
    // The band summary (see Band regions above): tilesX x tilesY tiles of
    // MaskDistanceField::kTile texels, row 0 first; per tile the smallest distance over it
    // and its kApron margin, and 1 where the mask is 255 over that area.
    int tilesX = 0;
    int tilesY = 0;
    std::vector<float> tileNearest;
    std::vector<uint8_t> tilePerson;
    float At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// The size of the grid for a mask of maskWidth x maskHeight under a target of
// targetWidth x targetHeight (both at least 1 x 1 for sizes of at least 1).
void DistanceGridSize(int maskWidth, int maskHeight, int targetWidth, int targetHeight, int* gridWidth,
                      int* gridHeight);

// The signed distance grid of a mask given as bytes (0..255, person above 127) with the
// given strides in bytes between neighbouring pixels and rows. Empty for empty sizes.
// Cost: two sweeps over the grid, whatever the distances; the band summary is made with it.
SignedDistanceGrid BuildSignedDistanceGrid(const uint8_t* mask, int pixelStride, int rowStride, int maskWidth,
                                           int maskHeight, int targetWidth, int targetHeight);

// Buffers of a build, kept between builds so a new mask costs no allocation.
struct DistanceGridWork {
    std::vector<float> across, level;
    std::vector<int32_t> reach;
    std::vector<uint8_t> person, any, all;
    std::vector<int> firstX, countX, firstY, countY;
    std::vector<float> weightsX, weightsY;
    std::vector<int> notPerson;
};

// The same into grid, with the buffers of work.
void BuildSignedDistanceGrid(const uint8_t* mask, int pixelStride, int rowStride, int maskWidth, int maskHeight,
                             int targetWidth, int targetHeight, SignedDistanceGrid* grid, DistanceGridWork* work);

class MaskDistanceField {
public:
    // Distance given where there is no point of the other kind (units of the shorter side).
    static constexpr float kFar = 4.0f;
    static constexpr int kTile = 16;
    static constexpr int kApron = 2;

    MaskDistanceField() = default;
    ~MaskDistanceField();
    MaskDistanceField(const MaskDistanceField&) = delete;
    MaskDistanceField& operator=(const MaskDistanceField&) = delete;

    // Builds (or keeps) the field of the mask texture for a target of the given size.
    // Returns the field texture, 0 when the mask cannot be read. maskTexels, when given,
    // are the texture's contents (RGBA rows, row 0 first), read instead of the texture.
    // built, with maskTexels, is the grid of those texels for this target made elsewhere
    // (BuildSignedDistanceGrid on another thread): taken instead of a build when its size
    // is this mask's and target's grid size.
    GLuint Update(GLuint maskTexture, int maskWidth, int maskHeight, int targetWidth, int targetHeight,
                  uint64_t maskSerial = 0, const uint8_t* maskTexels = nullptr,
                  const SignedDistanceGrid* built = nullptr);

    GLuint Texture() const { return mTexture; }
    int Width() const { return mGrid.width; }
    int Height() const { return mGrid.height; }
    const SignedDistanceGrid& Grid() const { return mGrid; }
    // Builds so far, grids taken from the caller included (calls that kept the last field
    // not counted), and of those the grids taken.
    uint64_t Builds() const { return mBuilds; }
    uint64_t GridsTaken() const { return mGridsTaken; }

    // The person mask and up to three layers' coverages of the last build at the mask's
    // size, as an RGBA texture of bytes (linear filtering, edges clamped): red the mask's
    // own red, green, blue and alpha layer i's cover 1 - smoothstep(r_i - edge, r_i +
    // edge, distance) for the widths `ranges` (count of them, at most three used; a
    // missing layer covers nothing), the distance read linearly from the grid at the
    // texel's centre. Kept while the build, the widths and the edge stay. 0 before a
    // build.
    GLuint UpdateCoverage(const float* ranges, int count, float edge);
    GLuint CoverageTexture() const { return mCoverage; }
    // Coverage textures made so far (calls that kept the last one not counted).
    uint64_t CoverageBuilds() const { return mCoverageBuilds; }

    // Colour layers laid over black under the person mask of the last build, at the mask's
    // size, ready to be laid on a picture with the blend (one, source alpha): per texel,
    // with m the mask's level and s_i layer i's cover as UpdateCoverage makes it (any
    // number of layers), from the last layer to the first c = mix(c, rgb_i, s_i x a_i) and
    // keep x= 1 - s_i x a_i (c = 0, keep = 1 at first), stored as ((1 - m) x c,
    // (1 - m) x keep + m) in bytes, BGRA (linear filtering, edges clamped). colors holds
    // count x (r, g, b, a) in 0..1. Kept while the build, the widths, the colours and the
    // edge stay. 0 before a build.
    GLuint UpdateComposite(const float* ranges, const float* colors, int count, float edge);
    GLuint CompositeTexture() const { return mComposite; }
    uint64_t CompositeBuilds() const { return mCompositeBuilds; }

    // Rectangles u0, v0, u1, v1 in texture coordinates (4 floats each; runs of neighbouring
    // tiles of a row merged) outside which a band of width reach around the person
    // changes nothing. Empty before a build.
    std::vector<float> BandRegions(float reach) const;

private:
    struct Key {
        GLuint mask = 0;
        int maskWidth = 0;
        int maskHeight = 0;
        int gridWidth = 0;
        int gridHeight = 0;
        uint64_t serial = 0;
        bool operator==(const Key& o) const {
            return mask == o.mask && maskWidth == o.maskWidth && maskHeight == o.maskHeight &&
                   gridWidth == o.gridWidth && gridHeight == o.gridHeight && serial == o.serial;
        }
    };
    bool ReadMask(GLuint maskTexture, int width, int height);
    // Texel i's grid row (or column) i0 and the weight of the one after it (n texels, gn
    // grid rows).
    static void GridAxis(int n, int gn, int i, int* i0, float* f);
    // The rows of the grid read at the mask's columns, before DistanceRow; false without
    // a build.
    bool PrepareRows();
    // The distance at each texel of mask row y (mask width values, valid to the next call).
    const float* DistanceRow(int y);
    // A layer's cover 1 - smoothstep(range - edge, range + edge, d) for width values.
    static void LayerCovers(const float* d, int width, float range, float edge, float* cover);
    // Uploads the mask's size of bytes in the given order into *texture (made on first use).
    bool UploadBytes(GLuint* texture, int* textureWidth, int* textureHeight, const std::vector<uint8_t>& bytes,
                     GLenum format);

    GLuint mTexture = 0;
    GLuint mCoverage = 0;
    int mCoverageWidth = 0;
    int mCoverageHeight = 0;
    uint64_t mCoverageBuilds = 0;
    uint64_t mCoverageOf = 0;     // the build the coverage was made from (0: none)
    float mCoverageRanges[3] = {0, 0, 0};
    int mCoverageCount = 0;
    float mCoverageEdge = 0;
    std::vector<uint8_t> mCoverageBytes;
    std::vector<int> mColumn;          // per mask column: the grid column left of it
    std::vector<float> mColumnWeight;  // and the weight of the one right of it
    std::vector<float> mAcross;        // the grid's rows read at the mask's columns
    std::vector<float> mRow;           // a texel row's distances
    std::vector<float> mCovers;        // and its covers and colours
    GLuint mComposite = 0;
    int mCompositeWidth = 0;
    int mCompositeHeight = 0;
    uint64_t mCompositeBuilds = 0;
    uint64_t mCompositeOf = 0;        // the build the composite was made from (0: none)
    std::vector<float> mCompositeKey;  // its widths, colours and edge
    std::vector<float> mCompositeNextKey;
    std::vector<uint8_t> mCompositeBytes;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    Key mKey;
    uint64_t mBuilds = 0;
    uint64_t mGridsTaken = 0;
    std::vector<uint8_t> mPixels;
    SignedDistanceGrid mGrid;
    DistanceGridWork mWork;
};

}  // namespace Orvix
