#include "filters/MaskDistanceField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

namespace {

// Weights of a separable resampling of n source texels to m: each target texel's first
// source texel and its taps. Shrinking averages the source over the target texel's span
// (area weights); enlarging interpolates linearly between texel centres; the same size
// copies.
void AxisWeights(int n, int m, std::vector<int>* first, std::vector<int>* count, std::vector<float>* weights) {
    first->assign(static_cast<size_t>(m), 0);
    count->assign(static_cast<size_t>(m), 0);
    weights->clear();
    const double scale = static_cast<double>(n) / m;
    for (int i = 0; i < m; ++i) {
        if (n == m) {
            (*first)[i] = i;
            (*count)[i] = 1;
            weights->push_back(1.0f);
        } else if (n > m) {
            const double a = i * scale, b = (i + 1) * scale;
            const int j0 = static_cast<int>(std::floor(a)), j1 = std::min(n, static_cast<int>(std::ceil(b)));
            (*first)[i] = j0;
            (*count)[i] = j1 - j0;
            for (int j = j0; j < j1; ++j)
                weights->push_back(static_cast<float>((std::min<double>(j + 1, b) - std::max<double>(j, a)) / scale));
        } else {
            const double x = std::min(std::max((i + 0.5) * scale - 0.5, 0.0), n - 1.0);
            const int j0 = std::min(static_cast<int>(std::floor(x)), n - 2 >= 0 ? n - 2 : 0);
            const double f = n > 1 ? x - j0 : 0.0;
            (*first)[i] = j0;
            (*count)[i] = n > 1 ? 2 : 1;
            weights->push_back(static_cast<float>(1.0 - f));
            if (n > 1) weights->push_back(static_cast<float>(f));
        }
    }
}

}  // namespace

SignedDistanceGrid BuildSignedDistanceGrid(const uint8_t* mask, int pixelStride, int rowStride, int maskWidth,
                                           int maskHeight, int targetWidth, int targetHeight) {
    SignedDistanceGrid grid;
    DistanceGridWork work;
    BuildSignedDistanceGrid(mask, pixelStride, rowStride, maskWidth, maskHeight, targetWidth, targetHeight, &grid,
                            &work);
    return grid;
}

