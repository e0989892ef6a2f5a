#include "live/CShowView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <libyuv.h>
#include <unistd.h>

#include "capture/VideoCaptureOpenCV.h"
#include "catalogue/MaterialListReader.h"
#include "capture/VideoCaptureQirvo.h"
#include "config/OVPathHelper.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/GlobalStateService.h"
#include "engine/InputManager.h"
#include "engine/MMusicManagerService.h"
#include "engine/MakeupSuit.h"
#include "engine/MaterialConfig.h"
#include "face/Face.h"
#include "face/FaceModel3D.h"
#include "filters/CFabbyProcessing.h"
#include "live/LiveOverlayPass.h"
#include "engine/PaintStrokeTarget.h"
#include "nuvik/Matrix4.h"
#include "parts/generic/MakeupStaticPart.h"
#include "platform/ExactPlayback.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"
#include "render/SVFilterBase.h"
#include "segmentation/SegmentationState.h"
#include "shell/PathHelpers.h"

namespace Orvix {

namespace {

std::atomic<bool> sEffectLoaded{false};
std::atomic<long long> sVideoMemoryKB{0};

// Resident memory of the process in KB (0 when it cannot be read).
long long ResidentKB() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) return 0;
    long long size = 0, resident = 0;
    const int n = std::fscanf(file, "%lld %lld", &size, &resident);
    std::fclose(file);
    return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The four part lists scanned at creation and the makeup position each one fills.
struct PartListFolder {
    const char* name;
    int position;
};
constexpr PartListFolder kPartListFolders[] = {
    {"BlusherColor", 3}, {"EyeBrowColor", 4}, {"EyeLashColor", 11}, {"EyeLinerColor", 10}};
constexpr int kPositionCount = 32;

std::string Join(const std::string& root, const std::string& name) {
    if (root.empty()) return name;
    if (root.back() == '/' || root.back() == '\\') return root + name;
    return root + "/" + name;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Reads a texture (frame rows, top row first) through a frame buffer: into out, or, when
// out is null, into the pixel buffer bound to GL_PIXEL_PACK_BUFFER (the read then runs
// on without waiting). framebuffer: a frame buffer to use, or 0 for a temporary one.
// format: GL_RGBA, or GL_BGRA, the order render targets store (read without conversion).
bool ReadTexture(GLuint texture, int width, int height, uint8_t* out, GLuint framebuffer = 0,
                 GLenum format = GL_RGBA) {
    if (texture == 0 || width <= 0 || height <= 0) return false;
    GLint packBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    if (out == nullptr && packBuffer == 0) return false;
    GLuint name = framebuffer;
    if (name == 0) glGenFramebuffers(1, &name);
    GLName<GLFramebufferDeleter> temporary(framebuffer == 0 ? name : 0);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, out);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    return complete;
}

void DropTexture(uint32_t* texture) {
    if (*texture != 0) {
        GLuint name = *texture;
        glDeleteTextures(1, &name);
    }
    *texture = 0;
}

}  // namespace

bool CShowView::EffectLoaded() { return sEffectLoaded.load(); }
long long CShowView::OpenedVideoMemoryKB() { return sVideoMemoryKB.load(); }

CShowView::CShowView(LiveViewOptions options)
    : mOptions(std::move(options)),
      mSuit(std::make_shared<MakeupSuit>()),
      mInput(std::make_unique<InputManager>()),
      mPartConfigs(kPositionCount) {
    mSuit->SetInputManager(mInput.get());
    for (int kind = 0; kind < 3; ++kind) mMusic[kind].kind = -1;
    mRecordPath = std::string("./") + kRecordFileName;
}

CShowView::~CShowView() {
    if (mCreated) Destroy();
    if (mSuit) mSuit->SetInputManager(nullptr);
}

// ---------------------------------------------------------------------------------------
// Creation and teardown

bool CShowView::Create(int viewWidth, int viewHeight) {
    if (mCreated) return true;
    std::string error;
    if (!GLPlatform::InitGlew(&error)) {
        OV_LOGE("GLEW Error: %s\n", error.c_str());
        return false;
    }
    OV_LOGI("GL version %d", GetGLVersion());

    mPool = std::make_unique<CGLProgramPool>();
    CGLProgramPool::SetProgramPool(mPool.get());
    mPoolSerial = CGLProgramPool::InstallSerial();
    mCopyPass = std::make_unique<SVFilterBase>();
    mCopyPass->Initialize();
    mOverlay = std::make_unique<LiveOverlayPass>();
    mOverlay->Initialize();
    mSegmentationState = std::make_unique<SegmentationState>();
    SegmentationState::Install(mSegmentationState.get());
    if (mSuit) {
        mSuit->SetRenderTarget(std::make_unique<DoubleBufferTarget>());
        mSuit->SetBorrowInput(true);
        // The view presents and records the front texture only: a frame without a visible
        // part leaves the back as it was, and a whole-frame picture is swapped to the front.
        mSuit->SetBackUnread(true);
        mSuit->SetSwapWholeFrame(true);
    }
    mViewWidth = std::max(viewWidth, 0);
    mViewHeight = std::max(viewHeight, 0);

    mAnalysis.Load(mOptions);
    LoadPartConfigLists();
    LoadDefaultMask();
    mCamera.Reset();
    mTimer = FrameTimer();
    mCreated = true;
    return true;
}

void CShowView::LoadPartConfigLists() {
    for (const PartListFolder& folder : kPartListFolders) {
        std::vector<PartAlphaConfig>& list = mPartConfigs[static_cast<size_t>(folder.position)];
        list.clear();
        const std::string dir =
            Join(mOptions.resourceRoot, std::string(kPartListFolder) + folder.name + "Plist/");
        std::vector<std::string> files;
        FindFilesRecursive(&files, {".ovdata"}, dir, true);
        for (const std::string& file : files) ReadAlphaConfig(file, &list);
    }
}

