/*
 * Turns a grey gloss picture into a strength-scaled texture and stretches it over the rectangle
 * around a mask. Reset reads the table and sets the ready flag that SetIntensity and Apply test,
 * so it has to come first. Build derives the texture from the untouched table, so repeated
 * intensity changes do not add up.
 */
#include "parts/lipstick/LipGlossTexture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "filters/FilterResources.h"
#include "nuvik/SFDSP.h"
#include "platform/Log.h"
#include "render/ImageLoader.h"

namespace Orvix {

std::string LipGlossTexture::TablePath() {
    return FilterResources::ResolveResourcePath("BeautyResource/lip_gloss.png");
}

void LipGlossTexture::Reset() {
    mTable.clear();
    mTexture.clear();
    mReady = false;
    mShape[0] = 0.95f;
    mShape[1] = 0.1f;
    mIntensity = 0.7f;
    const std::string path = TablePath();
    int w = 0, h = 0;
    std::unique_ptr<uint8_t[]> rgba = LoadImagePixels(path, &w, &h);
    if (!rgba) {
        OV_LOGE("LipGlossTexture::Reset(): %s: cannot read the gloss table", path.c_str());
        return;
    }
    // Checked before the copy, because the loop below indexes rgba by the fixed layout.
    if (w != kWidth || h != kHeight) {
        OV_LOGE("LipGlossTexture::Reset(): %s: gloss table is %dx%d, expected %dx%d", path.c_str(), w,
                h, kWidth, kHeight);
        return;
    }
    mTable.resize(static_cast<size_t>(kWidth * kHeight));
    for (size_t i = 0; i < mTable.size(); ++i) mTable[i] = rgba[i * 4];
    mReady = true;
    Build();
}

void LipGlossTexture::SetIntensity(float value) {
    if (!mReady) return;
    mIntensity = value;
    Build();
}

void LipGlossTexture::Build() {
    mTexture.resize(mTable.size());
    for (size_t i = 0; i < mTable.size(); ++i) {
        // The product is cut, not rounded: 201 at 0.5 gives 100; 200 at 1.5 gives 300, held at
        // 255.
        const float v = static_cast<float>(mTable[i]) * mIntensity;
        mTexture[i] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
}

bool LipGlossTexture::Apply(const uint8_t* luma, const uint8_t* mask, uint8_t* output, int w,
                            int h) const {
    if (!luma || !mask || !output || w <= 0 || h <= 0 || !mReady) return false;
    std::memset(output, 0, static_cast<size_t>(w) * static_cast<size_t>(h));
    // The box starts inverted, so right stays -1 for an empty mask and the cleared output counts
    // as success.
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[y * w + x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return true;
    const int bw = right - left + 1, bh = bottom - top + 1;
    std::vector<uint8_t> fitted(static_cast<size_t>(bw * bh));
    // The whole picture is stretched to the box, so box pixels outside the mask's shape receive
    // gloss too.
    nuvik::SFDSP::BilinearReSample(mTexture.data(), kWidth, kHeight, fitted.data(), bw, bh, 1);
    for (int y = 0; y < bh; ++y)
        std::memcpy(output + (top + y) * w + left, fitted.data() + y * bw, static_cast<size_t>(bw));
    return true;
}

}  // namespace Orvix
