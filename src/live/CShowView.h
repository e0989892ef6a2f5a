#pragma once
// CShowView: the live view of the real-time tool, without a window toolkit.
//
// It owns everything the live loop needs: the effect suit and its input manager, the
// frame source (video file or camera 0), the frame analysis (face tracker, person
// segmentation and hand tracker with their workers: FrameAnalysis.h), one Face record
// per tracked face, the copy and overlay passes, the
// simulated device rotation, the recorder and the three configuration lists (makeup,
// Fabby, filter). Its host (a Qt widget, the headless renderer, a test) drives it with
// plain calls on the thread that owns the GL context:
//
//   CShowView view(LiveViewOptions::Defaults());
//   view.Create(width, height);          // context current (the window's creation)
//   view.OpenVideo("clip.mp4");          // or OpenCamera(); then tick every 40 ms:
//   view.UpdateFrame();                  // tick: read, analyse, keep face records
//   view.Paint();                        // paint, present into GLPlatform::ViewFramebuffer(), record
//   view.LoadMakeupConfig("material.plist");
//   view.Destroy();                      // context current (the window's destruction)
//
// Paint leaves the picture in the view framebuffer; swapping buffers is the host's.
//
// The road of a frame: tick (read the source) -> analyse (FrameAnalysis: faces, hands and
// mask of that frame) -> paint (face records, the frame's mask, the suit) -> present ->
// record. With segmentation on, the analysis is one frame deep: the tick hands frame N to
// the analysis and paints frame N-1 with its own faces, hands and mask while the mask of
// frame N is computed on a worker (one frame of latency; see FrameAnalysis.h).
//
// Locks: two mutexes, frame and render. The update takes frame then render; painting
// takes render, then frame only while it writes the face records; opening a source holds
// frame; loading, clearing materials and starting or stopping a recording hold render.
// Every call that touches GL must come from the context's thread; the locks keep a host
// that ticks from a timer and paints on demand from seeing half-made state.
//
// Failures are logged and the view goes on: a missing network or image turns its feature
// off, a file that cannot be opened leaves no source (nothing is painted), a material
// that cannot be read leaves the previous one in place.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/FrameTimer.h"
#include "engine/HandRecord.h"
#include "engine/MakeupPart.h"
#include "catalogue/MakingUpMaterialInfo.h"
#include "engine/SuitFlags.h"
#include "live/DeviceCamera.h"
#include "live/LiveViewOptions.h"
#include "live/MaterialLists.h"
#include "live/MaterialMerge.h"
#include "live/ViewGeometry.h"
#include "media/FrameRecorder.h"
#include "media/FrameRecordingWorker.h"
#include "live/FrameAnalysis.h"
#include "tracking/FaceTracker.h"

namespace Orvix {

class CGLProgramPool;
class Face;
class FaceRecordAdapter;
class InputManager;
class LiveOverlayPass;
class MakeupSuit;
class SegmentationState;
class SVFilterBase;
class SuitFace;
class VideoCaptureMapper;

class CShowView {
public:
    static constexpr int kMaxFaces = 10;
    static constexpr int kDefaultMaskWidth = 400;
    static constexpr int kDefaultMaskHeight = 712;
    static constexpr const char* kDefaultMaskFile = "BGSkyBox/mask_00000.png";
    static constexpr const char* kPartListFolder = "MakeUpMaterial/SmallPartPlist/MakeUpPart/";
    static constexpr const char* kRecordFileName = "Record.mp4";
    static constexpr const char* kReopenRecordPath = "./Record.mp4";

    enum class MouseButton { Left, Right };

    explicit CShowView(LiveViewOptions options = LiveViewOptions::Defaults());
    // Runs Destroy when the host has not: the GL context must then be current.
    ~CShowView();
    CShowView(const CShowView&) = delete;
    CShowView& operator=(const CShowView&) = delete;

