#pragma once
// FrameAnalysis: what the live view learns from each camera or video frame — the tracked
// faces, the hands and the person mask — and the workers that find them.
//
// It owns the face tracker, the segmentation network and the hand tracker, and the rules
// of their threads; the view only hands frames in and paints what comes out:
//
//   FrameAnalysis analysis;
//   analysis.Load(options);                         // the networks (or a face script)
//   analysis.SetSegmentation(true);
//   const AnalysedFrame* frame = analysis.Analyse(rgba, width, height);
//   if (frame) { /* paint frame->pixels with frame->faces, hands and mask */ }
//   analysis.FrameShown();                          // the painted frame is on show
//
// Frames and their results stay together: an AnalysedFrame always carries the pixels,
// faces, hands and mask of one and the same frame.
//
//  - Without segmentation the frame is analysed at once (hands, then faces, on the
//    calling thread) and comes back from the same call.
//  - With segmentation the road is one frame deep. Analyse keeps frame N in one of two
//    slots, starts its mask (and the mask's chain, smoothMask, and when asked the
//    smoothed mask's distance grid) on a worker thread, tracks its hands and faces here
//    and returns frame N-1, whose mask was computed while the view painted frame N-2.
//    So the mask of frame N is computed while frame N-1 is painted, and frame N is
//    painted one call later with its own mask: one frame of added latency, never a mask
//    of another frame. The first frame after Reset (or after segmentation is switched on)
//    is analysed whole before the call returns, so the first picture shows at once; the
//    call after it returns null (no new frame: the view shows the last one again) while
//    the road fills. At the end of a clip Drain hands the frame in flight back, so that
//    the last frame is painted too; the road is then empty and the next frame primes it
//    again. Switching segmentation off loses no frame either: the next call hands back
//    the frame in flight with its mask, as Drain would, and keeps its own frame (analysed
//    whole, without a mask) in the road; the road runs on one frame late, without masks,
//    until it empties (Drain, Reset) and frames come back at once again. A caller that
//    can paint a frame without reading a new one (the view) calls Drain instead, at the
//    first call after the switch, and so keeps no frame of delay.
//  - Face search and hand tracking: the face tracker's search for new faces and the hand
//    tracker's palm search run on workers of their own, started between frames once
//    FrameShown has been called (tracking/MeshFaceTracker.h, tracking/HandTracker.h).
//    Hand outlines are drawn into the returned pixels (a copy, or pixels the source handed
//    over: the caller's own pixels are never written).
//
// The returned frame and its pixels stay valid until the next Analyse or Reset. The
// segmentation network is only ever used by one job at a time. Analyse, Reset and
// FrameShown come from one thread (the view's); the workers are joined before Reset and
// the destructor return.
#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "engine/HandRecord.h"
#include "filters/MaskDistanceField.h"
#include "live/LiveViewOptions.h"
#include "tracking/FaceTracker.h"

class OVSegmentCPU;

namespace Orvix {

class MaskChainCPU;
class JobThread;

struct AnalysedFrame {
    static constexpr int kMaxFaces = 10;
    static constexpr int kLandmarkFloats = 154;  // 77 points, x and y

    // Number of the frame among those given to Analyse since the analysis was made (the
    // first is 1).
    uint64_t sequence = 0;
    // RGBA rows of width x 4 bytes: the frame as given, with the outlines of the hands
    // found in it drawn in.
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;

    // The face tracker's results for this frame (rectangles x, y, width, height).
    int faceCount = 0;
    std::array<float, kMaxFaces * 4> rects{};
    std::array<float, kMaxFaces * kLandmarkFloats> landmarks{};
    std::array<int, kMaxFaces> ids{};

    // Hand tracking ran on this frame; the hands it found (at most kMaxHands).
    bool handsTracked = false;
    std::vector<HandRecord> hands;

    // Segmentation ran on this frame; maskOk when the network gave a mask: maskWidth x
    // maskHeight RGBA pixels, the person probability x 255 in every channel. The size is
    // the network's for this frame's shape (256 x 144 for a frame at least 4:3 wide when
    // the landscape network is loaded, else 256 x 256; OVSegmentCPU.h).
    bool maskTried = false;
    bool maskOk = false;
    const uint8_t* mask = nullptr;
    int maskWidth = 0;
    int maskHeight = 0;
    // The mask through the effects' chain (blur, threshold, blur; filters/MaskChainCPU.h),
    // computed on the worker right after the mask: smoothSize x smoothSize grey RGBA
    // pixels; null when the mask failed or the chain is switched off.
    const uint8_t* smoothMask = nullptr;
    int smoothSize = 0;
    // The signed distance grid of smoothMask's red channel for a target of the frame's size
    // (filters/MaskDistanceField.h), built on the worker after the chain; null unless asked
    // for (SetDistanceGrid) and the smoothed mask is there.
    const SignedDistanceGrid* distanceGrid = nullptr;
};

class FrameAnalysis {
public:
    // The network of the mask: rgba frame of width x height in, a mask of the size given
    // with it out; false when it gives none. Tests put their own in place of the network.
    using Segmenter = std::function<bool(const uint8_t* rgba, int width, int height, uint8_t* maskRgba)>;

    FrameAnalysis();
    ~FrameAnalysis();
    FrameAnalysis(const FrameAnalysis&) = delete;
    FrameAnalysis& operator=(const FrameAnalysis&) = delete;

