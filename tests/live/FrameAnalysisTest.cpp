// The frame analysis of the live view: every analysed frame comes back with its own
// pixels, faces and mask, whether segmentation runs beside the road or not; the mask of a
// frame is computed on the worker while the caller goes on; the road primes, drains and
// resets as FrameAnalysis.h says. Faces come from a face script that moves the face per
// frame; masks from a scripted segmenter that writes the frame's own number, and from the
// real network on a fetched portrait shifted per frame (skipped without it).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "LiveTestUtil.h"
#include "config/OVPathHelper.h"
#include "filters/MaskChainCPU.h"
#include "live/FrameAnalysis.h"
#include "support/LogCapture.h"
#include "tracking/OVSegmentCPU.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 64;
constexpr int kH = 48;
constexpr int kScriptFrames = 40;
constexpr int kMaskSize = 8;

// Frame k: every pixel (k, 255 - k, k * 3, 255), so its number can be read from any pixel.
void PaintFrame(Pixels* frame, int k) {
    frame->resize(static_cast<size_t>(kW * kH * 4));
    for (size_t i = 0; i < frame->size(); i += 4) {
        (*frame)[i] = static_cast<uint8_t>(k);
        (*frame)[i + 1] = static_cast<uint8_t>(255 - k);
        (*frame)[i + 2] = static_cast<uint8_t>(k * 3);
        (*frame)[i + 3] = 255;
    }
}

// The face of frame k (script frame k - 1: the tracker's first call plays frame 0).
float FaceX(int k) { return 2.0f * static_cast<float>(k); }

// The scripted segmenter: the mask of a frame is its number (its first red byte) in every
// byte. Each call can be held at a gate until the test opens it; it counts calls running
// at once and calls that waited in vain.
class GatedSegmenter {
public:
    bool Run(const uint8_t* rgba, int width, int height, uint8_t* mask) {
        const int k = rgba[0];
        if (++mRunning > 1) mOverlap = true;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (mGated && !mCondition.wait_for(lock, std::chrono::seconds(3), [&] { return mOpen.count(k) > 0; }))
                mTimedOut = true;
            mSeen.push_back(k);
        }
        for (int i = 0; i < kMaskSize * kMaskSize * 4; ++i) mask[i] = static_cast<uint8_t>(k);
        --mRunning;
        return width == kW && height == kH;
    }
    void Gate() { mGated = true; }
    void Open(int k) {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen.insert(k);
        mCondition.notify_all();
    }
    std::vector<int> Seen() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }
    bool Overlapped() const { return mOverlap; }
    bool TimedOut() const { return mTimedOut; }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    std::set<int> mOpen;
    std::vector<int> mSeen;
    std::atomic<int> mRunning{0};
    std::atomic<bool> mOverlap{false};
    std::atomic<bool> mTimedOut{false};
    bool mGated = false;
};

class FrameAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = MakeTempDir("frame_analysis");
        std::vector<std::vector<ScriptFace>> script(kScriptFrames);
        for (int i = 0; i < kScriptFrames; ++i) script[static_cast<size_t>(i)] = {ScriptFace{7, 0.02f, FaceX(i + 1), 1.0f}};
        LiveViewOptions options;
        options.modelRoot = mDir;  // no networks: no segmentation network, no hand tracker
        options.resourceRoot = mDir;
        options.faceScript = mDir + "/faces.ovface";
        ASSERT_TRUE(WriteFaceScript(options.faceScript, script));
        LogCapture quiet;
        mAnalysis.Load(options);
        ASSERT_TRUE(mAnalysis.Tracker().IsLoaded());
    }

    void UseSegmenter() {
        mAnalysis.ReplaceSegmenter(
            [this](const uint8_t* rgba, int w, int h, uint8_t* mask) { return mSegmenter.Run(rgba, w, h, mask); },
            kMaskSize, kMaskSize);
        mAnalysis.SetSegmentation(true);
    }

    // Frame k into the one buffer (as a source reuses its buffer) and through the analysis.
    const AnalysedFrame* Feed(int k) {
        PaintFrame(&mBuffer, k);
        return mAnalysis.Analyse(mBuffer.data(), kW, kH);
    }

    // Everything the returned frame carries belongs to frame k.
    static void ExpectFrame(const AnalysedFrame* frame, int k, bool masked) {
        ASSERT_NE(frame, nullptr) << "frame " << k;
        EXPECT_EQ(frame->sequence, static_cast<uint64_t>(k));
        ASSERT_NE(frame->pixels, nullptr);
        ASSERT_EQ(frame->width, kW);
        ASSERT_EQ(frame->height, kH);
        int wrongPixels = 0;
        for (int i = 0; i < kW * kH; ++i)
            wrongPixels += frame->pixels[i * 4] != k || frame->pixels[i * 4 + 1] != 255 - k;
        EXPECT_EQ(wrongPixels, 0) << "pixels of frame " << k;
        ASSERT_EQ(frame->faceCount, 1) << "frame " << k;
        EXPECT_EQ(frame->ids[0], 7);
        EXPECT_NEAR(frame->rects[0], FaceX(k), 1e-3f) << "the face of frame " << k;
        EXPECT_EQ(frame->maskTried, masked);
        if (!masked) return;
        ASSERT_TRUE(frame->maskOk);
        ASSERT_NE(frame->mask, nullptr);
        ASSERT_EQ(frame->maskWidth, kMaskSize);
        ASSERT_EQ(frame->maskHeight, kMaskSize);
        int wrongMask = 0;
        for (int i = 0; i < kMaskSize * kMaskSize * 4; ++i) wrongMask += frame->mask[i] != k;
        EXPECT_EQ(wrongMask, 0) << "the mask handed with frame " << k << " is not its own";
    }

    std::string mDir;
    GatedSegmenter mSegmenter;
    FrameAnalysis mAnalysis;
    Pixels mBuffer;
};

TEST_F(FrameAnalysisTest, WithoutSegmentationEachFrameComesBackAtOnce) {
    for (int k = 1; k <= 6; ++k) {
        const AnalysedFrame* frame = Feed(k);
        ExpectFrame(frame, k, false);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->pixels, mBuffer.data()) << "no copy without hands or mask";
        EXPECT_FALSE(frame->handsTracked);
        EXPECT_EQ(mAnalysis.FramesInFlight(), 0);
    }
}

TEST_F(FrameAnalysisTest, WithSegmentationEachFrameComesBackOneCallLateWithItsOwnMaskAndFaces) {
    UseSegmenter();
    // The first frame primes the road and comes back whole; the second fills it.
    ExpectFrame(Feed(1), 1, true);
    EXPECT_EQ(Feed(2), nullptr);
    EXPECT_EQ(mAnalysis.FramesInFlight(), 1);
    // From then on call k hands back frame k - 1, its pixels a copy that outlives the
    // caller's buffer being overwritten by frame k.
    for (int k = 3; k <= 20; ++k) ExpectFrame(Feed(k), k - 1, true);
    EXPECT_FALSE(mSegmenter.Overlapped()) << "two masks were computed at once";
    mAnalysis.Reset();  // joins the worker of the last frame
    const std::vector<int> seen = mSegmenter.Seen();
    ASSERT_EQ(seen.size(), 20u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i + 1));
}

