/*
 * Fuses the user's live face into a fixed material picture and shows the result centred on the
 * frame. Prepare loads the material, its mask and its face points, and Ready is the gate that
 * UpdateFace and Render both test. Render goes from landmarks to a dense face, from that to a mesh
 * joining user and material, then through an optional skin recolouring, the fusion into the part's
 * own texture and the centring into the back. The target's back serves first as scratch for the
 * recoloured frame and last as the output, so the order of the passes is fixed.
 */
#include "parts/fuse/MakeupRealTimeFaceFusePart.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "config/OVPugiDict.h"
#include "engine/PartFactory.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "face/InterFacePoint.h"
#include "filters/SVFilterCenter.h"
#include "filters/SVFilterFaceFuse.h"
#include "filters/SVFilterSkinTransfer.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLState.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {

// Scissor test on with the given box for a scope; the earlier test state and box come back.
class ScopedScissorBox {
public:
    // mSaved is a member, so it is constructed, and holds the earlier state, before this body
    // changes anything; its destructor puts that state back at the end of the scope.
    explicit ScopedScissorBox(const std::array<int, 4>& box) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);
    }

private:
    SavedScissorState mSaved;
};

// The smallest box (x, y, width, height) holding both boxes.
std::array<int, 4> UnionBox(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    // Boxes hold a size, so the far edges are formed first: {10, 10, 20, 20} and {25, 5, 10, 10}
    // give edges 10..35 and 5..30, hence {10, 5, 25, 25}. An empty box still counts with its
    // corner.
    const int x0 = std::min(a[0], b[0]), y0 = std::min(a[1], b[1]);
    const int x1 = std::max(a[0] + a[2], b[0] + b[2]), y1 = std::max(a[1] + a[3], b[1] + b[3]);
    return {x0, y0, x1 - x0, y1 - y0};
}

// A face-point file holds 171 short pairs; anything far larger is not one.
constexpr std::uintmax_t kMaxPointsFileBytes = 64 * 1024;

// NaN fails both comparisons, so a blend value that is not a number is refused too.
bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

// Reads "x,y," pairs as fscanf("%f,%f,") would, blanks allowed around the numbers and
// commas. Returns the number of whole pairs read.
int ParsePairs(const std::string& text, float* out, int wanted) {
    const char* p = text.c_str();
    const auto skipBlanks = [&p] {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    };
    const auto number = [&p, &skipBlanks](float& value) {
        skipBlanks();
        char* end = nullptr;
        errno = 0;
        value = std::strtof(p, &end);
        // Refuses text with no number at this place, values outside float's range, and the "inf"
        // and "nan" spellings that strtof accepts. p moves on only after success.
        if (end == p || errno == ERANGE || !std::isfinite(value)) return false;
        p = end;
        return true;
    };
    const auto comma = [&p, &skipBlanks](bool required) {
        skipBlanks();
        if (*p == ',') {
            ++p;
            return true;
        }
        return !required;
    };
    // Stops at the first incomplete pair and returns its index: with two wanted, "0.5,0.25,0.1"
    // gives 1 and "0.5,0.25,0.1,0.2" gives 2. On failure out may already hold half of that pair.
    for (int i = 0; i < wanted; ++i) {
        if (!number(out[2 * i]) || !comma(true) || !number(out[2 * i + 1])) return i;
        comma(i + 1 < wanted);  // the comma after the last pair may be missing
    }
    return wanted;
}

}  // namespace

MakeupRealTimeFaceFusePart::MakeupRealTimeFaceFusePart()
    : mMaterialPoints(2 * kMaterialPointCount, 0.0f) {
    SetTypeCode(kPartTypeRealTimeFaceFuse);
}