    // Loads the face tracker (the face script when options name one, else the detector and
    // mesh networks under modelRoot), the segmentation networks and the hand tracker. A
    // missing file is logged with its path and only turns its feature off; a missing
    // landscape segmentation network is one warning, and landscape frames then use the
    // general one.
    void Load(const LiveViewOptions& options);
    // Joins the workers, stops the face tracker and frees the hand tracker.
    void Shutdown();

    void SetSegmentation(bool on) { mSegmentation = on; }
    // Whether the worker also runs the mask chain on each mask (on at first); applies to
    // frames analysed from the next call on.
    void SetMaskChain(bool on) { mMaskChain = on; }
    // Whether the worker also builds the distance grid of each smoothed mask (off at first;
    // only with the chain); applies like SetMaskChain.
    void SetDistanceGrid(bool on) { mDistanceGrid = on; }
    void SetHandTracking(bool on) { mHandTracking = on; }
    // frames > 0: the face search runs in step with the frames, so the same frames give the
    // same faces on every run (a frame's search is taken that many frames later, the next
    // is of the frame `spacing` frames after that); 0: it runs in the room the frames
    // leave (the default).
    void SetSearchInStep(int frames, int spacing) { mTracker.SetSearchInStep(frames, spacing); }
    // The face tracker's background search on (the default) or off (benchmarks compare).
    void SetBackgroundSearch(bool on) { mTracker.SetBackgroundSearch(on); }
    bool Segmentation() const { return mSegmentation; }
    bool HandTracking() const { return mHandTracking; }

    // Puts segmenter in place of the network (its masks are maskWidth x maskHeight); an
    // empty one restores the network.
    void ReplaceSegmenter(Segmenter segmenter, int maskWidth, int maskHeight);

    // Takes a source's pixels over: exchanges *buffer with the vector that holds them, true
    // when done (VideoCaptureMapper::TakeFrame).
    using FrameTaker = std::function<bool(std::vector<uint8_t>* buffer)>;

    // Analyses one frame (see above); null when no frame is ready, or for bad arguments.
    // With take, a frame kept past the call (the segmentation road) is taken from the source
    // instead of copied when the source can hand it over.
    const AnalysedFrame* Analyse(const uint8_t* rgba, int width, int height, const FrameTaker& take = {});
    // Completes the frame in flight and hands it back (waiting for its mask): the end of a
    // clip, where no next frame pushes it out. The road is then empty: the next frame is
    // analysed whole, as after Reset. Null when no frame is in flight. The returned frame
    // stays valid like one Analyse returned.
    const AnalysedFrame* Drain();
    // Forgets the frame in flight and the last returned frame (a new source or frame
    // size); the next frame primes the road again.
    void Reset();
    // The last returned frame has been painted: a held face or palm search may run now.
    void FrameShown();

    const sdm::FaceTracker& Tracker() const { return mTracker; }
    bool SegmentationReady() const;
    bool HandTrackerReady() const { return mHandHandle != nullptr; }
    // Frames whose analysis is under way (0 or 1).
    int FramesInFlight() const { return mPending >= 0 ? 1 : 0; }

private:
    struct Slot {
        AnalysedFrame frame;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> mask;
        std::vector<uint8_t> smoothMask;
        bool smoothWanted = false;
        SignedDistanceGrid grid;
        DistanceGridWork gridWork;
        bool gridWanted = false;
        std::future<bool> job;
    };

    // Puts rgba into slot i (taken, or copied) and fills its frame's size and number.
    void Fill(int i, const uint8_t* rgba, int width, int height, const FrameTaker& take);
    // Starts the mask of slot i on a worker.
    void StartMask(int i);
    // Waits for the mask of slot i and completes its frame.
    void FinishMask(int i);
    // Hands and faces of rgba into frame (calling thread).
    void TrackHands(const uint8_t* rgba, int width, int height, AnalysedFrame* frame);
    void TrackFaces(const uint8_t* rgba, int width, int height, AnalysedFrame* frame);
    // Draws the outlines of the frame's hands into its slot's pixels.
    void DrawHands(int i);
    bool MaskAvailable() const;
    void DropPending();

    bool mSegmentation = false;
    bool mHandTracking = false;
    bool mMaskChain = true;
    bool mDistanceGrid = false;

    sdm::FaceTracker mTracker;
    std::unique_ptr<OVSegmentCPU> mSegment;
    std::unique_ptr<MaskChainCPU> mChain;  // used by one job at a time, like the network
    std::unique_ptr<JobThread> mMaskThread;  // the masks' jobs, made on the first one
    Segmenter mReplacement;
    int mReplacementWidth = 0;
    int mReplacementHeight = 0;
    void* mHandHandle = nullptr;

    std::array<Slot, 2> mSlots;
    int mPending = -1;   // slot of the frame in flight, or -1
    int mShown = -1;     // slot of the last returned frame, or -1
    bool mPrimed = false;  // the road has been filled since the last Reset
    uint64_t mSequence = 0;
    // The frame analysed without segmentation (its pixels are the caller's, or a copy
    // with hand outlines in mDirectPixels).
    AnalysedFrame mDirect;
    std::vector<uint8_t> mDirectPixels;
};

}  // namespace Orvix
