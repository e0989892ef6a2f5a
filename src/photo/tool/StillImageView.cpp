/*
 * Carries a photo from its file to a retouched, made-up picture, shown in a view or saved.
 * OpenImage decodes, fits and retouches it and hands faces and buffers to the renderer; the makeup
 * methods then change the renderer's records and mark the picture dirty, and Render redraws only a
 * dirty picture. Create comes first and Destroy last, both with the GL context current. While
 * mPaint exists, hair painting takes over the mouse, and its mask goes to the renderer when
 * painting ends. Parts that cannot be applied are collected as problems until the caller takes
 * them.
 */
#include "photo/tool/StillImageView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <libyuv/scale_argb.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "catalogue/PositionConfig.h"
#include "config/OVPathHelper.h"
#include "face/EyeBrowRefinement.h"
#include "photo/algorithms/CCommonControl.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/algorithms/HairClassifier.h"
#include "photo/algorithms/PhotoModelFiles.h"
#include "photo/algorithms/PupilLocator.h"
#include "photo/algorithms/StillImageFaceDetector.h"
#include "photo/render/FaceBeautyMakeupSource.h"
#include "photo/render/CHairColor.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "parts/generic/MakeupStaticPart.h"
#include "photo/tool/FacePointsFile.h"
#include "nuvik/AutoTone.h"
#include "nuvik/Matrix4.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "filters/FilterResources.h"
#include "filters/SVFilterPoint.h"
#include "render/SVFilterBase.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "render/ImageHeader.h"
#include "render/JpegSnapshot.h"
#include "tracking/OVSegmentCPU.h"