// A source that hands its pixels over (as the video decoder does): the frame kept in the
// road is the source's own vector, not a copy, and the source paints the next frame into
// the vector it got back, so each frame must still come back with its own pixels. A taker
// that hands over something other than the frame is not trusted: the frame is copied.
TEST_F(FrameAnalysisTest, FramesTakenFromTheSourceComeBackUncopiedAndTheirOwn) {
    UseSegmenter();
    Pixels source;
    const FrameAnalysis::FrameTaker take = [&source](Pixels* buffer) {
        buffer->swap(source);
        return true;
    };
    std::vector<const uint8_t*> paintedAt(21, nullptr);
    const auto feed = [&](int k, const FrameAnalysis::FrameTaker& taker) {
        PaintFrame(&source, k);  // into whatever vector the source holds now
        paintedAt[static_cast<size_t>(k)] = source.data();
        return mAnalysis.Analyse(source.data(), kW, kH, taker);
    };
    ExpectFrame(feed(1, take), 1, true);
    EXPECT_EQ(feed(2, take), nullptr);
    for (int k = 3; k <= 12; ++k) {
        const AnalysedFrame* frame = feed(k, take);
        ExpectFrame(frame, k - 1, true);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->pixels, paintedAt[static_cast<size_t>(k - 1)]) << "frame " << k - 1 << " was copied";
    }
    Pixels stranger(16, 9);
    const FrameAnalysis::FrameTaker lying = [&stranger](Pixels* buffer) {
        buffer->swap(stranger);
        return true;
    };
    for (int k = 13; k <= 16; ++k) ExpectFrame(feed(k, lying), k - 1, true);
    EXPECT_FALSE(mSegmenter.Overlapped());
}

// The worker also smooths each mask: the smoothed mask handed with a frame is the mask
// chain of that frame's own mask (the segmenter marks the first k % 8 columns of frame k
// as the person, so neighbouring frames differ), and none is made once the chain is
// switched off (from the frames analysed after the switch).
// The smoothed mask, and when asked its distance grid for the frame's size, come with the
// frame whose mask they were made from.
TEST_F(FrameAnalysisTest, TheSmoothMaskAndItsGridAreThoseOfTheFramesOwnMask) {
    const auto maskOf = [](int k) {
        Pixels mask(static_cast<size_t>(kMaskSize * kMaskSize * 4), 0);
        for (int y = 0; y < kMaskSize; ++y)
            for (int x = 0; x < k % kMaskSize; ++x)
                std::fill_n(mask.begin() + (y * kMaskSize + x) * 4, 4, uint8_t{255});
        return mask;
    };
    mAnalysis.ReplaceSegmenter(
        [&](const uint8_t* rgba, int, int, uint8_t* mask) {
            const Pixels own = maskOf(rgba[0]);
            std::copy(own.begin(), own.end(), mask);
            return true;
        },
        kMaskSize, kMaskSize);
    mAnalysis.SetSegmentation(true);
    mAnalysis.SetDistanceGrid(true);
    constexpr int n = MaskChainCPU::kWorkSize;
    const auto smoothOf = [&](int k) {
        Pixels smooth(static_cast<size_t>(n * n * 4));
        EXPECT_TRUE(MaskChainCPU().Process(maskOf(k).data(), kMaskSize, kMaskSize, smooth.data()));
        return smooth;
    };
    const auto gridOf = [&](int k) {
        return BuildSignedDistanceGrid(smoothOf(k).data(), 4, n * 4, n, n, kW, kH).values;
    };
    int checked = 0;
    for (int k = 1; k <= 12; ++k) {
        const AnalysedFrame* frame = Feed(k);
        if (frame == nullptr) continue;
        const int shown = static_cast<int>(frame->sequence);
        ASSERT_TRUE(frame->maskOk);
        ASSERT_NE(frame->smoothMask, nullptr) << "frame " << shown;
        ASSERT_EQ(frame->smoothSize, n);
        const Pixels smooth(frame->smoothMask, frame->smoothMask + smoothOf(shown).size());
        EXPECT_TRUE(smooth == smoothOf(shown)) << "the smoothed mask handed with frame " << shown << " is not its own";
        EXPECT_FALSE(smooth == smoothOf(shown + 1)) << "neighbouring frames must differ for this test";
        ASSERT_NE(frame->distanceGrid, nullptr) << "frame " << shown;
        EXPECT_TRUE(frame->distanceGrid->values == gridOf(shown)) << "the grid handed with frame " << shown;
        EXPECT_FALSE(frame->distanceGrid->values == gridOf(shown + 1));
        ++checked;
    }
    EXPECT_EQ(checked, 11);
    // Each switch applies from the next frame analysed on: frame 12 was started with both.
    mAnalysis.SetDistanceGrid(false);
    const AnalysedFrame* before = Feed(13);
    ASSERT_NE(before, nullptr);
    EXPECT_NE(before->distanceGrid, nullptr);
    const AnalysedFrame* noGrid = Feed(14);
    ASSERT_NE(noGrid, nullptr);
    EXPECT_NE(noGrid->smoothMask, nullptr);
    EXPECT_EQ(noGrid->distanceGrid, nullptr);
    mAnalysis.SetDistanceGrid(true);
    mAnalysis.SetMaskChain(false);
    Feed(15);
    const AnalysedFrame* after = Feed(16);  // frame 15, started after the switch
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->maskOk);
    EXPECT_EQ(after->smoothMask, nullptr);
    EXPECT_EQ(after->smoothSize, 0);
    EXPECT_EQ(after->distanceGrid, nullptr) << "no grid without the chain";
}