// Copies the GL names as plain numbers, so for a moment two parts hold the same textures. A caller
// must follow with ClearRuntimeHandles, as Clone does, or both destructors would delete them.
MakeupRealTimeFaceFusePart::MakeupRealTimeFaceFusePart(const MakeupRealTimeFaceFusePart& other)
    : MakeupPart(other),
      mMesh(other.mMesh),
      mPointsPath(other.mPointsPath),
      mMaterialPath(other.mMaterialPath),
      mMaskPath(other.mMaskPath),
      mMaterialPoints(other.mMaterialPoints),
      mPointsRead(other.mPointsRead),
      mSkinMean(other.mSkinMean),
      mFaceDirection(other.mFaceDirection),
      mMaterialTexture(other.mMaterialTexture),
      mMaterialWidth(other.mMaterialWidth),
      mMaterialHeight(other.mMaterialHeight),
      mMaskTexture(other.mMaskTexture),
      mResultTexture(other.mResultTexture),
      mTempFramebuffer(other.mTempFramebuffer),
      mNeedSkinTransfer(other.mNeedSkinTransfer),
      mFaceAlphaBlend(other.mFaceAlphaBlend),
      mMeshAlphaBlend(other.mMeshAlphaBlend) {}

MakeupRealTimeFaceFusePart::~MakeupRealTimeFaceFusePart() {
    ReleaseTextures();
    mSkin.reset();
    mCenter.reset();
    mFuse.reset();
    mDense.reset();
}

void MakeupRealTimeFaceFusePart::ClearRuntimeHandles() {
    // The copied GL names belong to the source part. The dense face and the passes are
    // never copied (each part makes its own on its first render).
    mMaterialTexture = 0;
    mMaskTexture = 0;
    mResultTexture = 0;
    mTempFramebuffer = 0;
    mMaterialWidth = 0;
    mMaterialHeight = 0;
}

std::unique_ptr<MakeupPart> MakeupRealTimeFaceFusePart::Clone() const {
    std::unique_ptr<MakeupRealTimeFaceFusePart> copy(new MakeupRealTimeFaceFusePart(*this));
    // Has to come before Prepare, which calls ReleaseTextures: with the copied names still in
    // place it would delete the source part's textures.
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

// Overwrites just the settings whose keys are present and takes numbers as they come; the range
// checks wait until Ready.
bool MakeupRealTimeFaceFusePart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    if (dict.HasKey("MaterialFacePointsFilePath"))
        mPointsPath = dict.Get("MaterialFacePointsFilePath").ToPath();
    if (dict.HasKey("MaterialFilePath")) mMaterialPath = dict.Get("MaterialFilePath").ToPath();
    if (dict.HasKey("MaterialMaskFilePath")) mMaskPath = dict.Get("MaterialMaskFilePath").ToPath();
    if (dict.HasKey("MaterialFaceDirection"))
        mFaceDirection = int(dict.Get("MaterialFaceDirection").ToFloat());
    if (dict.HasKey("NeedSkinTransfer")) mNeedSkinTransfer = dict.Get("NeedSkinTransfer").ToBool();
    if (dict.HasKey("MaterialSkinMean")) {
        const std::vector<float> mean = dict.Get("MaterialSkinMean").ToFloatVector();
        for (size_t c = 0; c < 3 && c < mean.size(); ++c) mSkinMean[c] = mean[c];
    }
    if (dict.HasKey("FaceAlphaBlend")) mFaceAlphaBlend = dict.Get("FaceAlphaBlend").ToFloat();
    if (dict.HasKey("MeshAlphaBlend")) mMeshAlphaBlend = dict.Get("MeshAlphaBlend").ToFloat();
    return true;
}

// Also zeroes the material size, so Ready stays false until Prepare has loaded a material again.
void MakeupRealTimeFaceFusePart::ReleaseTextures() {
    DeleteTexture(&mMaterialTexture);
    DeleteTexture(&mMaskTexture);
    DeleteTexture(&mResultTexture);
    DeleteFramebuffer(&mTempFramebuffer);
    mMaterialWidth = 0;
    mMaterialHeight = 0;
}

