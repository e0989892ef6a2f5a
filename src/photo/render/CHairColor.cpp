/*
 * Recolours the hair of a still image by running the static parts of a record one after another,
 * then lays the result over a source through a mask. CreateTextures uploads the image and the
 * mask; for GPU items Dye reads the working texture, draws into the dyed texture and copies back;
 * Compose blends the dyed texture in. Init comes first, because it builds the passes and the frame
 * buffer that the later steps share. Dye deletes the working texture at its end, so another dye
 * needs CreateTextures again.
 */
#include "photo/render/CHairColor.h"

#include <cstring>

#include "filters/COVMaskClear.h"
#include "filters/COVMaskSelect.h"
#include "filters/FilterResources.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "parts/generic/MakeupStaticPart.h"
#include "photo/algorithms/DyeHair.h"
#include "photo/render/HairColorPasses.h"
#include "platform/Log.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {

// Zeroing the name makes a second call on the same variable do nothing.
void Delete(GLuint* texture) {
    if (*texture) glDeleteTextures(1, texture);
    *texture = 0;
}

// An empty path gives null without a load attempt. The picture's size is dropped, so the caller
// receives the bytes alone.
std::unique_ptr<uint8_t[]> LoadIf(const std::string& path) {
    if (path.empty()) return nullptr;
    int w = 0, h = 0;
    return LoadImagePixels(path, &w, &h);
}

const uint16_t kQuad[6] = {0, 1, 2, 1, 2, 3};
// Vertices 0 to 3 are the corners, 4 is the centre, and 5 to 8 lie level with it on the edges y =
// 0, y = H, x = 0 and x = W. Each quarter of the image round the centre takes two triangles.
const uint16_t kNine[24] = {0, 6, 7, 7, 6, 4, 4, 6, 1, 4, 1, 8, 7, 4, 2, 2, 4, 5, 5, 4, 8, 5, 8, 3};

}  // namespace

CHairColor::CHairColor() = default;

// Needs the GL context current, as it deletes textures and the frame buffer.
CHairColor::~CHairColor() {
    DeleteImageTextures();
    Delete(&mEraserTexture);
    Delete(&mSelectedMask);
    Delete(&mClearedMask);
    Delete(&mExtraHairMask);
    if (mFrameBuffer) glDeleteFramebuffers(1, &mFrameBuffer);
    mRecord.parts.clear();
}

void CHairColor::DeleteImageTextures() {
    Delete(&mImageTexture);
    Delete(&mWorkingTexture);
    Delete(&mDyedTexture);
    Delete(&mSpareTexture);
}

// Passing the texture already held keeps it. Another name deletes the held one first, so 0 turns
// off the merging in UpdateHairMask and Compose.
void CHairColor::SetExtraHairMask(GLuint texture) {
    if (texture != mExtraHairMask) Delete(&mExtraHairMask);
    mExtraHairMask = texture;
}

// points310 must hold 620 floats, which are copied. A null argument leaves the earlier value in
// place, so points and rectangle can be set separately.
void CHairColor::SetFaceData(const float* points310, const float rect[4]) {
    if (points310) mFacePoints.assign(points310, points310 + 310 * 2);
    if (rect) std::memcpy(mFaceRect, rect, sizeof(mFaceRect));
}

// Run this before CreateTextures: the two mask brushes made here get their textures only when
// CreateTextures or UpdateHairMask binds them. A missing brush image does not stop the rest of the
// setup.
void CHairColor::Init() {
    const std::string brush = FilterResources::ResolveResourcePath(kBrushImage);
    int w = 0, h = 0;
    std::unique_ptr<uint8_t[]> pixels = LoadImagePixels(brush, &w, &h);
    Delete(&mEraserTexture);
    if (pixels)
        mEraserTexture = CreateTextureEx(pixels.get(), w, h, GL_RGBA, false, true);
    else
        OV_LOGE("CHairColor::Init(): %s: brush image missing; the hair brushes stamp nothing",
                brush.c_str());
    if (!mFrameBuffer) glGenFramebuffers(1, &mFrameBuffer);
    mCopyPass = std::make_unique<CHairColorFilterBase>();
    mCopyPass->Initialize();
    mEraserPass = std::make_unique<HairColorFilterEraser>();
    mEraserPass->Initialize();
    mMaskSelect = std::make_unique<COVMaskSelect>();
    mMaskSelect->InitMaskProgram();
    mMaskClear = std::make_unique<COVMaskClear>();
    mMaskClear->InitMaskProgram();
    mMaskMixPass = std::make_unique<CHairColorFilterMaskMix>();
    mMaskMixPass->Initialize();
}