TEST_F(FrameAnalysisTest, TheMaskOfAFrameIsComputedWhileTheCallerGoesOn) {
    UseSegmenter();
    mSegmenter.Gate();
    // Call k may wait for the mask of frame k - 1 only: the gate of frame k stays shut
    // until the call has returned. A call that waited for its own frame's mask would
    // time the gate out.
    mSegmenter.Open(1);
    ExpectFrame(Feed(1), 1, true);
    EXPECT_EQ(Feed(2), nullptr);
    for (int k = 3; k <= 8; ++k) {
        mSegmenter.Open(k - 1);
        const AnalysedFrame* frame = Feed(k);
        EXPECT_EQ(mAnalysis.FramesInFlight(), 1);
        ExpectFrame(frame, k - 1, true);
        EXPECT_FALSE(mSegmenter.TimedOut()) << "call " << k << " waited for its own frame's mask";
    }
    mSegmenter.Open(8);
    mAnalysis.Reset();
    EXPECT_FALSE(mSegmenter.TimedOut());
}

TEST_F(FrameAnalysisTest, SwitchingAndResettingKeepFramesAligned) {
    UseSegmenter();
    ExpectFrame(Feed(1), 1, true);
    EXPECT_EQ(Feed(2), nullptr);
    ExpectFrame(Feed(3), 2, true);
    // Off: the frame in flight (3) comes back with its mask, as at a source's end; the new
    // one waits in the road, analysed whole without a mask.
    mAnalysis.SetSegmentation(false);
    ExpectFrame(Feed(4), 3, true);
    EXPECT_EQ(mAnalysis.FramesInFlight(), 1);
    ExpectFrame(Feed(5), 4, false);
    // On again: the frame in the road comes back, the new one gets its mask.
    mAnalysis.SetSegmentation(true);
    ExpectFrame(Feed(6), 5, false);
    ExpectFrame(Feed(7), 6, true);
    // A new source: the frame in flight is forgotten, the next one primes.
    mAnalysis.Reset();
    EXPECT_EQ(mAnalysis.FramesInFlight(), 0);
    ExpectFrame(Feed(8), 8, true);
    EXPECT_EQ(Feed(9), nullptr);
    ExpectFrame(Feed(10), 9, true);
    // A source that pauses (a video's end) keeps its frame in flight for the next call.
    ExpectFrame(Feed(11), 10, true);
    EXPECT_FALSE(mSegmenter.Overlapped());
}

