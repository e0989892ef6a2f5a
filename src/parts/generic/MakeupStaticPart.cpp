/*
 * Lays a picture over the frame with a blend pass, along a mesh chosen by the locate method.
 * Prepare builds the passes and loads the textures; UpdateFace then chooses the material and fills
 * mQuad, and Render draws that mesh from the target's front texture into its back texture, or
 * takes a special path for lips, pupils and masked overlays. UpdateFace has to run before Render,
 * because mQuad and the pass's extra textures are set there. A part that is hidden or cannot be
 * placed gets empty geometry, which the draws skip.
 */
#include "parts/generic/MakeupStaticPart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "config/OVPathHelper.h"
#include "config/OVPugiDict.h"
#include "config/ValueListParser.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/GlobalStateService.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "face/Face.h"
#include "filters/SVFilterComic.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "face/InterFacePoint.h"
#include "nuvik/MaskFill.h"
#include "nuvik/MathUtils.h"
#include "nuvik/SFDSP.h"
#include "parts/generic/StaticPartGeometry.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

// Corners run (0,0), (1,0), (0,1), (1,1). The index list 0, 1, 2, 1, 2, 3 used with them makes two
// triangles that share the edge 1-2, so corner arrays must keep this order.
const float kUnitQuad[8] = {0, 0, 1, 0, 0, 1, 1, 1};

// Gives null for a null face and for a face of another kind, so callers need only test the result.
Face* RecordOf(SuitFace* face) {
    auto* adapter = dynamic_cast<FaceRecordAdapter*>(face);
    return adapter ? adapter->Record() : nullptr;
}

// A temporary texture and frame buffer for the overlay draws, cleared to transparent.
struct OverlayTarget {
    ScopedTexture texture;
    ScopedFramebuffer framebuffer;
    // Changes the viewport to the target's size and binds its frame buffer while clearing. False
    // means that the frame buffer is incomplete or there is no texture.
    bool Create(int width, int height) {
        texture.reset(CreateTexture(width, height));
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        framebuffer.reset(fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               texture.get(), 0);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok) {
            glViewport(0, 0, width, height);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Bound again on failure too, so that later drawing does not land in the temporary target.
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        return ok && texture;
    }
};

// The part's mesh, moved into the box, drawn by `pass` with `texture` into a fresh
// transparent shape target of the box's size; false, nothing drawn, without a target or a
// texture.
bool DrawShapeInBox(SVFilterBase* pass, GLuint texture, const PartQuad& quad,
                    const OverlayBox& box, OverlayTarget* shape) {
    // Sized for kOverlayMaxVertices, so the quad must have passed ComputeOverlayBox with that
    // maximum. With x0 = 100 a vertex at 130.5 moves to 30.5.
    float moved[2 * kOverlayMaxVertices];
    for (int i = 0; i < quad.vertexCount; ++i) {
        moved[2 * i] = quad.positions[2 * i] - static_cast<float>(box.x0);
        moved[2 * i + 1] = quad.positions[2 * i + 1] - static_cast<float>(box.y0);
    }
    if (!shape->Create(box.width, box.height) || texture == 0) return false;
    pass->BindSource(texture, box.width, box.height, 0);
    pass->SetTargetFrameBuffer(shape->framebuffer.get());
    pass->SetTargetTexture(shape->texture.get());
    pass->FilterToFBOMesh(moved, nullptr, quad.texCoords, nullptr, quad.indexCount, quad.indices);
    return true;
}

// The quad at the four corners (frame pixels) drawn by `pass` with `extra` as its extra
// texture and the shape, sampled at the corners' place in the box, as its mask.
void DrawCornersMasked(SVFilterBase* pass, const SuitRenderTarget* target, const float corners[8],
                       GLuint extra, const OverlayBox& box, GLuint shape) {
    float norm[8], maskUv[8];
    for (int i = 0; i < 4; ++i) {
        // Each corner is needed in two spaces: x = 320 in a frame 640 wide is 0.5 there, and in a
        // box with x0 = 310 and width 40 it is (320 - 310) / 40 = 0.25. A corner outside the box
        // gives a mask coordinate below 0 or above 1.
        norm[2 * i] = corners[2 * i] / static_cast<float>(target->Width());
        norm[2 * i + 1] = corners[2 * i + 1] / static_cast<float>(target->Height());
        maskUv[2 * i] = (corners[2 * i] - static_cast<float>(box.x0)) / static_cast<float>(box.width);
        maskUv[2 * i + 1] =
            (corners[2 * i + 1] - static_cast<float>(box.y0)) / static_cast<float>(box.height);
    }
    static const uint16_t kIndices[6] = {0, 1, 2, 1, 2, 3};
    pass->SetExtraTexture(extra, 0);
    pass->SetMaskTexture(shape);
    pass->FilterToFBOMesh(corners, norm, kUnitQuad, maskUv, 6, kIndices);
    // The shape belongs to the caller's short-lived OverlayTarget, so the pass must not go on
    // referring to it.
    pass->SetMaskTexture(0);
}

}  // namespace