void CShowView::LoadDefaultMask() {
    const std::string path = Join(mOptions.resourceRoot, kDefaultMaskFile);
    int width = 0, height = 0;
    std::unique_ptr<uint8_t[]> pixels = LoadImagePixels(path, &width, &height);
    if (!pixels) return;  // logged by the loader with the file name
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) pixels[i * 4] = pixels[i * 4 + 3];
    mDefaultMask = CreateTextureEx(pixels.get(), width, height, GL_RGBA, false, false);
    mDefaultMaskVersion = ++mMaskSerial;
}

void CShowView::Destroy() {
    if (!mCreated) return;
    InstallPool();
    {
        std::lock_guard<std::mutex> render(mRenderMutex);
        FinishRecording();
    }
    mAnalysis.Shutdown();

    ClearMakeupConfig();
    ClearFabbyConfig();
    ClearFilterConfig();
    {
        std::lock_guard<std::mutex> frame(mFrameMutex);
        std::lock_guard<std::mutex> render(mRenderMutex);
        if (mSuit) {
            mSuit->SetInputManager(nullptr);
            mSuit->SetParts({}, SuitFlags());
        }
        mSuit.reset();
        mAdapters.clear();
        mFaces.clear();
        mFaceCount = 0;
        mSource.reset();
        mFramePixels = nullptr;
        mFrameFresh = false;
        if (SegmentationState::Installed() == mSegmentationState.get())
            SegmentationState::Install(nullptr);
        mSegmentationState.reset();
        if (mOverlay) mOverlay->Release();
        mOverlay.reset();
        if (mCopyPass) mCopyPass->Release();
        mCopyPass.reset();
        DropTexture(&mFrameTexture);
        DeleteSampler(&mPresentSampler);
        DropTexture(&mMaskTexture);
        DropTexture(&mSmoothTexture);
        mSmoothOk = false;
        mSmoothGridOk = false;
        DropTexture(&mDefaultMask);
        mOutputTexture = 0;
        mPublishedMask = 0;
        mPool.reset();
    }
    mCreated = false;
}

void CShowView::Resize(int viewWidth, int viewHeight) {
    mViewWidth = std::max(viewWidth, 0);
    mViewHeight = std::max(viewHeight, 0);
    // The input manager gets no view size: touch points are already in frame pixels.
}

// ---------------------------------------------------------------------------------------
// Frame sources

void CShowView::SizeFrameTexture(int width, int height) {
    mFrameWidth = width;
    mFrameHeight = height;
    if (mInput) mInput->SetFrameSize(width, height);
    DropTexture(&mFrameTexture);
    mOutputTexture = 0;
    mFrameTexture = CreateTexture(width, height);
    if (mCopyPass && mFrameTexture != 0) mCopyPass->BindSource(mFrameTexture, width, height, 0);
    // A frame of the old size in flight is not painted into the new texture.
    mAnalysis.Reset();
    mFramePixels = nullptr;
    mFrameFresh = false;
}

void CShowView::RestartRecordingForNewSource() {
    if (!mRecording) return;
    std::lock_guard<std::mutex> render(mRenderMutex);
    mRecordPath = FreeFilePath(kReopenRecordPath);
    OpenRecording(mRecordPath, FrameRecorder::kDefaultQuality);
}

bool CShowView::OpenVideo(const std::string& path) {
    if (!mCreated) return false;
    InstallPool();
    const long long baselineKB = ResidentKB();
    // The new source is opened beside the old one: a video that does not open leaves the
    // clip that was playing running.
    auto source = std::make_shared<VideoCaptureQirvo>();
    if (source->Open(path.c_str()) < 0) {
        OV_LOGE("Could not open %s", path.c_str());
        return false;
    }
    {
        std::lock_guard<std::mutex> frame(mFrameMutex);
        mSource = std::move(source);
        mPanX = mPanY = 0.0f;
        mZoom = 1.0f;
        mFacesPresent = false;
        SizeFrameTexture(mSource->GetWidth(), mSource->GetHeight());
    }
    RestartRecordingForNewSource();
    UpdateFrame();
    sVideoMemoryKB += ResidentKB() - baselineKB;
    return true;
}

bool CShowView::OpenCamera() {
    if (!mCreated) return false;
    InstallPool();
    {
        // As with videos, a camera that does not open leaves the playing source running.
        auto source = std::make_shared<VideoCaptureOpenCV>();
        if (source->Open(nullptr) == 0) {
            OV_LOGE("Could not open camera");
            return false;
        }
        std::lock_guard<std::mutex> frame(mFrameMutex);
        mSource = std::move(source);
        mSource->Restart();
        mPanX = mPanY = 0.0f;
        mZoom = 1.0f;
        mFacesPresent = false;
        SizeFrameTexture(mSource->GetWidth(), mSource->GetHeight());
    }
    // A running recording follows the new source's size, as when a video is opened.
    RestartRecordingForNewSource();
    UpdateFrame();
    return true;
}

bool CShowView::RestartSource() {
    std::lock_guard<std::mutex> frame(mFrameMutex);
    if (!mCreated || !mSource) return false;
    mSource->Restart();
    return true;
}

// ---------------------------------------------------------------------------------------
// The tick

void CShowView::InstallPool() {
    // Another installation since ours (another view, or a pool that went away) moves the
    // serial on; reinstalling only then keeps the programs of the parts in place.
    if (!mPool || CGLProgramPool::InstallSerial() == mPoolSerial) return;
    CGLProgramPool::SetProgramPool(mPool.get());
    mPoolSerial = CGLProgramPool::InstallSerial();
}