namespace {

// The grid's values (BuildSignedDistanceGrid without the tile summary).
void BuildDistances(const uint8_t* mask, int pixelStride, int rowStride, int maskWidth, int maskHeight,
                    int targetWidth, int targetHeight, SignedDistanceGrid* grid, DistanceGridWork* work) {
    DistanceGridSize(maskWidth, maskHeight, targetWidth, targetHeight, &grid->width, &grid->height);
    const int w = grid->width, h = grid->height;
    const size_t count = static_cast<size_t>(w) * h;

    // The mask's levels at the grid's size, across then up and down.
    std::vector<float>& level = work->level;
    level.resize(count);
    AxisWeights(maskWidth, w, &work->firstX, &work->countX, &work->weightsX);
    AxisWeights(maskHeight, h, &work->firstY, &work->countY, &work->weightsY);
    std::vector<float>& across = work->across;
    across.resize(static_cast<size_t>(w) * maskHeight);
    for (int y = 0; y < maskHeight; ++y) {
        const uint8_t* row = mask + static_cast<size_t>(y) * rowStride;
        float* out = &across[static_cast<size_t>(y) * w];
        if (w == maskWidth) {
            for (int x = 0; x < w; ++x) out[x] = row[static_cast<size_t>(x) * pixelStride];
            continue;
        }
        const float* weight = work->weightsX.data();
        for (int x = 0; x < w; ++x) {
            const uint8_t* in = row + static_cast<size_t>(work->firstX[x]) * pixelStride;
            float sum = 0.0f;
            for (int k = 0; k < work->countX[x]; ++k) sum += weight[k] * in[static_cast<size_t>(k) * pixelStride];
            out[x] = sum;
            weight += work->countX[x];
        }
    }
    const float* weight = work->weightsY.data();
    for (int y = 0; y < h; ++y) {
        float* out = &level[static_cast<size_t>(y) * w];
        const int taps = work->countY[y];
        const float* in = &across[static_cast<size_t>(work->firstY[y]) * w];
        for (int x = 0; x < w; ++x) out[x] = weight[0] * in[x];
        for (int k = 1; k < taps; ++k) {
            const float* next = in + static_cast<size_t>(k) * w;
            for (int x = 0; x < w; ++x) out[x] += weight[k] * next[x];
        }
        weight += taps;
    }

    // The person is where the mask is above its half level (127.5 of 255).
    constexpr float kHalf = 127.5f;
    std::vector<uint8_t>& person = work->person;
    person.resize(count);
    size_t personCount = 0;
    for (size_t i = 0; i < count; ++i) {
        person[i] = level[i] > kHalf ? 1 : 0;
        personCount += person[i];
    }
    grid->values.assign(count, MaskDistanceField::kFar);
    if (personCount == 0) return;
    if (personCount == count) {
        std::fill(grid->values.begin(), grid->values.end(), -MaskDistanceField::kFar);
        return;
    }

    // Seeds: a texel with a neighbour (of eight) of the other kind lies next to the edge.
    // Along the step to that neighbour the mask's level is taken as linear, so the edge
    // crosses it at t = (m - 127.5) / (m - n) of the step; the step being one texel in
    // the largest-axis measure, the texel is at most t from the edge. The smallest t over
    // its neighbours is its seed value. The half level is where the processed mask's soft
    // edge turns (its slope is steepest there), so the straight line fits it closely.
    // Every other texel starts far away. Padded by one texel all round; only texels whose
    // neighbourhood holds both kinds are looked at closely. Distances are held in fixed
    // point, kStep to a texel (the sweeps below are chains of additions and least-ofs,
    // which whole numbers go through faster).
    const int pw = w + 2;
    constexpr int32_t kStep = 4096;
    constexpr int32_t kUnreached = 1 << 29;
    std::vector<int32_t>& reach = work->reach;
    reach.assign(static_cast<size_t>(pw) * (h + 2), kUnreached);
    std::vector<uint8_t>& any = work->any;
    std::vector<uint8_t>& all = work->all;
    any.resize(static_cast<size_t>(w));
    all.resize(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = &person[static_cast<size_t>(y) * w];
        const uint8_t* pa = y > 0 ? p - w : p;
        const uint8_t* pb = y + 1 < h ? p + w : p;
        for (int x = 0; x < w; ++x) {
            any[x] = static_cast<uint8_t>(pa[x] | p[x] | pb[x]);
            all[x] = static_cast<uint8_t>(pa[x] & p[x] & pb[x]);
        }
        const float* row = &level[static_cast<size_t>(y) * w];
        const float* above = y > 0 ? row - w : nullptr;
        const float* below = y + 1 < h ? row + w : nullptr;
        int32_t* out = &reach[static_cast<size_t>(y + 1) * pw + 1];
        for (int x = 0; x < w; ++x) {
            const int x0 = x > 0 ? x - 1 : x, x1 = x + 1 < w ? x + 1 : x;
            if ((any[x0] | any[x] | any[x1]) == (all[x0] & all[x] & all[x1])) continue;
            const float m = row[x];
            const bool inside = p[x] != 0;
            float best = 2.0f;
            const auto consider = [&](float n) {
                if ((n > kHalf) == inside) return;
                best = std::min(best, (m - kHalf) / (m - n));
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
            if (best <= 1.0f) out[x] = static_cast<int32_t>(std::lround(best * kStep));
        }
    }
    // Largest-axis distance from the seeds: each texel takes the least of a seed's value
    // plus the number of steps to it, in two sweeps (down the rows and back up) over the
    // eight neighbours. Its value is then within the seed's value plus the steps from the
    // edge, the distance a square dilation reaches.
    for (int y = 1; y <= h; ++y) {
        const int32_t* above = &reach[static_cast<size_t>(y - 1) * pw];
        int32_t* row = &reach[static_cast<size_t>(y) * pw];
        for (int x = 1; x <= w; ++x)
            row[x] = std::min(row[x], std::min(std::min(above[x - 1], above[x]), above[x + 1]) + kStep);
        for (int x = 1; x <= w; ++x) row[x] = std::min(row[x], row[x - 1] + kStep);
    }
    for (int y = h; y >= 1; --y) {
        const int32_t* below = &reach[static_cast<size_t>(y + 1) * pw];
        int32_t* row = &reach[static_cast<size_t>(y) * pw];
        for (int x = 1; x <= w; ++x)
            row[x] = std::min(row[x], std::min(std::min(below[x - 1], below[x]), below[x + 1]) + kStep);
        for (int x = w; x >= 1; --x) row[x] = std::min(row[x], row[x + 1] + kStep);
    }
    const float unit = 1.0f / (static_cast<float>(std::min(w, h)) * kStep);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = &person[static_cast<size_t>(y) * w];
        const int32_t* r = &reach[static_cast<size_t>(y + 1) * pw + 1];
        float* out = &grid->values[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) out[x] = static_cast<float>(p[x] ? -r[x] : r[x]) * unit;
    }
}

// The band summary of a built grid: per kTile x kTile tile with a kApron margin, the
// smallest distance and whether the mask is 255 over the same area (one texel wider, for
// the mask's bilinear reads).
void SummariseTiles(const uint8_t* mask, int pixelStride, int rowStride, int maskWidth, int maskHeight,
                    SignedDistanceGrid* grid, DistanceGridWork* work) {
    constexpr int kTile = MaskDistanceField::kTile, kApron = MaskDistanceField::kApron;
    const int tilesX = (grid->width + kTile - 1) / kTile, tilesY = (grid->height + kTile - 1) / kTile;
    grid->tilesX = tilesX;
    grid->tilesY = tilesY;
    grid->tileNearest.assign(static_cast<size_t>(tilesX) * tilesY, MaskDistanceField::kFar);
    grid->tilePerson.assign(static_cast<size_t>(tilesX) * tilesY, 0);
    // Whole-person areas of the mask are found through a summed count of its non-person
    // texels.
    std::vector<int>& notPerson = work->notPerson;
    notPerson.assign(static_cast<size_t>(maskWidth + 1) * (maskHeight + 1), 0);
    for (int y = 0; y < maskHeight; ++y) {
        const uint8_t* row = mask + static_cast<size_t>(y) * rowStride;
        const int* above = &notPerson[static_cast<size_t>(y) * (maskWidth + 1)];
        int* out = &notPerson[static_cast<size_t>(y + 1) * (maskWidth + 1)];
        int run = 0;  // this row's count so far
        for (int x = 0; x < maskWidth; ++x) {
            run += row[static_cast<size_t>(x) * pixelStride] != 255 ? 1 : 0;
            out[x + 1] = above[x + 1] + run;
        }
    }
    const double sx = static_cast<double>(maskWidth) / grid->width, sy = static_cast<double>(maskHeight) / grid->height;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
            const int x0 = std::max(0, tx * kTile - kApron), x1 = std::min(grid->width, (tx + 1) * kTile + kApron);
            const int y0 = std::max(0, ty * kTile - kApron), y1 = std::min(grid->height, (ty + 1) * kTile + kApron);
            float nearest = MaskDistanceField::kFar;
            for (int y = y0; y < y1; ++y) {
                const float* row = &grid->values[static_cast<size_t>(y) * grid->width];
                for (int x = x0; x < x1; ++x) nearest = std::min(nearest, row[x]);
            }
            const int mx0 = std::max(0, static_cast<int>(std::floor(x0 * sx)) - 1);
            const int mx1 = std::min(maskWidth, static_cast<int>(std::ceil(x1 * sx)) + 1);
            const int my0 = std::max(0, static_cast<int>(std::floor(y0 * sy)) - 1);
            const int my1 = std::min(maskHeight, static_cast<int>(std::ceil(y1 * sy)) + 1);
            const auto at = [&](int x, int y) { return notPerson[static_cast<size_t>(y) * (maskWidth + 1) + x]; };
            const int count = at(mx1, my1) - at(mx0, my1) - at(mx1, my0) + at(mx0, my0);
            const size_t t = static_cast<size_t>(ty) * tilesX + tx;
            grid->tileNearest[t] = nearest;
            grid->tilePerson[t] = count == 0 ? 1 : 0;
        }
}

}  // namespace