// Tests what drawing depends on and logs the first thing that fails. The result texture and the
// framebuffer are not tested here, because Prepare releases the material as well when either
// cannot be made, which shows up as a material size of 0.
bool MakeupRealTimeFaceFusePart::Ready() const {
    if (mMaterialTexture == 0 || mMaterialWidth < 1 || mMaterialHeight < 1) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Ready: material is incomplete ! (ID = %d , width = %d , "
                "height = %d)",
                int(mMaterialTexture), mMaterialWidth, mMaterialHeight);
        return false;
    }
    if (mMaskTexture == 0) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Ready: material mask is incomplete !");
        return false;
    }
    if (!mPointsRead) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Ready: is not load material face points !");
        return false;
    }
    if (mNeedSkinTransfer) {
        bool ok = true;
        // The means are on the 0..255 scale and matter just when recolouring is on; one bad
        // channel, NaN included, clears ok.
        for (float m : mSkinMean) ok = ok && m >= 0.0f && m <= 255.0f;
        if (!ok) {
            OV_LOGE("MakeupRealTimeFaceFusePart::Ready: material mean error ! (MeanR = %.2f , MeanG = "
                    "%.2f , MeanB = %.2f)",
                    double(mSkinMean[0]), double(mSkinMean[1]), double(mSkinMean[2]));
            return false;
        }
    }
    if (!InUnitRange(mFaceAlphaBlend)) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Ready: face alpha blend error ! (FaceAlphaBlend = %.2f)",
                double(mFaceAlphaBlend));
        return false;
    }
    if (!InUnitRange(mMeshAlphaBlend)) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Ready: mesh alpha blend error ! (MeshAlphaBlend = %.2f)",
                double(mMeshAlphaBlend));
        return false;
    }
    return true;
}

bool MakeupRealTimeFaceFusePart::LoadMaterialFacePoints() {
    // Cleared first so that any early return leaves Ready false, even if an earlier call had
    // succeeded.
    mPointsRead = false;
    const char* path = mPointsPath.c_str();
    std::error_code error;
    const std::filesystem::path file(mPointsPath);
    if (mPointsPath.empty() || !std::filesystem::is_regular_file(file, error)) {
        OV_LOGE("MakeupRealTimeFaceFusePart::LoadMaterialFacePoints: open file failed (%s)", path);
        return false;
    }
    // This overload reports failure through error instead of throwing. Checking the size first
    // bounds the memory that reading the whole file takes.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > kMaxPointsFileBytes) {
        OV_LOGE("MakeupRealTimeFaceFusePart::LoadMaterialFacePoints: %s: size %llu is no face-point "
                "file (1 to %llu bytes)",
                path, static_cast<unsigned long long>(error ? 0 : size),
                static_cast<unsigned long long>(kMaxPointsFileBytes));
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        OV_LOGE("MakeupRealTimeFaceFusePart::LoadMaterialFacePoints: open file failed (%s)", path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Parsed into a local buffer so that a broken file leaves mMaterialPoints untouched.
    std::vector<float> pairs(2 * kMaterialPointCount, 0.0f);
    const int read = ParsePairs(text.str(), pairs.data(), kMaterialPointCount);
    if (read < kMaterialPointCount) {
        OV_LOGE("MakeupRealTimeFaceFusePart::LoadMaterialFacePoints: read No.%03d face point failed (%s)",
                read, path);
        return false;
    }
    for (int i = 0; i < kMaterialPointCount; ++i) {
        // The file holds fractions of the picture, turned here into pixels: 0.5, 0.25 in an 800 by
        // 600 material becomes 400, 150. The material size must therefore be set before this
        // method is called.
        mMaterialPoints[2 * i] = pairs[2 * i] * float(mMaterialWidth);
        mMaterialPoints[2 * i + 1] = pairs[2 * i + 1] * float(mMaterialHeight);
    }
    mPointsRead = true;
    return true;
}

void MakeupRealTimeFaceFusePart::Prepare() {
    // Its drawing writes the whole back without reading it (Render): the suit owes the
    // back no copy of the frame first.
    mOverwritesBack = true;
    ReleaseTextures();
    mPointsRead = false;
    int width = 0, height = 0;
    mMaterialTexture = mMaterialPath.empty() ? 0 : LoadTextureFromFile(mMaterialPath, &width, &height, false);
    if (mMaterialTexture == 0 || width < 1 || height < 1) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Prepare: load material texture failed ! (ID = %d , width = "
                "%d , height = %d) (%s)",
                int(mMaterialTexture), width, height, mMaterialPath.c_str());
        ReleaseTextures();
        return;
    }
    // Stored before LoadMaterialFacePoints, which scales by it. The result texture takes the same
    // size because the fusion is drawn at the material's size.
    mMaterialWidth = width;
    mMaterialHeight = height;
    mResultTexture = CreateTexture(width, height);
    if (mResultTexture == 0) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Prepare: create result texture failed !");
        ReleaseTextures();
        return;
    }
    glGenFramebuffers(1, &mTempFramebuffer);
    if (mTempFramebuffer == 0) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Prepare: create temp framebuffer failed !");
        ReleaseTextures();
        return;
    }
    int maskWidth = 0, maskHeight = 0;
    mMaskTexture = mMaskPath.empty() ? 0 : LoadTextureFromFile(mMaskPath, &maskWidth, &maskHeight, false);
    if (mMaskTexture == 0) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Prepare: load material texture failed ! (%s)", mMaskPath.c_str());
        ReleaseTextures();
        return;
    }
    if (!LoadMaterialFacePoints()) {
        ReleaseTextures();
        return;
    }
    // A setting out of range ends up here with the textures kept. UpdateFace and Render ask Ready
    // again, so the part does not draw with them.
    if (!Ready()) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Prepare: real time face fuse is not ready !");
        return;
    }
    OV_LOGI("MakeupRealTimeFaceFusePart::Prepare: Done.");
}