int CShowView::UpdateFrame() {
    mTimer.NowMs();
    std::lock_guard<std::mutex> frameLock(mFrameMutex);
    if (!mCreated || mFrameTexture == 0 || !mSource) return 0;
    InstallPool();
    // Segmentation switched off with a frame still in the analysis's road: that frame is
    // painted now, with its own mask, as at a clip's end, and the source goes on at the next
    // tick, whose frame then shows at once (no frame lost, none left a frame late).
    if (mAnalysis.FramesInFlight() > 0 && !(mAnalysis.Segmentation() && mAnalysis.SegmentationReady())) {
        std::lock_guard<std::mutex> renderLock(mRenderMutex);
        if (const AnalysedFrame* last = mAnalysis.Drain()) {
            TakeAnalysedFrame(*last);
            return 1;
        }
    }
    const uint8_t* frame = mSource->ReadFrame();
    std::lock_guard<std::mutex> renderLock(mRenderMutex);
    if (frame == nullptr) {
        OV_LOGI("last frame");
        mSource->Restart();
        // The clip's last frame may still be in the analysis's road: it is painted next.
        if (const AnalysedFrame* last = mAnalysis.Drain()) {
            TakeAnalysedFrame(*last);
        } else {
            mFramePixels = nullptr;
            mFrameFresh = false;
        }
        return 0;
    }
    // A source whose frames change size (a camera switching modes) gets a frame texture
    // and a recording of the new size.
    const int width = mSource->GetWidth(), height = mSource->GetHeight();
    if (width > 0 && height > 0 && (width != mFrameWidth || height != mFrameHeight)) {
        SizeFrameTexture(width, height);
        if (mRecording) OpenRecording(mRecordPath = FreeFilePath(mRecordPath), mQuality);
    }
    // The analysis hands back this frame, or with segmentation on the frame before it,
    // with the faces, hands and mask of that same frame (FrameAnalysis.h).
    // The worker smooths the mask only when the paint will read it.
    mAnalysis.SetMaskChain(mMaskNeeded);
    const std::shared_ptr<GlobalStateService> state = GlobalStateService::getInstance();
    mAnalysis.SetDistanceGrid(mMaskNeeded && state && state->needsMaskDistanceField);
    VideoCaptureMapper* source = mSource.get();
    const AnalysedFrame* analysed = mAnalysis.Analyse(
        frame, mFrameWidth, mFrameHeight, [source](std::vector<uint8_t>* buffer) { return source->TakeFrame(buffer); });
    if (analysed == nullptr) return 1;  // the analysis's road fills: the last frame stays
    TakeAnalysedFrame(*analysed);
    return 1;
}

bool CShowView::DrainFrame() {
    std::lock_guard<std::mutex> frameLock(mFrameMutex);
    if (!mCreated || mFrameTexture == 0) return false;
    std::lock_guard<std::mutex> renderLock(mRenderMutex);
    const AnalysedFrame* last = mAnalysis.Drain();
    if (last == nullptr) return false;
    InstallPool();
    TakeAnalysedFrame(*last);
    return true;
}

void CShowView::TakeAnalysedFrame(const AnalysedFrame& frame) {
    mFramePixels = frame.pixels;
    mFrameSequence = frame.sequence;
    mFrameFresh = true;
    if (frame.handsTracked) PublishHands(frame);
    KeepFaceRecords(frame);
    if (frame.maskTried) PublishMask(frame);
}

void CShowView::PublishMask(const AnalysedFrame& frame) {
    const int w = frame.maskWidth, h = frame.maskHeight;
    mSmoothOk = false;
    mSmoothGridOk = false;
    if (!frame.maskOk || frame.mask == nullptr || w <= 0 || h <= 0) {  // no mask this frame: painting hands on the default mask
        DropTexture(&mMaskTexture);
        mMaskWidth = mMaskHeight = 0;
        return;
    }
    // The worker's smoothed mask of this frame goes up in place of a chain run on the
    // render thread (SegmentationState takes it as the chain's result).
    if (frame.smoothMask != nullptr && frame.smoothSize == CFabbyProcessing::kWorkSize) {
        if (mSmoothTexture == 0)
            mSmoothTexture = CreateTextureEx(frame.smoothMask, frame.smoothSize, frame.smoothSize, GL_RGBA, false, false);
        else
            UpdateSubTexture(mSmoothTexture, frame.smoothMask, frame.smoothSize, frame.smoothSize);
        mSmoothOk = mSmoothTexture != 0;
        mSmoothPixels.assign(frame.smoothMask, frame.smoothMask + static_cast<size_t>(frame.smoothSize) * frame.smoothSize * 4);
        if (frame.distanceGrid != nullptr) {
            mSmoothGrid = *frame.distanceGrid;  // the vectors keep their storage
            mSmoothGridOk = mSmoothOk;
        }
    }
    // The mask texture is written in place while its size stays.
    if (mMaskTexture != 0 && w == mMaskWidth && h == mMaskHeight) {
        UpdateSubTexture(mMaskTexture, frame.mask, w, h);
    } else {
        DropTexture(&mMaskTexture);
        mMaskTexture = CreateTextureEx(frame.mask, w, h, GL_RGBA, false, false);
    }
    mMaskWidth = mMaskTexture != 0 ? w : 0;
    mMaskHeight = mMaskTexture != 0 ? h : 0;
    mMaskVersion = ++mMaskSerial;
}

void CShowView::PublishHands(const AnalysedFrame& frame) {
    GlobalStateService::getInstance()->SetHands(frame.hands.empty() ? nullptr : frame.hands.data(),
                                                static_cast<int>(frame.hands.size()));
}