namespace Orvix {

namespace {

// Sets a pixel-store parameter (GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT) for one transfer and
// gives the context back its previous value.
class ScopedPixelStore {
public:
    ScopedPixelStore(GLenum name, GLint value) : mName(name) {
        glGetIntegerv(name, &mSaved);
        glPixelStorei(name, value);
    }
    ~ScopedPixelStore() { glPixelStorei(mName, mSaved); }
    // A copy would restore the saved value a second time, possibly over a later setting.
    ScopedPixelStore(const ScopedPixelStore&) = delete;
    ScopedPixelStore& operator=(const ScopedPixelStore&) = delete;

private:
    GLenum mName;
    // 4 is the initial alignment of GL, left here should the query write nothing.
    GLint mSaved = 4;
};

}  // namespace

StillImageView::StillImageView() : mModelRoot(DefaultPhotoModelRoot()) {}

StillImageView::~StillImageView() {
    if (mCreated) OV_LOGW("StillImageView: destroyed without Destroy(); GL objects are leaked\n");
    // Without the context the GL names must not be deleted.
    mPhotoTexture.release();
    mRetouchedTexture.release();
    mPipelineTexture.release();
    mDaubPreview.release();
    mDaubFrameBuffer.release();
    // The owners let go without running destructors, since those could call GL with no context.
    // The memory is given up along with the GL objects.
    if (mCreated) {
        (void)mPaint.release();
        (void)mRenderer.release();
        (void)mDisplayPass.release();
        (void)mPointPass.release();
        (void)mPool.release();
    }
}

bool StillImageView::Create() {
    if (mCreated) return true;
    mPool = std::make_unique<CGLProgramPool>();
    // The pool is installed before the renderer and the passes are made. Its serial is kept so
    // that MakePoolCurrent can tell whether another pool was installed later.
    CGLProgramPool::SetProgramPool(mPool.get());
    mPoolSerial = CGLProgramPool::InstallSerial();
    mRenderer = std::make_unique<MultiFaceMakeupRenderer>();
    mDisplayPass = std::make_unique<SVFilterBase>();
    mDisplayPass->Initialize();
    mPointPass = std::make_unique<SVFilterPoint>();
    mPointPass->Initialize();
    mCreated = true;
    return true;
}

void StillImageView::MakePoolCurrent() {
    // Only when another pool was installed since ours.
    if (!mPool || CGLProgramPool::InstallSerial() == mPoolSerial) return;
    CGLProgramPool::SetProgramPool(mPool.get());
    // Read again after the install, so the next call finds its own serial and returns at once.
    mPoolSerial = CGLProgramPool::InstallSerial();
}

// Needs the GL context. What draws goes first and the program pool last. A second call does
// nothing.
void StillImageView::Destroy() {
    if (!mCreated) return;
    ReleasePainter();
    ReleasePhotoTextures();
    mDisplayPass.reset();
    mPointPass.reset();
    mRenderer.reset();
    // Only our own pool is uninstalled; one that another owner installed meanwhile stays current.
    if (CGLProgramPool::GetProgramPool() == mPool.get()) CGLProgramPool::SetProgramPool(nullptr);
    mPool.reset();
    mCreated = false;
}

// Ends painting: a null mPaint is what sends the mouse back to panning and point editing. Clearing
// mDaubPressed keeps an unfinished stroke from running on into the next painter.
void StillImageView::ReleasePainter() {
    mPaint.reset();
    mDaubPreview.reset();
    mDaubFrameBuffer.reset();
    mDaubPressed = false;
}

// Any mode but 2 becomes 1. Without a painter the mode is only remembered, and SetHairDaubMode
// passes it on when it makes one.
void StillImageView::SetDaubMode(int mode) {
    mDaubMode = mode == 2 ? 2 : 1;
    if (!mPaint) return;
    mPaint->toolMode = mDaubMode;
    if (mPaint->HairColor()) mPaint->HairColor()->SetToolMode(mDaubMode);
}

// Switching on seeds a painter with the rendered picture and the current hair mask; switching off
// reads the painted mask back into the renderer and drops the painter. Switching off without a
// painter changes nothing, so a computed mask is not disturbed.
void StillImageView::SetHairDaubMode(bool on) {
    if (!on) {
        if (!mPaint) return;
        const CHairColor* hair = mPaint->HairColor();
        if (hair && hair->SelectedMask() && mRenderer) {
            // The painted mask, read back at its own size.
            const int mw = hair->MaskWidth(), mh = hair->MaskHeight();
            std::vector<uint8_t> mask(static_cast<size_t>(mw) * mh * 4);
            // glReadPixels reads from a framebuffer, not from a texture, so the mask texture is
            // attached to a temporary one.
            GLuint fbo = 0;
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, hair->SelectedMask(), 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                // The vector has no row padding. With a pack alignment of 8, a mask 3 pixels wide
                // would be written with 16 bytes per row instead of 12 and run past the end.
                const ScopedPixelStore pack(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, mw, mh, GL_RGBA, GL_UNSIGNED_BYTE, mask.data());
                mRenderer->SetHairMask(mask.data(), mw, mh, 4);
                mRenderer->SetHairRegions({});  // what the user painted is hair, whoever's head it is on
                mHairMaskDone = true;  // the painted mask is kept
            } else {
                OV_LOGE("StillImageView::SetHairDaubMode(): the painted hair mask cannot be read back\n");
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &fbo);
        }
        ReleasePainter();
        mDirty = true;
        return;
    }
    if (!HasPhoto() || !mRenderer) {
        OV_LOGE("StillImageView::SetHairDaubMode(): open a photo before painting hair\n");
        return;
    }
    // Brings mResult and the hair mask up to date, since both are copied below.
    if (mDirty) Render();
    if (!mPaint) mPaint = std::make_unique<CCommonControl>();
    // Before the first Paint the view size is not known, and the photo size stands in.
    mPaint->GetHairColor(mViewWidth > 0 ? mViewWidth : mWidth, mViewHeight > 0 ? mViewHeight : mHeight);
    SetDaubMode(mDaubMode);
    // The picture as it is before the hair colour, else the rendered picture.
    int pw = 0, ph = 0;
    const uint8_t* pre = mRenderer->ReadPreHairImage(&pw, &ph);
    // Taken as a copy, because the Render below writes over the storage it comes from.
    std::vector<uint8_t> image = pre && pw == mWidth && ph == mHeight
                                     ? std::vector<uint8_t>(pre, pre + static_cast<size_t>(pw) * ph * 4)
                                     : mResult;
    if (pre) {
        // The read-back used the result storage: render the finished picture into it again.
        mDirty = true;
        Render();
    }
    int mw = mRenderer->HairMaskWidth(), mh = mRenderer->HairMaskHeight();
    std::vector<uint8_t> mask;
    // The renderer's mask has one byte per pixel and the painter takes four, so a mask value of
    // 200 becomes 200, 200, 200, 200. The size test keeps the loop inside the mask; without a
    // usable one, painting starts on an empty mask of photo size.
    if (mw > 0 && mh > 0 && mRenderer->HairMask().size() >= static_cast<size_t>(mw) * mh) {
        mask.resize(static_cast<size_t>(mw) * mh * 4);
        for (size_t i = 0; i < static_cast<size_t>(mw) * mh; ++i)
            std::fill_n(&mask[4 * i], 4, mRenderer->HairMask()[i]);
    } else {
        mw = mWidth, mh = mHeight;
        mask.assign(static_cast<size_t>(mw) * mh * 4, 0);
    }
    mPaint->SetHairColorInput(image.data(), mWidth, mHeight, mask.data(), mw, mh);
    // A face index of -1 (no face) falls back to record 0.
    const MakeupPositionRecord& hairRecord = mRenderer->Record(mFaceIndex > 0 ? mFaceIndex : 0, kPositionHairColor);
    if (!hairRecord.parts.empty()) {
        mPaint->SetHairColorRecord(hairRecord);
    } else if (CHairColor* hair = mPaint->HairColor(); hair && hair->DyedTexture()) {
        // No hair colour yet: the painted hair shows tinted magenta.
        std::vector<uint8_t> tinted(image);
        for (size_t i = 0; i < tinted.size(); i += 4) {
            // A pixel of 100, 80, 60 becomes 177, 40, 130. Half of the old value remains, so the
            // strands still show through the tint; alpha is left alone.
            tinted[i] = static_cast<uint8_t>((tinted[i] + 255) / 2);
            tinted[i + 1] = static_cast<uint8_t>(tinted[i + 1] / 2);
            tinted[i + 2] = static_cast<uint8_t>((tinted[i + 2] + 200) / 2);
        }
        glBindTexture(GL_TEXTURE_2D, hair->DyedTexture());
        const ScopedPixelStore unpack(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, tinted.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Target of the compose step in Paint, at photo size. Paint shows the painted hair only while
    // this texture exists.
    mDaubPreview.reset(CreateTexture(mWidth, mHeight));
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    mDaubFrameBuffer.reset(fbo);
    mDirty = true;
}

// Undoes the placement that Paint gives the picture. With a view of 800 x 600, a photo of 1600 x
// 1200, zoom 2 and no pan, the picture's left edge lies at 400 - 800 = -400; view x 500 is then
// (500 + 400) / 2 = 450 in the letter box and 900 in the photo. The result depends on the view
// size and letter box of the last Paint.
void StillImageView::PhotoPoint(float x, float y, float* px, float* py) const {
    const float s = mZoom;
    const float dx = (x - (mPanX + mViewWidth / 2.0f + s * -mDisplay.width / 2.0f)) / s;
    const float dy = (y - (mPanY + mViewHeight / 2.0f + s * -mDisplay.height / 2.0f)) / s;
    // One factor serves both axes because LetterBox keeps the proportions. Before the first Paint
    // the box is empty, and 1 avoids a division by zero.
    const float toPhoto = mDisplay.width > 0 ? static_cast<float>(mWidth) / mDisplay.width : 1.0f;
    *px = dx * toPhoto;
    *py = dy * toPhoto;
}

// Phase 0 begins a stroke, 1 continues it and any other value ends it. mPaint is used unchecked,
// so callers test it first, as the mouse handlers do.
void StillImageView::Daub(int phase, float x, float y) {
    float px = 0, py = 0;
    PhotoPoint(x, y, &px, &py);
    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
    if (phase == 0) {
        mPaint->BeginStroke(ix, iy);
    } else if (phase == 1) {
        mPaint->ContinueStroke(ix, iy);
    } else {
        mPaint->EndStroke(ix, iy);
    }
    mDaubPressed = phase != 2;
    mDirty = true;
}

void StillImageView::ReleasePhotoTextures() {
    mPhotoTexture.reset();
    mRetouchedTexture.reset();
    mPipelineTexture.reset();
    // Only a name taken from the renderer, so it is forgotten here and not deleted. Left as it
    // was, Render would use the old photo's mix as its base.
    mMixedTexture = 0;
}

// Limits the width first and then the height that results. With limits of 1000 x 1000, a photo of
// 4000 x 8000 becomes 1000 x 2000 and then 500 x 1000. A very thin picture could round down to 0,
// so both sides end at 1 or more.
void StillImageView::FitSize(int w0, int h0, int* width, int* height) {
    int w = w0, h = h0;
    if (w > kMaxWidth) {
        w = kMaxWidth;
        h = static_cast<int>(static_cast<double>(h0) * kMaxWidth / w0);
    }
    if (h > kMaxHeight) {
        const int before = h;
        h = kMaxHeight;
        w = static_cast<int>(static_cast<double>(std::min(w0, kMaxWidth)) * kMaxHeight / before);
    }
    *width = std::max(w, 1);
    *height = std::max(h, 1);
}

std::vector<StillFace> StillImageView::DetectFaces(uint8_t* bgra, int width, int height) const {
    // A face source set on the view replaces the detector, and the networks are then not needed.
    if (mFaceSource) return mFaceSource(bgra, width, height);
    std::vector<StillFace> faces;
    StillImageFaceDetector detector;
    detector.SetModelRoot(mModelRoot);
    detector.Init();
    if (detector.Detect(bgra, width, height) != 1) return faces;
    // Runs before the copy below, which takes the landmarks and eye radii from the detector
    // afterwards.
    detector.RefineEyeCentres(bgra, width, height);
    for (int f = 0; f < detector.FaceCount(); ++f) {
        StillFace face;
        std::memcpy(face.box, detector.FaceBox(f), sizeof(face.box));
        std::memcpy(face.landmarks, detector.Landmarks(f), sizeof(face.landmarks));
        face.firstRadius = detector.FirstEyeRadius(f);
        face.secondRadius = detector.SecondEyeRadius(f);
        faces.push_back(face);
    }
    return faces;
}

// Checks that can refuse the file work on local buffers; once the old photo is released, no step
// returns false. Byte order matters in between: faces are detected on blue-green-red-alpha, the
// later steps get red-green-blue-alpha. A photo without faces still opens, with face index -1.
bool StillImageView::OpenImage(const std::string& path) {
    if (!mCreated) {
        OV_LOGE("StillImageView::OpenImage(): %s: the view has no GL objects\n", path.c_str());
        return false;
    }
    // Decode into a temporary: the open photo stays when the file is refused. The size in
    // the header is checked first, so an oversized picture is never decoded.
    std::vector<uint8_t> head(64 * 1024);
    // A file that cannot be opened skips the header check and is refused by the empty decode
    // below.
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        // Cut to the bytes read, so the check of a small file does not take leftover zeros for its
        // content.
        head.resize(std::fread(head.data(), 1, head.size(), file));
        std::fclose(file);
        if (!CheckImageHeader("StillImageView::OpenImage", path, head.data(), head.size())) return false;
    }
    const cv::Mat decoded = cv::imread(path, cv::IMREAD_COLOR);
    if (decoded.empty() || decoded.cols < 1 || decoded.rows < 1) {
        OV_LOGE("无效的文件:%s\n", path.c_str());
        return false;
    }
    cv::Mat bgra;
    cv::cvtColor(decoded, bgra, cv::COLOR_BGR2BGRA);
    int w = 0, h = 0;
    FitSize(bgra.cols, bgra.rows, &w, &h);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    if (w != bgra.cols || h != bgra.rows) {
        libyuv::ARGBScale(bgra.data, static_cast<int>(bgra.step), bgra.cols, bgra.rows, pixels.data(), w * 4, w, h,
                          libyuv::kFilterBilinear);
    } else {
        // Copied row by row, because the rows of a cv::Mat can be padded while this buffer is
        // tight.
        for (int y = 0; y < h; ++y) std::memcpy(&pixels[static_cast<size_t>(y) * w * 4], bgra.ptr(y), w * 4u);
    }
    ReleasePainter();
    mPhotoPath = path;
    // Kept for face-points files, whose coordinates count pixels of the unfitted photo: 4000
    // pixels fitted to 1000 give 0.25, so x 800 lands on 200.
    mScale = static_cast<float>(w) / static_cast<float>(bgra.cols);
    mWidth = w;
    mHeight = h;
    ReleasePhotoTextures();
    mResult.assign(pixels.size(), 0);

    // Faces on blue-green-red-alpha bytes; the first five are kept.
    std::vector<StillFace> faces = DetectFaces(pixels.data(), w, h);
    // Counted before the cut, so it can exceed the number of faces kept.
    mDetectedFaces = static_cast<int>(faces.size());
    if (faces.size() > static_cast<size_t>(kMakeupFaceCount)) {
        OV_LOGI("StillImageView::OpenImage(): %s: %d faces, the first %d are kept\n", path.c_str(), mDetectedFaces,
                kMakeupFaceCount);
        faces.resize(kMakeupFaceCount);
    }
    const int count = static_cast<int>(faces.size());
    if (count == 0 && !mFaceSource) {
        // Say why no face was found when the networks are not there.
        for (const std::string& network : StillImageFaceDetector::MissingNetworks(mModelRoot)) {
            StillProblem problem;
            problem.kind = StillProblem::Kind::NoFaceNetwork;
            problem.file = network;
            problem.text = network + ": the face network is missing, so no face can be found (scripts/fetch)";
            OV_LOGE("StillImageView: %s\n", problem.text.c_str());
            AddProblem(std::move(problem));
        }
    }

    // RGBA from here on.
    for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    // Copied before tone and retouching alter the pixels; the original view and the hair search
    // work from this copy.
    mOriginal = pixels;
    mPhotoTexture.reset(CreateTextureEx(mOriginal.data(), w, h, GL_RGBA, false, false));
    mFaceIndex = count > 0 ? 0 : -1;

    // Dense face of every face, eyes refined on the photo.
    auto dense = std::make_unique<CInterFacePoint>();
    dense->SetFrameSize(w, h);
    dense->ClearFaceFlags();
    for (int f = 0; f < count; ++f) {
        const StillFace& face = faces[f];
        dense->UpdateFace(face.landmarks, f, w, h, kModel106, face.box[0], face.box[1], face.box[2], face.box[3]);
        dense->SetPupilRadii(f, face.firstRadius, face.secondRadius);
        dense->SetFaceFlag(f, 1);
    }
    dense->SetFaceCount(count);
    // Must precede the tone step and the loop below: it looks at the untouched photo, and the face
    // records copy the points it refined.
    RefineEyes(*dense, pixels.data(), w, h, MakePupilLocator());
    dense->SetCurrentFace(0);
    mDense = std::move(dense);

    // Face info and beautification; the photo before it is the tuned photo.
    auto info = std::make_unique<StillImageFaceInfo>();
    // The defaults come first, else they would wipe out the two values set after them.
    FaceBeautyMakeupV3_1::SetDefaults(&info->beautyParams, mOverseas);
    info->beautyParams.thinFace = 0.5f;
    info->beautyParams.brightEyes = 0.5f;
    for (int f = 0; f < count; ++f) {
        StillImageFaceRecord& r = info->faces[f];
        const nuvik::OvRectF box = mDense->FaceRect(f);
        r.faceBox = nuvik::OvRectI(static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                                   static_cast<int>(box.height));
        const FacePoint* d = mDense->GetFacePoints(f);
        for (int k = 0; k < kStillImageDensePoints; ++k) {
            r.densePoints[k][0] = d[k].x;
            r.densePoints[k][1] = d[k].y;
        }
        // Dense points 169 and 170 are the pupil centres; DrawEditPoints reads the same two.
        r.firstPupil[0] = d[169].x;
        r.firstPupil[1] = d[169].y;
        r.secondPupil[0] = d[170].x;
        r.secondPupil[1] = d[170].y;
        r.firstPupilRadius = mDense->LeftPupilRadius(f);
        r.secondPupilRadius = mDense->RightPupilRadius(f);
    }
    info->faceCount = count;
    // The automatic tone of the first face before the beautification (not in the overseas
    // style).
    if (!mOverseas && count > 0) {
        // Only the box of face 0 steers the tone, even with several faces in the photo.
        const nuvik::OvRectI& box = info->faces[0].faceBox;
        nuvik::COVtune("./").Run(pixels.data(), w, h, box.x, box.y, box.width, box.height);
    }
    // The source holds a raw pointer to mBeauty, so it goes before the object it points to is
    // replaced.
    mBeautySource.reset();
    mBeauty = std::make_unique<FaceBeautyMakeupV3_1>();
    mBeauty->SetResourceRoot(mResourceRoot.empty() ? FilterResources::ResourceRoot() : mResourceRoot);
    mBeauty->Run(pixels.data(), w, h, info.get());
    mBeautySource = std::make_unique<FaceBeautyMakeupSource>(mBeauty.get());

    // The renderer is given raw pointers to mDense and mBeautySource, both replaced above. Nothing
    // may render between their replacement and this call.
    mRenderer->SetInput(mDense.get(), mBeautySource.get(), w, h);
    // The renderer writes its picture straight into mResult, so the vector must not be resized
    // until the next photo supplies new storage.
    mRenderer->SetResultStorage(mResult.data(), w, h);
    // The beauty slider mixes the photo after the pre-process pipeline alone (0) with the
    // fully retouched photo (100), which the buffer now holds.
    const uint8_t* pipelineOnly = mBeauty->preProcessed ? mBeauty->preProcessed : pixels.data();
    // Without a preProcessed buffer this texture and the next hold the same pixels, and the slider
    // has no visible effect.
    mPipelineTexture.reset(CreateTextureEx(pipelineOnly, w, h, GL_RGBA, false, false));
    mRetouchedTexture.reset(CreateTextureEx(pixels.data(), w, h, GL_RGBA, false, false));
    // Starts at 70 percent of the suggested level, rounded down: 55 gives 38.
    mBeautyAlpha = static_cast<int>(static_cast<float>(mBeauty->suggestLevel) * 0.7f);
    if (mPhotoTexture && mRetouchedTexture) ApplyBeautyAlpha();

    // Scale 1, because the mouse handlers convert to photo pixels with PhotoPoint before they call
    // it. Any other scale would be applied on top of that.
    mPointEdit = std::make_unique<PointEditState>(mDense.get(), mFaceIndex, 1.0f);
    mZoom = 1.0f;
    mPanX = mPanY = 0.0f;
    // Lets ClassifyHair run again; a mask made for the previous photo does not fit this one.
    mHairMaskDone = false;
    mDirty = true;
    OV_LOGI("StillImageView::OpenImage(): %s: %d x %d, %d face(s)\n", path.c_str(), w, h, count);
    return true;
}

// A face number out of range leaves the selection as it was.
void StillImageView::SetFaceIndex(int face) {
    if (!mDense || face < 0 || face >= mDense->FaceCount()) return;
    mFaceIndex = face;
    // With a single face the current face is already 0 from OpenImage.
    if (mDense->FaceCount() > 1) mDense->SetCurrentFace(face);
    if (mPointEdit) mPointEdit->SetFace(face);
    mDirty = true;
}

// Has to run after each change of mBeautyAlpha. Until a mix exists, Render falls back to the
// pipeline texture.
void StillImageView::ApplyBeautyAlpha() {
    if (!mRetouchedTexture || !mPipelineTexture || !mRenderer) return;
    mMixedTexture =
        mRenderer->MixBeautyAlpha(mPipelineTexture.get(), mRetouchedTexture.get(), mWidth, mHeight, mBeautyAlpha);
    mDirty = true;
}

void StillImageView::SetMakingUpPart(const MakeupPositionRecord& record, int face, int position) {
    // A photo without faces has face index -1; the negative test makes such calls do nothing.
    if (face < 0 || !mRenderer) return;
    mRenderer->SetMakingUpPart(record, face, position);
    mDirty = true;
}

void StillImageView::ClearPosition(int face, int position) {
    if (face < 0 || !mRenderer) return;
    mRenderer->ClearPosition(face, position);
    mDirty = true;
}

void StillImageView::SetPositionAlpha(int face, int position, int alpha) {
    if (face < 0 || !mRenderer || position < 0 || position >= kMakeupPositionCount || face >= kMakeupFaceCount) return;
    // Record returns a const reference, and the cast writes straight into the renderer's record.
    // That is why both indices are checked above, and why the alpha has to be set after
    // SetMakingUpPart has put the record in place.
    const_cast<MakeupPositionRecord&>(mRenderer->Record(face, position)).defaultAlpha = alpha;
    mDirty = true;
}

void StillImageView::SetPositionColour(int position, int face, float r, float g, float b, float a, float opacity) {
    if (face < 0 || !mRenderer) return;
    mRenderer->SetPositionColour(position, face, r, g, b, a, opacity);
    mDirty = true;
}

void StillImageView::SetShowPoints(bool on) {
    if (!mRenderer) return;
    mRenderer->SetShowPoints(on);
    mDirty = true;
}

void StillImageView::SetEyebrowRemoval(bool on, int face) {
    if (!mRenderer || face < 0) return;
    mRenderer->SetEyebrowRemoval(on, face);
    mDirty = true;
}

void StillImageView::SetHalfFace(int face, bool on) {
    if (!mRenderer || face < 0) return;
    mRenderer->SetHalfFace(face, on);
    mDirty = true;
}

namespace {

// The pictures a part draws with that are not there (full paths).
std::vector<std::string> MissingPictures(const MakeupPart& part) {
    std::vector<std::string> missing;
    // The cast below holds only for static parts, so parts of other types are not checked.
    if (part.TypeCode() != kPartTypeStatic) return missing;
    const auto& sp = static_cast<const MakeupStaticPart&>(part);
    for (const std::string* picture : {&sp.MaterialPath(), &sp.AdditionalPath(), &sp.AdditionalMapPath()}) {
        // An empty path means that the part names no such picture, which is not a problem.
        if (!picture->empty() && !OVPathHelper::Opens(*picture)) missing.push_back(*picture);
    }
    return missing;
}

// Reads a part file. A part whose picture is missing is left out (it would draw an opaque
// black face), each missing picture is a problem.
MakeupPositionRecord ReadPartFile(const std::string& path, int lipType, int position,
                                  std::vector<StillProblem>* problems) {
    // A refused file yields a record without parts and adds a problem. A file of three parts of
    // which one lacks a picture yields a record of two.
    MakeupPositionRecord record;
    std::error_code ec;
    const auto problem = [&](StillProblem::Kind kind, const std::string& file, const std::string& text) {
        StillProblem p;
        p.kind = kind;
        p.position = position;
        p.file = file;
        p.text = text;
        problems->push_back(std::move(p));
    };
    if (!std::filesystem::is_regular_file(path, ec)) {
        problem(StillProblem::Kind::PartFileMissing, path, path + ": the makeup part file does not exist");
        return record;
    }
    // lipType reaches the reader here: ApplyColour passes the chosen lipstick colour through it,
    // other callers pass 0.
    ReadPositionConfig(OVPathHelper(path), &record, nullptr, lipType, position);
    if (record.parts.empty()) {
        problem(StillProblem::Kind::PartFileEmpty, path,
                path + ": the file holds no makeup part (unreadable or empty \"FacePart\")");
        return record;
    }
    PartList kept;
    for (auto& part : record.parts) {
        const std::vector<std::string> missing = part ? MissingPictures(*part) : std::vector<std::string>{};
        for (const std::string& picture : missing)
            problem(StillProblem::Kind::PictureMissing, picture,
                    picture + ": the picture does not exist; the part of " + path + " is skipped");
        // A null entry has nothing missing and is kept, so users of the record can still meet one.
        if (missing.empty()) kept.push_back(std::move(part));
    }
    record.parts = std::move(kept);
    return record;
}

}  // namespace

// Logs the problems and keeps them for the caller to take. The record comes back even when it is
// empty.
MakeupPositionRecord StillImageView::ReadPart(const std::string& path, int lipType, int position) {
    std::vector<StillProblem> problems;
    MakeupPositionRecord record = ReadPartFile(path, lipType, position, &problems);
    for (StillProblem& problem : problems) {
        OV_LOGE("StillImageView: %s\n", problem.text.c_str());
        AddProblem(std::move(problem));
    }
    return record;
}

void StillImageView::AddProblem(StillProblem problem) { mProblems.push_back(std::move(problem)); }

std::vector<std::string> StillImageView::TakeProblems() {
    std::vector<std::string> texts;
    for (const StillProblem& problem : TakeProblemRecords()) texts.push_back(problem.text);
    return texts;
}

std::vector<StillProblem> StillImageView::TakeProblemRecords() {
    std::vector<StillProblem> problems;
    // The swap empties the member, so each problem is reported once.
    problems.swap(mProblems);
    return problems;
}

// A negative item clears the position; one beyond the list leaves the current makeup in place.
void StillImageView::ApplyLocalMakeup(int face, int position, int item) {
    if (face < 0 || !mRenderer) return;
    if (item < 0) {
        ClearPosition(face, position);
        return;
    }
    const auto& items = mCatalogue.Items(position);
    if (item >= static_cast<int>(items.size())) return;
    const std::string& path = items[static_cast<size_t>(item)].path;
    // Remembered because ApplyColour reads the same file again for another lipstick colour.
    if (position == kPositionLipstick) mLipstickPath = path;
    SetMakingUpPart(ReadPart(path, 0, position), face, position);
    // After the part is set, since ClassifyHair looks in the records for a hair colour.
    if (position == kPositionHairColor) ClassifyHair();
}

void StillImageView::ClassifyHair() {
    // Once per photo, and a hair mask painted by hand is kept.
    if (mHairMaskDone || !HasPhoto() || !mRenderer || !mDense) return;
    bool wanted = false;  // a face has a hair colour
    for (int f = 0; f < FaceCount(); ++f) wanted = wanted || !mRenderer->Record(f, kPositionHairColor).parts.empty();
    if (!wanted) return;
    // Set before the search, so a photo without findable hair is not searched again, and reported
    // again, at every Render.
    mHairMaskDone = true;
    std::vector<float> landmarks;
    for (int f = 0; f < FaceCount(); ++f) {
        const float* lm = mDense->Block(f)->landmarks;
        // 106 points of x and y. All faces are collected, even those without a hair colour,
        // because each head's region is worked out with the others in view.
        landmarks.insert(landmarks.end(), lm, lm + 212);
    }
    const HairClassification hair =
        ClassifyPhotoHair(mOriginal.data(), mWidth, mHeight, landmarks.data(), FaceCount(), mModelRoot);
    if (hair.mask) {
        mRenderer->SetHairMask(hair.mask.get(), mWidth, mHeight, 1);
        // The mask holds the hair of every face; each face's hair colour keeps to its own head.
        std::vector<std::vector<uint8_t>> regions;
        for (int f = 0; f < FaceCount(); ++f)
            regions.push_back(HairRegionOfFace(landmarks.data(), FaceCount(), f, mWidth, mHeight));
        mRenderer->SetHairRegions(std::move(regions));
        mDirty = true;
        return;
    }
    const std::string network = PhotoModelFile(mModelRoot, OVSegmentCPU::kModel);
    std::error_code ec;
    StillProblem problem;
    problem.kind = StillProblem::Kind::NoHair;
    problem.position = kPositionHairColor;
    problem.file = mPhotoPath;
    problem.text = mPhotoPath + ": the hair is not found, so the hair colour is not applied";
    // A missing network file is told apart from a photo in which no hair was found, as the user
    // can only mend the first.
    if (!std::filesystem::is_regular_file(network, ec)) {
        problem.kind = StillProblem::Kind::NoHairNetwork;
        problem.file = network;
        problem.text += " (the network " + network + " is missing)";
    }
    OV_LOGE("StillImageView: %s\n", problem.text.c_str());
    AddProblem(std::move(problem));
}

// Lipstick colours are variants inside the part file, so the file is read again with the colour
// number; nothing happens before a lipstick was chosen. Other positions take a colour and opacity
// from the catalogue.
void StillImageView::ApplyColour(int position, int face, int colour) {
    if (face < 0 || !mRenderer || colour < 0) return;
    if (position == kPositionLipstick) {
        if (!mLipstickPath.empty()) SetMakingUpPart(ReadPart(mLipstickPath, colour, position), face, position);
        return;
    }
    const auto& colours = mCatalogue.Colours(position);
    if (colour >= static_cast<int>(colours.size())) return;
    const MaterialColorInfo& c = colours[static_cast<size_t>(colour)];
    SetPositionColour(position, face, c.colour[0], c.colour[1], c.colour[2], c.colour[3], c.opacity);
}

// selections[p] gets the item and selections[18 + p] the colour of position p; alphas[0] gets the
// look's own alpha and alphas[p] that of the position. Only entries the look names are written, so
// the caller presets the arrays.
void StillImageView::ApplyWholeLook(int face, int look, int selections[36], int alphas[18]) {
    if (face < 0 || !mRenderer) return;
    const MakingUpMaterialInfo* material = mCatalogue.WholeLook(look);
    // Cleared before the look is checked: look 0 thus removes the makeup and returns just below.
    for (int p = 1; p < kMakeupPositionCount; ++p) mRenderer->ClearPosition(face, p);
    mDirty = true;
    if (material == nullptr) return;
    alphas[0] = material->defaultAlpha;
    for (int p = 1; p < kMakeupPositionCount; ++p) {
        const MakingUpPartInfo& entry = material->parts[static_cast<size_t>(p)];
        if (!entry.present) continue;
        // A file outside the catalogue's folders is not found and selects nothing, yet it is still
        // read by its path and applied.
        const int item = mCatalogue.FindItem(p, entry.plistPath);
        if (item >= 0) selections[p] = item;
        if (p == kPositionLipstick) {
            mLipstickPath = entry.plistPath;
            selections[18 + kPositionLipstick] = 0;
        }
        // The part goes first, because colour and alpha are set on the record it installs.
        SetMakingUpPart(ReadPart(entry.plistPath, 0, p), face, p);
        if (*MakeupCatalogue::ColourFolder(p) != '\0') {
            const int colour = mCatalogue.FindColour(p, entry.colourType);
            if (colour >= 0) {
                selections[18 + p] = colour;
                const MaterialColorInfo& c = mCatalogue.Colours(p)[static_cast<size_t>(colour)];
                SetPositionColour(p, face, c.colour[0], c.colour[1], c.colour[2], c.colour[3], c.opacity);
            } else {
                // The look's colour number is not in the catalogue, so colour and opacity are set
                // to zero.
                SetPositionColour(p, face, 0, 0, 0, 0, 0);
            }
        }
        SetPositionAlpha(face, p, entry.defaultAlpha);
        alphas[p] = entry.defaultAlpha;
    }
    // A look with a hair colour dyes the hair of this photo.
    ClassifyHair();
}

bool StillImageView::Render() {
    if (!HasPhoto() || !mRenderer) return false;
    // A hair colour kept from the previous photo gets this photo's mask first.
    ClassifyHair();
    // Tested after ClassifyHair, which marks the picture dirty when it has set a new mask.
    if (!mDirty) return true;
    mDirty = false;
    const GLuint base = mMixedTexture ? mMixedTexture : mPipelineTexture.get();
    mRenderer->Render(mPhotoTexture.get(), base);
    return true;
}

// The pixels of the last Render; changes made since are not in them. The pointer holds until the
// next photo is opened.
const uint8_t* StillImageView::DisplayPixels() const {
    if (!HasPhoto()) return nullptr;
    return mShowOriginal ? mOriginal.data() : mResult.data();
}

// Writes mResult as it stands, so callers render first. The error text is set only on failure.
bool StillImageView::SavePicture(const std::string& path, std::string* error) const {
    const auto fail = [&](const char* reason) {
        OV_LOGE("StillImageView::SavePicture(): %s: %s\n", path.c_str(), reason);
        if (error) *error = reason;
        return false;
    };
    if (!HasPhoto()) return fail("no picture is open");
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // An empty folder means a bare file name, which goes to the working directory.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) return fail("the folder does not exist");
    std::string ext;
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // Only a dot after the last slash counts: "out.d/picture" has no extension and is written as
    // JPEG.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot);
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes of
    // non-English names can give.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bool ok = false;
    if (ext == ".png" || ext == ".bmp") {
        // Wraps mResult without copying; the cast is needed for the constructor, and the pixels
        // are only read.
        cv::Mat rgba(mHeight, mWidth, CV_8UC4, const_cast<uint8_t*>(mResult.data()));
        cv::Mat bgr;
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        try {
            ok = cv::imwrite(path, bgr);
        } catch (const cv::Exception&) {
            ok = false;
        }
    } else {
        ok = saveGLToJPEG(path.c_str(), mResult.data(), mWidth, mHeight) == 0;
    }
    if (!ok) return fail("the file cannot be written (no permission or no space)");
    OV_LOGI("StillImageView::SavePicture(): saved %s\n", path.c_str());
    return true;
}

bool StillImageView::LoadFacePointsFile(const std::string& path) {
    const auto refuse = [&](const std::string& reason) {
        StillProblem problem;
        problem.kind = StillProblem::Kind::FacePointsRefused;
        problem.file = path;
        problem.detail = reason;
        problem.text = path + ": " + reason;
        OV_LOGE("StillImageView::LoadFacePointsFile(): %s\n", problem.text.c_str());
        AddProblem(std::move(problem));
        return false;
    };
    if (!mDense || mDense->FaceCount() < 1 || !mRenderer) return refuse("no face to take the points");
    FacePointsData data;
    std::string error;
    if (!ReadFacePointsFile(path, &data, &error)) return refuse(error);
    float landmarks[212];
    // Starts from the current landmarks, so those the file does not reach keep their place. Such a
    // file applies to face 0, whichever face is selected.
    std::memcpy(landmarks, mDense->Block(0)->landmarks, sizeof(landmarks));
    ApplyFacePoints(data, mScale, landmarks);
    mRenderer->UpdateFacePoints(landmarks, 0);
    mDirty = true;
    return true;
}

bool StillImageView::OpenModelFigure(const std::string& path) {
    if (!OpenImage(path)) return false;
    const std::string points = FacePointsPathOf(path);
    if (points.empty()) return true;
    // The result is not passed on: the photo is open either way, and a refused points file shows
    // up among the problems.
    LoadFacePointsFile(points);
    return true;
}

// Fits the width first and gives way to the height when the picture is too tall: a view of 800 x
// 600 and a photo of 1000 x 1000 give a height of 800, then a width of 800 * 600 / 800 = 600 at x
// 100, y 0. Sizes below 1 return the default rectangle, which avoids dividing by zero.
StillImageView::Rect StillImageView::LetterBox(int viewWidth, int viewHeight, int photoWidth, int photoHeight) {
    Rect r;
    if (viewWidth < 1 || viewHeight < 1 || photoWidth < 1 || photoHeight < 1) return r;
    int dw = viewWidth;
    int dh = static_cast<int>((viewWidth + 0.0) / photoWidth * photoHeight);
    if (dh > viewHeight) {
        dw = static_cast<int>(viewWidth * (viewHeight + 0.0) / dh);
        dh = viewHeight;
    }
    r.x = (viewWidth - dw) / 2;
    r.y = (viewHeight - dh) / 2;
    r.width = dw;
    r.height = dh;
    return r;
}

void StillImageView::Paint(int viewWidth, int viewHeight) {
    // Kept for PhotoPoint, which maps the mouse with the size of the last Paint.
    mViewWidth = viewWidth;
    mViewHeight = viewHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glViewport(0, 0, viewWidth, viewHeight);
    glClearColor(240.0f / 255.0f, 240.0f / 255.0f, 240.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!HasPhoto() || !mDisplayPass) return;
    Render();
    GLuint texture = mShowOriginal ? mPhotoTexture.get() : mRenderer->PictureTexture();
    if (mPaint && mPaint->HairColor() && mDaubPreview) {
        // The dye (or nothing, before a hair colour) laid in through the painted mask.
        CHairColor* hair = mPaint->HairColor();
        hair->Compose(hair->ImageTexture(), mDaubPreview.get(), hair->SelectedMask(), mDaubFrameBuffer.get());
        texture = mDaubPreview.get();
    }
    if (texture == 0) return;
    // Edit points are drawn on the finished picture only, not on the original or during hair
    // painting.
    if (mPointEditMode && !mShowOriginal && !mPaint) texture = DrawEditPoints(texture);
    mDisplay = LetterBox(viewWidth, viewHeight, mWidth, mHeight);
    const float vw = static_cast<float>(viewWidth), vh = static_cast<float>(viewHeight);
    const float w = static_cast<float>(mDisplay.width), h = static_cast<float>(mDisplay.height);
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0, vw, 0, vh, -1, 1);
    nuvik::Matrix4 model;
    // The pan is in view pixels and is not enlarged by the zoom; its y is negated because the view
    // counts downwards and GL upwards. PhotoPoint inverts this placement, so the two must change
    // together.
    model.scale(mZoom, mZoom, 1).translate(vw / 2, vh / 2, 0).translate(mPanX, -mPanY, 0);
    const nuvik::Matrix4 mvp = projection * model;
    const float positions[8] = {-w / 2, h / 2, w / 2, h / 2, -w / 2, -h / 2, w / 2, -h / 2};
    // The first picture row lies at texture y 0 and goes to the upper edge, which keeps the
    // picture upright.
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Bound again because rendering, composing and drawing points use framebuffers of their own.
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDisable(GL_BLEND);
    mDisplayPass->BindSource(texture, mWidth, mHeight, 0);
    mDisplayPass->RenderSourceToScreen(mvp.getTranspose(), positions, texcoords, viewWidth, viewHeight);
}

