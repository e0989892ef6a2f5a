#include "filters/MaskDistanceField.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"

namespace Orvix {

void DistanceGridSize(int maskWidth, int maskHeight, int targetWidth, int targetHeight, int* gridWidth,
                      int* gridHeight) {
    *gridWidth = *gridHeight = 0;
    if (maskWidth <= 0 || maskHeight <= 0) return;
    if (targetWidth <= 0 || targetHeight <= 0) {
        *gridWidth = maskWidth;
        *gridHeight = maskHeight;
        return;
    }
    const int longSide = std::max(maskWidth, maskHeight);
    if (targetWidth >= targetHeight) {
        *gridWidth = longSide;
        *gridHeight = std::max(1, static_cast<int>(std::lround(static_cast<double>(longSide) * targetHeight / targetWidth)));
    } else {
        *gridHeight = longSide;
        *gridWidth = std::max(1, static_cast<int>(std::lround(static_cast<double>(longSide) * targetWidth / targetHeight)));
    }
}

SignedDistanceGrid BuildSignedDistanceGrid(const uint8_t* mask, int pixelStride, int rowStride, int maskWidth,
                                           int maskHeight, int targetWidth, int targetHeight) {
    SignedDistanceGrid grid;
    if (!mask || maskWidth <= 0 || maskHeight <= 0 || pixelStride <= 0) return grid;
    DistanceGridSize(maskWidth, maskHeight, targetWidth, targetHeight, &grid.width, &grid.height);

    cv::Mat plane(maskHeight, maskWidth, CV_8UC1);
    for (int y = 0; y < maskHeight; ++y) {
        const uint8_t* row = mask + static_cast<size_t>(y) * rowStride;
        uint8_t* out = plane.ptr<uint8_t>(y);
        for (int x = 0; x < maskWidth; ++x) out[x] = row[static_cast<size_t>(x) * pixelStride];
    }
    cv::Mat sized;
    if (grid.width == maskWidth && grid.height == maskHeight) {
        sized = plane;
    } else {
        const bool shrinking = grid.width <= maskWidth && grid.height <= maskHeight;
        cv::resize(plane, sized, cv::Size(grid.width, grid.height), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    }

    // The person is where the mask is above its half level (127.5 of 255).
    const int w = grid.width, h = grid.height;
    const size_t count = static_cast<size_t>(w) * h;
    size_t personCount = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = sized.ptr<uint8_t>(y);
        for (int x = 0; x < w; ++x) personCount += row[x] > 127 ? 1 : 0;
    }
    grid.values.assign(count, MaskDistanceField::kFar);
    if (personCount == 0) return grid;
    if (personCount == count) {
        std::fill(grid.values.begin(), grid.values.end(), -MaskDistanceField::kFar);
        return grid;
    }

    // Seeds: a texel with a neighbour (of eight) of the other kind lies next to the edge.
    // Along the step to that neighbour the mask's level is taken as linear, so the edge
    // crosses it at t = (m - 127.5) / (m - n) of the step; the step being one texel in
    // the largest-axis measure, the texel is at most t from the edge. The smallest t over
    // its neighbours is its seed value. The half level is where the processed mask's soft
    // edge turns (its slope is steepest there), so the straight line fits it closely.
    // Every other texel starts far away. Padded by one texel all round.
    const int pw = w + 2;
    constexpr float kUnreached = 1e9f;
    std::vector<float> reach(static_cast<size_t>(pw) * (h + 2), kUnreached);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = sized.ptr<uint8_t>(y);
        const uint8_t* above = y > 0 ? sized.ptr<uint8_t>(y - 1) : nullptr;
        const uint8_t* below = y + 1 < h ? sized.ptr<uint8_t>(y + 1) : nullptr;
        float* out = &reach[static_cast<size_t>(y + 1) * pw + 1];
        for (int x = 0; x < w; ++x) {
            const int m = row[x];
            const bool person = m > 127;
            float best = kUnreached;
            const auto consider = [&](int n) {
                if ((n > 127) == person) return;
                best = std::min(best, (static_cast<float>(m) - 127.5f) / static_cast<float>(m - n));
            };
            const bool left = x > 0, right = x + 1 < w;
            if (left) consider(row[x - 1]);
            if (right) consider(row[x + 1]);
            if (above) {
                consider(above[x]);
                if (left) consider(above[x - 1]);
                if (right) consider(above[x + 1]);
            }
            if (below) {
                consider(below[x]);
                if (left) consider(below[x - 1]);
                if (right) consider(below[x + 1]);
            }
            out[x] = best;
        }
    }
    // Largest-axis distance from the seeds: each texel takes the least of a seed's value
    // plus the number of steps to it, in two sweeps (down the rows and back up) over the
    // eight neighbours. Its value is then within the seed's value plus the steps from the
    // edge, the distance a square dilation reaches.
    for (int y = 1; y <= h; ++y) {
        const float* above = &reach[static_cast<size_t>(y - 1) * pw];
        float* row = &reach[static_cast<size_t>(y) * pw];
        for (int x = 1; x <= w; ++x)
            row[x] = std::min(row[x], std::min(std::min(above[x - 1], above[x]), above[x + 1]) + 1.0f);
        for (int x = 1; x <= w; ++x) row[x] = std::min(row[x], row[x - 1] + 1.0f);
    }
    for (int y = h; y >= 1; --y) {
        const float* below = &reach[static_cast<size_t>(y + 1) * pw];
        float* row = &reach[static_cast<size_t>(y) * pw];
        for (int x = 1; x <= w; ++x)
            row[x] = std::min(row[x], std::min(std::min(below[x - 1], below[x]), below[x + 1]) + 1.0f);
        for (int x = w; x >= 1; --x) row[x] = std::min(row[x], row[x + 1] + 1.0f);
    }
    const float unit = 1.0f / static_cast<float>(std::min(w, h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = sized.ptr<uint8_t>(y);
        const float* r = &reach[static_cast<size_t>(y + 1) * pw + 1];
        float* out = &grid.values[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) out[x] = (m[x] > 127 ? -r[x] : r[x]) * unit;
    }
    return grid;
}

MaskDistanceField::~MaskDistanceField() {
    if (mTexture) glDeleteTextures(1, &mTexture);
    mTexture = 0;
}

bool MaskDistanceField::ReadMask(GLuint maskTexture, int width, int height) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, maskTexture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        mPixels.resize(static_cast<size_t>(width) * height * 4);
        GLint alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, mPixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return complete;
}