// True means the part is a static one, even if its flag was left unchanged. Type 2 with operation
// 0 or 1 turns mipmaps on; type 3 turns them off for operations 4 to 7 and on for the others. The
// flag is read when a picture is loaded, so it has to be set before Prepare.
bool ApplyMipmapRule(MakeupPart& part) {
    auto* staticPart = dynamic_cast<MakeupStaticPart*>(&part);
    if (!staticPart || part.TypeCode() != kPartTypeStatic) return false;
    const int32_t type = staticPart->MUType(), operation = staticPart->Operation();
    if (type == 2 && (operation == 0 || operation == 1)) {
        staticPart->SetMipmap(true);
    } else if (type == 3) {
        staticPart->SetMipmap(operation < 4 || operation > 7);
    }
    return true;
}

// The finite test is needed on its own, since a NaN passes any "greater than" comparison
// unnoticed. The limit itself is still accepted.
bool IsUsableRect(const float rect[4]) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(rect[i]) || std::fabs(rect[i]) > kMaxRectMagnitude) return false;
    return true;
}

// Finds the whole-pixel box around the vertices. On false the box is left untouched and the reason
// is logged under the caller's name; box may be null when only the check is wanted.
bool ComputeOverlayBox(const char* caller, const float* positions, int vertexCount,
                       int minVertices, int maxVertices, OverlayBox* box) {
    if (!positions || vertexCount < minVertices || vertexCount > maxVertices) {
        OV_LOGE("%s: %d geometry vertices, the draw takes %d to %d; skipped", caller,
                vertexCount, minVertices, maxVertices);
        return false;
    }
    float minX = positions[0], minY = positions[1], maxX = positions[0], maxY = positions[1];
    for (int i = 1; i < vertexCount; ++i) {
        minX = std::min(minX, positions[2 * i]);
        maxX = std::max(maxX, positions[2 * i]);
        minY = std::min(minY, positions[2 * i + 1]);
        maxY = std::max(maxY, positions[2 * i + 1]);
    }
    // Callers create a texture of the box's size, so a runaway mesh would ask for an enormous one.
    // A side of exactly 16384 still passes.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) ||
        !std::isfinite(maxY) || maxX - minX > 16384.0f || maxY - minY > 16384.0f) {
        OV_LOGE("%s: geometry box is not finite or too large; skipped", caller);
        return false;
    }
    OverlayBox b;
    // Floor rather than a plain cast, which rounds toward zero: -0.5 has to give -1 for the box to
    // cover it.
    b.x0 = static_cast<int>(std::floor(minX));
    b.y0 = static_cast<int>(std::floor(minY));
    // Counts both end pixels: from 10.2 to 20.7 the box starts at 10 and is 20 - 10 + 1 = 11 wide.
    b.width = static_cast<int>(std::floor(maxX)) - b.x0 + 1;
    b.height = static_cast<int>(std::floor(maxY)) - b.y0 + 1;
    if (b.width <= 0 || b.height <= 0) {
        OV_LOGE("%s: empty geometry box; skipped", caller);
        return false;
    }
    if (box) *box = b;
    return true;
}

MakeupStaticPart::MakeupStaticPart() { mTypeCode = kPartTypeStatic; }

// Deletes GL textures, so the part has to be destroyed while its GL context is current.
MakeupStaticPart::~MakeupStaticPart() { ReleaseRuntime(); }

// Kind 103 has a filter of its own and ignores needMask. The result may be null for a number that
// is no blend kind; RemakePasses logs that.
std::unique_ptr<SVFilterBase> MakeupStaticPart::MakeMainPass(int filterType, bool needMask) {
    if (filterType == 103) return std::make_unique<SVFilterComic>();
    return SVFilterPhotoshopBlender::Create(filterType, needMask);
}

// For the owner of the handles only; a fresh member-wise copy must use ClearRuntimeHandles
// instead.
void MakeupStaticPart::ReleaseRuntime() {
    delete mMainPass;
    mMainPass = nullptr;
    delete mSecondPass;
    mSecondPass = nullptr;
    DeleteTexture(&mMaterialTexture);
    DeleteTexture(&mAdditionalTexture);
    DeleteTexture(&mAdditionalMapTexture);
}

// Forgets the handles without deleting them, because in a fresh copy they still belong to the
// source. Called on a part that owns them, it would leak them.
void MakeupStaticPart::ClearRuntimeHandles() {
    mMainPass = nullptr;
    mSecondPass = nullptr;
    mMaterialTexture = 0;
    mAdditionalTexture = 0;
    mAdditionalMapTexture = 0;
}

// The handles are dropped before Prepare, which deletes the old passes and would otherwise destroy
// those of the source. Prepare then loads the pictures again from their paths, so the two parts
// share no texture.
std::unique_ptr<MakeupPart> MakeupStaticPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupStaticPart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

