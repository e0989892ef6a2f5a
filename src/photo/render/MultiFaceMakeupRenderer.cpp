/*
 * Renders makeup for up to five faces onto a photo, pass by pass, in a pair of textures where one
 * is read while the other is written. SetInput() takes the photo's size and faces,
 * SetMakingUpPart() fills the records for each face and position, and Render() walks those records
 * and reads the picture back. Passes run over all faces before the next one starts, and snapshots
 * between them feed later steps. The current face, the mask copies and the overlay flags are
 * shared state that SelectFace() sets for the dispatch that follows. The GL work needs a current
 * context.
 */
#include "photo/render/MultiFaceMakeupRenderer.h"

#include <GL/glew.h>

#include <cstring>

#include "engine/DoubleBufferTarget.h"
#include "face/EyeBrowRefinement.h"
#include "face/InterFacePoint.h"
#include "photo/render/BeautyAlphaMixPass.h"
#include "filters/SVFilterEraser.h"
#include "filters/SVFilterMaskMix.h"
#include "filters/SVFilterPoint.h"
#include "nuvik/SFDSP.h"
#include "parts/generic/MakeupStaticPart.h"
#include "photo/render/MultiFaceMakeupRendererInternal.h"
#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "reshape/CGLFaceLiftPreview.h"