// However segmentation is switched on and off while a clip plays, every frame comes back
// once, in order, with its own pixels and faces, masked when segmentation was on as it
// was fed; the clip's end drains the road. Each schedule has one letter a frame: S fed
// with segmentation on, - with it off.
TEST_F(FrameAnalysisTest, SwitchingSegmentationLosesNoFrame) {
    const char* const schedules[] = {
        "SSS---",    // off with a frame in flight
        "SS----",    // off right after the road filled
        "S---",      // off after the first frame (nothing in flight)
        "SS--SS-S",  // off and on again, twice
        "S-S-S-",    // every other frame
        "--SS--",    // on, then off
        "SSS",       // never switched off
    };
    int first = 1;  // the face script plays one frame a call: each schedule feeds its own
    for (const char* schedule : schedules) {
        SCOPED_TRACE(schedule);
        mAnalysis.Reset();
        mAnalysis.ReplaceSegmenter(
            [this](const uint8_t* rgba, int w, int h, uint8_t* mask) { return mSegmenter.Run(rgba, w, h, mask); },
            kMaskSize, kMaskSize);
        const int n = static_cast<int>(std::strlen(schedule));
        ASSERT_LE(first + n - 1, kScriptFrames) << "the face script is too short";
        std::vector<int> back;
        const auto check = [&](const AnalysedFrame* frame) {
            if (frame == nullptr) return;
            const int k = static_cast<int>(frame->sequence);
            back.push_back(k);
            ExpectFrame(frame, k, schedule[k - first] == 'S');
        };
        for (int i = 0; i < n; ++i) {
            mAnalysis.SetSegmentation(schedule[i] == 'S');
            check(Feed(first + i));
        }
        check(mAnalysis.Drain());
        EXPECT_EQ(mAnalysis.FramesInFlight(), 0);
        std::vector<int> want(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) want[static_cast<size_t>(i)] = first + i;
        EXPECT_EQ(back, want) << "frames lost, repeated or out of order";
        first += n;
    }
    EXPECT_FALSE(mSegmenter.Overlapped());
}

// The end of a clip: no next frame pushes the one in flight out, so Drain hands it back
// with its own mask and faces; the road is then empty and the next frame primes it again.
TEST_F(FrameAnalysisTest, DrainHandsBackTheFrameInFlight) {
    EXPECT_EQ(mAnalysis.Drain(), nullptr) << "nothing in flight without segmentation";
    ExpectFrame(Feed(1), 1, false);
    EXPECT_EQ(mAnalysis.Drain(), nullptr);
    UseSegmenter();
    ExpectFrame(Feed(2), 2, true);
    EXPECT_EQ(mAnalysis.Drain(), nullptr) << "the first frame came back whole";
    EXPECT_EQ(Feed(3), nullptr);
    ExpectFrame(Feed(4), 3, true);
    ExpectFrame(mAnalysis.Drain(), 4, true);
    EXPECT_EQ(mAnalysis.FramesInFlight(), 0);
    EXPECT_EQ(mAnalysis.Drain(), nullptr);
    // Primed again: the next frame comes back at once, the one after fills the road.
    ExpectFrame(Feed(5), 5, true);
    EXPECT_EQ(Feed(6), nullptr);
    ExpectFrame(mAnalysis.Drain(), 6, true);
    EXPECT_FALSE(mSegmenter.Overlapped());
    const std::vector<int> seen = mSegmenter.Seen();
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 6})) << "each frame's mask is computed once";
}

TEST_F(FrameAnalysisTest, BadFramesAreRefused) {
    UseSegmenter();
    PaintFrame(&mBuffer, 1);
    EXPECT_EQ(mAnalysis.Analyse(nullptr, kW, kH), nullptr);
    EXPECT_EQ(mAnalysis.Analyse(mBuffer.data(), 0, kH), nullptr);
    EXPECT_EQ(mAnalysis.Analyse(mBuffer.data(), kW, -1), nullptr);
    EXPECT_EQ(mAnalysis.FramesInFlight(), 0);
    EXPECT_TRUE(mSegmenter.Seen().empty());
}