void MakeupStaticPart::SetRectangle(float x, float y, float w, float h) {
    mRect[0] = x;
    mRect[1] = y;
    mRect[2] = w;
    mRect[3] = h;
}

// A key that is absent leaves its field as it was.
bool MakeupStaticPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "FilterType") {
            mFilterType = value.ToInt();
        } else if (key == "Path") {
            mMaterialPath = value.ToPath();
        } else if (key == "AddPath") {
            mAdditionalPath = value.ToPath();
        } else if (key == "AdditionalTexture") {
            mAdditionalMapPath = value.ToPath();
        } else if (key == "ORGBA") {
            std::vector<float> v = value.ToFloatVector();
            // Guarantees the five entries read below. The list "80, 255, 51, 0, 255" gives an
            // opacity of 0.8 and the colour 1, 0.2, 0, 1.
            v.resize(5, 1.0f);
            mOpacity = v[0] * 0.01f;
            for (int i = 0; i < 4; ++i) mColour[i] = v[i + 1] / 255.0f;
        } else if (key == "Rectangle") {
            float r[4] = {mRect[0], mRect[1], mRect[2], mRect[3]};
            ParseRect(value.GetValue(), r);
            // The rectangle is taken or refused as a whole, so one bad number leaves all four old
            // values in place.
            if (IsUsableRect(r)) {
                std::copy(r, r + 4, mRect);
            } else {
                const OVPathHelper* helper = dict.GetPathHelper();
                OV_LOGE("MakeupStaticPart::ReadConfig(): %s: Rectangle \"%s\" is not finite or "
                        "beyond +-%g; the rectangle is left as it was",
                        helper ? helper->GetConfigPath().c_str() : "", value.GetValue(),
                        static_cast<double>(kMaxRectMagnitude));
            }
        } else if (key == "LocateMethod") {
            mLocateMethod = value.ToInt();
        } else if (key == "MUType") {
            mMUType = value.ToInt();
        } else if (key == "Operation") {
            mOperation = value.ToInt();
        } else if (key == "AlignIndexList") {
            mAlignIndices = value.ToUShortVector();
        } else if (key == "AlignCenterList") {
            mAlignCentres = value.ToUShortVector();
        } else if (key == "SupportOpenMouth") {
            mSupportOpenMouth = value.ToBool();
        } else if (key == "NeedMask") {
            mNeedMask = value.ToBool();
        } else if (key == "Brightness") {
            mBrightness = value.ToFloat() / 100.0f;
        } else if (key == "ResolutionShow") {
            std::vector<int32_t> v = value.ToIntVector();
            // Missing flags count as 1, that is, shown. The flags "1, 0, 1, 1" set bits 0, 2 and
            // 3, which is 13. A mask read here is at most 15, so it never equals the 65535 that
            // IsVisible accepts without a test.
            v.resize(4, 1);
            mResolutionMask = 0;
            for (int i = 0; i < 4; ++i)
                if (v[i] != 0) mResolutionMask |= 1u << i;
        } else if (key == "MakeUpAlphaRange") {
            float r[2] = {0.0f, 100.0f};
            ScanFloats(value.GetValue(), r, 2);
            // The cast drops the fraction: 12.7 becomes 12.
            mAlphaRange[0] = static_cast<int32_t>(r[0]);
            mAlphaRange[1] = static_cast<int32_t>(r[1]);
        } else if (key == "MakeUpHairAlpha") {
            float h[3] = {0.0f, 0.0f, 0.0f};
            ScanFloats(value.GetValue(), h, 3);
            for (int i = 0; i < 3; ++i) mHairAlpha[i] = static_cast<int32_t>(h[i]);
        }
    }
    return true;
}

// BuildGeometry asks this first, so method 26 gets a face mesh although it lies inside the range
// 15 to 27 of the rectangle methods. A method added here changes how the part is placed as well.
bool MakeupStaticPart::NeedsFacePoints() const {
    const int m = mLocateMethod;
    return m == 0 || (m >= 2 && m <= 10) || (m >= 12 && m <= 14) || m == 26;
}

bool MakeupStaticPart::NeedsHandTracking() const { return mLocateMethod == 28; }

// Deletes the old passes first, so it can run again after the filter type changes. The main pass
// may end up null, which BindMainPass turns into no draw; the plain second pass draws the mask
// shapes of RenderPupil and RenderMaskedOverlay.
void MakeupStaticPart::RemakePasses() {
    delete mMainPass;
    mMainPass = MakeMainPass(mFilterType, mNeedMask).release();
    if (mMainPass) mMainPass->Initialize();
    else
        OV_LOGE("MakeupStaticPart::Prepare(): %s: \"FilterType\" %d is no blend kind; the part draws nothing",
                mConfigFile.c_str(), mFilterType);
    delete mSecondPass;
    mSecondPass = new SVFilterBase();
    mSecondPass->Initialize();
}