void BuildSignedDistanceGrid(const uint8_t* mask, int pixelStride, int rowStride, int maskWidth, int maskHeight,
                             int targetWidth, int targetHeight, SignedDistanceGrid* grid, DistanceGridWork* work) {
    grid->width = grid->height = grid->tilesX = grid->tilesY = 0;
    grid->values.clear();
    grid->tileNearest.clear();
    grid->tilePerson.clear();
    if (!mask || maskWidth <= 0 || maskHeight <= 0 || pixelStride <= 0) return;
    BuildDistances(mask, pixelStride, rowStride, maskWidth, maskHeight, targetWidth, targetHeight, grid, work);
    if (!grid->values.empty()) SummariseTiles(mask, pixelStride, rowStride, maskWidth, maskHeight, grid, work);
}

MaskDistanceField::~MaskDistanceField() {
    if (mTexture) glDeleteTextures(1, &mTexture);
    if (mCoverage) glDeleteTextures(1, &mCoverage);
    if (mComposite) glDeleteTextures(1, &mComposite);
    mTexture = mCoverage = mComposite = 0;
}

bool MaskDistanceField::PrepareRows() {
    const int w = mKey.maskWidth, h = mKey.maskHeight;
    const int gw = mGrid.width, gh = mGrid.height;
    if (mGrid.values.empty() || mKey.gridWidth == 0 || w <= 0 || h <= 0) return false;
    if (mPixels.size() < static_cast<size_t>(w) * h) return false;
    // The grid's rows read across at the texels' columns once (a grid row serves several
    // texel rows); DistanceRow then mixes two of them. The same arithmetic, in the same
    // order, as reading the grid linearly one texel at a time.
    mColumn.resize(static_cast<size_t>(w));
    mColumnWeight.resize(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) GridAxis(w, gw, x, &mColumn[x], &mColumnWeight[x]);
    const int step = gw > 1 ? 1 : 0;
    mAcross.resize(static_cast<size_t>(gh) * w);
    for (int y = 0; y < gh; ++y) {
        const float* r = &mGrid.values[static_cast<size_t>(y) * gw];
        float* out = &mAcross[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            const int gx = mColumn[x];
            out[x] = r[gx] + (r[gx + step] - r[gx]) * mColumnWeight[x];
        }
    }
    mRow.resize(static_cast<size_t>(w));
    return true;
}