// The real network on a fetched portrait that moves across the frame, a different place
// each frame: the mask that comes back with a frame is the network's mask of that very
// frame (computed here directly), and differs from the masks of its neighbours.
TEST(FrameAnalysisNetworkTest, TheMaskOfEachFrameIsThatFramesMask) {
    const LiveViewOptions defaults = LiveViewOptions::Defaults();
    const std::string network = defaults.modelRoot + "/selfie_segmentation.onnx";
    const std::string portrait = std::string(OV_SOURCE_ROOT) + "/media/facedetect/grace_hopper_512x512.jpg";
    if (!OVPathHelper::Opens(network) || !OVPathHelper::Opens(portrait))
        GTEST_SKIP() << "run scripts/fetch for the segmentation network and the portrait";
    const cv::Mat bgr = cv::imread(portrait, cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty());
    cv::Mat person;
    cv::resize(bgr, person, cv::Size(160, 160), 0, 0, cv::INTER_AREA);
    cv::cvtColor(person, person, cv::COLOR_BGR2RGBA);
    const int w = 400, h = 200;
    // Frame k: the portrait on a grey wall, left edge at one of five places.
    auto frameOf = [&](int k) {
        cv::Mat frame(h, w, CV_8UC4, cv::Scalar(128, 128, 128, 255));
        const int x = (k * 3 % 5) * 60;
        person.copyTo(frame(cv::Rect(x, 20, 160, 160)));
        return frame;
    };

    LiveViewOptions options;
    options.modelRoot = defaults.modelRoot;
    const std::string dir = MakeTempDir("frame_analysis_net");
    options.faceScript = dir + "/faces.ovface";
    ASSERT_TRUE(WriteFaceScript(options.faceScript, {{}}));
    FrameAnalysis analysis;
    {
        LogCapture quiet;
        analysis.Load(options);
    }
    ASSERT_TRUE(analysis.SegmentationReady());
    analysis.SetSegmentation(true);
    // The network the analysis runs on these frames: the landscape one for this 2:1 frame
    // when it is fetched, else the general one.
    OVSegmentCPU direct;
    ASSERT_TRUE(direct.Init(network.c_str(), nullptr));
    {
        LogCapture quiet;
        direct.InitLandscape((defaults.modelRoot + "/selfie_segmentation_landscape.onnx").c_str());
    }
    const size_t maskBytes = static_cast<size_t>(direct.OutputWidthFor(w, h) * direct.OutputHeightFor(w, h) * 4);

    cv::Mat buffer;
    Pixels previousMask;
    int checked = 0;
    for (int k = 1; k <= 8; ++k) {
        frameOf(k).copyTo(buffer);
        const AnalysedFrame* frame = analysis.Analyse(buffer.data, w, h);
        if (frame == nullptr) continue;
        const cv::Mat expectedFrame = frameOf(static_cast<int>(frame->sequence));
        ASSERT_EQ(std::memcmp(frame->pixels, expectedFrame.data, static_cast<size_t>(w * h * 4)), 0);
        ASSERT_TRUE(frame->maskOk);
        ASSERT_EQ(frame->maskWidth, direct.OutputWidthFor(w, h));
        ASSERT_EQ(frame->maskHeight, direct.OutputHeightFor(w, h));
        Pixels expected(maskBytes);
        ASSERT_TRUE(direct.Forward(frame->pixels, w, h, expected.data()));
        const Pixels mask(frame->mask, frame->mask + maskBytes);
        EXPECT_TRUE(mask == expected) << "the mask handed with frame " << frame->sequence << " is not its own";
        if (!previousMask.empty()) {
            int differ = 0;
            for (size_t i = 0; i < maskBytes; i += 4) differ += std::abs(mask[i] - previousMask[i]) > 128;
            EXPECT_GT(differ, 500) << "neighbouring frames must have clearly different masks for this test";
        }
        previousMask = mask;
        ++checked;
    }
    EXPECT_EQ(checked, 7);
}