GLuint MaskDistanceField::Update(GLuint maskTexture, int maskWidth, int maskHeight, int targetWidth,
                                 int targetHeight, uint64_t maskSerial) {
    Key key;
    key.mask = maskTexture;
    key.maskWidth = maskWidth;
    key.maskHeight = maskHeight;
    key.serial = maskSerial;
    DistanceGridSize(maskWidth, maskHeight, targetWidth, targetHeight, &key.gridWidth, &key.gridHeight);
    if (maskSerial != 0 && mTexture != 0 && key == mKey) return mTexture;
    mKey = Key{};
    if (maskTexture == 0 || maskWidth <= 0 || maskHeight <= 0 || !glIsTexture(maskTexture)) return 0;
    if (!ReadMask(maskTexture, maskWidth, maskHeight)) {
        OV_LOGE("MaskDistanceField::Update(): the mask texture %u (%d x %d) cannot be read back", maskTexture,
                maskWidth, maskHeight);
        return 0;
    }
    mGrid = BuildSignedDistanceGrid(mPixels.data(), 4, maskWidth * 4, maskWidth, maskHeight, targetWidth,
                                    targetHeight);
    ++mBuilds;
    if (mGrid.values.empty()) return 0;
    SummariseTiles(mPixels.data(), maskWidth, maskHeight);

    if (mTexture == 0) glGenTextures(1, &mTexture);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (mTextureWidth != mGrid.width || mTextureHeight != mGrid.height) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, mGrid.width, mGrid.height, 0, GL_RED, GL_FLOAT, mGrid.values.data());
        mTextureWidth = mGrid.width;
        mTextureHeight = mGrid.height;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mGrid.width, mGrid.height, GL_RED, GL_FLOAT, mGrid.values.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    mKey = key;
    return mTexture;
}