    // --- creation and teardown -------------------------------------------------------
    // The window's creation: the GL context is current. Sets up GLEW (when the host has
    // not), the program pool (installed as the global pool), the copy and overlay passes,
    // the face tracker, the part lists, the default mask, the segmentation network and
    // the hand tracker. False when GLEW cannot be initialised (logged "GLEW Error: %s");
    // a missing model only turns its feature off.
    bool Create(int viewWidth, int viewHeight);
    // Finishes a running recording (the file is completed), stops the trackers, clears
    // the three lists, releases the suit, the passes, the textures and the program pool.
    // The GL context must be current. The view is inert afterwards.
    void Destroy();
    bool IsCreated() const { return mCreated; }
    // The window's new size (its client area in pixels).
    void Resize(int viewWidth, int viewHeight);

    // --- frame sources ---------------------------------------------------------------
    // Opens a video file (looped) / camera 0, sizes the frame texture, resets zoom and
    // pan, restarts a running recording for the new size and runs one update. False
    // (logged "Could not open %s" / "Could not open camera") when it cannot be opened.
    bool OpenVideo(const std::string& path);
    bool OpenCamera();

    // Rewinds the open source to its first frame (a video; a camera goes on). False
    // without a source. Holds the frame mutex.
    bool RestartSource();

    // --- the live loop ---------------------------------------------------------------
    // The tick: 1 when a frame was read and analysed, 0 without a source or at the end of
    // a video (which restarts it). The frame painted next is the one the analysis hands
    // back: this one, or with segmentation on the one before it (the tick that fills the
    // analysis's road hands none back: the last frame is painted again). At the end of a
    // video the frame still in the road (the last one) is handed back for the next paint.
    int UpdateFrame();
    // Hands the frame still in the analysis's road over for the next paint (a host that
    // stops reading a clip); false when none is in flight.
    bool DrainFrame();
    // A frame the analysis handed back that no paint has drawn yet.
    bool HasNewFrame() const { return mFrameFresh; }
    // Uploads the frame, updates the face records, renders the material, records and
    // presents into the view framebuffer. Nothing without a source; without a new frame
    // (the tick that loops a video) the last picture is presented again. A paint that
    // draws the frame the last paint drew (no new frame since) still records it while
    // recording, but moves no face record on, counts no frame and lets no held search run.
    void Paint();
    // The painted frame is on screen (after the swap; a headless host once it has read or
    // recorded it): the searches held for it may run until the next frame. Call it outside
    // any paint, from the thread that paints.
    void FrameOnScreen();

    // --- materials -------------------------------------------------------------------
    // ".plist" files through the material reader; the list's previous parts are replaced,
    // the three lists merged by "Layer" into the suit and the background music chosen.
    // False (logged with the file) when the file is missing or of another kind (nothing
    // changes) or when it holds no effect part (the list is then empty).
    // The makeup list also takes material lists: an ".ovdata" catalogue replaces the
    // view's material list and its first material is assembled; "<n>.json" (no such file
    // needs to exist) assembles material n of the list LoadMaterialList read last (no
    // parts when n is outside it). Their colourable parts take the colour variants of the
    // per-position part configurations read at creation.
    bool LoadMakeupConfig(const std::string& path);
    bool LoadFabbyConfig(const std::string& path);
    bool LoadFilterConfig(const std::string& path);
    void ClearMakeupConfig();
    void ClearFabbyConfig();
    void ClearFilterConfig();
    // Clears all three lists.
    void ClearConfig();
    // Replaces the view's material list with the real-time materials of a json catalogue
    // and returns them (empty, logged with the file, when it cannot be read). Loading
    // "<n>.json" then assembles material n.
    std::vector<MakingUpMaterialInfo> LoadMaterialList(const std::string& path);
    const std::vector<MakingUpMaterialInfo>& MaterialList() const { return mMaterials; }

