// Passes that read the picture back to the CPU: teeth whitening and hair dyeing.
#include <cstring>
#include <utility>
#include <vector>

#include "engine/DoubleBufferTarget.h"
#include "face/InterFacePoint.h"
#include "filters/FilterResources.h"
#include "filters/SVFilterPoint.h"
#include "filters/SVFilterTeethWhite.h"
#include "nuvik/SFDSP.h"
#include "photo/algorithms/DyeHair.h"
#include "photo/algorithms/TeethSegmenter.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "photo/render/MultiFaceMakeupRendererInternal.h"
#include "render/GLUtils.h"
#include "platform/Log.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {

constexpr const char* kHairLut = "BeautyResource/LUT64.bmp";

// An image of the dye at the size the dye reads (colour and erase maps 200 x 200, the
// dye table 512 x 512): another size is resampled (colour maps, logged) or dropped (the
// table, logged); a missing or empty path gives none.
std::unique_ptr<uint8_t[]> LoadDyeImage(const std::string& path, int size, bool resample) {
    if (path.empty()) return nullptr;
    int w = 0, h = 0;
    std::unique_ptr<uint8_t[]> pixels = LoadImagePixels(path, &w, &h);
    if (!pixels || (w == size && h == size)) return pixels;
    if (!resample) {
        OV_LOGE("MultiFaceMakeupRenderer::DyeHairPass(): %s: %dx%d, the dye table must be %dx%d; "
                "dyeing without it",
                path.c_str(), w, h, size, size);
        return nullptr;
    }
    OV_LOGW("MultiFaceMakeupRenderer::DyeHairPass(): %s: %dx%d resampled to %dx%d", path.c_str(),
            w, h, size, size);
    // The cast comes first so that the product is computed in size_t; a 200 x 200 map takes 160000
    // bytes.
    std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(size) * size * 4]);
    if (!nuvik::SFDSP::BilinearReSample(pixels.get(), w, h, out.get(), size, size, 4))
        return nullptr;
    return out;
}

}  // namespace