void MakeupStaticPart::Prepare() {
    MakeupPart::Prepare();
    RemakePasses();
    // A whole-frame picture laid by a blend kind that writes every pixel it covers without
    // the back's own colours (no GL blending) needs no copy of the frame in the back.
    const bool specialDraw = (mMUType == 1 && mOperation == 6) ||
                             (mMUType == 3 && mOperation >= 16 && mOperation <= 19);
    // The exact type is compared because a derived part may skip its draw, as the random part does
    // for a 1 by 1 material, and the back would then hold no frame at all.
    mOverwritesBack = typeid(*this) == typeid(MakeupStaticPart) && mLocateMethod == 11 && mMainPass && !specialDraw && mFilterType != 0 && mFilterType != 23;
    LoadMaterialTexture(mMaterialPath);
    LoadAdditionalTexture(mAdditionalPath);
    LoadAdditionalMapTexture(mAdditionalMapPath);
    // A 4x4 lookup map the pass cannot read is named by its file in the pass's message.
    if (auto* blender = dynamic_cast<SVFilterPhotoshopBlender*>(mMainPass))
        blender->SetLookupMapOrigin(mConfigFile + ": \"AdditionalTexture\" = \"" + mAdditionalMapPath + "\"");
    mPrepared = true;
}

// An empty path keeps the present texture, so a material that came from elsewhere, such as a
// random part's effect, survives another Prepare.
void MakeupStaticPart::LoadMaterialTexture(const std::string& path) {
    if (path.empty()) return;
    DeleteTexture(&mMaterialTexture);
    mMaterialTexture = LoadTextureFromFile(path, mMipmap);
}

void MakeupStaticPart::LoadAdditionalTexture(const std::string& path) {
    if (path.empty()) return;
    DeleteTexture(&mAdditionalTexture);
    mAdditionalTexture = LoadTextureFromFile(path, mMipmap);
}

// Takes its mipmap setting from the caller, so the choice made by ApplyMipmapRule does not reach
// this map.
void MakeupStaticPart::LoadAdditionalMapTexture(const std::string& path, bool mipmap) {
    if (path.empty()) return;
    DeleteTexture(&mAdditionalMapTexture);
    mAdditionalMapTexture = LoadTextureFromFile(path, mipmap);
}

bool MakeupStaticPart::IsVisible() const {
    if (!MakeupPart::IsVisible()) return false;
    if (mResolutionMask == 65535u) return true;
    // Depends on the current render rectangle, so the answer can change with the output size while
    // the part's own state stays the same.
    return ResolutionAllows(mResolutionMask, GlobalStateService::getInstance()->GetRenderRect());
}

void MakeupStaticPart::UpdateFace(SuitFace* face) {
    // Without this the mesh of an earlier call would stay in mQuad and in the face's index count.
    if (!IsVisible()) {
        EmptyGeometry(face);
        return;
    }
    if (mMainPass) {
        GLuint material = mMaterialTexture;
        if (mSupportOpenMouth && mAdditionalTexture != 0) {
            Face* record = RecordOf(face);
            // The additional picture replaces the material when the ratio test at 0.64 fails.
            // Without a face record the normal material stays.
            if (record && !record->TestDistanceRatio(0.64f)) material = mAdditionalTexture;
        }
        // A picture that did not load (named in the log by the loader) draws nothing rather
        // than the empty texture's opaque black.
        if (material == 0 && !mMaterialPath.empty()) {
            EmptyGeometry(face);
            return;
        }
        // Set here and not in BindMainPass, so a draw uses the textures chosen by the latest
        // UpdateFace.
        mMainPass->SetExtraTexture(material, 0);
        mMainPass->SetExtraTexture(mAdditionalMapTexture, 1);
    }
    BuildGeometry(face);
}

// Zero counts are what the draws test, so the old pointers in mQuad may stay. A null face is
// allowed; the part's own counts are cleared all the same.
void MakeupStaticPart::EmptyGeometry(SuitFace* face) {
    mQuad.vertexCount = 0;
    mQuad.indexCount = 0;
    if (!face) return;
    const FaceMeshBuffers b = face->MeshBuffers();
    if (b.indexCount) *b.indexCount = 0;
}

// The caller must have written positions, texture coordinates and indices into the face's buffers
// already; this step normalises the positions and publishes the counts. The face must not be null.
// A missing buffer or a count of 0 or less ends in empty geometry.
void MakeupStaticPart::FinishGeometry(SuitFace* face, int vertexCount, int indexCount) {
    const FaceMeshBuffers b = face->MeshBuffers();
    if (!b.positions || !b.normalisedPositions || !b.indices || !b.texCoords ||
        vertexCount <= 0 || indexCount <= 0) {
        EmptyGeometry(face);
        return;
    }
    // mQuad only borrows the face's arrays, so the mesh holds until something writes to them
    // again.
    mQuad.positions = b.positions;
    mQuad.sourcePositions = b.positions;
    mQuad.normalisedSourcePositions = b.normalisedPositions;
    mQuad.texCoords = b.texCoords;
    mQuad.indices = b.indices;
    const float fw = static_cast<float>(face->FrameWidth());
    const float fh = static_cast<float>(face->FrameHeight());
    for (int i = 0; i < vertexCount; ++i) {
        // A vertex at (320, 120) in a 640 by 480 frame becomes (0.5, 0.25). A frame side of 0
        // gives 0 instead of a division by zero.
        b.normalisedPositions[2 * i] = fw > 0.0f ? b.positions[2 * i] / fw : 0.0f;
        b.normalisedPositions[2 * i + 1] = fh > 0.0f ? b.positions[2 * i + 1] / fh : 0.0f;
    }
    mQuad.vertexCount = vertexCount;
    mQuad.indexCount = indexCount;
    if (b.indexCount) *b.indexCount = indexCount;
}