void MaskDistanceField::GridAxis(int n, int gn, int i, int* i0, float* f) {
    const float x = std::min(std::max((i + 0.5f) * gn / n - 0.5f, 0.0f), static_cast<float>(gn - 1));
    *i0 = std::min(static_cast<int>(x), std::max(gn - 2, 0));
    *f = gn > 1 ? x - static_cast<float>(*i0) : 0.0f;
}

const float* MaskDistanceField::DistanceRow(int y) {
    const int w = mKey.maskWidth;
    int gy = 0;
    float fy = 0;
    GridAxis(mKey.maskHeight, mGrid.height, y, &gy, &fy);
    const float* top = &mAcross[static_cast<size_t>(gy) * w];
    const float* bottom = mGrid.height > 1 ? top + w : top;
    float* d = mRow.data();
    for (int x = 0; x < w; ++x) d[x] = top[x] + (bottom[x] - top[x]) * fy;
    return d;
}

void MaskDistanceField::LayerCovers(const float* d, int width, float range, float edge, float* cover) {
    // 1 - smoothstep(range - edge, range + edge, d), without branches: t is clamped to
    // 0..1, which gives 1 at and below the lower end and 0 at and above the upper one.
    const float lo = range - edge, span = (range + edge) - lo;
    if (!(span > 0.0f)) {  // no soft edge: covered up to the lower end
        for (int x = 0; x < width; ++x) cover[x] = d[x] <= lo ? 1.0f : 0.0f;
        return;
    }
    for (int x = 0; x < width; ++x) {
        const float t = std::min(std::max((d[x] - lo) / span, 0.0f), 1.0f);
        cover[x] = 1.0f - t * t * (3.0f - 2.0f * t);
    }
}