void CShowView::KeepFaceRecords(const AnalysedFrame& frame) {
    const int count = std::clamp(frame.faceCount, 0, kMaxFaces);
    if (count == 0) {
        if (mFacesPresent) {
            mFacesPresent = false;
            MMusicManagerService::getInstance()->PauseSoundEffect();
        }
    } else {
        if (!mFacesPresent) {
            if (mSuit) mSuit->ResetEnabledTriggers();
            mFacesPresent = true;
            for (auto& face : mFaces) face->Reset();
        }
        std::copy(frame.rects.begin(), frame.rects.begin() + count * 4, mRects.begin());
        std::copy(frame.landmarks.begin(), frame.landmarks.begin() + count * AnalysedFrame::kLandmarkFloats,
                  mLandmarks.begin());
        std::copy(frame.ids.begin(), frame.ids.begin() + count, mIds.begin());
        for (int i = 0; i < count; ++i) {
            const float* r = &mRects[static_cast<size_t>(i) * 4];
            const int32_t x = static_cast<int32_t>(r[0]), y = static_cast<int32_t>(r[1]);
            const int32_t x2 = static_cast<int32_t>(r[0] + r[2]), y2 = static_cast<int32_t>(r[1] + r[3]);
            const int32_t corners[8] = {x, y, x2, y, x2, y2, x, y2};
            std::copy(corners, corners + 8, &mCorners[static_cast<size_t>(i) * 8]);
            const uint16_t base = static_cast<uint16_t>(i * 4);
            const uint16_t indices[5] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                         static_cast<uint16_t>(base + 3), base};
            std::copy(indices, indices + 5, &mCornerIndices[static_cast<size_t>(i) * 5]);
        }
    }
    mFaceCount = count;
    while (static_cast<int>(mFaces.size()) < count) {
        mFaces.push_back(std::make_unique<Face>());
        mAdapters.push_back(std::make_unique<FaceRecordAdapter>(mFaces.back().get()));
        RegisterSuitParts(mAdapters.back().get());
    }
    for (size_t i = static_cast<size_t>(count); i < mFaces.size(); ++i) mFaces[i]->Reset();
    for (int i = 0; i < count; ++i) {
        const float* p = &mLandmarks[static_cast<size_t>(i) * 154];
        auto eye = [p](int a, int b, int c, float* out) {
            const float cx = (p[2 * a] + p[2 * b] + p[2 * c]) / 3.0f;
            const float cy = (p[2 * a + 1] + p[2 * b + 1] + p[2 * c + 1]) / 3.0f;
            const float rb = std::hypot(p[2 * b] - cx, p[2 * b + 1] - cy);
            const float rc = std::hypot(p[2 * c] - cx, p[2 * c + 1] - cy);
            out[0] = cx;
            out[1] = cy;
            out[2] = (rb + rc) / 2.0f;
        };
        float eyes[6];
        eye(8, 73, 74, eyes);
        eye(17, 75, 76, eyes + 3);
        Face& face = *mFaces[static_cast<size_t>(i)];
        face.SetEyes(eyes);
        face.SetFrame(mFramePixels, mFrameWidth, mFrameHeight);
    }
}

// ---------------------------------------------------------------------------------------
// Painting

void CShowView::Paint() {
    if (!mCreated || !mCopyPass || mFrameTexture == 0) return;
    std::lock_guard<std::mutex> renderLock(mRenderMutex);
    InstallPool();
    if (mFramePixels == nullptr) {
        // No new frame since the source looped or opened: the last picture stays on show.
        if (mOutputTexture != 0) Present();
        return;
    }
    const bool fresh = mFrameFresh;
    PaintLocked();
    mFrameFresh = false;
    // A frame painted again is not shown anew.
    if (fresh) mShowPending = true;
}

void CShowView::FrameOnScreen() {
    // The searches held for the frame (the face tracker's search for new faces, and the
    // palm search when hands are tracked) may run now, between frames, outside the render
    // lock: they share the processor neither with the renderer nor with the next frame.
    if (!mShowPending) return;
    mShowPending = false;
    mAnalysis.FrameShown();
}

void CShowView::PaintLocked() {
    float dtMs = static_cast<float>(mTimer.DeltaMs());
    if ((mRecording || mClockFromSource) && mSource) {
        // Recorded time follows the source (a clip's first frame, and the first after each
        // loop, stands for its frame interval); a source that reports no interval (a clip
        // without a frame rate) keeps the timer's step, so no frame shares a time stamp.
        // A headless host steps the effects by the source too, whatever the machine's speed.
        const float interval = mSource->GetFrameInterval() * 1000.0f;
        if (interval > 0.0f) dtMs = interval;
    }
    // The input manager's tasks run (in the suit's Render) on the time the effects reach.
    if (mClockFromSource) mSourceClockNs->fetch_add(std::llround(static_cast<double>(dtMs) * 1e6));
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glViewport(0, 0, mViewWidth, mViewHeight);
    const float s = FeaturePointScale(mDisplay.width, mZoom, mFrameWidth);
    glPointSize(3.0f * s);
    glLineWidth(s);

    // The frame texture has the frame's size (SizeFrameTexture): its pixels are replaced
    // in place. It is stored BGRA, as render targets are (the rasteriser's fast road needs
    // it), so the frame is swizzled here rather than texel by texel in the driver.
    mFrameBgra.resize(static_cast<size_t>(mFrameWidth) * mFrameHeight * 4);
    libyuv::ABGRToARGB(mFramePixels, mFrameWidth * 4, mFrameBgra.data(), mFrameWidth * 4, mFrameWidth,
                       mFrameHeight);
    UpdateSubTexture(mFrameTexture, mFrameBgra.data(), mFrameWidth, mFrameHeight, GL_BGRA);
    // A pass may have changed its sampling: linear and clamped, as a new upload has it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    mOutputTexture = mFrameTexture;

    // The frame the last paint drew, painted again (the analysis's road filling, or a
    // paint without a tick): the picture and the recording take it again, but the faces
    // see no motion, no trigger begins and no frame is counted.
    const bool repeated = !mFrameFresh;
    if (!mShowOriginal && mSuit) {
        auto state = GlobalStateService::getInstance();
        if (!repeated) state->frameCounter += 1;
        if (mFaceCount > 0) {
            std::lock_guard<std::mutex> frameLock(mFrameMutex);
            // The feature points are drawn into a copy of the frame; without them the
            // suit reads the frame texture itself (as it does when no face is seen).
            if (mFeaturePoints && mOverlay) {
                mOverlay->BindSource(mOutputTexture, mFrameWidth, mFrameHeight, 0);
                const GLuint copied = mOverlay->CopySourceToFBO();
                if (copied != 0) mOutputTexture = copied;
                mOverlay->SetDrawColor(0, 1, 0);
            }
            for (int i = 0; i < mFaceCount; ++i) {
                Face& face = *mFaces[static_cast<size_t>(i)];
                face.SetIndex(i);
                face.SetTrackerId(mIds[static_cast<size_t>(i)]);
                const float* r = &mRects[static_cast<size_t>(i) * 4];
                if (!repeated)
                    face.AdvanceLandmarks(&mLandmarks[static_cast<size_t>(i) * 154],
                                          nuvik::OvRectF(r[0], r[1], r[2], r[3]));
                face.SetImageSize(mFrameWidth, mFrameHeight);
                if (!repeated) face.Update(dtMs);
            }
            if (mFeaturePoints && mOverlay)
                for (int i = 0; i < mFaceCount; ++i) DrawFeaturePoints(i);
        }
        for (int slot = 0; slot < 5; ++slot) mSuit->SetFaceControl(slot, true, 0.75f);

        state->frameRect = RectF{0.0f, 0.0f, static_cast<float>(mFrameWidth), static_cast<float>(mFrameHeight)};
        state->SetRotationMatrix(mCamera.Rotation().getTranspose());
        state->useFirstReferencePair = true;
        state->needsMask = mMaskNeeded;
        uint64_t maskVersion = 0;
        GLuint smoothed = 0;
        if (mSegmentation && mMaskTexture != 0) {
            smoothed = mSmoothOk ? mSmoothTexture : 0;
            mPublishedMask = mMaskTexture;
            mPublishedMaskWidth = mMaskWidth;
            mPublishedMaskHeight = mMaskHeight;
            maskVersion = mMaskVersion;
        } else {
            mPublishedMask = mDefaultMask;
            mPublishedMaskWidth = kDefaultMaskWidth;
            mPublishedMaskHeight = kDefaultMaskHeight;
            maskVersion = mDefaultMaskVersion;
        }
        if (mSegmentationState && mPublishedMask != 0) {
            if (SegmentationState::Installed() != mSegmentationState.get())
                SegmentationState::Install(mSegmentationState.get());
            mSegmentationState->UpdateSegmentation(*state, mPublishedMask, mPublishedMaskWidth,
                                                   mPublishedMaskHeight, maskVersion, smoothed,
                                                   smoothed != 0 ? mSmoothPixels.data() : nullptr,
                                                   smoothed != 0 && mSmoothGridOk ? &mSmoothGrid : nullptr);
        }

        mSuit->SetInputTexture(mOutputTexture);
        mSuit->SetSize(mFrameWidth, mFrameHeight);
        std::vector<SuitFace*> faces;
        for (int i = 0; i < mFaceCount; ++i) faces.push_back(mAdapters[static_cast<size_t>(i)].get());
        mSuit->Render(mFaceCount, faces.empty() ? nullptr : faces.data(), 1.0f, dtMs);
        if (SuitRenderTarget* target = mSuit->RenderTarget())
            if (target->FrontTexture() != 0) mOutputTexture = target->FrontTexture();

        if (mRecording) RecordOutputFrame(dtMs);
    }
    Present();
}