void MakeupRealTimeFaceFusePart::UpdateFace(SuitFace* face) {
    // The part draws its own geometry; the centred picture it leaves in the back covers the
    // whole frame, so the suit lays all of the back onto the front (or makes the back the
    // front) after it.
    if (face == nullptr) return;
    if (!Ready() || !IsVisible() || face->IsNoFace()) {
        // Zero index counts for both the face's mesh and the part's own quad leave no geometry to
        // draw for this frame.
        const FaceMeshBuffers buffers = face->MeshBuffers();
        if (buffers.indexCount) *buffers.indexCount = 0;
        mQuad.indexCount = 0;
        return;
    }
    const float frame[4] = {0.0f, 0.0f, static_cast<float>(face->FrameWidth()), static_cast<float>(face->FrameHeight())};
    BuildQuad(face, frame);
}

void MakeupRealTimeFaceFusePart::Render(SuitRenderTarget* target, SuitFace* face) {
    // These conditions are tested before any object is made, so a hidden part or a frame without
    // landmarks costs no allocation.
    if (!Ready() || target == nullptr || face == nullptr || !IsVisible()) return;
    if (face->IsNoFace() || face->Landmarks() == nullptr) return;

    // 2. Objects made once.
    if (!mDense) {
        // The nothrow form gives null instead of throwing, so a failed allocation skips this frame
        // and, since the pointer stays empty, is tried again on the next.
        mDense.reset(new (std::nothrow) CInterFacePoint());
        if (!mDense) {
            OV_LOGE("MakeupRealTimeFaceFusePart::Render: new CInterFacePoint failed !");
            return;
        }
    }
    if (!mFuse) {
        mFuse.reset(new (std::nothrow) SVFilterFaceFuse());
        if (!mFuse) {
            OV_LOGE("MakeupRealTimeFaceFusePart::Render: new SVFilterFaceFuse failed !");
            return;
        }
        mFuse->Initialize();
    }
    if (!mCenter) {
        mCenter.reset(new (std::nothrow) SVFilterCenter());
        if (!mCenter) {
            OV_LOGE("MakeupRealTimeFaceFusePart::Render: new SVFilterCenter failed !");
            return;
        }
    }
    if (!mSkin) {
        mSkin.reset(new (std::nothrow) SVFilterSkinTransfer());
        if (!mSkin) {
            OV_LOGE("MakeupRealTimeFaceFusePart::Render: new SVFilterSkinTransfer failed !");
            return;
        }
        mSkin->Initialize();
    }

    // 3. The user's dense face.
    const int frameWidth = face->FrameWidth(), frameHeight = face->FrameHeight();
    mDense->SetFrameSize(frameWidth, frameHeight);
    mDense->Run(face->Landmarks(), 1, kLandmarkCount77);
    const FacePoint* dense = mDense->GetFacePoints(0);
    // The result is tested besides the pointers, so a run that returned points but reports 0 or
    // less is not used.
    if (dense == nullptr || mDense->Block(0) == nullptr || mDense->Block(0)->result <= 0) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Render: inter face points failed !");
        return;
    }
    // Flattened to x, y, x, y, the layout handed to the mesh and skin steps: point 3 lands at
    // places 6 and 7.
    mDensePoints.resize(2 * kDensePointCount);
    for (int i = 0; i < kDensePointCount; ++i) {
        mDensePoints[size_t(2 * i)] = dense[i].x;
        mDensePoints[size_t(2 * i + 1)] = dense[i].y;
    }

    // 4. The mesh.
    if (!mMesh.CalcFaceFuseMesh(mMaterialPoints.data(), mMaterialWidth, mMaterialHeight,
                                mDensePoints.data(), frameWidth, frameHeight, mMeshAlphaBlend)) {
        OV_LOGE("MakeupRealTimeFaceFusePart::Render: calc face fuse mesh failed !");
        return;
    }

    const GLuint first = target->FrontTexture();
    const GLuint second = target->BackTexture();
    const int width = target->Width(), height = target->Height();

    // 5. Skin colour toward the material's. The fusion reads the recoloured frame only under
    // the mesh's user points, and the centring below rewrites the whole back, so the colour
    // pass is drawn over that box alone; the back gets the frame there and where the
    // transfer measures the skin (it reads the back).
    if (mNeedSkinTransfer) {
        const int radius1[1] = {0}, radius2[1] = {0};  // the hull mask does not use them
        const std::array<int, 4> box =
            PointsPixelBox(mMesh.UserTexCoords(), CFaceFuseMesh::kVertexCount, float(width), float(height), width, height);
        const std::array<int, 4> copied = UnionBox(box, SkinTransferRegion(mDensePoints.data(), width, height));
        // An empty region is skipped. When the partial copy fails, the whole front is copied
        // instead, so the transfer does not measure skin on old back contents.
        if (copied[2] > 0 && copied[3] > 0 &&
            !CopyTextureRect(first, second, width, height, copied[0], copied[1], copied[2], copied[3]))
            target->FillBackFromFront();
        mSkin->BindSource(first, width, height, 0);
        mSkin->SetTargetFrameBuffer(target->FrameBuffer());
        mSkin->SetTargetTexture(second);
        // Set after the copy, which can cover a larger region than box and must not be clipped.
        // The block ends right after the pass, so the fusion and the centring run without this
        // scissor.
        ScopedScissorBox scissor(box);
        mSkin->FilterSkinTransferToFBO(mDensePoints.data(), 0, radius1, radius2, mSkinMean[0],
                                       mSkinMean[1], mSkinMean[2]);
    }

    // 6. The fused picture at the material's size, from the recoloured frame in the back
    // or, without recolouring, the frame itself (the back then holds no copy of it).
    mFuse->BindSource(mMaterialTexture, mMaterialWidth, mMaterialHeight, 0);
    mFuse->BindSource(mNeedSkinTransfer ? second : first, mMaterialWidth, mMaterialHeight, 1);
    mFuse->BindSource(mMaskTexture, mMaterialWidth, mMaterialHeight, 2);
    // The fusion goes into the part's own framebuffer and texture, since it may be sampling the
    // back and its size is the material's, not the frame's.
    mFuse->SetTargetFrameBuffer(mTempFramebuffer);
    mFuse->SetTargetTexture(mResultTexture);
    mFuse->SetAlphaBlend(mFaceAlphaBlend);
    mFuse->DrawBackGround();
    mFuse->FilterFuse(mMesh.Positions(), mMesh.MaterialTexCoords(), mMesh.UserTexCoords(),
                      mMesh.SecondMaterialTexCoords(), reinterpret_cast<const GLushort*>(mMesh.Indices()),
                      mMesh.IndexCount());

    // 7. Centred into the back, every pixel of it (black round the picture); the suit lays
    // it onto the front.
    mCenter->BindSource(mResultTexture, width, height, 0);
    mCenter->SetTargetFrameBuffer(target->FrameBuffer());
    mCenter->SetTargetTexture(second);
    // A return of 0 counts as failure, and the target is then not told that its back was
    // rewritten.
    if (mCenter->FilterCenterToFBO(mMaterialWidth, mMaterialHeight) != 0) target->NoteBackOverwritten();
}

// The maker returns a part with default settings; it must go through ReadConfig and Prepare before
// Ready can be true.
bool RegisterRealTimeFaceFuseKind() {
    return RegisterPartKind("Orvix::MakeupRealTimeFaceFusePart",
                            [] { return std::unique_ptr<MakeupPart>(new MakeupRealTimeFaceFusePart()); });
}

}  // namespace Orvix