// Masks the teeth of each face on the CPU from photoTexture and draws the whitening over the mouth
// part of the face mesh. One face without a usable mouth box makes the result false; a face
// without dense points is skipped and does not change it.
bool MultiFaceMakeupRenderer::WhitenTeeth(GLuint photoTexture) {
    if (!mTeethWhitenOn) return true;
    if (!mTeethFilter) {
        mTeethFilter = std::make_unique<SVFilterTeethWhite>();
        mTeethFilter->Initialize();
        mTeethFilter->LoadMaterialFile(
            FilterResources::ResolveResourcePath(SVFilterTeethWhite::kTeethWhiteLut).c_str(), 0);
        mTeethFilter->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        mTeethFilter->SetOpacity(0.3f);
    }
    DoubleBuffer& db = mTarget->Buffer();
    BindToBuffer(mTeethFilter.get());
    bool all = true;
    const float W = float(mWidth), H = float(mHeight);
    for (int f = 0; f < mFaceCount; ++f) {
        // With several faces, the dense points, the renderer and the face mask must agree on the
        // face before its mesh is built. The last face stays current after the loop.
        if (mFaceCount > 1) {
            mDenseFace->SetCurrentFace(f);
            mCurrentFace = f;
            mFaceMask.SetCurrentFace(f);
        }
        const FacePoint* dense = mDenseFace->GetFacePoints(f);
        if (!dense) continue;
        TeethSegmenter segmenter;
        for (int i = 0; i < TeethSegmenter::kPointCount; ++i) {
            segmenter.points[i][0] = dense[i].x;
            segmenter.points[i][1] = dense[i].y;
        }
        int x = 0, y = 0, right = 0, bottom = 0, w = 0, h = 0;
        segmenter.BuildMouthRegions(0, mWidth, mHeight, &x, &y, &right, &bottom, &w, &h, 0);
        // The box sizes both buffers below and is read back from the texture, so it must be
        // non-empty and lie wholly inside the photo.
        if (w < 1 || h < 1 || x < 0 || y < 0 || x + w > mWidth || y + h > mHeight) {
            all = false;  // this face has no usable mouth box; the others go on
            continue;
        }
        // Starts at zero so that a failed read, which skips Segment, still leaves defined contents
        // for the blur and the upload.
        std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
        std::vector<uint8_t> box(static_cast<size_t>(w) * h * 4);
        // The target is switched to photoTexture for the read, so the segmenter sees the photo
        // passed in and not the buffer's picture. It must go back to the back texture before
        // DrawMesh.
        mTeethFilter->SetTargetTexture(photoTexture);
        const bool read = mTeethFilter->ReadPixelsRect(x, y, w, h, box.data());
        mTeethFilter->SetTargetTexture(db.BackTexture());
        if (read) segmenter.Segment(box.data(), w, h, mask.data(), 0);
        nuvik::SFDSP::BlurOneChannel(mask.data(), w, h, 3);
        LoadMask(mTeethFilter.get(), mask.data(), w, h);

        // GetTriangleMesh writes through bare pointers and gives its counts afterwards, so the
        // arrays are sized for the largest mesh first.
        mMesh.positions.assign(kMaxMeshVertices, FacePoint());
        mMesh.material.assign(kMaxMeshVertices, FacePoint());
        mMesh.indices.assign(kMaxMeshIndices, 0);
        TriangleMeshRequest request;
        request.indices = mMesh.indices.data();
        request.positions = mMesh.positions.data();
        request.texCoords = mMesh.material.data();
        // Both edges count: 622 - 392 + 1 = 231 and 910 - 804 + 1 = 107, so width and height must
        // change along with the rectangle.
        request.left = 392, request.top = 804, request.right = 622, request.bottom = 910;
        request.width = 231, request.height = 107;
        request.regionType = 2;
        mMesh.indexCount = mDenseFace->GetTriangleMesh(request);
        mMesh.vertexCount = mMesh.indexCount > 0 ? request.vertexCount : 0;
        mMesh.normalised.assign(mMesh.vertexCount, FacePoint());
        mMesh.mask.assign(mMesh.vertexCount, FacePoint());
        for (int i = 0; i < mMesh.vertexCount; ++i) {
            const FacePoint v = mMesh.positions[i];
            mMesh.normalised[i] = FacePoint(v.x / W, v.y / H);
            // Places the vertex within the mouth box: with x = 400 and w = 200, a vertex at 500
            // gets 0.5 and one at 650 gets 1.25, outside the mask.
            mMesh.mask[i] = FacePoint((v.x / W - x / W) / (w / W), (v.y / H - y / H) / (h / H));
        }
        DrawMesh(mTeethFilter.get());
    }
    return all;
}