void CHairColor::CreateTextures(const uint8_t* image, int width, int height, const uint8_t* mask,
                                int maskWidth, int maskHeight) {
    // Bad input returns before anything is deleted, so the previous image and masks stay in place.
    if (!image || !mask || width < 1 || height < 1 || maskWidth < 1 || maskHeight < 1) return;
    DeleteImageTextures();
    mImageTexture = CreateTextureEx(image, width, height, GL_RGBA, false, false);
    if (!mImageTexture) {
        OV_LOGE("cannot create OriginalTextureID ");
        return;
    }
    mDyedTexture = CreateTexture(width, height);
    mSpareTexture = CreateTexture(width, height);
    // The image is uploaded a second time because Dye overwrites and finally deletes this copy,
    // while mImageTexture keeps the picture undyed.
    mWorkingTexture = CreateTextureEx(image, width, height, GL_RGBA, false, false);
    Delete(&mSelectedMask);
    Delete(&mClearedMask);
    mSelectedMask = CreateTextureEx(mask, maskWidth, maskHeight, GL_RGBA, false, false);
    mClearedMask = CreateTextureEx(mask, maskWidth, maskHeight, GL_RGBA, false, false);
    if (!mSelectedMask || !mClearedMask) {
        OV_LOGE("cannot create HairMask ");
        return;
    }
    if (mMaskSelect) mMaskSelect->BindSource(mSelectedMask, maskWidth, maskHeight, 0);
    if (mMaskClear) mMaskClear->BindSource(mClearedMask, maskWidth, maskHeight, 0);
    // The sizes change only after the checks above; an early return keeps the previous ones.
    mWidth = width, mHeight = height, mMaskWidth = maskWidth, mMaskHeight = maskHeight;
}

// Replaces the two masks alone; the image textures and their size stay, so a dyed image survives a
// change of mask.
void CHairColor::UpdateHairMask(const uint8_t* mask, int maskWidth, int maskHeight) {
    if (!mask || maskWidth < 1 || maskHeight < 1) return;
    Delete(&mSelectedMask);
    Delete(&mClearedMask);
    mSelectedMask = CreateTextureEx(mask, maskWidth, maskHeight, GL_RGBA, true, false);
    mClearedMask = CreateTextureEx(mask, maskWidth, maskHeight, GL_RGBA, true, false);
    if (!mSelectedMask || !mClearedMask) {
        OV_LOGE("cannot create HairMask ");
        return;
    }
    if (mMaskSelect) mMaskSelect->BindSource(mSelectedMask, maskWidth, maskHeight, 0);
    if (mMaskClear) mMaskClear->BindSource(mClearedMask, maskWidth, maskHeight, 0);
    mMaskWidth = maskWidth, mMaskHeight = maskHeight;
    if (!mExtraHairMask || !mMaskMixPass || !mCopyPass) return;
    // Merge: the selected mask limited by the extra mask into the cleared mask, then
    // copied back into the selected mask.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // A texture must not be sampled while it is the render target, so the merge writes into the
    // other mask and is then copied back, leaving both alike. CopyInto does not fit here because
    // it binds the image's size, not the mask's.
    mMaskMixPass->BindSource(mSelectedMask, maskWidth, maskHeight, 0);
    mMaskMixPass->SetExtraTexture(mExtraHairMask, 0);
    mMaskMixPass->SetTargetFrameBuffer(fbo);
    mMaskMixPass->SetTargetTexture(mClearedMask);
    mMaskMixPass->FilterToFBO();
    mCopyPass->BindSource(mClearedMask, maskWidth, maskHeight, 0);
    mCopyPass->SetTargetFrameBuffer(fbo);
    mCopyPass->SetTargetTexture(mSelectedMask);
    mCopyPass->FilterToFBO();
    glDeleteFramebuffers(1, &fbo);
}

// Works at image size through the shared frame buffer. It does not test mCopyPass itself; Dye does
// that before any path leads here.
void CHairColor::CopyInto(GLuint source, GLuint target) {
    mCopyPass->BindSource(source, mWidth, mHeight, 0);
    mCopyPass->SetTargetFrameBuffer(mFrameBuffer);
    mCopyPass->SetTargetTexture(target);
    mCopyPass->FilterToFBO();
}