GLuint StillImageView::DrawEditPoints(GLuint texture) {
    if (!mPointPass || !mDense || texture == 0) return texture;
    const int face = mPointEdit ? mPointEdit->Face() : mFaceIndex;
    const DenseFaceBlock* block = mDense->Block(face);
    if (block == nullptr || face < 0 || face >= mDense->FaceCount()) return texture;
    mPointPass->BindSource(texture, mWidth, mHeight, 0);
    // The points go onto a copy, so the renderer's picture stays unmarked.
    GLuint out = mPointPass->CopySourceToFBO();
    const float* lm = block->landmarks;
    uint16_t indices[kEditablePointCount];
    for (int i = 0; i < kEditablePointCount; ++i) indices[i] = static_cast<uint16_t>(kEditableLandmarks[i]);
    const FacePoint* dense = mDense->GetFacePoints(face);
    const float pupils[4] = {dense[169].x, dense[169].y, dense[170].x, dense[170].y};
    mPointPass->SetDrawColor(0, 1, 0);
    // Offsets follow the order of kEditableLandmarks: brows from 0, eyes from 8, mouth from 16,
    // contour from 32. Reordering that table would mix up the colours here.
    mPointPass->DrawIndexedPoints(lm, 8, indices + 8);
    mPointPass->DrawPoints(pupils, 2);
    mPointPass->SetDrawColor(1, 1, 0);
    mPointPass->DrawIndexedPoints(lm, 8, indices);
    mPointPass->SetDrawColor(0, 1, 1);
    mPointPass->DrawIndexedPoints(lm, 16, indices + 16);
    mPointPass->SetDrawColor(1, 1, 1);
    out = mPointPass->DrawIndexedPoints(lm, 3, indices + 32);
    return out ? out : texture;
}