// The face mesh test comes first and takes method 26 out of the range below it. A method that fits
// no branch, such as 29 or a negative one, clears the geometry, so an older mesh is not drawn
// again.
void MakeupStaticPart::BuildGeometry(SuitFace* face) {
    if (!face) return;
    const int m = mLocateMethod;
    if (NeedsFacePoints()) {
        BuildFaceMeshGeometry(face, m);
    } else if (m == 1 || m == 11 || (m >= 15 && m <= 27)) {
        BuildRectGeometry(face);
    } else if (m == 28) {
        BuildHandGeometry(face, m);
    } else {
        EmptyGeometry(face);
    }
}

// The record writes the mesh into its own arrays, while FinishGeometry reads those reported by
// MeshBuffers, so both must be the same arrays.
void MakeupStaticPart::BuildFaceMeshGeometry(SuitFace* face, int regionType) {
    Face* record = RecordOf(face);
    if (!record || face->IsNoFace()) {
        EmptyGeometry(face);
        return;
    }
    TriangleMeshRequest r;
    r.indices = record->MeshIndices();
    r.positions = record->MeshPositions();
    r.texCoords = record->MeshTexCoords();
    r.left = mRect[0];
    r.top = mRect[1];
    // The request takes the rectangle both as edges and as a size: 10, 20, 100, 50 gives right 110
    // and bottom 70.
    r.right = mRect[0] + mRect[2];
    r.bottom = mRect[1] + mRect[3];
    r.width = mRect[2];
    r.height = mRect[3];
    if (!mAlignIndices.empty()) {
        // Points into the member vector, which must not change before GetTrangleMesh returns.
        r.alignIndices = mAlignIndices.data();
        r.alignCount = static_cast<int>(mAlignIndices.size());
    }
    if (!mAlignCentres.empty()) {
        r.centreIndices = mAlignCentres.data();
        r.centreCount = static_cast<int>(mAlignCentres.size());
    }
    r.regionType = regionType;
    const int indexCount = record->GetTrangleMesh(&r);
    // The vertex count is read after the call and dropped when no index came back, so a failed
    // request ends as empty geometry.
    FinishGeometry(face, indexCount > 0 ? r.vertexCount : 0, indexCount);
}

void MakeupStaticPart::BuildRectGeometry(SuitFace* face) {
    const int m = mLocateMethod;
    // These four methods need texture coordinates of their own, which PlaceScreenQuad supplies;
    // the others only need a placed rectangle.
    if (m == 15 || m == 16 || m == 25 || m == 27) {
        BuildScreenQuad(face);
        return;
    }
    const RectF R = GlobalStateService::getInstance()->GetRenderRect();
    const RectF M{mRect[0], mRect[1], mRect[2], mRect[3]};
    RectF placed;
    if (!PlaceScreenRect(m, R, M, &placed)) {
        EmptyGeometry(face);
        return;
    }
    const float rect[4] = {placed.x, placed.y, placed.width, placed.height};
    BuildQuad(face, rect);
}

void MakeupStaticPart::BuildScreenQuad(SuitFace* face) {
    const RectF R = GlobalStateService::getInstance()->GetRenderRect();
    const RectF M{mRect[0], mRect[1], mRect[2], mRect[3]};
    RectF q;
    float uv[8];
    const FaceMeshBuffers b = face->MeshBuffers();
    if (!b.texCoords ||
        !PlaceScreenQuad(mLocateMethod, R, M, face->FrameWidth(), face->FrameHeight(), &q, uv)) {
        EmptyGeometry(face);
        return;
    }
    const float rect[4] = {q.x, q.y, q.width, q.height};
    BuildQuad(face, rect);
    // Copied after BuildQuad, so that the coordinates from PlaceScreenQuad are the ones that stay.
    std::memcpy(b.texCoords, uv, sizeof(uv));
    mQuad.texCoords = b.texCoords;
}