void CHairColor::Dye() {
    if (!mCopyPass) return;
    if (!mWorkingTexture) {
        // Each dye consumes the working image; dyeing a stale one would draw garbage.
        OV_LOGE("CHairColor::Dye(): no working image (CreateTextures before each dye)");
        return;
    }
    std::vector<MakeupStaticPart*> items;
    for (auto& part : mRecord.parts)
        if (part && part->TypeCode() == kPartTypeStatic)
            items.push_back(static_cast<MakeupStaticPart*>(part.get()));
    const float strength = static_cast<float>(mRecord.defaultAlpha);
    for (MakeupStaticPart* item : items) {
        const int type = item->FilterType();
        if (type != 52 && type != 20) {
            if (item->Operation() == 2) DyeOnCpu(*item);
            continue;
        }
        // Passes are kept by filter type, so a program is set up once and reused by later items
        // and later dyes.
        auto& pass = mDyePasses[type];
        if (!pass) {
            if (type == 52)
                pass = std::make_unique<CHairColorFilterDyeHairNormal>();
            else
                pass = std::make_unique<CHairColorFilterDyeHairColor>();
            pass->Initialize();
        }
        // The textures must be loaded before RunMode, which hands them to the pass.
        item->LoadMaterialTexture(item->MaterialPath());
        item->LoadAdditionalTexture(item->AdditionalPath());
        // The dye's lookup map ("AdditionalTexture") is sampled with mipmaps.
        item->LoadAdditionalMapTexture(item->AdditionalMapPath(), true);
        const float* c = item->Colour();
        pass->SetColor(c[0], c[1], c[2], c[3]);
        // A strength of 80 and an item opacity of 0.5 give 80 x 0.5 x 0.01 = 0.4.
        pass->SetOpacity(strength * item->Opacity() * 0.01f);
        pass->BindSource(mWorkingTexture, mWidth, mHeight, 0);
        pass->SetTargetFrameBuffer(mFrameBuffer);
        pass->SetTargetTexture(mDyedTexture);
        RunMode(*item, pass.get(), item->Operation());
    }
    // Runs even when the record held no static part. The name becomes 0, which is what the check
    // at the top of Dye detects.
    Delete(&mWorkingTexture);
}

void CHairColor::RunMode(MakeupStaticPart& item, CHairColorDyePass* pass, int mode) {
    if (mode == 2) {
        DyeOnCpu(item);
        return;
    }
    if (mode != 0 && mode != 1) return;
    // The mask is only tested here, not bound: the dye covers the whole image, and Compose limits
    // it to the hair.
    if (mode == 0 && !mClearedMask) return;
    if (item.MaterialTexture()) pass->SetExtraTexture(item.MaterialTexture(), 0);
    // Always this item's map (none when it has none): never an earlier item's.
    pass->SetExtraTexture(item.AdditionalMapTexture(), 1);
    if (pass->ReadsLookupMap() && !LookupMapUsable(item, pass->GetFilterType())) {
        CopyInto(mWorkingTexture, mDyedTexture);  // the dye of this item leaves the image as it is
        return;
    }
    const float W = float(mWidth), H = float(mHeight);
    if (mode == 0) {
        const float pos[8] = {0, H, W, H, 0, 0, W, 0};
        const float tex[8] = {0, 1, 1, 1, 0, 0, 1, 0};
        // A failed draw skips the copy back, so the next item starts from the working image as it
        // was before this one.
        if (!pass->FilterToFBOMesh(pos, tex, tex, tex, 6, kQuad)) return;
    } else {
        const float cx = mCentre[0], cy = mCentre[1];
        // Texture coordinates are the positions divided by the size, so moving the centre reshapes
        // the triangles without shifting the picture: with W = 200, cx = 50 gives u = 0.25. At the
        // default centre (0, 0) six triangles collapse, and the other two still cover the image.
        const float pos[18] = {0, H, W, H, 0, 0, W, 0, cx, cy, cx, 0, cx, H, 0, cy, W, cy};
        float tex[18];
        for (int i = 0; i < 9; ++i) tex[2 * i] = pos[2 * i] / W, tex[2 * i + 1] = pos[2 * i + 1] / H;
        if (!pass->FilterToFBOMesh(pos, tex, tex, tex, 24, kNine)) return;
    }
    // Copying back makes the dyes add up: a second GPU item reads the first one's result as its
    // source.
    CopyInto(mDyedTexture, mWorkingTexture);
}

// A named map without a texture gets its own message. The other cases, including no path and no
// map, go to LookupMapProblem, where an empty text means usable.
bool CHairColor::LookupMapUsable(const MakeupStaticPart& item, int kind) {
    // As the blend passes check theirs: a map that is missing or not 64 x 64 would mix
    // black or a misread grade into the hair.
    const GLuint map = item.AdditionalMapTexture();
    const std::string& path = item.AdditionalMapPath();
    std::string problem;
    if (map == 0 && !path.empty())
        problem = "does not load (missing, or not a readable picture)";
    else
        problem = SVFilterPhotoshopBlender::LookupMapProblem(map);
    if (problem.empty()) return true;
    const std::string file = item.ConfigFile().empty() ? std::string("(hair colour record)") : item.ConfigFile();
    const std::string origin = file + ": \"AdditionalTexture\" = \"" + path + "\"";
    OV_LOGE("CHairColor::Dye(): %s",
            SVFilterPhotoshopBlender::LookupMapRefusal(kind, origin, map, problem).c_str());
    return false;
}

