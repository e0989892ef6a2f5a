/*
 * Measures the mean skin colour of a face on the CPU, then draws the whole frame through a
 * per-channel tone curve that moves this mean to the target colour. FilterSkinTransferToFBO drives
 * it: it sizes the buffers, picks the region, then reads the pixels back, builds the mask and
 * takes the mean, which needs both. The three steps share mRegion and store their rows packed at
 * the region's width, from the start of buffers big enough for the full frame.
 */
#include "filters/SVFilterSkinTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

// The right and bottom edges are exclusive, hence +3 there against -2 on the left for the same two
// spare pixels. Points from x = 10.4 to 20.2 give x0 = 10 - 2 = 8 and x1 = 21 + 3 = 24, so a width
// of 16 in a wide enough frame.
std::array<int, 4> PointsPixelBox(const float* xy, int count, float scaleX, float scaleY, int width,
                                  int height) {
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (int i = 0; i < count; ++i) {
        const float x = xy[2 * i] * scaleX, y = xy[2 * i + 1] * scaleY;
        // One NaN or infinite coordinate gives up the box, since it could not be turned into a
        // pixel position.
        if (!std::isfinite(x) || !std::isfinite(y)) return {0, 0, width, height};
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(std::max(left, -1e6f))) - 2);
    const int y0 = std::max(0, static_cast<int>(std::floor(std::max(top, -1e6f))) - 2);
    const int x1 = std::min(width, static_cast<int>(std::ceil(std::min(right, 1e6f))) + 3);
    const int y1 = std::min(height, static_cast<int>(std::ceil(std::min(bottom, 1e6f))) + 3);
    // Points wholly outside the frame end here too: with width 100 and x from 150 to 160, x0 is
    // 148 and x1 is 100.
    if (x1 - x0 < 1 || y1 - y0 < 1) return {0, 0, width, height};
    return {x0, y0, x1 - x0, y1 - y0};
}

SVFilterSkinTransfer::SVFilterSkinTransfer() = default;

SVFilterSkinTransfer::~SVFilterSkinTransfer() { SVFilterSkinTransfer::Release(); }

void SVFilterSkinTransfer::Initialize() {
    Release();
    mLandmarks.fill(0.0f);
    mFaceMask.reset(new (std::nothrow) CCalFaceMask());
    if (!mFaceMask) {
        OV_LOGE("SVFilterSkinTransfer::Initialize: new CCalFaceMask error !");
        Release();
    }
}

void SVFilterSkinTransfer::Release() {
    mFaceMask.reset();
    mMask.reset();
    mPixels.reset();
    // A zero size never matches a valid source, so the next run allocates the buffers again.
    mBufferWidth = 0;
    mBufferHeight = 0;
    SVFilterBase::Release();
}

namespace {

constexpr int kDensePoints = 310;     // the face's dense points, as the face mask reads them
constexpr int kLandmarkPoints = 106;  // the landmark table given with them

}  // namespace

std::array<int, 4> SkinTransferRegion(const float* dense, int width, int height) {
    // Skips 80 pairs (160 floats) and takes 28 points; the scale is 1 because they are already in
    // frame pixels.
    return PointsPixelBox(dense + 2 * 80, 108 - 80, 1.0f, 1.0f, width, height);
}

bool SVFilterSkinTransfer::GetOrigData() {
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterSkinTransfer::GetOrigData: bin fbo failed !");
        UnbindFrameBuffer();
        return false;
    }
    // Covers a step called before any run has set a region; a region left by an earlier run is
    // kept.
    if (mRegion[2] < 1 || mRegion[3] < 1) mRegion = {0, 0, mBufferWidth, mBufferHeight};
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    // CalcSkinMean expects rows without padding. At an alignment of 8, a region 5 pixels wide
    // would get 24 bytes a row instead of 20. The caller's value is put back after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(mRegion[0], mRegion[1], mRegion[2], mRegion[3], GL_RGBA, GL_UNSIGNED_BYTE, mPixels.get());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    UnbindFrameBuffer();
    return true;
}