    // The parts of one configuration list in list order (owned by the view: valid until
    // the list is loaded again or cleared).
    std::vector<const MakeupPart*> LayerParts(ConfigKind kind) const;
    // Shows or hides part `index` of the list (a hidden part draws nothing); false when
    // there is no such part.
    bool SetLayerPartVisible(ConfigKind kind, int index, bool visible);

    // --- input -----------------------------------------------------------------------
    // Window coordinates (pixels, origin top left). Left button: pan (drag), touch events
    // in frame pixels (touch mode) or the simulated device rotation (gyroscope mode); right
    // button: strokes of a 3D-paint part (PaintStrokeTarget). The host repaints after.
    void MouseDown(MouseButton button, float x, float y);
    void MouseMove(float x, float y);
    void MouseUp(MouseButton button, float x, float y);
    // delta: the wheel's rotation; only its sign counts (one notch = 0.1 zoom).
    void MouseWheel(int delta);

    // --- recording -------------------------------------------------------------------
    // The folder the next recording goes to, or the output file itself. In a folder the file
    // is "<folder>/Record.mp4", or "Record-2.mp4", "Record-3.mp4", ... when that exists: an
    // earlier recording is never replaced (nor by the reopening for a new source or frame size).
    void SetRecordFolder(const std::string& folder);
    void SetRecordPath(const std::string& file) { mRecordPath = file; }
    const std::string& RecordPath() const { return mRecordPath; }
    void SetRecordQuality(int level) { mQuality = level; }
    // How the recording's encoder thread is scheduled (FrameRecordingWorker.h); from the
    // next recording on.
    void SetRecordingPriority(FrameRecordingWorker::PriorityPolicy policy) { mRecorder.SetPriorityPolicy(policy); }
    // Starts (true) or stops (false) recording. Any running recording is finished first.
    // Starting needs an open source; false (logged with the file) when the output cannot
    // be opened. Each painted frame is read back through a pixel buffer and lent, mapped, to
    // the recording worker one paint later (no copy; conversion and encoding run on its
    // thread, and the buffer is read into again two paints after that);
    // stopping hands over the last frame and waits until the file is complete.
    bool StartRecording(bool start);
    bool IsRecording() const { return mRecording; }
    // The recording's length so far: the last frame's stamp plus its interval.
    double RecordingTimeSeconds() const { return mRecordTime; }

    // --- options (the dialog's check boxes) -------------------------------------------
    void SetShowOriginal(bool on) { mShowOriginal = on; }
    void SetFeaturePoints(bool on) { mFeaturePoints = on; }
    void SetSegmentation(bool on) {
        mSegmentation = on;
        mAnalysis.SetSegmentation(on);
    }
    void SetHandTracking(bool on) {
        mHandTracking = on;
        mAnalysis.SetHandTracking(on);
    }
    // See FrameAnalysis::SetSearchInStep (the headless renderer).
    void SetSearchInStep(int frames, int spacing) { mAnalysis.SetSearchInStep(frames, spacing); }
    // Effects step by the source's frame intervals, not by the clock, also when not
    // recording (a headless host: the same pictures whatever the machine's speed). The
    // input manager's tasks (auto-reset triggers, a game's spawns, long presses) then fall
    // due on that source time too, and players of image sequences hand out exactly the
    // frame asked for, waiting for their loaders (platform/ExactPlayback.h: for the whole
    // process, from the players made after this call on).
    void SetClockFromSource(bool on);
    // See FrameAnalysis::SetBackgroundSearch.
    void SetBackgroundSearch(bool on) { mAnalysis.SetBackgroundSearch(on); }
    void SetTouchMode(bool on) { mTouchMode = on; }
    void SetGyroscopeMode(bool on) { mGyroscope = on; }
    void SetMaskNeeded(bool on) { mMaskNeeded = on; }
    // The eraser switch of the suit's 3D-paint part (kept, and given to every paint part
    // the suit is handed later).
    void SetEraser(bool on);
    bool Eraser() const { return mEraser; }
    // The simulated device rotation back to its start (camera axes and vectors).
    void ResetDeviceRotation() { mCamera.Reset(); }
    // The dialog's "reset view": the device rotation, zoom (1) and pan (0) back to their start.
    void ResetView();
    bool ShowOriginal() const { return mShowOriginal; }