bool MaskDistanceField::UploadBytes(GLuint* texture, int* textureWidth, int* textureHeight,
                                    const std::vector<uint8_t>& bytes, GLenum format) {
    const int w = mKey.maskWidth, h = mKey.maskHeight;
    if (*texture == 0) glGenTextures(1, texture);
    if (*texture == 0) return false;
    glBindTexture(GL_TEXTURE_2D, *texture);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (*textureWidth != w || *textureHeight != h) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Unsized: the storage follows the data's order (BGRA bytes are kept as BGRA).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, format, GL_UNSIGNED_BYTE, bytes.data());
        *textureWidth = w;
        *textureHeight = h;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, bytes.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

GLuint MaskDistanceField::UpdateCoverage(const float* ranges, int count, float edge) {
    if (mGrid.values.empty() || mKey.gridWidth == 0) return 0;
    count = std::max(0, std::min(count, 3));
    if (count > 0 && !ranges) return 0;
    bool same = mCoverage != 0 && mCoverageOf == mBuilds && count == mCoverageCount && edge == mCoverageEdge;
    for (int i = 0; same && i < count; ++i) same = ranges[i] == mCoverageRanges[i];
    if (same) return mCoverage;
    // At the mask's size, so the mask's level is its own texel for texel (the frame pass
    // reads it as it would read the mask); the distance read linearly from the grid at
    // each texel's centre.
    if (!PrepareRows()) return 0;
    const int w = mKey.maskWidth, h = mKey.maskHeight;
    mCoverageBytes.resize(static_cast<size_t>(w) * h * 4);
    mCovers.resize(static_cast<size_t>(w) * 3);
    float* cover[3] = {mCovers.data(), mCovers.data() + w, mCovers.data() + 2 * w};
    for (int y = 0; y < h; ++y) {
        const float* d = DistanceRow(y);
        for (int i = 0; i < 3; ++i) {
            float* c = cover[i];
            if (i < count) {
                LayerCovers(d, w, ranges[i], edge, c);
                for (int x = 0; x < w; ++x) c[x] = c[x] * 255.0f + 0.5f;
            } else {
                std::fill(c, c + w, 0.0f);  // a missing layer covers nothing
            }
        }
        const uint8_t* in = &mPixels[static_cast<size_t>(y) * w];
        uint8_t* out = &mCoverageBytes[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            out[x * 4] = in[x];
            out[x * 4 + 1] = static_cast<uint8_t>(cover[0][x]);
            out[x * 4 + 2] = static_cast<uint8_t>(cover[1][x]);
            out[x * 4 + 3] = static_cast<uint8_t>(cover[2][x]);
        }
    }
    if (!UploadBytes(&mCoverage, &mCoverageWidth, &mCoverageHeight, mCoverageBytes, GL_RGBA)) return 0;
    mCoverageOf = mBuilds;
    mCoverageCount = count;
    mCoverageEdge = edge;
    for (int i = 0; i < 3; ++i) mCoverageRanges[i] = i < count ? ranges[i] : 0.0f;
    ++mCoverageBuilds;
    return mCoverage;
}

GLuint MaskDistanceField::UpdateComposite(const float* ranges, const float* colors, int count, float edge) {
    if (mGrid.values.empty() || mKey.gridWidth == 0) return 0;
    count = std::max(0, count);
    if (count > 0 && (!ranges || !colors)) return 0;
    // The key (widths, colours, edge) in a buffer kept between calls: no allocation a frame.
    std::vector<float>& key = mCompositeNextKey;
    key.assign(ranges, ranges + count);
    key.insert(key.end(), colors, colors + static_cast<size_t>(count) * 4);
    key.push_back(edge);
    if (mComposite != 0 && mCompositeOf == mBuilds && key == mCompositeKey) return mComposite;
    if (!PrepareRows()) return 0;
    const int w = mKey.maskWidth, h = mKey.maskHeight;
    mCompositeBytes.resize(static_cast<size_t>(w) * h * 4);
    mCovers.resize(static_cast<size_t>(w) * 5);
    float* const cover = mCovers.data();
    float* __restrict const red = cover + w;
    float* __restrict const green = red + w;
    float* __restrict const blue = green + w;
    float* __restrict const keep = blue + w;
    float reach = -kFar;  // beyond this distance no layer covers anything
    for (int i = 0; i < count; ++i) reach = std::max(reach, ranges[i] + std::max(edge, 0.0f));
    for (int y = 0; y < h; ++y) {
        const float* d = DistanceRow(y);
        uint8_t* out = &mCompositeBytes[static_cast<size_t>(y) * w * 4];
        // Texels no layer reaches hold nothing over black and leave all of the frame:
        // (0, 0, 0, 1). Only the run of the row between the first and the last texel a
        // layer may cover is worked out.
        int x0 = 0, x1 = w;
        while (x0 < w && !(d[x0] <= reach)) ++x0;
        while (x1 > x0 && !(d[x1 - 1] <= reach)) --x1;
        const auto clear = [out](int from, int to) {
            static constexpr uint8_t kNothing[4] = {0, 0, 0, 255};
            for (int x = from; x < to; ++x) std::memcpy(out + x * 4, kNothing, 4);
        };
        clear(0, x0);
        clear(x1, w);
        if (x0 >= x1) continue;
        const int run = x1 - x0;
        d += x0;
        out += static_cast<size_t>(x0) * 4;
        std::fill(red, red + run, 0.0f);
        std::fill(green, green + run, 0.0f);
        std::fill(blue, blue + run, 0.0f);
        std::fill(keep, keep + run, 1.0f);
        // From the last layer to the first: c = mix(c, colour, a), keep x= 1 - a, with
        // a = the cover x the colour's alpha.
        for (int i = count - 1; i >= 0; --i) {
            const float* colour = colors + static_cast<size_t>(i) * 4;
            const float r = colour[0], g = colour[1], b = colour[2], alpha = colour[3];
            LayerCovers(d, run, ranges[i], edge, cover);
            const float* __restrict const s = cover;
            for (int x = 0; x < run; ++x) {
                const float a = s[x] * alpha;
                red[x] += (r - red[x]) * a;
                green[x] += (g - green[x]) * a;
                blue[x] += (b - blue[x]) * a;
                keep[x] *= 1.0f - a;
            }
        }
        // Premultiplied for the blend (one, source alpha): ((1 - m) x c, (1 - m) x keep + m),
        // stored BGRA.
        const uint8_t* in = &mPixels[static_cast<size_t>(y) * w + x0];
        for (int x = 0; x < run; ++x) {
            const float m = in[x] * (1.0f / 255.0f), open = 1.0f - m;
            out[x * 4] = static_cast<uint8_t>(open * blue[x] * 255.0f + 0.5f);
            out[x * 4 + 1] = static_cast<uint8_t>(open * green[x] * 255.0f + 0.5f);
            out[x * 4 + 2] = static_cast<uint8_t>(open * red[x] * 255.0f + 0.5f);
            out[x * 4 + 3] = static_cast<uint8_t>((open * keep[x] + m) * 255.0f + 0.5f);
        }
    }
    if (!UploadBytes(&mComposite, &mCompositeWidth, &mCompositeHeight, mCompositeBytes, GL_BGRA)) return 0;
    mCompositeOf = mBuilds;
    mCompositeKey.swap(key);
    ++mCompositeBuilds;
    return mComposite;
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
        mPixels.resize(static_cast<size_t>(width) * height);
        GLint alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, mPixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return complete;
}

GLuint MaskDistanceField::Update(GLuint maskTexture, int maskWidth, int maskHeight, int targetWidth,
                                 int targetHeight, uint64_t maskSerial, const uint8_t* maskTexels,
                                 const SignedDistanceGrid* built) {
    Key key;
    key.mask = maskTexture;
    key.maskWidth = maskWidth;
    key.maskHeight = maskHeight;
    key.serial = maskSerial;
    DistanceGridSize(maskWidth, maskHeight, targetWidth, targetHeight, &key.gridWidth, &key.gridHeight);
    if (maskSerial != 0 && mTexture != 0 && key == mKey) return mTexture;
    mKey = Key{};
    if (maskTexture == 0 || maskWidth <= 0 || maskHeight <= 0 || !glIsTexture(maskTexture)) return 0;
    if (maskTexels != nullptr) {
        mPixels.resize(static_cast<size_t>(maskWidth) * maskHeight);
        for (size_t i = 0; i < mPixels.size(); ++i) mPixels[i] = maskTexels[4 * i];
    } else if (!ReadMask(maskTexture, maskWidth, maskHeight)) {
        OV_LOGE("MaskDistanceField::Update(): the mask texture %u (%d x %d) cannot be read back", maskTexture,
                maskWidth, maskHeight);
        return 0;
    }
    if (maskTexels != nullptr && built != nullptr && built->width == key.gridWidth &&
        built->height == key.gridHeight &&
        built->values.size() == static_cast<size_t>(key.gridWidth) * static_cast<size_t>(key.gridHeight)) {
        mGrid = *built;  // the vectors keep their storage
        ++mGridsTaken;
    } else {
        BuildSignedDistanceGrid(mPixels.data(), 1, maskWidth, maskWidth, maskHeight, targetWidth, targetHeight,
                                &mGrid, &mWork);
    }
    ++mBuilds;
    if (mGrid.values.empty()) return 0;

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

std::vector<float> MaskDistanceField::BandRegions(float reach) const {
    std::vector<float> rects;
    const int tilesX = mGrid.tilesX, tilesY = mGrid.tilesY;
    if (tilesX <= 0 || tilesY <= 0 || mGrid.width <= 0 || mGrid.height <= 0) return rects;
    for (int ty = 0; ty < tilesY; ++ty) {
        int start = -1;
        for (int tx = 0; tx <= tilesX; ++tx) {
            const size_t t = static_cast<size_t>(ty) * tilesX + tx;
            const bool band = tx < tilesX && mGrid.tileNearest[t] < reach && !mGrid.tilePerson[t];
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