void MaskDistanceField::SummariseTiles(const uint8_t* mask, int maskWidth, int maskHeight) {
    mTilesX = (mGrid.width + kTile - 1) / kTile;
    mTilesY = (mGrid.height + kTile - 1) / kTile;
    mTileNearest.assign(static_cast<size_t>(mTilesX) * mTilesY, kFar);
    mTilePerson.assign(static_cast<size_t>(mTilesX) * mTilesY, 0);
    // Whole-person columns and rows of the mask are found through a summed count of its
    // non-person texels.
    std::vector<int> notPerson(static_cast<size_t>(maskWidth + 1) * (maskHeight + 1), 0);
    for (int y = 0; y < maskHeight; ++y)
        for (int x = 0; x < maskWidth; ++x) {
            const int here = mask[(static_cast<size_t>(y) * maskWidth + x) * 4] != 255 ? 1 : 0;
            notPerson[static_cast<size_t>(y + 1) * (maskWidth + 1) + x + 1] =
                here + notPerson[static_cast<size_t>(y) * (maskWidth + 1) + x + 1] +
                notPerson[static_cast<size_t>(y + 1) * (maskWidth + 1) + x] -
                notPerson[static_cast<size_t>(y) * (maskWidth + 1) + x];
        }
    const double sx = static_cast<double>(maskWidth) / mGrid.width, sy = static_cast<double>(maskHeight) / mGrid.height;
    for (int ty = 0; ty < mTilesY; ++ty)
        for (int tx = 0; tx < mTilesX; ++tx) {
            const int x0 = std::max(0, tx * kTile - kApron), x1 = std::min(mGrid.width, (tx + 1) * kTile + kApron);
            const int y0 = std::max(0, ty * kTile - kApron), y1 = std::min(mGrid.height, (ty + 1) * kTile + kApron);
            float nearest = kFar;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) nearest = std::min(nearest, mGrid.At(x, y));
            // The same area of the mask, one texel wider for its bilinear reads.
            const int mx0 = std::max(0, static_cast<int>(std::floor(x0 * sx)) - 1);
            const int mx1 = std::min(maskWidth, static_cast<int>(std::ceil(x1 * sx)) + 1);
            const int my0 = std::max(0, static_cast<int>(std::floor(y0 * sy)) - 1);
            const int my1 = std::min(maskHeight, static_cast<int>(std::ceil(y1 * sy)) + 1);
            const auto at = [&](int x, int y) { return notPerson[static_cast<size_t>(y) * (maskWidth + 1) + x]; };
            const int count = at(mx1, my1) - at(mx0, my1) - at(mx1, my0) + at(mx0, my0);
            const size_t t = static_cast<size_t>(ty) * mTilesX + tx;
            mTileNearest[t] = nearest;
            mTilePerson[t] = count == 0 ? 1 : 0;
        }
}

std::vector<float> MaskDistanceField::BandRegions(float reach) const {
    std::vector<float> rects;
    if (mTilesX <= 0 || mTilesY <= 0 || mGrid.width <= 0 || mGrid.height <= 0) return rects;
    for (int ty = 0; ty < mTilesY; ++ty) {
        int start = -1;
        for (int tx = 0; tx <= mTilesX; ++tx) {
            const size_t t = static_cast<size_t>(ty) * mTilesX + tx;
            const bool band = tx < mTilesX && mTileNearest[t] < reach && !mTilePerson[t];
            if (band && start < 0) start = tx;
            if (!band && start >= 0) {
                rects.push_back(static_cast<float>(start * kTile) / mGrid.width);
                rects.push_back(static_cast<float>(ty * kTile) / mGrid.height);
                rects.push_back(std::min(1.0f, static_cast<float>(tx * kTile) / mGrid.width));
                rects.push_back(std::min(1.0f, static_cast<float>((ty + 1) * kTile) / mGrid.height));
                start = -1;
            }
        }
    }
    return rects;
}

}  // namespace Orvix
