// Hair mask, the beauty slider mix, the half-face view and the routines this build
// leaves out.
#include <cstring>
#include <vector>

#include "engine/DoubleBufferTarget.h"
#include "face/InterFacePoint.h"
#include "photo/render/BeautyAlphaMixPass.h"
#include "filters/SVFilterMaskMix.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "photo/render/MultiFaceMakeupRendererInternal.h"
#include "photo/algorithms/SmoothedRegionMask.h"
#include "photo/render/PhotoRegionMasks.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"

namespace Orvix {

// Keeps one hair mask for the photo plus optional per-face regions, and blends pictures on the
// GPU. Both hair setters store their input and then call ReloadHairMasks, which multiplies mask
// and region for the face in mHairFace and loads the result into that face's hair colour parts.
// MixBeautyAlpha also writes its blend back to the beautifier's CPU image, the picture that
// eyebrow erasing starts from. MixOriginalInFace works on one face at a time through a mask
// texture built on first use and kept per face.
bool MultiFaceMakeupRenderer::SetHairMask(const uint8_t* data, int width, int height,
                                          int channels) {
    if (!data) return false;
    if (channels != 1 && channels != 4) {
        OV_LOGE("MultiFaceMakeupRenderer::SetHairMask(): %d channels; a hair mask has 1 or 4",
                channels);
        return false;
    }
    if (width < 1 || height < 1) {
        OV_LOGE("MultiFaceMakeupRenderer::SetHairMask(): empty mask %dx%d", width, height);
        return false;
    }
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<uint8_t> mask(n);
    // Takes the first byte of each pixel, so a 4-channel mask is read from its first channel and
    // not from its alpha.
    for (size_t i = 0; i < n; ++i) mask[i] = data[i * channels];
    if (mHairMaskWidth == 0 && mHairMaskHeight == 0)
        PhotoRegionMasks::RefineHairMask(mask.data(), width, height);
    mHairMask = std::move(mask);
    mHairMaskWidth = width;
    mHairMaskHeight = height;
    ReloadHairMasks();
    return true;
}

void MultiFaceMakeupRenderer::SetHairRegions(std::vector<std::vector<uint8_t>> regions) {
    mHairRegions = std::move(regions);
    ResetHairState();  // the dye's boxes follow the new masks
    ReloadHairMasks();
}

std::vector<uint8_t> MultiFaceMakeupRenderer::FaceHairMask(int face) const {
    std::vector<uint8_t> mask = mHairMask;
    const size_t n = mask.size();
    if (face < 0 || face >= static_cast<int>(mHairRegions.size())) return mask;
    const std::vector<uint8_t>& region = mHairRegions[static_cast<size_t>(face)];
    if (region.size() != n) return mask;  // a region of another size restricts nothing
    // Adding 127 rounds the division to the nearest value: mask 200 with region 128 gives (25600 +
    // 127) / 255 = 100. A region value of 255 leaves the mask as it is, and 0 removes the hair
    // there.
    for (size_t i = 0; i < n; ++i) mask[i] = static_cast<uint8_t>((mask[i] * region[i] + 127) / 255);
    return mask;
}

void MultiFaceMakeupRenderer::ResetHairState() {
    for (auto& centre : mHairCentre) centre[0] = centre[1] = -1.0f;
    for (auto& state : mHairDyeState)
        for (float& v : state) v = -1.0f;
}

// Does nothing until a hair mask is set, so regions may be set first; SetHairMask then applies
// them through its own call here.
void MultiFaceMakeupRenderer::ReloadHairMasks() {
    if (mHairMask.empty()) return;
    const std::vector<uint8_t> mask = FaceHairMask(mHairFace);
    for (auto& part : mRecords[MakeupRecordIndex(mHairFace, kPositionHairColor)].parts) {
        if (!part || part->TypeCode() != kPartTypeStatic) continue;
        LoadMask(static_cast<MakeupStaticPart&>(*part).MainPass(), mask.data(), mHairMaskWidth, mHairMaskHeight);
    }
}

GLuint MultiFaceMakeupRenderer::MixBeautyAlpha(GLuint texture0, GLuint texture1, int width,
                                               int height, int alpha) {
    if (!mAlphaMixFilter) {
        mAlphaMixFilter = std::make_unique<BeautyAlphaMixPass>();
        mAlphaMixFilter->Initialize();
    }
    mAlphaMixFilter->BindSource(texture0, width, height, 0);
    mAlphaMixFilter->BindSource(texture1, width, height, 1);
    // The slider counts in percent: 50 becomes a weight of 0.5.
    mAlphaMixFilter->SetWeight(alpha * 0.01f);
    const GLuint out = mAlphaMixFilter->FilterToFBO();
    uint8_t* image = mBeautifier ? mBeautifier->WorkingImage() : nullptr;
    // The copy back needs equal sizes, because width * height * 4 bytes are written into the
    // beautifier's own buffer. If the sizes differ or the read fails, the CPU image stays as it
    // was and the texture is still returned.
    if (out && image && mBeautifier->ImageWidth() == width &&
        mBeautifier->ImageHeight() == height) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        if (mAlphaMixFilter->ReadPixels(pixels.data()))
            std::memcpy(image, pixels.data(), pixels.size());
    }
    ClearEyebrowPatches();  // the wiped brows belong to the previous base picture
    return out;
}

void MultiFaceMakeupRenderer::SetHalfFace(int face, bool on) {
    if (face >= 0 && face < kMakeupFaceCount) mHalfFace[face] = on;
}

void MultiFaceMakeupRenderer::MixOriginalInFace(GLuint photoTexture, int face) {
    if (face < 0 || face >= mFaceCount || !mTarget) return;
    const FacePoint* points = mDenseFace->GetFacePoints(face);
    if (!points) return;
    if (!mMaskMixFilter) {
        mMaskMixFilter = std::make_unique<SVFilterMaskMix>();
        mMaskMixFilter->Initialize();
    }
    DoubleBuffer& db = mTarget->Buffer();
    BindToBuffer(mMaskMixFilter.get());
    mMaskMixFilter->BindSource(photoTexture, mWidth, mHeight, 1);
    // The mask is built at a quarter of the photo size, 1000x750 for a 4000x3000 photo, to keep
    // the CPU work small. A photo side under 4 pixels gives 0 here, and nothing is drawn.
    if (mFaceMaskTextures[face] == 0) {
        const int qw = static_cast<int>(mWidth * 0.25), qh = static_cast<int>(mHeight * 0.25);
        if (qw < 1 || qh < 1) return;
        std::vector<uint8_t> mask(static_cast<size_t>(qw) * qh);
        CalcSmoothedRegionMask(&points[0].x, mask.data(), qw, qh, 0.25f);
        mFaceMaskTextures[face] = CreateTextureEx(mask.data(), qw, qh, GL_LUMINANCE,
                                                           false, false);
    }
    mMaskMixFilter->SetMaskTexture(mFaceMaskTextures[face]);
    float l, t, r, b;
    CalcSmoothedRegionRect(&points[0].x, l, t, r, b);
    mMaskMixFilter->FilterToFBO(l, t, r, b);
    // Texture coordinates are the positions divided by the photo size, so the quad touches only
    // the face rectangle and each pixel keeps its place.
    const float pos[8] = {l, b, r, b, l, t, r, t};
    const float tex[8] = {l / mWidth, b / mHeight, r / mWidth, b / mHeight,
                          l / mWidth, t / mHeight, r / mWidth, t / mHeight};
    db.DrawElements(pos, tex, 6, kQuadIndices);
}

}  // namespace Orvix