// The network follows the frame's shape: a landscape frame gets the landscape network's
// 256 x 144 mask, a portrait frame the general network's 256 x 256 one, each the mask that
// network gives for the frame. Without the landscape file (a model folder holding only the
// general network) Load warns once, naming the file, and landscape frames get the
// general network's mask.
TEST(FrameAnalysisNetworkTest, LandscapeFramesGoToTheLandscapeNetwork) {
    const LiveViewOptions defaults = LiveViewOptions::Defaults();
    const std::string network = defaults.modelRoot + "/selfie_segmentation.onnx";
    const std::string landscapeNetwork = defaults.modelRoot + "/selfie_segmentation_landscape.onnx";
    const std::string portrait = std::string(OV_SOURCE_ROOT) + "/media/facedetect/grace_hopper_512x512.jpg";
    if (!OVPathHelper::Opens(network) || !OVPathHelper::Opens(landscapeNetwork) || !OVPathHelper::Opens(portrait))
        GTEST_SKIP() << "run scripts/fetch for the segmentation networks and the portrait";
    cv::Mat person;
    cv::resize(cv::imread(portrait, cv::IMREAD_COLOR), person, cv::Size(180, 180), 0, 0, cv::INTER_AREA);
    cv::cvtColor(person, person, cv::COLOR_BGR2RGBA);
    // The portrait on a grey wall in a frame of w x h.
    const auto frameOf = [&](int w, int h) {
        cv::Mat frame(h, w, CV_8UC4, cv::Scalar(128, 128, 128, 255));
        person.copyTo(frame(cv::Rect((w - 180) / 2, h - 180, 180, 180)));
        return frame;
    };
    OVSegmentCPU general, both;
    ASSERT_TRUE(general.Init(network.c_str(), nullptr));
    ASSERT_TRUE(both.Init(network.c_str(), nullptr));
    ASSERT_TRUE(both.InitLandscape(landscapeNetwork.c_str()));

    const std::string dir = MakeTempDir("frame_analysis_landscape");
    const std::string generalOnly = dir;
    char* resolved = realpath(network.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const int linked = symlink(resolved, (generalOnly + "/selfie_segmentation.onnx").c_str());
    std::free(resolved);
    ASSERT_EQ(linked, 0);
    struct Setting {
        std::string modelRoot;
        OVSegmentCPU* expected;
        int landscapeWarnings;
    };
    for (const Setting& setting : {Setting{defaults.modelRoot, &both, 0}, Setting{generalOnly, &general, 1}}) {
        SCOPED_TRACE(setting.modelRoot);
        LiveViewOptions options;
        options.modelRoot = setting.modelRoot;
        options.faceScript = dir + "/faces.ovface";
        ASSERT_TRUE(WriteFaceScript(options.faceScript, {{}}));
        FrameAnalysis analysis;
        {
            LogCapture log;
            analysis.Load(options);
            EXPECT_EQ(log.Count(LogLevel::Warning, {"selfie_segmentation_landscape.onnx"}), setting.landscapeWarnings)
                << log.Dump();
            EXPECT_EQ(log.Count(LogLevel::Error, {"selfie_segmentation"}), 0) << log.Dump();
        }
        ASSERT_TRUE(analysis.SegmentationReady());
        analysis.SetSegmentation(true);
        struct Shape {
            int w, h, maskW, maskH;
        };
        const bool landscape = setting.landscapeWarnings == 0;
        for (const Shape& shape : {Shape{480, 270, 256, landscape ? 144 : 256}, Shape{400, 300, 256, landscape ? 144 : 256},
                                   Shape{270, 480, 256, 256}, Shape{300, 300, 256, 256}}) {
            SCOPED_TRACE(std::to_string(shape.w) + " x " + std::to_string(shape.h));
            analysis.Reset();
            cv::Mat buffer = frameOf(shape.w, shape.h);
            const AnalysedFrame* frame = analysis.Analyse(buffer.data, shape.w, shape.h);
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(frame->maskOk);
            EXPECT_EQ(frame->maskWidth, shape.maskW);
            ASSERT_EQ(frame->maskHeight, shape.maskH);
            Pixels expected(static_cast<size_t>(shape.maskW * shape.maskH * 4));
            ASSERT_TRUE(setting.expected->Forward(buffer.data, shape.w, shape.h, expected.data()));
            EXPECT_TRUE(Pixels(frame->mask, frame->mask + expected.size()) == expected);
            int person = 0;
            for (size_t i = 0; i < expected.size(); i += 4) person += expected[i] > 128;
            EXPECT_GT(person, shape.maskW * shape.maskH / 20) << "the portrait is found";
        }
    }
}

}  // namespace
}  // namespace Orvix::Test