// Painting comes before point editing, and panning takes the presses that hold no landmark.
void StillImageView::MouseDown(float x, float y) {
    if (!HasPhoto()) return;
    if (mPaint) {
        Daub(0, x, y);
        return;
    }
    if (mPointEditMode && mPointEdit) {
        float px = 0, py = 0;
        PhotoPoint(x, y, &px, &py);
        mPointEdit->Pick(px, py);
    }
    if (!mPointEdit || !mPointEdit->Dragging()) {
        mPanning = true;
        mPressX = x;
        mPressY = y;
        // Movement is measured from the press, so rounding does not add up over many small moves.
        mPanStartX = mPanX;
        mPanStartY = mPanY;
    }
}

void StillImageView::MouseMove(float x, float y) {
    if (!HasPhoto()) return;
    if (mPaint) {
        if (mDaubPressed) Daub(1, x, y);
        return;
    }
    if (mPointEditMode && mPointEdit && mPointEdit->Dragging()) {
        float px = 0, py = 0;
        PhotoPoint(x, y, &px, &py);
        mPointEdit->Drag(px, py);
        return;
    }
    if (mPanning) {
        mPanX = mPanStartX + (x - mPressX);
        mPanY = mPanStartY + (y - mPressY);
    }
}

void StillImageView::MouseUp(float x, float y) {
    if (mPaint) {
        if (mDaubPressed) Daub(2, x, y);
        return;
    }
    if (mPointEditMode && mPointEdit && mPointEdit->Dragging()) {
        // Commits the position of the last move; the release point is not used. A click without a
        // move writes the landmark back where it was.
        CommitPointEdit();
        return;
    }
    if (mPanning) {
        mPanX = mPanStartX + (x - mPressX);
        mPanY = mPanStartY + (y - mPressY);
        mPanning = false;
    }
}

// Each call is one step of 0.1 whatever the size of delta, and a delta of 0 zooms in.
void StillImageView::MouseWheel(int delta) {
    // A lower bound keeps the picture from flipping over.
    mZoom = std::max(0.1f, mZoom + (delta < 0 ? -0.1f : 0.1f));
}

bool StillImageView::CommitPointEdit() {
    if (!mPointEdit || !mRenderer || !HasPhoto()) return false;
    float landmarks[212];
    const int face = mPointEdit->Face();
    if (!mPointEdit->TakeEditedPoints(landmarks)) return false;
    // The hidden lip points beside a moved one go with it (else a dragged mouth corner
    // leaves the lower lip line, and the lipstick, where the corner was).
    if (const DenseFaceBlock* block = mDense ? mDense->Block(face) : nullptr)
        CarryHiddenLipPoints(block->landmarks, landmarks);
    // Comes last, because the step above compares the edited points with landmarks the face still
    // holds unchanged.
    mRenderer->UpdateFacePoints(landmarks, face);
    mDirty = true;
    return true;
}

}  // namespace Orvix