    // --- state for hosts and tests ----------------------------------------------------
    int FrameWidth() const { return mFrameWidth; }
    int FrameHeight() const { return mFrameHeight; }
    int ViewWidth() const { return mViewWidth; }
    int ViewHeight() const { return mViewHeight; }
    uint32_t FrameTexture() const { return mFrameTexture; }
    // The texture the last paint presented (the suit's result, or the frame).
    uint32_t OutputTexture() const { return mOutputTexture; }
    int FaceCount() const { return mFaceCount; }
    int FaceRecordCount() const { return static_cast<int>(mFaces.size()); }
    Face* FaceRecord(int i) const;
    bool FacesPresent() const { return mFacesPresent; }
    const DisplayRect& Display() const { return mDisplay; }
    float Zoom() const { return mZoom; }
    float PanX() const { return mPanX; }
    float PanY() const { return mPanY; }
    MakeupSuit* Suit() const { return mSuit.get(); }
    InputManager* Input() const { return mInput.get(); }
    const DeviceCamera& Camera() const { return mCamera; }
    const sdm::FaceTracker& Tracker() const { return mAnalysis.Tracker(); }
    bool SegmentationReady() const { return mAnalysis.SegmentationReady(); }
    bool HandTrackerReady() const { return mAnalysis.HandTrackerReady(); }
    FrameAnalysis& Analysis() { return mAnalysis; }
    // The number (FrameAnalysis) of the frame the next paint draws; 0 before the first.
    uint64_t FrameSequence() const { return mFrameSequence; }
    uint32_t DefaultMaskTexture() const { return mDefaultMask; }
    uint32_t MaskTexture() const { return mMaskTexture; }
    // The network mask of the frame on show through the mask chain, as the analysis's
    // worker smoothed it (kWorkSize x kWorkSize of CFabbyProcessing); 0 when none.
    uint32_t SmoothMaskTexture() const { return mSmoothOk ? mSmoothTexture : 0; }
    // The mask the last processed paint handed on (texture, width, height).
    uint32_t PublishedMaskTexture() const { return mPublishedMask; }
    int PublishedMaskWidth() const { return mPublishedMaskWidth; }
    int PublishedMaskHeight() const { return mPublishedMaskHeight; }
    const MusicChoice& CurrentMusic() const { return mCurrentMusic; }
    const std::vector<PartAlphaConfig>& PartConfigs(int position) const;
    // The RGBA pixels of the frame the next paint draws (the one the analysis handed
    // back; valid until the next update).
    const uint8_t* CurrentFrame() const { return mFramePixels; }
    // Reads the last painted output texture back (rows of the frame, top row first).
    bool ReadOutput(std::vector<uint8_t>* rgba) const;

    // Set once any configuration was loaded (read by the dialog's memory label).
    static bool EffectLoaded();
    // The growth of the process's resident memory (KB) over every successful OpenVideo,
    // added up (shown by the dialog's memory label).
    static long long OpenedVideoMemoryKB();

private:
    using OwnedParts = std::vector<std::unique_ptr<MakeupPart>>;