// Follows the first hand only. The count test is what makes reading element 0 valid, and without a
// hand the part gets empty geometry.
void MakeupStaticPart::BuildHandGeometry(SuitFace* face, int /*regionType*/) {
    auto state = GlobalStateService::getInstance();
    const FaceMeshBuffers b = face->MeshBuffers();
    if (state->HandCount() <= 0 || !b.positions || !b.texCoords || !b.indices) {
        EmptyGeometry(face);
        return;
    }
    const RectF square = HandSquare(state->Hands()[0]);
    MapRectOntoHand(square, RectF{mRect[0], mRect[1], mRect[2], mRect[3]}, b.positions);
    std::memcpy(b.texCoords, kUnitQuad, sizeof(kUnitQuad));
    static const uint16_t kIndices[6] = {0, 1, 2, 1, 2, 3};
    std::memcpy(b.indices, kIndices, sizeof(kIndices));
    FinishGeometry(face, 4, 6);
}

// Turns a point of the frame into a pixel of the material, undoing the placement of methods 15, 25
// and 27. The point is changed only when the result is true; for another method it is logged and
// left alone.
bool MakeupStaticPart::convertToMaterialSpace(float* x, float* y, SuitFace* /*face*/) const {
    if (!x || !y) return false;
    const RectF R = GlobalStateService::getInstance()->GetRenderRect();
    RectF F;
    if (mLocateMethod == 15) {
        F = ComputeAspectFitRect(8, R.width, R.height, mRect[2], mRect[3]);
    } else if (mLocateMethod == 27) {
        F = ComputeAspectFitRect(4, R.width, R.height, mRect[2], mRect[3]);
    } else if (mLocateMethod == 25) {
        F = RectF{0.0f, 0.0f, R.width, R.height};
    } else {
        OV_LOGE("MakeupStaticPart::convertToMaterialSpace : todo!");
        return false;
    }
    // Written as a negation so that NaN is refused along with 0 before the division.
    if (!(F.width > 0.0f)) return false;
    // The scale comes from the width and serves both axes. With method 25, a render rectangle at
    // 0, 0 of width 720 and a material width of 360, it is 0.5, so (100, 200) becomes (50, 100).
    const float s = mRect[2] / F.width;
    *x = (*x - R.x - F.x) * s;
    *y = (*y - R.y - F.y) * s;
    return true;
}

// Sets up the pass to read the front texture and write the back one. False means there is nothing
// to draw with or from, and the caller must then not touch mMainPass. Without setBrightness the
// pass keeps the brightness it had.
bool MakeupStaticPart::BindMainPass(SuitRenderTarget* target, bool setBrightness) {
    if (!mMainPass || !target || target->FrontTexture() == 0) return false;
    mMainPass->BindSource(target->FrontTexture(), target->Width(), target->Height(), 0);
    mMainPass->SetTargetFrameBuffer(target->FrameBuffer());
    mMainPass->SetTargetTexture(target->BackTexture());
    mMainPass->SetColor(mColour[0], mColour[1], mColour[2], mColour[3]);
    // The two factors multiply: a configured opacity of 0.8 at an mAlpha of 0.5 draws at 0.4.
    mMainPass->SetOpacity(mOpacity * mAlpha);
    if (setBrightness) mMainPass->SetBrightness(mBrightness);
    return true;
}

// Uses the pass and the target without testing them, so BindMainPass must have succeeded first.
void MakeupStaticPart::DrawMesh(SuitRenderTarget* target) {
    if (mQuad.indexCount <= 0 || !mQuad.positions) return;
    // Has to come before the draw, because filling the back afterwards would cover what was drawn.
    // Both outcomes go to NoteBackDrawn.
    const bool filled = FillBackUnlessCovered(target);
    const GLuint drawn = mMainPass->FilterToFBOMesh(mQuad.positions, mQuad.normalisedSourcePositions,
                                                    mQuad.texCoords, mQuad.texCoords, mQuad.indexCount,
                                                    mQuad.indices);
    NoteBackDrawn(target, filled, drawn != 0);
}

void MakeupStaticPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!IsVisible()) return;
    if (!BindMainPass(target, true)) return;
    // Prepare repeats these type and operation tests in specialDraw; a special draw added here has
    // to be added there too, or the back may be taken as fully overwritten.
    if (mMUType == 1 && mOperation == 6) {
        RenderLipMask(target, face);
    } else if (mMUType == 3 && (mOperation == 16 || mOperation == 17)) {
        RenderPupil(target, face, mOperation == 16 ? 0 : 1);
    } else if (mMUType == 3 && (mOperation == 18 || mOperation == 19)) {
        RenderMaskedOverlay(target);
    } else {
        DrawMesh(target);
    }
}