namespace Orvix {

namespace {

// Zeroing the name makes a second call harmless and marks the texture as absent, which is how the
// callers drop a cached one.
void DeleteTex(GLuint* texture) {
    if (*texture) glDeleteTextures(1, texture);
    *texture = 0;
}

}  // namespace

// Copies the interleaved x, y pairs into the mesh, so the caller's arrays may go away afterwards.
// Each coordinate array must hold 2 x vertices floats, and the indices are taken over unchecked,
// so they have to stay below the vertex count.
void MultiFaceMakeupRenderer::PartMesh::SetQuad(const float* pos, const float* src,
                                                const float* mat, const float* msk, int vertices,
                                                const uint16_t* idx, int count) {
    positions.resize(vertices);
    normalised.resize(vertices);
    material.resize(vertices);
    mask.resize(vertices);
    for (int i = 0; i < vertices; ++i) {
        positions[i] = FacePoint(pos[2 * i], pos[2 * i + 1]);
        normalised[i] = FacePoint(src[2 * i], src[2 * i + 1]);
        material[i] = FacePoint(mat[2 * i], mat[2 * i + 1]);
        mask[i] = FacePoint(msk[2 * i], msk[2 * i + 1]);
    }
    indices.assign(idx, idx + count);
    vertexCount = vertices;
    indexCount = count;
}

MultiFaceMakeupRenderer::MultiFaceMakeupRenderer() { ResetHairState(); }

MultiFaceMakeupRenderer::~MultiFaceMakeupRenderer() {
    for (auto& record : mRecords) record.parts.clear();
    DeleteTex(&mBeforeMakeupTexture);
    DeleteTex(&mAfterHairTexture);
    DeleteTex(&mHairTexture);
    for (GLuint& t : mFaceMaskTextures) DeleteTex(&t);
}

// Starts a new photo. The dense face and the beautifier are kept as plain pointers, so they must
// outlive their use here. Makeup records are not cleared, but what was derived from the old photo
// is: the hair mask and regions, the half-face masks and the eyebrow patches.
bool MultiFaceMakeupRenderer::SetInput(CInterFacePoint* denseFace, MakeupBeautySource* beautifier,
                                       int width, int height) {
    mWidth = width;
    mHeight = height;
    if (!denseFace || width < 1 || height < 1 ||
        static_cast<long long>(width) * height < 1) {
        OV_LOGE("MultiFaceMakeupRenderer::SetInput(): %s", !denseFace ? "no dense face"
                                                                      : "empty photo size");
        return false;
    }
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    if (pool) pool->PreloadPrograms();
    mTarget = std::make_unique<DoubleBufferTarget>();
    mDenseFace = denseFace;
    mBeautifier = beautifier;
    mFaceCount = denseFace->FaceCount();
    // Records and per-face arrays have room for kMakeupFaceCount faces, so further faces get no
    // makeup.
    if (mFaceCount > kMakeupFaceCount) mFaceCount = kMakeupFaceCount;
    // This needs the size, the dense face and the face count set above, as it copies the points of
    // all counted faces.
    RefreshMaskCopies(0);
    mCurrentFace = mFaceCount > 0 ? 0 : -1;
    if (mFaceCount > 0) mDenseFace->SetCurrentFace(0);
    // The mask of the previous photo does not belong to this one: a hair colour waits for
    // the new photo's mask.
    mHairMask.clear();
    mHairMaskWidth = mHairMaskHeight = 0;
    mHairRegions.clear();
    mHairFace = 0;
    ResetHairState();
    if (!mAlphaMixFilter) {
        mAlphaMixFilter = std::make_unique<BeautyAlphaMixPass>();
        mAlphaMixFilter->Initialize();
    }
    for (GLuint& t : mFaceMaskTextures) DeleteTex(&t);
    for (auto& patch : mEyebrowPatches) patch = EyebrowPatch();
    return true;
}

// Call it after SetInput(), whose size the buffer has to match. The buffer is borrowed and filled
// at the end of Render(). A refused buffer also drops the one set before, so nothing is written to
// a buffer of another photo's size.
bool MultiFaceMakeupRenderer::SetResultStorage(uint8_t* rgba, int width, int height) {
    if (width != mWidth || height != mHeight || !rgba) {
        OV_LOGI("SetResultStorage Check Error ! input %dx%d != %dx%d", width, height, mWidth,
                mHeight);
        OV_LOGE("MultiFaceMakeupRenderer::SetResultStorage(): a %dx%d buffer for a %dx%d photo is "
                "refused; no result storage is kept",
                width, height, mWidth, mHeight);
        mResultStorage = nullptr;
        return false;
    }
    mResultStorage = rgba;
    return true;
}

// mMaskedFilters is keyed by filter pointer, so entries have to go before their parts do.
// Otherwise the set would keep pointers to filters that are gone.
void MultiFaceMakeupRenderer::ForgetFilters(MakeupPositionRecord& record) {
    for (auto& part : record.parts) {
        if (part && part->TypeCode() == kPartTypeStatic)
            mMaskedFilters.erase(static_cast<MakeupStaticPart&>(*part).MainPass());
    }
}

void MultiFaceMakeupRenderer::ClearPosition(int face, int position) {
    if (face < 0 || position < 0 || position >= kMakeupPositionCount) return;
    if (face >= kMakeupFaceCount) return;
    // The photo's one hair colour is its face's: another face's look leaves it alone.
    if (position == kPositionHairColor && face != mHairFace) return;
    MakeupPositionRecord& record = mRecords[MakeupRecordIndex(face, position)];
    ForgetFilters(record);
    record.parts.clear();
}

void MultiFaceMakeupRenderer::SetMakingUpPart(const MakeupPositionRecord& source, int face,
                                              int position) {
    OV_LOGI("SetMakingUpPart nFaceIndex %d position %d ", face, position);
    if (face < 0) return;
    if (face >= kMakeupFaceCount || position < 0 || position >= kMakeupPositionCount) {
        OV_LOGE("MultiFaceMakeupRenderer::SetMakingUpPart(): face %d position %d out of range",
                face, position);
        return;
    }
    // The order matters, since ClearPosition() ignores hair colour for any face but mHairFace. The
    // old colour is cleared under the old face, then the new face is noted, so that the general
    // call below passes that check as well.
    if (position == kPositionHairColor) {
        ClearPosition(mHairFace, position);
        mHairFace = face;  // the hair colour dyes this face's hair from now on
    }
    ClearPosition(face, position);
    MakeupPositionRecord& target = mRecords[MakeupRecordIndex(face, position)];
    target.defaultAlpha = source.defaultAlpha;
    target.hasEyebrowPoints = source.hasEyebrowPoints;
    target.eyebrowPoints = source.eyebrowPoints;
    OV_LOGI("SetMakingUpPart vectorsize %d makeupAlpha %d HaveEyeBrowPoint %d",
            static_cast<int>(source.parts.size()), source.defaultAlpha,
            source.hasEyebrowPoints ? 1 : 0);
    // The macros expand to 4 x 256 = 1024 bytes, one for each pixel of a 32 x 32 mask.
    static const uint8_t kWhite[32 * 32] = {
#define OV_W16 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255
#define OV_W64 OV_W16, OV_W16, OV_W16, OV_W16
#define OV_W256 OV_W64, OV_W64, OV_W64, OV_W64
        OV_W256, OV_W256, OV_W256, OV_W256
#undef OV_W256
#undef OV_W64
#undef OV_W16
    };
    for (const auto& part : source.parts) {
        if (!part) {
            // Empty slots are kept so that part indices stay the same as in the source record.
            target.parts.emplace_back();
            continue;
        }
        std::unique_ptr<MakeupPart> clone = part->Clone();
        // The cast below is unchecked, so ApplyMipmapRule() may return true only for a static
        // part.
        if (clone && ApplyMipmapRule(*clone)) {
            auto& sp = static_cast<MakeupStaticPart&>(*clone);
            sp.SetNeedMask(true);
            sp.Prepare();  // the passes and textures again, with the mask and mipmap marks
            // A mask of full white stands in until a real one is loaded, since the part is now
            // marked as needing a mask.
            if (sp.MainPass()) sp.MainPass()->LoadMaskData(kWhite, 32, 32);
        }
        target.parts.push_back(std::move(clone));
    }
}

// Recolours the static parts of a position and skips other kinds. True only means that the face
// and position were in range; a position without static parts returns it too. Faces are checked
// against the photo's count, so SetInput() has to come first.
bool MultiFaceMakeupRenderer::SetPositionColour(int position, int face, float r, float g,
                                                float b, float a, float opacity) {
    if (face < 0 || face >= mFaceCount || position < 0 || position >= kMakeupPositionCount)
        return false;
    const float colour[4] = {r, g, b, a};
    for (auto& part : mRecords[position + face * kMakeupPositionCount].parts) {
        if (!part || part->TypeCode() != kPartTypeStatic) continue;
        auto& sp = static_cast<MakeupStaticPart&>(*part);
        sp.SetColour(colour);
        sp.SetOpacity(opacity);
    }
    return true;
}

// The dense points have to be interpolated before the copies are refreshed, because the copies are
// taken from them.
void MultiFaceMakeupRenderer::UpdateFacePoints(const float* landmarks106, int face) {
    if (!mDenseFace || !landmarks106 || face < 0 || face >= mFaceCount) return;
    mDenseFace->InterpolateFace(landmarks106, face, kLandmarkCount106);
    RefreshMaskCopies(face);
    // The half-face mask was made from the old points.
    DeleteTex(&mFaceMaskTextures[face]);
}

// Copies the points of all faces into the mask builder; the argument only chooses which face is
// current afterwards. It has to be repeated whenever the dense points change, or masks would
// follow the old shape.
void MultiFaceMakeupRenderer::RefreshMaskCopies(int face) {
    if (!mDenseFace || mFaceCount < 1) return;
    std::vector<float> dense(static_cast<size_t>(mFaceCount) * kDensePointCount * 2);
    std::vector<float> marks(static_cast<size_t>(mFaceCount) * kLandmarkCount106 * 2);
    float r1[kMakeupFaceCount] = {}, r2[kMakeupFaceCount] = {};
    for (int f = 0; f < mFaceCount; ++f) {
        const DenseFaceBlock* block = mDenseFace->Block(f);
        // A face without a block keeps zeros in its share of the arrays, so the faces after it
        // stay at their own offsets.
        if (!block) continue;
        for (int i = 0; i < kDensePointCount; ++i) {
            dense[(f * kDensePointCount + i) * 2] = block->dense.points[i].x;
            dense[(f * kDensePointCount + i) * 2 + 1] = block->dense.points[i].y;
        }
        // The size comes from the block's own array, which must not be larger than one face's
        // share of the marks.
        std::memcpy(&marks[static_cast<size_t>(f) * kLandmarkCount106 * 2], block->landmarks,
                    sizeof(block->landmarks));
        r1[f] = mDenseFace->LeftPupilRadius(f);
        r2[f] = mDenseFace->RightPupilRadius(f);
    }
    mFaceMask.SetFaceData(dense.data(), marks.data(), mFaceCount, mWidth, mHeight, r1, r2);
    mFaceMask.SetCurrentFace(face);
}

// Makes a face current before its positions are dispatched. With a single face no switch is
// needed, as SetInput() already chose face 0. The overlay flag is reset here, so Render() has to
// collect it after each face.
void MultiFaceMakeupRenderer::SelectFace(int face, bool withCopies) {
    if (mFaceCount > 1) {
        mDenseFace->SetCurrentFace(face);
        mCurrentFace = face;
        mFaceMask.SetCurrentFace(face);
    }
    mOverlayDrawnThisFace = false;
    const MakeupPositionRecord& brows = mRecords[MakeupRecordIndex(face, kPositionBrows)];
    if (!brows.parts.empty()) {
        // Brow points are bent to the shape stored with the look, or put back when the look has
        // none, so an earlier look's shape does not linger.
        if (brows.hasEyebrowPoints)
            ApplyEyebrowShape(*mDenseFace, brows.eyebrowPoints.data());
        else
            ResetEyebrowShape(*mDenseFace);
    }
    // This comes after the brow change so that the copies hold the reshaped points.
    if (withCopies) RefreshMaskCopies(mCurrentFace);
}

void MultiFaceMakeupRenderer::Probe(int position, int partIndex, const char* routine) {
    if (!mProbe) return;
    MakeupDispatchEvent e;
    e.pass = mPass;
    e.face = mCurrentFace;
    e.position = position;
    e.partIndex = partIndex;
    e.routine = routine;
    mProbe(e);
}

// Each message has its own bit, so number 3 uses bit value 8. Numbers must stay within 0..31 to
// fit the word.
void MultiFaceMakeupRenderer::LogOnce(int what, const char* message) {
    const unsigned bit = 1u << what;
    if (mLoggedOnce & bit) return;
    mLoggedOnce |= bit;
    OV_LOGW("MultiFaceMakeupRenderer: %s", message);
}

// Reads the front texture and writes the back one, because sampling a texture that is also the
// render target is undefined in OpenGL.
void MultiFaceMakeupRenderer::BindToBuffer(SVFilterBase* filter) {
    DoubleBuffer& db = mTarget->Buffer();
    filter->BindSource(db.FrontTexture(), mWidth, mHeight, 0);
    filter->SetTargetFrameBuffer(db.FrameBuffer());
    filter->SetTargetTexture(db.BackTexture());
}

// The filter is also remembered in mMaskedFilters. A null mask changes nothing: neither the
// filter's mask nor the set.
void MultiFaceMakeupRenderer::LoadMask(SVFilterBase* filter, const uint8_t* mask, int width,
                                       int height) {
    if (!filter || !mask) return;
    filter->LoadMaskData(mask, width, height);
    mMaskedFilters.insert(filter);
}

void MultiFaceMakeupRenderer::LoadCutOutMask(SVFilterBase* filter, const uint8_t* mask,
                                             int width, int height) {
    LoadMask(filter, mask, width, height);
    // A cut-out mask covers its box only: mesh parts outside the box read 0, not the
    // (blurred, non-zero) edge of the box.
    const GLuint texture = filter ? filter->ExtraTexture(SVFilterBase::kMaskIndex) : 0;
    if (!texture) return;
    static const float kNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glBindTexture(GL_TEXTURE_2D, texture);
    // Wrap mode and border colour belong to the texture object, so they hold for later draws
    // without being set again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kNone);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Without a face the passes are skipped and only the read-back runs. Otherwise the brow and teeth
// steps and the foundation come first, then passes 1 to 4 over all faces, and last the steps that
// cover finished makeup.
void MultiFaceMakeupRenderer::Render(GLuint photoTexture, GLuint beautifiedTexture) {
    if (mWidth < 1 || mHeight < 1 || !mDenseFace) {
        OV_LOGE("MultiFaceMakeupRenderer::Render(): no input (SetInput first)");
        return;
    }
    if (!mTarget) mTarget = std::make_unique<DoubleBufferTarget>();
    DoubleBuffer& db = mTarget->Buffer();
    db.Init(beautifiedTexture, mWidth, mHeight);
    if (mCurrentFace >= 0) {
        mPass = 0;
        ProcWipeEyeBrow();
        ShiftEyebrows();
        WhitenTeeth(photoTexture);
        RenderFoundation();
        mOverlayDrawn = mFullFrameDone13 = mFullFrameDone14 = false;
        mPass = 1;
        for (int f = 0; f < mFaceCount; ++f) {
            SelectFace(f, true);
            mCurrentPosition = kPositionBeforeMakeup;
            DispatchPosition(f, kPositionBeforeMakeup, photoTexture);
            if (mOverlayDrawnThisFace) mOverlayDrawn = true;
        }
        // The picture kept here already has the foundation and the before-makeup parts.
        // ApplyEraser() brings this state back, so erasing leaves those two in place.
        db.CopyTo(&mBeforeMakeupTexture);
        // The ranges are half-open indices into kMakeupRenderOrder, not positions. Pass 3 covers
        // indices 12 and 13, which are positions 12 and 8.
        const struct { int pass, first, end; bool copies; } passes[] = {
            {2, kPass2First, kPass2End, true},
            {3, kPass3First, kPass3End, false},
            {4, kPass4First, kPass4End, false}};
        for (const auto& p : passes) {
            // The eraser runs between passes 3 and 4, so it reaches the makeup of passes 2 and 3
            // while after-makeup parts are drawn over the erased picture.
            if (p.pass == 4) {
                ApplyEraser();
                db.CopyTo(&mAfterHairTexture);
            }
            mPass = p.pass;
            for (int f = 0; f < mFaceCount; ++f) {
                SelectFace(f, p.copies);
                for (int i = p.first; i < p.end; ++i) {
                    mCurrentPosition = kMakeupRenderOrder[i];
                    DispatchPosition(f, mCurrentPosition, photoTexture);
                }
                // SelectFace() clears the per-face flag, so it is gathered here before the next
                // face starts.
                if (mOverlayDrawnThisFace) mOverlayDrawn = true;
            }
        }
        mPass = 5;
        if (mLanguageMarkOn) DrawWatermark();
        // The original is mixed in after the passes, so that all makeup in the chosen half is
        // covered.
        for (int f = 0; f < mFaceCount; ++f)
            if (mHalfFace[f]) MixOriginalInFace(photoTexture, f);
        if (mShowPoints) DrawPointOverlay();
    }
    ReadBack();
}

GLuint MultiFaceMakeupRenderer::PictureTexture() const {
    return mTarget ? mTarget->Buffer().FrontTexture() : 0;
}

// Hands the finished picture to the caller's buffer, or does nothing more when no storage was
// accepted. The front texture is set as the target, unlike in BindToBuffer(), because the finished
// picture is there.
void MultiFaceMakeupRenderer::ReadBack() {
    if (!mReadbackFilter) {
        mReadbackFilter = std::make_unique<SVFilterPoint>();
        mReadbackFilter->Initialize();
    }
    if (!mResultStorage) return;
    DoubleBuffer& db = mTarget->Buffer();
    mReadbackFilter->BindSource(db.FrontTexture(), mWidth, mHeight, 0);
    mReadbackFilter->SetTargetFrameBuffer(db.FrameBuffer());
    mReadbackFilter->SetTargetTexture(db.FrontTexture());
    mReadbackFilter->ReadPixels(mResultStorage);
}

void MultiFaceMakeupRenderer::DrawPointOverlay() {
    if (!mPointOverlayFilter) {
        mPointOverlayFilter = std::make_unique<SVFilterPoint>();
        mPointOverlayFilter->Initialize();
    }
    BindToBuffer(mPointOverlayFilter.get());
    DoubleBuffer& db = mTarget->Buffer();
    db.DrawArrays(db.FrontTexture(), db.BackTexture());
    mPointOverlayFilter->SetDrawColor(0.0f, 1.0f, 0.0f);
    for (int f = 0; f < mFaceCount; ++f) {
        // The points are passed on as a plain float pointer, so FacePoint has to remain a packed
        // x, y pair.
        const FacePoint* p = mDenseFace->GetFacePoints(f);
        if (p) mPointOverlayFilter->DrawPoints(&p[0].x, 171);
    }
    FullFrameQuad quad(mWidth, mHeight);
    db.DrawElements(quad.positions, quad.texcoords, 6, kQuadIndices);
}

// Draws foundation before the ordered passes, for each face over the whole frame, with the face's
// skin mask limiting where it shows. It sets the current face directly and does not go through
// SelectFace(), so brow shapes are not touched here.
void MultiFaceMakeupRenderer::RenderFoundation() {
    DoubleBuffer& db = mTarget->Buffer();
    FullFrameQuad quad(mWidth, mHeight);
    for (int f = 0; f < mFaceCount; ++f) {
        mCurrentFace = f;
        mFaceMask.SetCurrentFace(f);
        auto& record = mRecords[MakeupRecordIndex(f, kPositionFoundation)];
        for (size_t i = 0; i < record.parts.size(); ++i) {
            MakeupPart* part = record.parts[i].get();
            if (!part || part->TypeCode() != kPartTypeStatic) continue;
            auto& sp = static_cast<MakeupStaticPart&>(*part);
            sp.SetNeedMask(true);
            // Preparing comes after the mask mark, since the passes are made according to that
            // mark.
            if (!sp.IsPrepared()) sp.Prepare();
            SVFilterBase* filter = sp.MainPass();
            if (!filter) continue;
            if (sp.AdditionalTexture()) filter->SetExtraTexture(sp.AdditionalTexture(), 1);
            // The record's percentage replaces the part's own alpha: 70 becomes 0.7.
            float colour[4] = {sp.Colour()[0], sp.Colour()[1], sp.Colour()[2],
                               record.defaultAlpha * 0.01f};
            sp.SetColour(colour);
            const uint8_t* skin = mBeautifier ? mBeautifier->FaceSkinMask(f) : nullptr;
            mCurrentMaskWidth = mBeautifier ? mBeautifier->WorkWidth() : 0;
            mCurrentMaskHeight = mBeautifier ? mBeautifier->WorkHeight() : 0;
            // The mask belongs to the face, not to the part, so without one the face's remaining
            // parts are skipped too and the next face goes on.
            if (!skin || mCurrentMaskWidth < 1 || mCurrentMaskHeight < 1) break;
            // The hull and blur steps change the mask in place, so they work on a copy and the
            // beautifier's mask stays as it was. The blur runs last so that it also smooths what
            // the hull step changed.
            std::vector<uint8_t> mask(skin, skin + static_cast<size_t>(mCurrentMaskWidth) *
                                                       mCurrentMaskHeight);
            mFaceMask.CalcFaceHullMask(mask.data(), mCurrentMaskWidth, mCurrentMaskHeight, 31);
            nuvik::SFDSP::BlurOneChannel(mask.data(), mCurrentMaskWidth, mCurrentMaskHeight, 10);
            LoadMask(filter, mask.data(), mCurrentMaskWidth, mCurrentMaskHeight);
            Probe(kPositionFoundation, static_cast<int>(i), "foundation");
            BindToBuffer(filter);
            filter->SetColor(colour[0], colour[1], colour[2], colour[3]);
            filter->SetOpacity(sp.Opacity());
            filter->FilterToFBOMesh(quad.positions, quad.texcoords, quad.texcoords,
                                    quad.texcoords, 6, kQuadIndices);
            db.DrawElements(quad.positions, quad.texcoords, 6, kQuadIndices);
        }
    }
    // Leaves the last face current, as the loop did: three faces give 2, one gives 0 and none
    // gives -1.
    mCurrentFace = mFaceCount > 0 ? (mFaceCount > 1 ? mFaceCount - 1 : 0) : -1;
}

// Mixes the picture from before the makeup back in where the eraser mask says so. It does nothing
// until there is both a mask and a snapshot, so a photo without erasing skips the extra draw.
void MultiFaceMakeupRenderer::ApplyEraser() {
    DoubleBuffer& db = mTarget->Buffer();
    if (!db.FrontTexture() || !db.BackTexture() || !mBeforeMakeupTexture || !mEraserMaskTexture)
        return;
    if (!mEraserFilter) {
        mEraserFilter = std::make_unique<SVFilterEraser>();
        mEraserFilter->InitProgram();
    }
    BindToBuffer(mEraserFilter.get());
    // Index 1 is the second source, the snapshot; BindToBuffer() has already put the current
    // picture at index 0.
    mEraserFilter->BindSource(mBeforeMakeupTexture, mWidth, mHeight, 1);
    mEraserFilter->SetMaskTexture(mEraserMaskTexture);
    mEraserFilter->FilterToFBO();
    FullFrameQuad quad(mWidth, mHeight);
    db.DrawElements(quad.positions, quad.texcoords, 6, kQuadIndices);
}

}  // namespace Orvix
