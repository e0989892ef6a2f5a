#include "live/FrameAnalysis.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "filters/MaskChainCPU.h"
#include "live/HandOverlay.h"
#include "live/JobThread.h"
#include "platform/Log.h"
#include "platform/RoadWork.h"
#include "tracking/HtMobile.h"
#include "tracking/OVSegmentCPU.h"

namespace Orvix {

namespace {

// The network files of the trackers, in the model root.
constexpr const char* kDetectorFile = "face_detection_front_128x128.onnx";
constexpr const char* kMeshFile = "face_landmark.onnx";
constexpr const char* kSegmentationFile = "selfie_segmentation.onnx";
constexpr const char* kLandscapeSegmentationFile = "selfie_segmentation_landscape.onnx";

std::string Join(const std::string& root, const std::string& name) {
    if (root.empty()) return name;
    if (root.back() == '/' || root.back() == '\\') return root + name;
    return root + "/" + name;
}

size_t FrameBytes(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }

}  // namespace

FrameAnalysis::FrameAnalysis() : mChain(std::make_unique<MaskChainCPU>()) {}

FrameAnalysis::~FrameAnalysis() { Shutdown(); }

void FrameAnalysis::Load(const LiveViewOptions& options) {
    // Faces: a face script when the host gives one, else the detector and mesh networks.
    bool loaded = false;
    if (!options.faceScript.empty()) {
        loaded = mTracker.LoadModel(options.faceScript.c_str(), nullptr, nullptr);
    } else {
        const std::string detector = Join(options.modelRoot, kDetectorFile);
        const std::string mesh = Join(options.modelRoot, kMeshFile);
        loaded = mTracker.LoadModel(detector.c_str(), mesh.c_str(), nullptr);
    }
    mTracker.SetDetectInterval(5);
    if (loaded) mTracker.StartTracking();

    // Person segmentation.
    mSegment = std::make_unique<OVSegmentCPU>();
    OV_LOGI("OVSegmentCPU new success !");
    const std::string network = Join(options.modelRoot, kSegmentationFile);
    if (mSegment->Init(network.c_str(), nullptr)) {
        OV_LOGW("Init success !\r\n");
        // Landscape frames go to the lighter landscape network when it is there (a missing
        // file is one warning: those frames then use the general network).
        mSegment->InitLandscape(Join(options.modelRoot, kLandscapeSegmentationFile).c_str());
    } else {
        OV_LOGW("Init failed !\r\n");
    }

    // Hands.
    ht_handle_t handle = nullptr;
    const int rc = ht_mobile_tracker_hand_create(options.modelRoot.c_str(), 0, &handle);
    if (rc != 0) {
        OV_LOGE("fail to init track handle: %d\n", rc);
        handle = nullptr;
    }
    mHandHandle = handle;
}

void FrameAnalysis::Shutdown() {
    Reset();
    mTracker.StopTracking();
    if (mHandHandle != nullptr) ht_mobile_tracker_hand_destroy(mHandHandle);
    mHandHandle = nullptr;
    mSegment.reset();
}

void FrameAnalysis::ReplaceSegmenter(Segmenter segmenter, int maskWidth, int maskHeight) {
    Reset();
    mReplacement = std::move(segmenter);
    mReplacementWidth = mReplacement ? std::max(maskWidth, 0) : 0;
    mReplacementHeight = mReplacement ? std::max(maskHeight, 0) : 0;
}

bool FrameAnalysis::SegmentationReady() const { return MaskAvailable(); }

bool FrameAnalysis::MaskAvailable() const {
    if (mReplacement) return mReplacementWidth > 0 && mReplacementHeight > 0;
    return mSegment && mSegment->IsReady();
}

void FrameAnalysis::DropPending() {
    if (mPending < 0) return;
    Slot& slot = mSlots[static_cast<size_t>(mPending)];
    if (slot.job.valid()) slot.job.wait();
    slot.job = std::future<bool>();
    mPending = -1;
}

void FrameAnalysis::Reset() {
    DropPending();
    for (Slot& slot : mSlots)
        if (slot.job.valid()) slot.job.wait();
    mShown = -1;
    mPrimed = false;
    mDirect = AnalysedFrame();
}

void FrameAnalysis::FrameShown() {
    // The palm search first: it only needs releasing, the face search may run steps here.
    if (mHandTracking && mHandHandle != nullptr) ht_mobile_tracker_frame_shown(mHandHandle);
    mTracker.FrameShown();
}

// ---------------------------------------------------------------------------------------
// The road

const AnalysedFrame* FrameAnalysis::Analyse(const uint8_t* rgba, int width, int height, const FrameTaker& take) {
    if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
    ++mSequence;
    const bool segmentation = mSegmentation && MaskAvailable();

    if (!segmentation && mPending >= 0) {
        // Switched off with a frame in the road: nothing is lost. The frame in flight is
        // completed with its mask and handed back, as Drain does at a source's end; this
        // frame is analysed whole (no mask) and waits in the road for the next call. The
        // road so keeps its one frame of delay, without masks, until it empties (Drain at
        // the source's end, or Reset).
        const int previous = mPending;
        FinishMask(previous);
        const int next = 1 - previous;
        Fill(next, rgba, width, height, take);
        AnalysedFrame& current = mSlots[static_cast<size_t>(next)].frame;
        TrackHands(rgba, width, height, &current);
        TrackFaces(rgba, width, height, &current);
        DrawHands(previous);
        mPending = next;
        mShown = previous;
        return &mSlots[static_cast<size_t>(previous)].frame;
    }
    if (!segmentation) {
        // Without a mask and with the road empty the frame is analysed whole here.
        mPrimed = false;
        mShown = -1;
        AnalysedFrame& frame = mDirect;
        frame = AnalysedFrame();
        frame.sequence = mSequence;
        frame.pixels = rgba;
        frame.width = width;
        frame.height = height;
        TrackHands(rgba, width, height, &frame);
        TrackFaces(rgba, width, height, &frame);
        if (!frame.hands.empty()) {
            // The outlines go into a copy: the caller's pixels are not ours to write.
            mDirectPixels.assign(rgba, rgba + FrameBytes(width, height));
            for (const HandRecord& hand : frame.hands)
                DrawHandRect(mDirectPixels.data(), hand.left, hand.top, hand.right, hand.bottom, width, height,
                             width * 4);
            frame.pixels = mDirectPixels.data();
        }
        return &frame;
    }

    // With a mask: the new frame goes into the slot that is not in flight (the slot of the
    // frame returned last time, painted by now).
    const int previous = mPending;
    if (previous >= 0) FinishMask(previous);
    const int next = previous >= 0 ? 1 - previous : (mShown >= 0 ? 1 - mShown : 0);
    Fill(next, rgba, width, height, take);
    StartMask(next);
    AnalysedFrame& current = mSlots[static_cast<size_t>(next)].frame;
    TrackHands(rgba, width, height, &current);
    TrackFaces(rgba, width, height, &current);

    if (previous >= 0) {
        // The road is full: the frame before this one is complete.
        DrawHands(previous);
        mPending = next;
        mShown = previous;
        return &mSlots[static_cast<size_t>(previous)].frame;
    }
    if (!mPrimed) {
        // The first frame: analysed whole, so that a picture shows at once.
        FinishMask(next);
        DrawHands(next);
        mPrimed = true;
        mShown = next;
        return &current;
    }
    // The frame after the first one fills the road: nothing new to paint this time.
    mPending = next;
    return nullptr;
}

const AnalysedFrame* FrameAnalysis::Drain() {
    if (mPending < 0) return nullptr;
    const int last = mPending;
    FinishMask(last);
    DrawHands(last);
    mPending = -1;
    mShown = last;
    mPrimed = false;
    return &mSlots[static_cast<size_t>(last)].frame;
}

void FrameAnalysis::Fill(int i, const uint8_t* rgba, int width, int height, const FrameTaker& take) {
    Slot& slot = mSlots[static_cast<size_t>(i)];
    // The source's own vector when it hands it over (the slot's old one goes back to it);
    // otherwise, or when what came is not this frame, a copy.
    const size_t bytes = FrameBytes(width, height);
    const bool taken = take && take(&slot.pixels) && slot.pixels.data() == rgba && slot.pixels.size() == bytes;
    if (!taken) slot.pixels.assign(rgba, rgba + bytes);
    slot.frame = AnalysedFrame();
    slot.frame.sequence = mSequence;
    slot.frame.pixels = slot.pixels.data();
    slot.frame.width = width;
    slot.frame.height = height;
}

void FrameAnalysis::StartMask(int i) {
    Slot& slot = mSlots[static_cast<size_t>(i)];
    const int fw = slot.frame.width, fh = slot.frame.height;
    // The network's mask size follows the frame's shape (landscape or general network).
    const int w = mReplacement ? mReplacementWidth : mSegment->OutputWidthFor(fw, fh);
    const int h = mReplacement ? mReplacementHeight : mSegment->OutputHeightFor(fw, fh);
    slot.mask.assign(FrameBytes(w, h), 0);
    slot.smoothWanted = mMaskChain;
    if (slot.smoothWanted) slot.smoothMask.resize(FrameBytes(MaskChainCPU::kWorkSize, MaskChainCPU::kWorkSize));
    slot.gridWanted = slot.smoothWanted && mDistanceGrid;
    slot.frame.maskTried = true;
    slot.frame.maskWidth = w;
    slot.frame.maskHeight = h;
    // The worker reads the slot's copy of the frame (nobody writes it before the job is
    // waited for) and writes the slot's masks; one job runs at a time.
    const uint8_t* pixels = slot.pixels.data();
    uint8_t* mask = slot.mask.data();
    uint8_t* smooth = slot.smoothWanted ? slot.smoothMask.data() : nullptr;
    Segmenter segmenter = mReplacement;
    if (!segmenter) {
        OVSegmentCPU* network = mSegment.get();
        segmenter = [network](const uint8_t* rgba, int width, int height, uint8_t* out) {
            return network->Forward(rgba, width, height, out);
        };
    }
    SignedDistanceGrid* grid = slot.gridWanted ? &slot.grid : nullptr;
    DistanceGridWork* gridWork = &slot.gridWork;
    MaskChainCPU* chain = mChain.get();
    if (!mMaskThread) mMaskThread = std::make_unique<JobThread>();
    slot.job = mMaskThread->Run([segmenter, chain, pixels, fw, fh, mask, w, h, smooth, grid, gridWork] {
        // The road's work: a search beside the frames starts no step meanwhile.
        const RoadWorkScope road;
        if (!segmenter(pixels, fw, fh, mask)) return false;
        // The chain of this very mask, next to the network: the renderer only uploads it.
        if (smooth != nullptr && !chain->Process(mask, w, h, smooth)) return false;
        // And the outlines' distance grid of the smoothed mask, off the view's thread.
        if (smooth != nullptr && grid != nullptr) {
            constexpr int n = MaskChainCPU::kWorkSize;
            BuildSignedDistanceGrid(smooth, 4, n * 4, n, n, fw, fh, grid, gridWork);
        }
        return true;
    });
}

void FrameAnalysis::FinishMask(int i) {
    Slot& slot = mSlots[static_cast<size_t>(i)];
    const bool ok = slot.job.valid() && slot.job.get();
    slot.job = std::future<bool>();
    slot.frame.maskOk = ok;
    slot.frame.mask = ok ? slot.mask.data() : nullptr;
    slot.frame.smoothMask = ok && slot.smoothWanted ? slot.smoothMask.data() : nullptr;
    slot.frame.smoothSize = slot.frame.smoothMask != nullptr ? MaskChainCPU::kWorkSize : 0;
    slot.frame.distanceGrid =
        slot.frame.smoothMask != nullptr && slot.gridWanted && !slot.grid.values.empty() ? &slot.grid : nullptr;
}

void FrameAnalysis::DrawHands(int i) {
    Slot& slot = mSlots[static_cast<size_t>(i)];
    AnalysedFrame& frame = slot.frame;
    for (const HandRecord& hand : frame.hands)
        DrawHandRect(slot.pixels.data(), hand.left, hand.top, hand.right, hand.bottom, frame.width, frame.height,
                     frame.width * 4);
}

void FrameAnalysis::TrackHands(const uint8_t* rgba, int width, int height, AnalysedFrame* frame) {
    if (!mHandTracking) return;
    frame->handsTracked = true;
    if (mHandHandle == nullptr) return;
    HandRecord* results = nullptr;
    int count = 0;
    const int rc = ht_mobile_tracker_hand_track(mHandHandle, rgba, HT_PIX_FMT_RGBA8888, width, height, width * 4, 0,
                                                &results, &count);
    if (rc != 0) {
        OV_LOGE("ht_hand_multi_track error : %d\n", rc);
        return;
    }
    const int n = std::min(count, kMaxHands);
    if (results == nullptr || n <= 0) return;
    frame->hands.assign(results, results + n);
    for (const HandRecord& hand : frame->hands) {
        if (const char* text = GestureLogText(hand.gesture)) OV_LOGW("%s", text);
        OV_LOGI("hand_rect: [%d, %d, %d, %d], hand score: %f hand_type:%d, hand_type_score:%f\n", hand.left,
                hand.top, hand.right, hand.bottom, static_cast<double>(hand.score), HandTypeOfGesture(hand.gesture),
                static_cast<double>(hand.gestureScore));
    }
}

void FrameAnalysis::TrackFaces(const uint8_t* rgba, int width, int height, AnalysedFrame* frame) {
    const int count = std::clamp(mTracker.Track(rgba, nullptr, width, height, 0, nullptr), 0, AnalysedFrame::kMaxFaces);
    frame->faceCount = count;
    if (count == 0) return;
    // The tracker reports at most ten faces, the size of the frame's arrays.
    mTracker.GetListRect(frame->rects.data());
    mTracker.GetListLandmark(frame->landmarks.data());
    mTracker.GetListId(frame->ids.data());
}

}  // namespace Orvix