// Draws the additional map on a square around one eye, masked by the shape that the material makes
// on the part's mesh. Eye 0 and eye 1 use different landmarks, with the differences turned around
// for eye 1.
void MakeupStaticPart::RenderPupil(SuitRenderTarget* target, SuitFace* face, int eye) {
    Face* record = RecordOf(face);
    const float* lm = face ? face->Landmarks() : nullptr;
    if (!record || !lm || !mSecondPass) return;
    auto X = [lm](int k) { return lm[2 * k]; };
    auto Y = [lm](int k) { return lm[2 * k + 1]; };
    const float den = eye == 0 ? X(6) - X(4) : X(13) - X(15);
    const float num = eye == 0 ? Y(7) - Y(5) : Y(16) - Y(14);
    // Height of the eye over its width, so a nearly closed eye is left out: 6 / 40 = 0.15 draws
    // nothing, 8 / 40 = 0.2 does. A width of 0 gives 0 and is skipped.
    const float ratio = den != 0.0f ? num / den : 0.0f;
    if (!(ratio >= 0.18f)) return;
    OverlayBox box;
    if (!ComputeOverlayBox("MakeupStaticPart::RenderPupil()", mQuad.positions, mQuad.vertexCount,
                           3, kOverlayMaxVertices, &box))
        return;
    OverlayTarget shape;
    if (!DrawShapeInBox(mSecondPass, mMaterialTexture, mQuad, box, &shape)) return;
    const float* eyes = record->Eyes();
    // Each eye takes three floats: the centre x and y, then a size. The square reaches 1.38 times
    // that size to each side, so a size of 10 gives a square 27.6 wide.
    const float cx = eyes[3 * eye], cy = eyes[3 * eye + 1], s = 1.38f * eyes[3 * eye + 2];
    const float corners[8] = {cx - s, cy - s, cx + s, cy - s, cx - s, cy + s, cx + s, cy + s};
    DrawCornersMasked(mMainPass, target, corners, mAdditionalMapTexture, box, shape.texture.get());
}

// The textures swap roles compared with RenderPupil: the additional texture makes the mask shape
// and the material is drawn through it.
void MakeupStaticPart::RenderMaskedOverlay(SuitRenderTarget* target) {
    if (!mSecondPass) return;
    OverlayBox box;
    if (!ComputeOverlayBox("MakeupStaticPart::RenderMaskedOverlay()", mQuad.positions,
                           mQuad.vertexCount, 4, kOverlayMaxVertices, &box))
        return;
    OverlayTarget shape;
    if (!DrawShapeInBox(mSecondPass, mAdditionalTexture, mQuad, box, &shape)) return;
    float corners[8];
    // The last four vertices are the corners of the quad to draw, hence the minimum of 4 above.
    // With 20 vertices they start at float 2 * 16 = 32.
    const float* last = mQuad.positions + 2 * (mQuad.vertexCount - 4);
    std::copy(last, last + 8, corners);
    DrawCornersMasked(mMainPass, target, corners, mMaterialTexture, box, shape.texture.get());
}

// Fills the lips with 255 on a zeroed mask of bw by bh bytes, cuts out the open mouth and blurs
// the result. The points must already be relative to the box. On a null argument or an empty box
// it logs, returns false and leaves the mask unwritten.
bool MakeupStaticPart::BuildLipMask(uint8_t* mask, int bw, int bh, const float* lipPoints,
                                    bool mouthOpen, const float* landmarks) {
    if (!mask || bw <= 0 || bh <= 0 || !lipPoints || !landmarks) {
        OV_LOGE("mouth mask null");
        return false;
    }
    auto L = [lipPoints](int i) { return nuvik::Vector2(lipPoints[2 * i], lipPoints[2 * i + 1]); };
    auto P = [landmarks](int k) { return nuvik::Vector2(landmarks[2 * k], landmarks[2 * k + 1]); };
    const nuvik::Vector2 outer[7] = {L(0), L(1), L(3), L(4), L(5), L(7), L(8)};
    const nuvik::Vector2 inner[7] = {P(24), P(62), P(37), P(25), P(38), P(61), P(22)};
    nuvik::Vector2 polygon[kLipPolygonMaxPoints];
    int n = nuvik::CMathUtils::SmoothLines2(outer, 7, 0.5f, 8, polygon);
    // Appends the inner outline behind the outer one, so both form one polygon;
    // kLipPolygonMaxPoints has to hold the points of both.
    n += nuvik::CMathUtils::SmoothLines2(inner, 7, 0.5f, 8, polygon + n);
    std::memset(mask, 0, static_cast<size_t>(bw) * bh);
    nuvik::OVMaskFillUtil::FillMask(mask, bw, bh, polygon, n, nuvik::kPolygonOutline, 255, 0);
    if (mouthOpen) {
        const nuvik::Vector2 s9 = L(9), s15 = L(15), s22 = L(22), s16 = L(16);
        // Runs along one side of the opening and back along the other. The factor 0.999 moves the
        // four end points slightly toward the box origin: 200 becomes 199.8.
        const nuvik::Vector2 hole[14] = {
            {0.999f * s9.x, 0.999f * s9.y}, L(10), L(11), L(12), L(13), L(14),
            {0.999f * s15.x, 0.999f * s15.y}, {0.999f * s22.x, 0.999f * s22.y},
            L(21), L(20), L(19), L(18), L(17), {0.999f * s16.x, 0.999f * s16.y}};
        // The opening gets a mask of its own, so it can be widened and blurred without touching
        // the lips.
        std::vector<uint8_t> cut(static_cast<size_t>(bw) * bh, 0);
        nuvik::OVMaskFillUtil::FillMask(cut.data(), bw, bh, hole, 14, nuvik::kPolygonPlain, 255, 0);
        nuvik::ExpansionErosionBinary(cut.data(), bw, bh, 1, true);
        nuvik::SFDSP::stackBlurOneChannel(cut.data(), bw, bh, 3);
        // A fully cut pixel of 255 becomes 0 and a blurred edge value of 100 becomes 155; where
        // the cut is 0 the lip mask stays.
        for (size_t i = 0; i < cut.size(); ++i)
            if (cut[i] != 0) mask[i] = static_cast<uint8_t>(255 - cut[i]);
    }
    // Runs after the cut, so the edge of the mouth opening is softened together with the outer
    // edge.
    nuvik::SFDSP::stackBlurOneChannel(mask, bw, bh, 5);
    return true;
}