    // Every GL view has its own program pool: the view's pool becomes the installed one
    // whenever the view does GL work (several views may live in one process).
    void InstallPool();
    void LoadPartConfigLists();
    void LoadDefaultMask();
    // The frame texture for a source of the given size (frame mutex held).
    void SizeFrameTexture(int width, int height);
    // A running recording is finished and a new one started at "./Record.mp4" (quality 2)
    // for the size of a newly opened source.
    void RestartRecordingForNewSource();
    // Finishes a running recording and opens a new one at path for the frame size.
    bool OpenRecording(const std::string& path, int quality);
    void FinishRecording();
    // Makes or updates the mask texture from the frame's mask (none: the default mask).
    void PublishMask(const AnalysedFrame& frame);
    // The frame's hands to the global state.
    void PublishHands(const AnalysedFrame& frame);
    // One Face record per face of the frame; music paused when faces go, parts reset when
    // they come back.
    void KeepFaceRecords(const AnalysedFrame& frame);
    // The analysed frame becomes the one the next paint draws (both mutexes held).
    void TakeAnalysedFrame(const AnalysedFrame& frame);
    void PaintLocked();
    void DrawFeaturePoints(int face);
    void Present();
    void RecordOutputFrame(float dtMs);
    // Hands the frame waiting in pixel buffer `index` to the recording worker.
    void SubmitPendingFrame(int index);
    // Waits until the worker gives the buffer back, then unmaps it.
    void ReturnRecordBuffer(int index);
    bool LoadListConfig(int kind, const std::string& path);
    void ClearList(int kind);
    void StoreClones(int kind, const OwnedParts& parts);
    // Every suit part unregisters its triggers from every face record; the suit's list
    // is emptied (render mutex held).
    void DetachParts();
    // Merge, sort, hand to the suit, bind to every face, choose the music (render mutex held).
    void ApplyConfiguration();
    void RegisterSuitParts(SuitFace* face);
    // The makeup parts of a material list path (".ovdata" or "<n>.json"); *why is set when
    // none can be built.
    OwnedParts ReadMaterialListParts(const std::string& path, bool json, std::string* why);
    void ApplyEraser();
    bool WindowToTouch(float x, float y, float* fx, float* fy) const;
    void PaintStroke(int phase, float x, float y);

    LiveViewOptions mOptions;
    bool mCreated = false;

    // Options.
    bool mSegmentation = false;
    bool mMaskNeeded = true;
    bool mGyroscope = false;
    bool mHandTracking = false;
    bool mFeaturePoints = false;
    bool mTouchMode = false;
    bool mShowOriginal = false;
    bool mEraser = false;

    // GL objects (created by Create, freed by Destroy).
    std::unique_ptr<CGLProgramPool> mPool;
    uint64_t mPoolSerial = 0;
    std::unique_ptr<SVFilterBase> mCopyPass;
    std::unique_ptr<LiveOverlayPass> mOverlay;
    uint32_t mFrameTexture = 0;
    uint32_t mOutputTexture = 0;
    uint32_t mPresentSampler = 0;  // nearest: a picture shown texel for texel
    uint32_t mDefaultMask = 0;
    uint32_t mMaskTexture = 0;
    int mMaskWidth = 0;
    int mMaskHeight = 0;
    // The smoothed mask of the same frame (kept allocated; mSmoothOk when it holds it) and
    // its texels, handed to the parts beside it so they need not read it back.
    uint32_t mSmoothTexture = 0;
    std::vector<uint8_t> mSmoothPixels;
    bool mSmoothOk = false;
    // The distance grid the worker built from it (when a part asks for the field).
    SignedDistanceGrid mSmoothGrid;
    bool mSmoothGridOk = false;
    // Contents numbers of the masks (new for each network mask): an unchanged mask is not
    // processed again.
    uint64_t mMaskSerial = 0;
    uint64_t mMaskVersion = 0;
    uint64_t mDefaultMaskVersion = 0;
    uint32_t mPublishedMask = 0;
    int mPublishedMaskWidth = 0;
    int mPublishedMaskHeight = 0;

    // Window and picture.
    int mViewWidth = 0;
    int mViewHeight = 0;
    DisplayRect mDisplay;
    PaintTransform mTransform;
    float mZoom = 1.0f;
    float mPanX = 0.0f;
    float mPanY = 0.0f;
    float mDragStartX = 0.0f;
    float mDragStartY = 0.0f;
    float mPanStartX = 0.0f;
    float mPanStartY = 0.0f;
    bool mLeftDown = false;
    bool mRightDown = false;
    bool mGyroDrag = false;
    float mGyroStartX = 0.0f;
    float mGyroStartY = 0.0f;
    int mFrameWidth = 0;
    int mFrameHeight = 0;