void CShowView::DrawFeaturePoints(int face) {
    const float* landmarks = &mLandmarks[static_cast<size_t>(face) * 154];
    mOverlay->SetDrawColor(0, 1, 0);
    mOverlay->DrawPoints(landmarks, kTrackedLandmarkCount);
    float corners[kMaxFaces * 8];
    for (size_t k = 0; k < mCorners.size(); ++k) corners[k] = static_cast<float>(mCorners[k]);
    mOverlay->DrawLineStrip(corners, 5, &mCornerIndices[static_cast<size_t>(face) * 5]);
    float pose[19 * 2];
    for (int k = 0; k < 19; ++k) {
        pose[2 * k] = landmarks[2 * PoseLandmarks19[k]];
        pose[2 * k + 1] = landmarks[2 * PoseLandmarks19[k] + 1];
    }
    mOverlay->SetDrawColor(1, 0, 0);
    mOverlay->DrawPoints(pose, 19);
    mOverlay->SetDrawColor(0, 1, 0);
}

void CShowView::SetClockFromSource(bool on) {
    if (on == mClockFromSource) return;
    mClockFromSource = on;
    SetExactPlayback(on);
    if (on) {
        mInput->SetClock([clock = mSourceClockNs] { return clock->load(); });
    } else {
        mInput->SetClock({});
    }
}

void CShowView::RecordOutputFrame(float dtMs) {
    // This paint's picture goes into one pixel buffer without waiting (the buffer lent to
    // the worker longest ago is given back first: converted by now unless the encoder has
    // fallen the whole ring behind); the one read a paint ago, done by now, is lent to the
    // worker.
    // Frame k is stamped at the source's time of frame k (its interval from frame k - 1
    // added to that frame's stamp), so it lasts until frame k + 1: its own interval.
    if (mRecordStamped) mRecordStamp += static_cast<double>(dtMs) * 0.001;
    mRecordStamped = true;
    const int index = mRecordNext;
    ReturnRecordBuffer(index);
    if (mRecordBuffers[static_cast<size_t>(index)] != 0) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, mRecordBuffers[static_cast<size_t>(index)]);
        if (ReadTexture(mOutputTexture, mFrameWidth, mFrameHeight, nullptr, mRecordFramebuffer, GL_BGRA)) {
            mRecordPending[static_cast<size_t>(index)] = true;
            mRecordTimes[static_cast<size_t>(index)] = mRecordStamp;
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    mRecordNext = (index + 1) % kRecordBufferCount;
    SubmitPendingFrame((index + kRecordBufferCount - 1) % kRecordBufferCount);
    // Two paints inside one tick of the time base keep both frames: the worker moves the
    // later one to the next free tick. The last frame lasts its own interval.
    mRecordTime = mRecordStamp + static_cast<double>(dtMs) * 0.001;
}