// Builds a mask from the current lip points, hands it to the main pass and draws the part's mesh
// through it.
void MakeupStaticPart::RenderLipMask(SuitRenderTarget* target, SuitFace* face) {
    Face* record = RecordOf(face);
    // A record exists only for a face that is not null, so face can be used after this test.
    if (!mMainPass || !record || !record->DenseFace() || !face->Landmarks()) return;
    const FacePoint* dense = record->DenseFace()->GetFacePoints(face->FaceIndex());
    if (!dense) return;
    // The upper limit protects the fixed maskUv array below.
    if (mQuad.vertexCount <= 0 || mQuad.vertexCount > kLipMaskMaxVertices || !mQuad.sourcePositions) {
        OV_LOGE("MakeupStaticPart::RenderLipMask(): %d geometry vertices, the draw takes 1 to %d; "
                "skipped", mQuad.vertexCount, kLipMaskMaxVertices);
        return;
    }
    nuvik::Vector2 lips[30];
    // The lips are the 30 dense points 50 to 79; BuildLipMask counts them from 0.
    for (int i = 0; i < 30; ++i) lips[i] = nuvik::Vector2(dense[50 + i].x, dense[50 + i].y);
    int l = 0, t = 0, r = 0, b = 0;
    nuvik::CMathUtils::GetOutSideRect(lips, 30, l, t, r, b);
    const int W = target->Width(), H = target->Height();
    // The margin of 15 pixels leaves room for the blurred edge, and the clamp keeps the box inside
    // the frame: in a frame 640 wide, 5 to 630 becomes 0 to 640.
    l = std::clamp(l - 15, 0, W);
    t = std::clamp(t - 15, 0, H);
    r = std::clamp(r + 15, 0, W);
    b = std::clamp(b + 15, 0, H);
    const int bw = r - l, bh = b - t;
    // Happens when the lips lie wholly outside the frame, since the clamp then moves both edges to
    // the same border.
    if (bw <= 0 || bh <= 0) {
        OV_LOGE("MakeupStaticPart::RenderLipMask(): empty lip box; skipped");
        return;
    }
    float lipLocal[60], lmLocal[2 * kFaceLandmarkCount];
    for (int i = 0; i < 30; ++i) {
        // Both point sets move by the same offset, because BuildLipMask joins dense lip points and
        // landmarks in one polygon.
        lipLocal[2 * i] = lips[i].x - static_cast<float>(l);
        lipLocal[2 * i + 1] = lips[i].y - static_cast<float>(t);
    }
    const float* lm = face->Landmarks();
    for (int k = 0; k < kFaceLandmarkCount; ++k) {
        lmLocal[2 * k] = lm[2 * k] - static_cast<float>(l);
        lmLocal[2 * k + 1] = lm[2 * k + 1] - static_cast<float>(t);
    }
    const bool mouthOpen = record->TestDistanceRatio(0.29f);
    std::vector<uint8_t> mask(static_cast<size_t>(bw) * bh);
    if (!BuildLipMask(mask.data(), bw, bh, lipLocal, mouthOpen, lmLocal)) return;
    mMainPass->LoadMaskData(mask.data(), bw, bh);
    float maskUv[2 * kLipMaskMaxVertices];
    for (int i = 0; i < mQuad.vertexCount; ++i) {
        // Places each vertex inside the mask: with l = 100 and bw = 200, x = 150 gives 0.25.
        // Vertices outside the lip box fall outside 0 to 1.
        maskUv[2 * i] = (mQuad.sourcePositions[2 * i] - static_cast<float>(l)) / static_cast<float>(bw);
        maskUv[2 * i + 1] =
            (mQuad.sourcePositions[2 * i + 1] - static_cast<float>(t)) / static_cast<float>(bh);
    }
    // The normalised positions also serve as texture coordinates here, so the sampling follows the
    // frame and not mQuad.texCoords.
    mMainPass->FilterToFBOMesh(mQuad.sourcePositions, mQuad.normalisedSourcePositions,
                               mQuad.normalisedSourcePositions, maskUv, mQuad.indexCount,
                               mQuad.indices);
}

}  // namespace Orvix