void CHairColor::DyeOnCpu(MakeupStaticPart& item) {
    if (!mWorkingTexture || mWidth < 1 || mHeight < 1) return;
    // The cast comes first so that the product is computed in size_t and not in int; 1000 x 500
    // pixels need 2,000,000 bytes.
    const size_t bytes = static_cast<size_t>(mWidth) * mHeight * 4;
    std::vector<uint8_t> image(bytes), output(bytes);
    {
        SVFilterBase reader;
        reader.Initialize();
        reader.BindSource(mImageTexture, mWidth, mHeight, 0);
        reader.SetTargetFrameBuffer(mFrameBuffer);
        reader.SetTargetTexture(mWorkingTexture);
        if (!reader.ReadPixels(image.data())) {
            OV_LOGE("CHairColor::Dye(): the working image could not be read; item skipped");
            return;
        }
        reader.Release();
    }
    // Starting from a copy means that pixels the dyer does not write keep the input image.
    output = image;
    auto colour = LoadIf(item.MaterialPath());
    auto second = LoadIf(item.AdditionalPath());
    auto erase = LoadIf(item.AdditionalMapPath());
    auto lut = LoadIf(FilterResources::ResolveResourcePath(kDyeTable));
    const float f = mRecord.defaultAlpha * 0.01f * item.Opacity();
    // One byte per pixel, all 255: the hair mask plays no part in this step and is applied later
    // by Compose.
    std::vector<uint8_t> mask(static_cast<size_t>(mWidth) * mHeight, 255);
    const int32_t* hair = item.HairAlpha();
    // The rectangle is stored as left, top, right, bottom. The dyer gets pointers to these local
    // copies, so its changes do not reach mFaceRect.
    int top = static_cast<int>(mFaceRect[1]), bottom = static_cast<int>(mFaceRect[3]);
    int left = static_cast<int>(mFaceRect[0]), right = static_cast<int>(mFaceRect[2]);
    DyeHair dyer;
    // The three hair amounts go in the order 1, 0, 2, scaled by f and cut to whole numbers: 33
    // with f = 0.4 is 13.2 and passes as 13.
    dyer.Run(image.data(), output.data(), lut.get(), mFacePoints.data(), mWidth, mHeight,
             mask.data(), static_cast<int>(hair[1] * f), static_cast<int>(hair[0] * f),
             static_cast<int>(hair[2] * f), &top, &bottom, &left, &right, colour.get(),
             second.get(), erase.get(), mSplitLine, 1, 1);
    GLuint texture = CreateTextureEx(output.data(), mWidth, mHeight, GL_RGBA, false, false);
    if (!texture) return;
    // Drawing into the existing dyed texture keeps its name valid for callers that got it from
    // DyedTexture().
    CopyInto(texture, mDyedTexture);
    glDeleteTextures(1, &texture);
}

void CHairColor::Compose(GLuint source, GLuint destination, GLuint mask, GLuint frameBuffer) {
    if (!source || !destination || !mask || !mEraserPass || !mDyedTexture) return;
    // A frame buffer of 0 selects the object's own, so this call cannot target the default frame
    // buffer.
    const GLuint fbo = frameBuffer ? frameBuffer : mFrameBuffer;
    GLuint merged = 0;
    if (mExtraHairMask && mMaskMixPass && mMaskWidth > 0 && mMaskHeight > 0) {
        // The merge goes into a temporary texture, so the caller's mask is not altered; the mask
        // is bound at the stored mask size and should match it.
        merged = CreateTexture(mMaskWidth, mMaskHeight);
        GLuint temp = 0;
        glGenFramebuffers(1, &temp);
        mMaskMixPass->BindSource(mask, mMaskWidth, mMaskHeight, 0);
        mMaskMixPass->SetExtraTexture(mExtraHairMask, 0);
        mMaskMixPass->SetTargetFrameBuffer(temp);
        mMaskMixPass->SetTargetTexture(merged);
        mMaskMixPass->FilterToFBO();
        glDeleteFramebuffers(1, &temp);
        mask = merged;
    }
    mEraserPass->BindSource(source, mWidth, mHeight, 0);
    mEraserPass->SetExtraTexture(mDyedTexture, 1);
    mEraserPass->SetExtraTexture(mask, 2);
    mEraserPass->SetTargetFrameBuffer(fbo);
    mEraserPass->SetTargetTexture(destination);
    mEraserPass->FilterToFBO();
    // Deleted only after the eraser pass has sampled it; without a merge the name is 0 and nothing
    // happens.
    Delete(&merged);
}

}  // namespace Orvix