// Reads the front texture back, lets DyeHair work on a copy for the current face, and draws the
// copy to both textures of the double buffer. The early returns leave the picture as it was.
void MultiFaceMakeupRenderer::DyeHairPass(MakeupStaticPart& part) {
    SVFilterBase* pass = part.MainPass();
    if (!pass) return;
    // Without a hair mask of this photo there is nothing known to be hair: no dye.
    if (mHairMask.empty() || mHairMaskWidth < 1 || mHairMaskHeight < 1) return;
    DoubleBuffer& db = mTarget->Buffer();
    const size_t bytes = static_cast<size_t>(mWidth) * mHeight * 4;
    std::vector<uint8_t> src(bytes), dst(bytes);
    {
        SVFilterBase reader;
        reader.Initialize();
        reader.BindSource(db.FrontTexture(), mWidth, mHeight, 0);
        reader.SetTargetFrameBuffer(db.FrameBuffer());
        reader.SetTargetTexture(db.FrontTexture());
        if (!reader.ReadPixels(src.data())) return;  // nothing to dye from
        reader.Release();
    }
    // The output starts as the picture itself, so pixels the dye does not write keep their colour.
    std::memcpy(dst.data(), src.data(), bytes);
    auto colourMap = LoadDyeImage(part.MaterialPath(), 200, true);
    auto secondMap = LoadDyeImage(part.AdditionalPath(), 200, true);
    auto eraseMap = LoadDyeImage(part.AdditionalMapPath(), 200, true);
    auto lut = LoadDyeImage(FilterResources::ResolveResourcePath(kHairLut), 512, false);
    // Opacity scales the three strengths, and the casts drop the fraction: 55 at 0.5 gives 27.
    // HairAlpha holds colour, dye, contrast in that order, while Run takes dye first.
    const float a = pass->Opacity();
    const int32_t* hair = part.HairAlpha();
    const int dye = static_cast<int>(hair[1] * a), colour = static_cast<int>(hair[0] * a),
              contrast = static_cast<int>(hair[2] * a);
    // The face being drawn dyes its own hair: its part of the mask, its points, its box.
    const int face = mCurrentFace < 0 ? 0 : mCurrentFace;
    // Kept per face between passes: top, bottom, left and right of the hair box, then from index 4
    // on values the dyer gets by pointer. A top of -1 marks a box not known yet.
    float* state = mHairDyeState[face];
    int top = static_cast<int>(state[0]), bottom = static_cast<int>(state[1]);
    int left = static_cast<int>(state[2]), right = static_cast<int>(state[3]);
    // Must be taken before Run, which gets the address of top and may change it.
    const bool boxKnown = top != -1;
    std::vector<uint8_t> mask = FaceHairMask(face);
    // Run gets a single width and height, the photo's, so a mask of another size is brought to
    // that size first.
    if (mHairMaskWidth != mWidth || mHairMaskHeight != mHeight) {
        std::vector<uint8_t> resized(static_cast<size_t>(mWidth) * mHeight);
        nuvik::SFDSP::BilinearReSample(mask.data(), mHairMaskWidth, mHairMaskHeight, resized.data(), mWidth,
                                       mHeight, 1);
        mask = std::move(resized);
    }
    const FacePoint* points = mDenseFace->GetFacePoints(face);
    if (!points) return;
    DyeHair dyer;
    dyer.Run(src.data(), dst.data(), lut.get(), &points[0].x, mWidth, mHeight, mask.data(), dye, colour,
             contrast, &top, &bottom, &left, &right, colourMap.get(), secondMap.get(),
             eraseMap.get(), &state[4], 0, boxKnown ? 1 : 0);
    state[0] = float(top);
    state[1] = float(bottom);
    state[2] = float(left);
    state[3] = float(right);
    GLuint texture = CreateTextureEx(dst.data(), mWidth, mHeight, GL_RGBA, false, false);
    if (!texture) return;
    // Both textures get the dyed picture, so a following pass finds it in whichever one it reads.
    db.DrawArrays(texture, db.FrontTexture());
    db.DrawArrays(texture, db.BackTexture());
    glDeleteTextures(1, &texture);
}

// Hands out the renderer's own buffer, not a copy, so a later read into mResultStorage replaces
// the pixels. The sizes are set after a successful read, so they stay 0 whenever the result is
// null.
uint8_t* MultiFaceMakeupRenderer::ReadPreHairImage(int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!mHairTexture || !mReadbackFilter || !mResultStorage || !mTarget) return nullptr;
    mReadbackFilter->BindSource(mHairTexture, mWidth, mHeight, 0);
    mReadbackFilter->SetTargetFrameBuffer(mTarget->Buffer().FrameBuffer());
    mReadbackFilter->SetTargetTexture(mHairTexture);
    if (!mReadbackFilter->ReadPixels(mResultStorage)) return nullptr;
    if (width) *width = mWidth;
    if (height) *height = mHeight;
    return mResultStorage;
}

}  // namespace Orvix
