/*
 * Sorts a person mask into square tiles that are wholly background, wholly person or mixed, and
 * turns chosen kinds into pixel rectangles of a target picture. Update gets the mask's RGBA bytes
 * from the caller or by reading the texture back, and hands them to Classify, which fills the tile
 * table that Count and Rects then query. The last texture, serial and size are remembered, so an
 * unchanged mask costs only the size query. Update needs a current GL context.
 */
#include "filters/MaskTiles.h"

#include <algorithm>
#include <cmath>

#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLUtils.h"

namespace Orvix {
namespace {

// First pixel of tile k along an axis of `size` pixels over `maskSize` texels.
int TileEdge(int k, int maskSize, int size) {
    // The last tile may be cut short, so its end is held to the mask's size. Neighbouring tiles
    // compute their shared edge identically, leaving neither gap nor overlap: texel 50 of 480 over
    // 1080 pixels is 112.5, rounded to 113 for both.
    const int texel = std::min(k * MaskTiles::kTile, maskSize);
    return static_cast<int>(std::lround(static_cast<double>(texel) * size / maskSize));
}

}  // namespace

bool MaskTiles::Update(GLuint mask, uint64_t serial, const uint8_t* texels) {
    int width = 0, height = 0;
    if (!TextureSize(mask, &width, &height) || width <= 0 || height <= 0) {
        // Dropping the remembered texture along with the tiles keeps a later call from matching a
        // stale result.
        mTilesX = mTilesY = 0;
        mLastTexture = 0;
        return false;
    }
    // Serial 0 never matches, so such a mask is classified on every call.
    if (serial != 0 && mask == mLastTexture && serial == mLastSerial && width == mMaskWidth &&
        height == mMaskHeight && Valid())
        return true;
    if (texels != nullptr) {
        Classify(texels, width, height);
        mLastTexture = mask;
        mLastSerial = serial;
        return true;
    }
    if (!mFramebuffer) {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        mFramebuffer.reset(name);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mask, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        mPixels.resize(static_cast<size_t>(width) * height * 4);
        GLint packAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        // RGBA rows are a multiple of 4 bytes, so this alignment adds no padding and matches the
        // buffer size; the caller's setting is put back afterwards.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, mPixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // Binds the view's framebuffer, not whichever was bound on entry, so a caller drawing
    // elsewhere must bind its target again.
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    if (!complete) {
        OV_LOGE("MaskTiles: the mask texture %u (%d x %d) cannot be read back", mask, width, height);
        mTilesX = mTilesY = 0;
        mLastTexture = 0;
        return false;
    }
    ++mReads;
    Classify(mPixels.data(), width, height);
    mLastTexture = mask;
    mLastSerial = serial;
    return true;
}

void MaskTiles::Classify(const uint8_t* rgba, int width, int height) {
    mTexelsRead = rgba != nullptr && !mPixels.empty() && rgba == mPixels.data();
    mMaskWidth = width;
    mMaskHeight = height;
    mTilesX = width > 0 && height > 0 ? (width + kTile - 1) / kTile : 0;
    mTilesY = width > 0 && height > 0 ? (height + kTile - 1) / kTile : 0;
    // Without texels every tile stays mixed, claiming neither pure kind.
    mKinds.assign(static_cast<size_t>(mTilesX) * mTilesY, kMixed);
    if (!rgba || !Valid()) return;
    // Per row of texels, the smallest and largest value over each tile column and its margin.
    std::vector<uint8_t> rowLow(static_cast<size_t>(height) * mTilesX), rowHigh(rowLow.size());
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + static_cast<size_t>(y) * width * 4;
        for (int tx = 0; tx < mTilesX; ++tx) {
            // Neighbouring tiles' areas overlap by the margin, so a tile counts as pure only if
            // the texels just around it agree.
            const int x0 = std::max(0, tx * kTile - kApron), x1 = std::min(width, (tx + 1) * kTile + kApron);
            uint8_t low = 255, high = 0;
            for (int x = x0; x < x1; ++x) {
                const uint8_t v = row[static_cast<size_t>(x) * 4];
                low = std::min(low, v);
                high = std::max(high, v);
            }
            rowLow[static_cast<size_t>(y) * mTilesX + tx] = low;
            rowHigh[static_cast<size_t>(y) * mTilesX + tx] = high;
        }
    }
    for (int ty = 0; ty < mTilesY; ++ty) {
        const int y0 = std::max(0, ty * kTile - kApron), y1 = std::min(height, (ty + 1) * kTile + kApron);
        for (int tx = 0; tx < mTilesX; ++tx) {
            uint8_t low = 255, high = 0;
            for (int y = y0; y < y1; ++y) {
                low = std::min(low, rowLow[static_cast<size_t>(y) * mTilesX + tx]);
                high = std::max(high, rowHigh[static_cast<size_t>(y) * mTilesX + tx]);
            }
            // One texel of 1 or 254 is enough to make a tile mixed.
            const Kind kind = high == 0 ? kBackground : (low == 255 ? kPerson : kMixed);
            mKinds[static_cast<size_t>(ty) * mTilesX + tx] = kind;
        }
    }
}

int MaskTiles::Count(unsigned kinds) const {
    int count = 0;
    for (uint8_t kind : mKinds) count += (kind & kinds) != 0 ? 1 : 0;
    return count;
}

std::vector<int> MaskTiles::Rects(int width, int height, unsigned kinds, int margin) const {
    std::vector<int> rects;
    if (!Valid() || width <= 0 || height <= 0) return rects;
    margin = std::max(margin, 0);
    for (int ty = 0; ty < mTilesY; ++ty) {
        const int y0 = TileEdge(ty, mMaskHeight, height), y1 = TileEdge(ty + 1, mMaskHeight, height);
        // A target smaller than the mask can round a tile row to no pixels.
        if (y1 <= y0) continue;
        int start = -1;
        // The extra step past the last column closes a run that reaches the right edge.
        for (int tx = 0; tx <= mTilesX; ++tx) {
            const bool wanted = tx < mTilesX && (At(tx, ty) & kinds) != 0;
            if (wanted && start < 0) start = tx;
            if (!wanted && start >= 0) {
                const int x0 = TileEdge(start, mMaskWidth, width), x1 = TileEdge(tx, mMaskWidth, width);
                // The margin is added after merging, so with a positive margin rectangles of
                // adjacent rows can overlap and a blended pass would touch those pixels twice.
                if (x1 > x0)
                    rects.insert(rects.end(), {std::max(x0 - margin, 0), std::max(y0 - margin, 0),
                                               std::min(x1 + margin, width), std::min(y1 + margin, height)});
                start = -1;
            }
        }
    }
    return rects;
}

}  // namespace Orvix