    mutable std::mutex mRenderMutex;
    std::mutex mFrameMutex;

    // Source and analysis.
    std::shared_ptr<VideoCaptureMapper> mSource;
    FrameAnalysis mAnalysis;
    // Turns the published mask into the smoothed and inverse masks the parts read.
    std::unique_ptr<SegmentationState> mSegmentationState;
    const uint8_t* mFramePixels = nullptr;
    std::vector<uint8_t> mFrameBgra;  // the frame as the frame texture stores it
    uint64_t mFrameSequence = 0;
    bool mFrameFresh = false;  // mFramePixels not painted yet
    bool mShowPending = false; // a new frame painted, not said to be on screen yet
    bool mClockFromSource = false;
    // The source time the effects have been stepped by (ns): the input manager's clock
    // while the clock follows the source.
    std::shared_ptr<std::atomic<int64_t>> mSourceClockNs = std::make_shared<std::atomic<int64_t>>(0);

    // Tracker output of the frame the next paint draws.
    int mFaceCount = 0;
    bool mFacesPresent = false;
    std::array<int32_t, kMaxFaces * 8> mCorners{};
    std::array<float, kMaxFaces * 154> mLandmarks{};
    std::array<int, kMaxFaces> mIds{};
    std::array<float, kMaxFaces * 4> mRects{};
    std::array<uint16_t, kMaxFaces * 5> mCornerIndices{};
    std::vector<std::unique_ptr<Face>> mFaces;
    std::vector<std::unique_ptr<FaceRecordAdapter>> mAdapters;

    // Engine.
    std::shared_ptr<MakeupSuit> mSuit;
    std::unique_ptr<InputManager> mInput;
    FrameTimer mTimer;
    DeviceCamera mCamera;

    // Recording.
    bool mRecording = false;
    int mQuality = FrameRecorder::kDefaultQuality;
    std::string mRecordPath;
    FrameRecordingWorker mRecorder;
    // Each recorded frame is stamped at its own time: the first at 0, each later one at the
    // frame before's stamp plus its interval from that frame (the source's when the clock
    // follows it), so each frame lasts until the next one's stamp. mRecordTime is the end
    // of the recording so far (the last frame lasting its own interval).
    double mRecordStamp = 0.0;
    bool mRecordStamped = false;  // a frame of this recording was stamped
    double mRecordTime = 0.0;
    // Pixel buffers of the recording, taken in turn: one read this paint, one read a paint
    // ago and now lent (mapped) to the worker, and the ones lent before that which the worker
    // has not converted yet (as many as its queue holds, plus the one it converts). A paint
    // waits for the worker only when all of them are out: the encoder may fall a few frames
    // behind while the drawing is busy and catch up when it is not.
    static constexpr int kRecordBufferCount = FrameRecordingWorker::kDefaultDepth + 3;
    std::array<uint32_t, kRecordBufferCount> mRecordBuffers{};
    std::array<bool, kRecordBufferCount> mRecordPending{};
    std::array<double, kRecordBufferCount> mRecordTimes{};
    std::array<bool, kRecordBufferCount> mRecordMapped{};
    std::array<uint64_t, kRecordBufferCount> mRecordTickets{};
    int mRecordNext = 0;
    uint32_t mRecordFramebuffer = 0;

    // Materials.
    SuitFlags mFlags;
    OwnedParts mLists[3];  // makeup, Fabby, filter
    MusicChoice mMusic[3];
    MusicChoice mCurrentMusic;
    std::vector<std::vector<PartAlphaConfig>> mPartConfigs;  // by makeup position
    std::vector<MakingUpMaterialInfo> mMaterials;            // the material list
};

}  // namespace Orvix
