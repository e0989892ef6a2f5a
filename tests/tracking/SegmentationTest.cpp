// OVSegmentCPU on the talking-head clip: a mask of the network's size whose person region
// covers the face and leaves the background corners out. Skipped without the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "media/CVideoDecoder.h"
#include "support/LogCapture.h"
#include "tracking/OVSegmentCPU.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix::Test;

// Mean of the red channel over a frame rectangle mapped onto the mask (the mask covers
// the whole frame, stretched).
double MaskMean(const std::vector<uint8_t>& mask, int maskW, int maskH, int frameW, int frameH, cv::Rect r) {
    const int x0 = r.x * maskW / frameW, x1 = (r.x + r.width) * maskW / frameW;
    const int y0 = r.y * maskH / frameH, y1 = (r.y + r.height) * maskH / frameH;
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            sum += mask[4 * (y * maskW + x)];
            ++n;
        }
    }
    return n > 0 ? sum / n / 255.0 : -1.0;
}

TEST(Segmentation, ClipMaskCoversTheFaceNotTheCorners) {
    OV_SKIP_WITHOUT(OVSegmentCPU::kModel, kClip);
    OVSegmentCPU segment;
    ASSERT_TRUE(segment.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    ASSERT_EQ(segment.OutputWidth(), 256);
    ASSERT_EQ(segment.OutputHeight(), 256);
    ASSERT_EQ(segment.InputWidth(), 256);
    Orvix::CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(RepoPath(kClip).c_str()), 0);
    const int w = decoder.OutputWidth(), h = decoder.OutputHeight();
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 300);
    for (int frameIndex = 0; frameIndex < 40; ++frameIndex) {
        const uint8_t* frame = decoder.ReadFrame();
        ASSERT_NE(frame, nullptr);
        if (frameIndex % 20 != 0) continue;
        std::vector<uint8_t> mask(256 * 256 * 4, 7);
        ASSERT_TRUE(segment.Forward(frame, w, h, mask.data()));
        for (size_t i = 0; i < mask.size(); i += 4) {
            ASSERT_EQ(mask[i], mask[i + 3]) << "red and alpha carry the same probability";
        }
        // The face of the clip lies around (205, 180) in every frame (the tracker test
        // follows it there); the top corners show the wall.
        SCOPED_TRACE("frame " + std::to_string(frameIndex));
        EXPECT_GT(MaskMean(mask, 256, 256, w, h, cv::Rect(180, 150, 50, 60)), 0.8) << "face";
        EXPECT_GT(MaskMean(mask, 256, 256, w, h, cv::Rect(150, 270, 100, 30)), 0.6) << "shoulders";
        EXPECT_LT(MaskMean(mask, 256, 256, w, h, cv::Rect(0, 0, 40, 40)), 0.15) << "top left";
        EXPECT_LT(MaskMean(mask, 256, 256, w, h, cv::Rect(360, 0, 40, 40)), 0.15) << "top right";
    }
}

// The segmentation network of models/ (our depthwise layer, pads and upsampling rewritten)
// against the same network converted one node per operator: the same mask on the clip,
// within one level.
TEST(Segmentation, OptimisedNetworkGivesThePlainNetworksMask) {
    OV_SKIP_WITHOUT(OVSegmentCPU::kModel, kClip);
    if (!std::ifstream(OV_SEGMENTATION_PLAIN)) GTEST_SKIP() << OV_SEGMENTATION_PLAIN << " is missing";
    OVSegmentCPU optimised, plain;
    ASSERT_TRUE(optimised.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    ASSERT_TRUE(plain.Init(OV_SEGMENTATION_PLAIN, nullptr));
    Orvix::CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(RepoPath(kClip).c_str()), 0);
    const int w = decoder.OutputWidth(), h = decoder.OutputHeight();
    for (int frameIndex = 0; frameIndex < 60; ++frameIndex) {
        const uint8_t* frame = decoder.ReadFrame();
        ASSERT_NE(frame, nullptr);
        if (frameIndex % 20 != 0) continue;
        std::vector<uint8_t> a(256 * 256 * 4), b(256 * 256 * 4);
        ASSERT_TRUE(optimised.Forward(frame, w, h, a.data()));
        ASSERT_TRUE(plain.Forward(frame, w, h, b.data()));
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(worst, 1) << "frame " << frameIndex;
    }
}

TEST(Segmentation, NotReadyOrBadInputLeavesTheMaskAlone) {
    OVSegmentCPU segment;
    std::vector<uint8_t> frame(8 * 8 * 4, 100);
    std::vector<uint8_t> mask(16, 7);
    EXPECT_EQ(segment.OutputWidth(), 0);
    EXPECT_FALSE(segment.Forward(frame.data(), 8, 8, mask.data()));
    {
        LogCapture log;
        const std::string missing = RepoPath("models/no_such_segmentation.onnx");
        EXPECT_FALSE(segment.Init(missing.c_str(), nullptr));
        EXPECT_TRUE(log.HasError({"OVSegmentCPU::Init()", missing})) << log.Dump();
        EXPECT_FALSE(segment.Forward(frame.data(), 8, 8, mask.data()));
    }
    EXPECT_EQ(mask, std::vector<uint8_t>(16, 7));
    if (FileExists(RepoPath(OVSegmentCPU::kModel))) {
        ASSERT_TRUE(segment.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
        EXPECT_FALSE(segment.Forward(nullptr, 8, 8, mask.data()));
        EXPECT_FALSE(segment.Forward(frame.data(), 0, 8, mask.data()));
        EXPECT_FALSE(segment.Forward(frame.data(), 8, 8, nullptr));
        EXPECT_EQ(mask, std::vector<uint8_t>(16, 7));
        // A network of another kind is refused.
        LogCapture log;
        if (FileExists(RepoPath("models/face_landmark.onnx"))) {
            EXPECT_FALSE(segment.Init(RepoPath("models/face_landmark.onnx").c_str(), nullptr));
            EXPECT_TRUE(log.HasError({"face_landmark.onnx", "not the person segmentation network"})) << log.Dump();
        }
    }
}

}  // namespace