bool SVFilterSkinTransfer::BuildSkinMask(const float* dense, const float* landmarks,
                                         const int* radius1, const int* radius2) {
    const float r1 = radius1 ? float(radius1[0]) : 0.0f;
    const float r2 = radius2 ? float(radius2[0]) : 0.0f;
    if (mRegion[2] < 1 || mRegion[3] < 1) mRegion = {0, 0, mBufferWidth, mBufferHeight};
    const int w = mRegion[2], h = mRegion[3];
    if (mFaceMask) {
        // The points in the region's pixels (a whole-pixel shift: the same mask inside it).
        std::vector<float> shiftedDense(dense, dense + 2 * kDensePoints);
        // Even entries are x and lose the region's left edge, odd ones are y and lose its top:
        // with a region at (8, 20), point (30, 50) becomes (22, 30).
        for (size_t i = 0; i < shiftedDense.size(); ++i) shiftedDense[i] -= float(mRegion[i % 2]);
        std::vector<float> shiftedLandmarks;
        if (landmarks) {
            shiftedLandmarks.assign(landmarks, landmarks + 2 * kLandmarkPoints);
            for (size_t i = 0; i < shiftedLandmarks.size(); ++i) shiftedLandmarks[i] -= float(mRegion[i % 2]);
        }
        mFaceMask->SetFaceData(shiftedDense.data(), landmarks ? shiftedLandmarks.data() : nullptr, 1, w, h, &r1, &r2);
    }
    // Without a mask builder these 255s stay, and the mean then covers the whole region.
    std::memset(mMask.get(), 255, size_t(w) * size_t(h));
    if (mFaceMask) mFaceMask->CalcFaceHullMask(mMask.get(), w, h, CCalFaceMask::kSkinFlags);
    return true;
}

bool SVFilterSkinTransfer::CalcSkinMean() {
    // 64 bits, because a 32-bit sum of bright pixels could overflow at about 16.8 million of them.
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    if (mRegion[2] < 1 || mRegion[3] < 1) mRegion = {0, 0, mBufferWidth, mBufferHeight};
    const size_t area = size_t(mRegion[2]) * size_t(mRegion[3]);
    for (size_t i = 0; i < area; ++i) {
        if (mMask[i] <= 128) continue;
        sum[0] += mPixels[4 * i];
        sum[1] += mPixels[4 * i + 1];
        sum[2] += mPixels[4 * i + 2];
        ++count;
    }
    if (count == 0) {
        OV_LOGE("SVFilterSkinTransfer::CalcSkinMean: skin pixels count = 0 !");
        // Avoids 0 / 0: the sums are 0, so the mean becomes 0 and the run still goes on to draw.
        count = 1;
    }
    for (int c = 0; c < 3; ++c) mSkinMean[size_t(c)] = float(double(sum[c]) / double(count));
    return true;
}