void CShowView::Present() {
    mDisplay = FitDisplayRect(mFrameWidth, mFrameHeight, mViewWidth, mViewHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glViewport(0, 0, mViewWidth, mViewHeight);
    glDisable(GL_BLEND);
    const float vw = static_cast<float>(mViewWidth), vh = static_cast<float>(mViewHeight);
    const float w = static_cast<float>(mDisplay.width), h = static_cast<float>(mDisplay.height);
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0, vw, 0, vh, -1, 1);
    nuvik::Matrix4 model;
    model.scale(mZoom, mZoom, 1).translate(vw / 2, vh / 2, 0).translate(mPanX, -mPanY, 0);
    const nuvik::Matrix4 mvp = projection * model;
    const float positions[8] = {-w / 2, h / 2, w / 2, h / 2, -w / 2, -h / 2, w / 2, -h / 2};
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // The picture's corners in the view. Grey around it; a picture that covers the whole
    // view writes every pixel itself (no blending), so the view needs no clearing first.
    const float left = vw / 2 + mPanX - w / 2 * mZoom, right = vw / 2 + mPanX + w / 2 * mZoom;
    const float bottom = vh / 2 - mPanY - h / 2 * mZoom, top = vh / 2 - mPanY + h / 2 * mZoom;
    if (!(left <= 0 && bottom <= 0 && right >= vw && top >= vh)) {
        glClearColor(0.9411765f, 0.9411765f, 0.9411765f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Shown at its own size on whole pixels, every view pixel reads a texel centre: read
    // unfiltered, as cheaply as the software rasteriser reads.
    const bool texelForTexel = mZoom == 1.0f && mDisplay.width == mFrameWidth && mDisplay.height == mFrameHeight &&
                               left == std::floor(left) && bottom == std::floor(bottom) &&
                               EnsureNearestSampler(&mPresentSampler);
    if (texelForTexel) glBindSampler(0, mPresentSampler);
    mCopyPass->BindSource(mOutputTexture, mFrameWidth, mFrameHeight, 0);
    mCopyPass->RenderSourceToScreen(mvp.getTranspose(), positions, texcoords, mViewWidth, mViewHeight);
    if (texelForTexel) glBindSampler(0, 0);
}

bool CShowView::ReadOutput(std::vector<uint8_t>* rgba) const {
    if (rgba == nullptr || mOutputTexture == 0) return false;
    rgba->resize(static_cast<size_t>(mFrameWidth) * static_cast<size_t>(mFrameHeight) * 4);
    return ReadTexture(mOutputTexture, mFrameWidth, mFrameHeight, rgba->data());
}

// ---------------------------------------------------------------------------------------
// Materials

bool CShowView::LoadMakeupConfig(const std::string& path) { return LoadListConfig(kMusicMakeup, path); }
bool CShowView::LoadFabbyConfig(const std::string& path) { return LoadListConfig(kMusicFabby, path); }
bool CShowView::LoadFilterConfig(const std::string& path) { return LoadListConfig(kMusicFilter, path); }
void CShowView::ClearMakeupConfig() { ClearList(kMusicMakeup); }
void CShowView::ClearFabbyConfig() { ClearList(kMusicFabby); }
void CShowView::ClearFilterConfig() { ClearList(kMusicFilter); }

void CShowView::ClearConfig() {
    ClearMakeupConfig();
    ClearFabbyConfig();
    ClearFilterConfig();
}

bool CShowView::LoadListConfig(int kind, const std::string& path) {
    static const char* const kCaller[3] = {"CShowView::LoadMakeupConfig()", "CShowView::LoadFabbyConfig()",
                                           "CShowView::LoadFilterConfig()"};
    if (!mCreated) return false;
    sEffectLoaded = true;
    const bool makeup = kind == kMusicMakeup;
    const bool json = makeup && EndsWith(path, ".json");
    const bool catalogue = makeup && EndsWith(path, ".ovdata");
    if (!EndsWith(path, ".plist") && !json && !catalogue) {
        OV_LOGE("%s: %s: not a material file (%s)", kCaller[kind], path.c_str(),
                makeup ? "materials are .plist files, material lists .ovdata and <n>.json" : "only .plist materials are read");
        return false;
    }
    // "<n>.json" names a material of the loaded list, not a file.
    if (!json && !OVPathHelper::Opens(path)) {
        OV_LOGE("%s: %s: no such file", kCaller[kind], path.c_str());
        return false;
    }
    ClearList(kind);
    InstallPool();
    SuitFlags local;
    SuitFlags* flags = makeup ? &mFlags : &local;
    *flags = SuitFlags();
    std::string why;
    const OwnedParts parts = (json || catalogue) ? ReadMaterialListParts(path, json, &why)
                                                 : ReadSuitConfig(OVPathHelper(path), flags);
    mMusic[kind] = MusicChoice{flags->bgm, kind};
    StoreClones(kind, parts);
    {
        std::lock_guard<std::mutex> render(mRenderMutex);
        ApplyConfiguration();
    }
    if (parts.empty()) {
        OV_LOGE("%s: %s: %s", kCaller[kind], path.c_str(), why.empty() ? "the material holds no effect part" : why.c_str());
        return false;
    }
    return true;
}

CShowView::OwnedParts CShowView::ReadMaterialListParts(const std::string& path, bool json, std::string* why) {
    size_t index = 0;
    if (json) {
        const int n = JsonMaterialIndex(path);
        if (n < 0) {
            // Not "<n>.json": a makeup list opened as a material says where it opens.
            std::vector<MakingUpMaterialInfo> real, all;
            if (ReadMaterialList(path, &real, true) && !real.empty())
                *why = "a makeup list of real-time materials: it opens with the makeup-list button";
            else if (ReadMaterialList(path, &all, false) && !all.empty())
                *why = "a still-image makeup list (" + std::to_string(all.size()) +
                       " looks, none marked \"support_real\"): the list holds no real-time material";
            if (why->empty()) *why = "the file name is not a material number";
            return {};
        }
        index = static_cast<size_t>(n);
    } else {
        // A fresh list: records of an earlier list must not lend their values to this one.
        std::vector<MakingUpMaterialInfo> materials;
        if (!ReadMakeupMaterialList(path, &materials)) {
            *why = "not a material list";
            return {};
        }
        mMaterials = std::move(materials);
    }
    if (index >= mMaterials.size()) {
        char text[96];
        std::snprintf(text, sizeof(text), "no material %zu in the material list (%zu materials)", index,
                      mMaterials.size());
        *why = text;
        return {};
    }
    return BuildMaterialParts(mMaterials[index], ColourTableOf(mPartConfigs), OVPathHelper());
}

std::vector<MakingUpMaterialInfo> CShowView::LoadMaterialList(const std::string& path) {
    mMaterials.clear();
    if (ReadMaterialList(path, &mMaterials, true) && mMaterials.empty()) {
        // A list of the still-image tool (none of its looks is marked "support_real") is told
        // as such: it is not broken, it belongs to the other tool.
        std::vector<MakingUpMaterialInfo> all;
        if (ReadMaterialList(path, &all, false) && !all.empty())
            OV_LOGE("CShowView::LoadMaterialList(): %s: a still-image makeup list (%zu looks, none marked "
                    "\"support_real\"): the list holds no real-time material",
                    path.c_str(), all.size());
        else
            OV_LOGE("CShowView::LoadMaterialList(): %s: the list holds no real-time material", path.c_str());
    }
    return mMaterials;
}

std::vector<const MakeupPart*> CShowView::LayerParts(ConfigKind kind) const {
    std::lock_guard<std::mutex> render(mRenderMutex);
    std::vector<const MakeupPart*> parts;
    for (const auto& part : mLists[static_cast<int>(kind)]) parts.push_back(part.get());
    return parts;
}

bool CShowView::SetLayerPartVisible(ConfigKind kind, int index, bool visible) {
    std::lock_guard<std::mutex> render(mRenderMutex);
    OwnedParts& list = mLists[static_cast<int>(kind)];
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
    list[static_cast<size_t>(index)]->SetVisible(visible);
    return true;
}

void CShowView::StoreClones(int kind, const OwnedParts& parts) {
    OwnedParts& list = mLists[kind];
    for (const auto& part : parts) {
        if (!part) continue;
        ApplyMipmapRule(*part);  // the clone loads its material textures with the flag
        if (kind == kMusicMakeup && mSuit) part->SetOwner(mSuit.get());
        list.push_back(part->Clone());
    }
}

void CShowView::ClearList(int kind) {
    std::lock_guard<std::mutex> render(mRenderMutex);
    InstallPool();
    DetachParts();
    mMusic[kind] = MusicChoice{std::string(), kind};
    mLists[kind].clear();
    ApplyConfiguration();
}

void CShowView::DetachParts() {
    if (!mSuit) return;
    for (MakeupPart* part : mSuit->Parts()) {
        if (!part) continue;
        for (auto& adapter : mAdapters) part->UnregisterTriggers(adapter.get());
    }
    mSuit->SetParts({}, mSuit->Flags());
}

void CShowView::RegisterSuitParts(SuitFace* face) {
    if (!mSuit) return;
    for (MakeupPart* part : mSuit->Parts())
        if (part) part->RegisterTriggers(face);
}

void CShowView::ApplyConfiguration() {
    if (!mSuit) return;
    DetachParts();
    auto pointers = [](const OwnedParts& list) {
        std::vector<MakeupPart*> out;
        for (const auto& p : list) out.push_back(p.get());
        return out;
    };
    const std::vector<MakeupPart*> merged =
        MergePartLists(pointers(mLists[kMusicMakeup]), pointers(mLists[kMusicFabby]), pointers(mLists[kMusicFilter]));
    if (ChooseMusic(&mCurrentMusic, mMusic)) {
        auto music = MMusicManagerService::getInstance();
        music->SetBackgroundMusicPath(mCurrentMusic.path);
        music->StopMusic();
    }
    if (!merged.empty()) mSuit->SetParts(merged, mFlags);
    for (auto& adapter : mAdapters) RegisterSuitParts(adapter.get());
    ApplyEraser();
    mTimer = FrameTimer();
}

void CShowView::ApplyEraser() {
    if (!mSuit || !mSuit->HasPaintPart()) return;
    if (auto* target = dynamic_cast<PaintStrokeTarget*>(mSuit->PaintPart())) target->SetEraseMode(mEraser ? 1 : 0);
}

void CShowView::SetEraser(bool on) {
    std::lock_guard<std::mutex> render(mRenderMutex);
    mEraser = on;
    ApplyEraser();
}

void CShowView::ResetView() {
    ResetDeviceRotation();
    mZoom = 1.0f;
    mPanX = mPanY = 0.0f;
}

// ---------------------------------------------------------------------------------------
// Input

bool CShowView::WindowToTouch(float x, float y, float* fx, float* fy) const {
    WindowToTouchPoint(mDisplay, mFrameWidth, mFrameHeight, x, y, fx, fy);
    return true;
}

void CShowView::PaintStroke(int phase, float x, float y) {
    if (!mSuit || !mSuit->HasPaintPart()) return;
    auto* target = dynamic_cast<PaintStrokeTarget*>(mSuit->PaintPart());
    if (target == nullptr) return;
    PaintTransform t;
    if (ComputeFitTransform(&t, static_cast<float>(mFrameWidth), static_cast<float>(mFrameHeight),
                            static_cast<float>(mDisplay.width), static_cast<float>(mDisplay.height),
                            static_cast<float>(mViewWidth), static_cast<float>(mViewHeight), mPanX, mPanY, mZoom))
        mTransform = t;
    if (x < 0 || y < 0 || x > static_cast<float>(mViewWidth) || y > static_cast<float>(mViewHeight)) return;
    float fx = 0, fy = 0;
    WindowToPaintPoint(mTransform, x, y, &fx, &fy);
    if (phase == 0) target->PaintPress(fx, fy);
    else if (phase == 1) target->PaintMove(fx, fy);
    else target->PaintRelease(fx, fy);
}

void CShowView::MouseDown(MouseButton button, float x, float y) {
    if (button == MouseButton::Right) {
        if (mGyroscope || !mSuit || !mSuit->HasPaintPart()) return;
        mRightDown = true;
        PaintStroke(0, x, y);
        return;
    }
    if (mGyroscope) {
        mGyroDrag = true;
        mGyroStartX = x - mViewWidth / 2.0f;
        mGyroStartY = mViewHeight / 2.0f - y;
        return;
    }
    mLeftDown = true;
    if (mTouchMode) {
        float fx, fy;
        WindowToTouch(x, y, &fx, &fy);
        mInput->PostTouchBegin(fx, fy);
    } else {
        mDragStartX = x;
        mDragStartY = y;
        mPanStartX = mPanX;
        mPanStartY = mPanY;
    }
}

void CShowView::MouseMove(float x, float y) {
    if (mRightDown) {
        if (!mGyroscope) PaintStroke(1, x, y);
        return;
    }
    if (mGyroscope) {
        if (mGyroDrag)
            mCamera.Rotate(false, mGyroStartX, mGyroStartY, x - mViewWidth / 2.0f, mViewHeight / 2.0f - y,
                           mFrameWidth, mFrameHeight);
        return;
    }
    if (!mLeftDown) return;
    if (mTouchMode) {
        float fx, fy;
        WindowToTouch(x, y, &fx, &fy);
        mInput->PostTouchMove(fx, fy);
    } else {
        mPanX = mPanStartX + (x - mDragStartX);
        mPanY = mPanStartY + (y - mDragStartY);
    }
}

void CShowView::MouseUp(MouseButton button, float x, float y) {
    if (button == MouseButton::Right) {
        if (!mRightDown) return;
        mRightDown = false;
        if (!mGyroscope) PaintStroke(2, x, y);
        return;
    }
    if (mGyroscope) {
        if (mGyroDrag) {
            mCamera.Rotate(true, mGyroStartX, mGyroStartY, x - mViewWidth / 2.0f, mViewHeight / 2.0f - y,
                           mFrameWidth, mFrameHeight);
            mGyroDrag = false;
        }
        return;
    }
    if (!mLeftDown) return;
    mLeftDown = false;
    if (mTouchMode) {
        float fx, fy;
        WindowToTouch(x, y, &fx, &fy);
        mInput->PostTouchEnd(fx, fy);
    } else {
        mPanX = mPanStartX + (x - mDragStartX);
        mPanY = mPanStartY + (y - mDragStartY);
    }
}

void CShowView::MouseWheel(int delta) {
    if (mGyroscope) return;
    mZoom += delta >= 0 ? 0.1f : -0.1f;
}

// ---------------------------------------------------------------------------------------
// Recording

void CShowView::SetRecordFolder(const std::string& folder) {
    mRecordPath = FreeFilePath(Join(folder, kRecordFileName));
}

void CShowView::SubmitPendingFrame(int index) {
    const size_t i = static_cast<size_t>(index);
    if (!mRecordPending[i]) return;
    mRecordPending[i] = false;
    const size_t bytes = static_cast<size_t>(mRecorder.Width()) * static_cast<size_t>(mRecorder.Height()) * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, mRecordBuffers[i]);
    const void* pixels = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (pixels != nullptr) {
        // Lent, not copied: the buffer stays mapped until the worker gives it back.
        mRecordTickets[i] =
            mRecorder.EndBorrowedFrame(static_cast<const uint8_t*>(pixels), mRecordTimes[i], PixelOrder::kBgra);
        mRecordMapped[i] = mRecordTickets[i] != 0;
        if (!mRecordMapped[i]) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    } else {
        OV_LOGE("CShowView: %s: a recorded frame could not be read back", mRecordPath.c_str());
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void CShowView::ReturnRecordBuffer(int index) {
    const size_t i = static_cast<size_t>(index);
    if (!mRecordMapped[i]) return;
    mRecorder.WaitReturned(mRecordTickets[i]);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, mRecordBuffers[i]);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    mRecordMapped[i] = false;
    mRecordTickets[i] = 0;
}

void CShowView::FinishRecording() {
    if (mRecorder.IsOpen()) {
        // The frame read by the last paint is handed over before the file is completed.
        SubmitPendingFrame((mRecordNext + kRecordBufferCount - 1) % kRecordBufferCount);
        mRecorder.Finish(mRecordTime);  // the last frame lasts its step
    }
    for (int i = 0; i < kRecordBufferCount; ++i) ReturnRecordBuffer(i);
    if (mRecordBuffers[0] != 0) {
        glDeleteBuffers(kRecordBufferCount, mRecordBuffers.data());
        mRecordBuffers = {};
    }
    if (mRecordFramebuffer != 0) glDeleteFramebuffers(1, &mRecordFramebuffer);
    mRecordFramebuffer = 0;
    mRecordPending = {};
    mRecordMapped = {};
    mRecordTickets = {};
    mRecordNext = 0;
    mRecording = false;
}

bool CShowView::OpenRecording(const std::string& path, int quality) {
    FinishRecording();
    if (mFrameWidth <= 0 || mFrameHeight <= 0) {
        OV_LOGE("CShowView::StartRecording(): %s: no frame source is open", path.c_str());
        return false;
    }
    const int rc = mRecorder.Open(path, mFrameWidth, mFrameHeight, quality);
    if (rc != 0) {
        OV_LOGE("CShowView::StartRecording(): %s: the recording cannot be opened (code %d)", path.c_str(), rc);
        return false;
    }
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(mFrameWidth) * mFrameHeight * 4;
    glGenBuffers(kRecordBufferCount, mRecordBuffers.data());
    for (GLuint buffer : mRecordBuffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGenFramebuffers(1, &mRecordFramebuffer);
    mRecordTime = 0.0;
    mRecordStamp = 0.0;
    mRecordStamped = false;
    mRecording = true;
    return true;
}

bool CShowView::StartRecording(bool start) {
    std::lock_guard<std::mutex> render(mRenderMutex);
    FinishRecording();
    if (!start) {
        mInput->PostPartMessage5();
        return true;
    }
    if (!OpenRecording(mRecordPath, mQuality)) return false;
    mInput->PostPartMessage4();
    return true;
}

// ---------------------------------------------------------------------------------------
// Queries

Face* CShowView::FaceRecord(int i) const {
    if (i < 0 || i >= static_cast<int>(mFaces.size())) return nullptr;
    return mFaces[static_cast<size_t>(i)].get();
}

const std::vector<PartAlphaConfig>& CShowView::PartConfigs(int position) const {
    static const std::vector<PartAlphaConfig> kEmpty;
    if (position < 0 || position >= static_cast<int>(mPartConfigs.size())) return kEmpty;
    return mPartConfigs[static_cast<size_t>(position)];
}

}  // namespace Orvix
