#pragma once
// MaskTiles: the processed person mask read back and cut into tiles of kTile x kTile
// texels, each known to be all background (every texel 0), all person (every texel 255)
// or mixed, over the tile and a margin of kApron texels. A pass that lays something
// through the mask over a picture can then leave, copy or draw each tile as its kind
// allows: with the mask stretched over a picture and sampled linearly at the pixel
// centres, every pixel of a tile's rectangle (Rects) reads texels of that tile and its
// margin only.
//
// Update reads the mask back (one glReadPixels of the whole texture, which waits for the
// draws that make it), or takes its texels from the caller when it has them
// (SegmentationState::UsableMaskPixels), and classifies the tiles; with the texture, its
// size and a non-zero serial of the last update (SegmentationState::MaskSerial) the last
// result is kept.
// GL thread only; destroy with the context current.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "render/GLObjects.h"

namespace Orvix {

class MaskTiles {
public:
    static constexpr int kTile = 16;
    static constexpr int kApron = 2;
    enum Kind : uint8_t { kBackground = 1, kMixed = 2, kPerson = 4 };

    MaskTiles() = default;
    ~MaskTiles() = default;
    MaskTiles(const MaskTiles&) = delete;
    MaskTiles& operator=(const MaskTiles&) = delete;

    // False (and nothing known: Valid() false) when the texture cannot be read. texels,
    // when given, are the texture's contents (RGBA rows, row 0 first): no read-back.
    bool Update(GLuint mask, uint64_t serial, const uint8_t* texels = nullptr);
    // Classifies the red channel of a mask given as RGBA rows (row 0 first).
    void Classify(const uint8_t* rgba, int width, int height);

    bool Valid() const { return mTilesX > 0 && mTilesY > 0; }
    int MaskWidth() const { return mMaskWidth; }
    int MaskHeight() const { return mMaskHeight; }
    int TilesX() const { return mTilesX; }
    int TilesY() const { return mTilesY; }
    Kind At(int tx, int ty) const { return static_cast<Kind>(mKinds[static_cast<size_t>(ty) * mTilesX + tx]); }
    // Tiles of the kinds in `kinds` (a mask of Kind bits).
    int Count(unsigned kinds) const;
    // The texels the tiles were cut from when the update that classified them read them
    // back (RGBA rows, MaskWidth x MaskHeight), else null (texels given by the caller).
    const uint8_t* ReadTexels() const { return mTexelsRead ? mPixels.data() : nullptr; }
    // Read-backs so far (updates that kept the last result not counted).
    uint64_t Reads() const { return mReads; }

    // Rectangles x0, y0, x1, y1 (4 ints each, pixels of a width x height picture over which
    // the mask is stretched) covering exactly the tiles of the kinds in `kinds`, runs of
    // neighbouring tiles of a row merged. Tile column k spans the pixels from
    // round(k kTile width / mask width) (the mask's width at the last) to the next one's.
    // With a margin each rectangle is grown by that many pixels on every side (within the
    // picture; neighbours then overlap).
    std::vector<int> Rects(int width, int height, unsigned kinds, int margin = 0) const;

private:
    ScopedFramebuffer mFramebuffer;
    std::vector<uint8_t> mPixels;
    std::vector<uint8_t> mKinds;
    int mMaskWidth = 0;
    int mMaskHeight = 0;
    int mTilesX = 0;
    int mTilesY = 0;
    GLuint mLastTexture = 0;
    uint64_t mLastSerial = 0;
    uint64_t mReads = 0;
    bool mTexelsRead = false;  // mPixels hold the texels of the tiles
};

}  // namespace Orvix