GLuint SVFilterSkinTransfer::FilterSkinTransferToFBO(const float* dense, GLuint /*unusedTexture*/,
                                                     const int* radius1, const int* radius2,
                                                     float targetR, float targetG, float targetB) {
    if (mSources[0] == 0 || mWidth < 1 || mHeight < 1) {
        OV_LOGE("SVFilterSkinTransfer::FilterSkinTransferToFBO: texture error !(ID = %d , width = %d , "
                "height = %d)",
                int(mSources[0]), mWidth, mHeight);
        return 0;
    }
    // Sized for the full frame, so a face box that moves or grows needs no new allocation. The
    // stored size stays 0 if allocation fails, which makes the next run try again.
    if (mBufferWidth != mWidth || mBufferHeight != mHeight) {
        mPixels.reset();
        mMask.reset();
        mBufferWidth = mBufferHeight = 0;
        const size_t area = size_t(mWidth) * size_t(mHeight);
        mPixels.reset(new (std::nothrow) uint8_t[area * 4]);
        mMask.reset(new (std::nothrow) uint8_t[area]);
        if (!mPixels || !mMask) {
            OV_LOGE("SVFilterSkinTransfer::FilterSkinTransferToFBO: new byte error !");
            mPixels.reset();
            mMask.reset();
            return 0;
        }
        mBufferWidth = mWidth;
        mBufferHeight = mHeight;
        ++mAllocations;
    }
    if (mBufferWidth < 1 || mBufferHeight < 1 || !mPixels || !mMask) {
        OV_LOGE("SVFilterSkinTransfer::FilterSkinTransferToFBO: image data error !");
        return 0;
    }
    if (dense == nullptr || radius1 == nullptr || radius2 == nullptr) {
        OV_LOGE("SVFilterSkinTransfer::FilterSkinTransferToFBO: parameters is nullptr !");
        return 0;
    }
    mRegion = SkinTransferRegion(dense, mBufferWidth, mBufferHeight);
    // The read-back must precede the draw below, which writes to the same output and would replace
    // the pixels to be measured.
    if (!GetOrigData() || !BuildSkinMask(dense, mLandmarks.data(), radius1, radius2) || !CalcSkinMean())
        return 0;

    const float target[3] = {targetR, targetG, targetB};
    float diff[3], mean[3], rec[3], recOneMinus[3];
    // With a mean of 150 and a target of 200, diff is 50 / 255 = 0.196, mean 0.588, rec 1.7 and
    // recOneMinus 255 / 105 = 2.43. Means of exactly 0 or 1 use a factor of 1 instead of dividing
    // by zero. CalcSkinMean rewrites mSkinMean on each run, so scaling it here does not build up.
    for (int c = 0; c < 3; ++c) {
        const float m = mSkinMean[size_t(c)];
        diff[c] = (target[c] - m) / 255.0f;
        mean[c] = m / 255.0f;
        rec[c] = mean[c] != 0.0f ? 1.0f / mean[c] : 1.0f;
        recOneMinus[c] = mean[c] != 1.0f ? 1.0f / (1.0f - mean[c]) : 1.0f;
        mSkinMean[size_t(c)] = mean[c];
    }

    mProgram = TakeProgram(kProgramType);
    if (!mProgram || mProgram->Program() == 0) {
        OV_LOGE("SVFilterSkinTransfer::FilterSkinTransferToFBO: m_RefProgram = 0 !");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterSkinTransfer::FilterSkinTransferToFBO: bin fbo failed !");
        UnbindFrameBuffer();
        return 0;
    }
    // The vertex arrays below are client memory, which GL reads as such only with no array buffer
    // bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("s_texture", 0);
    static const char* const kDiff[3] = {"u_fDiffR", "u_fDiffG", "u_fDiffB"};
    static const char* const kMean[3] = {"u_fMeanR", "u_fMeanG", "u_fMeanB"};
    static const char* const kRec[3] = {"u_fRecMeanR", "u_fRecMeanG", "u_fRecMeanB"};
    static const char* const kRecOne[3] = {"u_fRecOneMinusMeanR", "u_fRecOneMinusMeanG",
                                           "u_fRecOneMinusMeanB"};
    for (int c = 0; c < 3; ++c) {
        mProgram->SetUniform1f(kDiff[c], diff[c]);
        mProgram->SetUniform1f(kMean[c], mean[c]);
        mProgram->SetUniform1f(kRec[c], rec[c]);
        mProgram->SetUniform1f(kRecOne[c], recOneMinus[c]);
    }
    // Clip coordinates covering the full viewport, so no projection is set; the curve is drawn
    // over the whole frame, not just the measured region.
    const float positions[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    mProgram->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    mProgram->DisableVertexAttribArray("a_position");
    mProgram->DisableVertexAttribArray("a_texcoord");
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
