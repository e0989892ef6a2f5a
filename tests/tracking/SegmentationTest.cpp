// OVSegmentCPU on the talking-head clip: a mask of the network's size whose person region
// covers the face and leaves the background corners out. Skipped without the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <fstream>
#include <vector>

#include "media/CVideoDecoder.h"
#include "support/LogCapture.h"
#include "tracking/DnnUtils.h"
#include "tracking/OVSegmentCPU.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix::Test;
using Orvix::LogLevel;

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

// The person region of a mask in frame coordinates: the red channel stretched back over
// the frame (bilinear) and cut at one half.
cv::Mat PersonRegion(const std::vector<uint8_t>& mask, int maskW, int maskH, int frameW, int frameH) {
    const cv::Mat rgba(maskH, maskW, CV_8UC4, const_cast<uint8_t*>(mask.data()));
    cv::Mat red, stretched;
    cv::extractChannel(rgba, red, 0);
    cv::resize(red, stretched, cv::Size(frameW, frameH), 0, 0, cv::INTER_LINEAR);
    return stretched >= 128;
}

// The picture in the middle of a black frame of w x h (a camera's letterbox).
cv::Mat Pad(const cv::Mat& rgba, int w, int h) {
    cv::Mat out(h, w, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    rgba.copyTo(out(cv::Rect((w - rgba.cols) / 2, (h - rgba.rows) / 2, rgba.cols, rgba.rows)));
    return out;
}

double IoU(const cv::Mat& a, const cv::Mat& b) {
    const int either = cv::countNonZero(a | b);
    return either > 0 ? static_cast<double>(cv::countNonZero(a & b)) / either : 0.0;
}

// Which network a frame goes to, by its shape: the landscape network from 4:3 on, when it
// is loaded; the general one otherwise. Forward writes exactly the mask of that size.
// The network's input: photos blown up smoothly to camera sizes (a whole factor, one and
// two halvings, none) shrink to within a few levels of one area resize of the whole frame
// (measured: mean at most 0.5, largest 12 levels).
TEST(Segmentation, ShrinkingByHalvesKeepsTheAreaAverage) {
    const char* const kGroup = "media/faces/2008_002506.jpg";
    OV_SKIP_WITHOUT(kPortrait, kGroup, kLandscape);
    struct Case {
        cv::Size frame, input;
    };
    const Case cases[] = {{{1280, 720}, {256, 144}}, {{1920, 1080}, {256, 144}}, {{640, 480}, {256, 256}},
                          {{3840, 2160}, {256, 144}}, {{300, 200}, {256, 144}}};
    for (const char* path : {kPortrait, kGroup, kLandscape}) {
        const cv::Mat photo = LoadRgba(RepoPath(path));
        ASSERT_FALSE(photo.empty()) << path;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path) + " at " + std::to_string(c.frame.width) + " x " +
                         std::to_string(c.frame.height));
            cv::Mat frame, expected, shrunk, work[2];
            cv::resize(photo, frame, c.frame, 0, 0, cv::INTER_CUBIC);
            cv::resize(frame, expected, c.input, 0, 0, cv::INTER_AREA);
            Orvix::ShrinkByArea(frame, shrunk, c.input, work);
            ASSERT_EQ(shrunk.size(), c.input);
            ASSERT_EQ(shrunk.type(), frame.type());
            cv::Mat diff;
            cv::absdiff(shrunk, expected, diff);
            const cv::Scalar mean = cv::mean(diff);
            EXPECT_LT(std::max({mean[0], mean[1], mean[2], mean[3]}), 0.6);
            double worst = 0;
            cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
            EXPECT_LE(worst, 12);
        }
    }
}

// The network's input straight from RGBA: what converting to RGB and then shrinking gives,
// exactly for whole factors and pictures it does not halve, within one level (the halves'
// rounding) otherwise.
TEST(Segmentation, ConvertingWhileShrinkingGivesWhatConvertingFirstGives) {
    OV_SKIP_WITHOUT(kPortrait);
    const cv::Mat photo = LoadRgba(RepoPath(kPortrait));
    ASSERT_FALSE(photo.empty());
    struct Case {
        cv::Size frame, input;
        bool exact;
    };
    const Case cases[] = {{{1280, 720}, {256, 144}, true},   {{768, 432}, {256, 144}, true},
                          {{512, 512}, {256, 256}, true},    {{1920, 1080}, {256, 144}, false},
                          {{3840, 2160}, {256, 144}, false}, {{1281, 721}, {256, 144}, true},
                          {{640, 480}, {256, 256}, true},    {{300, 200}, {256, 144}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width) + " x " + std::to_string(c.frame.height));
        cv::Mat frame, rgb, expected, shrunk, work[2], otherWork[2];
        cv::resize(photo, frame, c.frame, 0, 0, cv::INTER_CUBIC);
        cv::cvtColor(frame, rgb, cv::COLOR_RGBA2RGB);
        Orvix::ShrinkByArea(rgb, expected, c.input, work);
        Orvix::ShrinkRgbaToRgb(frame, shrunk, c.input, otherWork);
        ASSERT_EQ(shrunk.size(), c.input);
        ASSERT_EQ(shrunk.type(), CV_8UC3);
        double worst = 0;
        cv::Mat diff;
        cv::absdiff(shrunk, expected, diff);
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        EXPECT_LE(worst, c.exact ? 0 : 1);
    }
}

// The two-pass area shrink against OpenCV's area resize: fractional and whole factors, one
// to four channels, slivers and a picture barely larger than its target. Float sums in
// another order may round a value the other way, never by more than one level.
TEST(Segmentation, AreaShrinkIsOpenCVsAreaResize) {
    struct Case {
        cv::Size in, out;
    };
    const Case cases[] = {{{960, 540}, {256, 144}}, {{1921, 1081}, {256, 144}}, {{300, 200}, {256, 144}},
                          {{1000, 3}, {7, 2}},      {{17, 17}, {16, 16}},       {{640, 480}, {256, 256}},
                          {{1280, 720}, {256, 144}}, {{5, 1}, {1, 1}}};
    cv::RNG rng(7);
    for (const Case& c : cases) {
        for (int channels = 1; channels <= 4; ++channels) {
            SCOPED_TRACE(std::to_string(c.in.width) + " x " + std::to_string(c.in.height) + ", " +
                         std::to_string(channels) + " channels");
            cv::Mat in(c.in, CV_8UC(channels)), expected, shrunk;
            rng.fill(in, cv::RNG::UNIFORM, 0, 256);
            cv::resize(in, expected, c.out, 0, 0, cv::INTER_AREA);
            Orvix::AreaShrink(in, shrunk, c.out);
            ASSERT_EQ(shrunk.size(), c.out);
            ASSERT_EQ(shrunk.type(), in.type());
            cv::Mat diff;
            cv::absdiff(shrunk, expected, diff);
            double worst = 0;
            cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
            EXPECT_LE(worst, 1);
            EXPECT_LE(cv::countNonZero(diff.reshape(1)), static_cast<int>(diff.total()) / 1000 + 1);
        }
    }
    // In place: the output may be the input.
    cv::Mat picture(90, 160, CV_8UC3), expected;
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    cv::resize(picture, expected, cv::Size(48, 27), 0, 0, cv::INTER_AREA);
    Orvix::AreaShrink(picture, picture, cv::Size(48, 27));
    ASSERT_EQ(picture.size(), cv::Size(48, 27));
    cv::Mat diff;
    cv::absdiff(picture, expected, diff);
    double worst = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
    EXPECT_LE(worst, 1);
}

TEST(Segmentation, TheFramesShapePicksTheNetwork) {
    OV_SKIP_WITHOUT(OVSegmentCPU::kModel, OVSegmentCPU::kLandscapeModel);
    OVSegmentCPU general, both;
    ASSERT_TRUE(general.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    ASSERT_TRUE(both.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    ASSERT_TRUE(both.InitLandscape(RepoPath(OVSegmentCPU::kLandscapeModel).c_str()));
    EXPECT_FALSE(general.HasLandscape());
    EXPECT_TRUE(both.HasLandscape());
    struct Case {
        int width, height;
        bool landscape;
    };
    const Case cases[] = {
        {1280, 720, true},  {1920, 1080, true}, {400, 300, true},   {640, 480, true},  {256, 144, true},
        {4000, 10, true},   {401, 301, false},  {1279, 960, false}, {512, 512, false}, {720, 1280, false},
        {300, 400, false},  {1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(both.UsesLandscape(c.width, c.height), c.landscape);
        EXPECT_EQ(both.OutputWidthFor(c.width, c.height), 256);
        EXPECT_EQ(both.OutputHeightFor(c.width, c.height), c.landscape ? 144 : 256);
        EXPECT_FALSE(general.UsesLandscape(c.width, c.height));
        EXPECT_EQ(general.OutputWidthFor(c.width, c.height), 256);
        EXPECT_EQ(general.OutputHeightFor(c.width, c.height), 256);
    }
    // The general network's sizes stay those of the square network.
    EXPECT_EQ(both.OutputWidth(), 256);
    EXPECT_EQ(both.OutputHeight(), 256);
    // Forward writes the picked size and nothing past it.
    for (const Case& c : {Case{320, 180, true}, Case{180, 320, false}}) {
        std::vector<uint8_t> frame(static_cast<size_t>(c.width) * c.height * 4, 90);
        const size_t bytes = static_cast<size_t>(both.OutputWidthFor(c.width, c.height)) *
                             both.OutputHeightFor(c.width, c.height) * 4;
        std::vector<uint8_t> mask(256 * 256 * 4 + 64, 7);
        ASSERT_TRUE(both.Forward(frame.data(), c.width, c.height, mask.data()));
        EXPECT_TRUE(std::all_of(mask.begin() + static_cast<long>(bytes), mask.end(), [](uint8_t v) { return v == 7; }))
            << "bytes written past the " << bytes << "-byte mask of a " << c.width << " x " << c.height << " frame";
    }
    OVSegmentCPU none;
    EXPECT_EQ(none.OutputWidthFor(1280, 720), 0);
    EXPECT_EQ(none.OutputHeightFor(1280, 720), 0);
}

// The landscape network finds the same person as the general one on real pictures: the
// fetched clip's frames, the portrait and two group photos.
//  - Fed as they are at 4:3 (both inputs stretch the picture alike): the two person
//    regions (cut at one half, in frame pixels) overlap with an intersection over union
//    of at least 0.93 (measured 0.96 to 0.99).
//  - Letterboxed to 16:9, where the general network squeezes the picture and the
//    landscape one does not: measured against the general network's mask of the same
//    picture padded to a square (no squeeze), the landscape mask reaches an IoU of at
//    least 0.78 (measured 0.81 to 0.97) and is no further from it than the general
//    network's own mask of the 16:9 frame (measured 0.70 to 0.96), within 0.02.
TEST(Segmentation, LandscapeMaskAgreesWithTheGeneralMask) {
    const char* const kGroup = "media/faces/2008_002506.jpg";
    const char* const kCrowd = "media/faces/2008_007676.jpg";
    OV_SKIP_WITHOUT(OVSegmentCPU::kModel, OVSegmentCPU::kLandscapeModel, kClip, kPortrait, kGroup, kCrowd);
    OVSegmentCPU general, landscape;
    ASSERT_TRUE(general.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    ASSERT_TRUE(landscape.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    ASSERT_TRUE(landscape.InitLandscape(RepoPath(OVSegmentCPU::kLandscapeModel).c_str()));
    const auto person = [](OVSegmentCPU& network, const cv::Mat& rgba) {
        std::vector<uint8_t> mask(256 * 256 * 4);
        const int mw = network.OutputWidthFor(rgba.cols, rgba.rows), mh = network.OutputHeightFor(rgba.cols, rgba.rows);
        EXPECT_TRUE(network.Forward(rgba.data, rgba.cols, rgba.rows, mask.data()));
        return PersonRegion(mask, mw, mh, rgba.cols, rgba.rows);
    };

    std::vector<std::pair<std::string, cv::Mat>> pictures;
    Orvix::CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(RepoPath(kClip).c_str()), 0);
    const int cw = decoder.OutputWidth(), ch = decoder.OutputHeight();
    for (int frameIndex = 0; frameIndex < 300; ++frameIndex) {
        const uint8_t* frame = decoder.ReadFrame();
        ASSERT_NE(frame, nullptr);
        if (frameIndex % 50 == 0)
            pictures.emplace_back("clip frame " + std::to_string(frameIndex),
                                  cv::Mat(ch, cw, CV_8UC4, const_cast<uint8_t*>(frame)).clone());
    }
    pictures.emplace_back(kPortrait, LoadRgba(RepoPath(kPortrait)));
    pictures.emplace_back(kGroup, LoadRgba(RepoPath(kGroup)));
    pictures.emplace_back(kCrowd, LoadRgba(RepoPath(kCrowd)));

    int asTheyAre = 0, letterboxed = 0;
    for (const auto& [name, rgba] : pictures) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(rgba.empty());
        const int w = rgba.cols, h = rgba.rows;
        if (w * 3 == h * 4) {  // 4:3: as it is
            ASSERT_TRUE(landscape.UsesLandscape(w, h));
            const cv::Mat a = person(general, rgba), b = person(landscape, rgba);
            ASSERT_GT(cv::countNonZero(a | b), 0.05 * w * h) << "a person fills part of every picture";
            const double iou = IoU(a, b);
            EXPECT_GE(iou, 0.93) << "4:3 as it is";
            std::printf("%s at 4:3: IoU %.3f\n", name.c_str(), iou);
            ++asTheyAre;
        }
        const int side = std::max(w, h);
        const int wideW = std::max(w, (h * 16 + 8) / 9), wideH = std::max(h, (wideW * 9 + 8) / 16);
        const cv::Rect inSquare((side - w) / 2, (side - h) / 2, w, h), inWide((wideW - w) / 2, (wideH - h) / 2, w, h);
        const cv::Mat wide = Pad(rgba, wideW, wideH);
        ASSERT_TRUE(landscape.UsesLandscape(wideW, wideH));
        const cv::Mat reference = person(general, Pad(rgba, side, side))(inSquare);
        const cv::Mat byLandscape = person(landscape, wide)(inWide), byGeneral = person(general, wide)(inWide);
        ASSERT_GT(cv::countNonZero(reference), 0.05 * w * h) << "a person fills part of every picture";
        const double landscapeIoU = IoU(byLandscape, reference), generalIoU = IoU(byGeneral, reference);
        EXPECT_GE(landscapeIoU, 0.78) << "letterboxed to 16:9";
        EXPECT_GE(landscapeIoU, generalIoU - 0.02) << "letterboxed to 16:9";
        std::printf("%s letterboxed to 16:9: IoU %.3f (general network %.3f)\n", name.c_str(), landscapeIoU,
                    generalIoU);
        ++letterboxed;
    }
    EXPECT_EQ(asTheyAre, 7);
    EXPECT_EQ(letterboxed, 9);
}

// Without the landscape file: one warning that names it, no error, and every frame goes
// to the general network.
TEST(Segmentation, MissingLandscapeNetworkFallsBackToTheGeneralOne) {
    OV_SKIP_WITHOUT(OVSegmentCPU::kModel);
    OVSegmentCPU segment;
    ASSERT_TRUE(segment.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    const std::string missing = RepoPath("models/no_such_landscape.onnx");
    {
        LogCapture log;
        EXPECT_FALSE(segment.InitLandscape(missing.c_str()));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << log.Dump();
        EXPECT_EQ(log.Count(LogLevel::Warning, {missing, "missing", "general network"}), 1) << log.Dump();
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    }
    EXPECT_FALSE(segment.HasLandscape());
    EXPECT_TRUE(segment.IsReady());
    EXPECT_EQ(segment.OutputHeightFor(320, 180), 256);
    // The whole 256 x 256 mask is written: buffers filled differently come out the same.
    std::vector<uint8_t> frame(320 * 180 * 4, 90), mask(256 * 256 * 4, 7), other(256 * 256 * 4, 200);
    EXPECT_TRUE(segment.Forward(frame.data(), 320, 180, mask.data()));
    EXPECT_TRUE(segment.Forward(frame.data(), 320, 180, other.data()));
    EXPECT_TRUE(mask == other);
    // Another network in the landscape file's place is refused the same way.
    if (FileExists(RepoPath("models/face_landmark.onnx"))) {
        LogCapture log;
        EXPECT_FALSE(segment.InitLandscape(RepoPath("models/face_landmark.onnx").c_str()));
        EXPECT_EQ(log.Count(LogLevel::Warning, {"face_landmark.onnx", "not the landscape"}), 1) << log.Dump();
        EXPECT_FALSE(segment.HasLandscape());
    }
}

// Frames 0, 20 and 40 of the clip, as given or padded to 16:9, through both networks: the
// same mask within one level.
void ExpectTheSameMasksOnTheClip(OVSegmentCPU& optimised, OVSegmentCPU& plain, bool padToWide) {
    Orvix::CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(RepoPath(kClip).c_str()), 0);
    const int w = decoder.OutputWidth(), h = decoder.OutputHeight();
    for (int frameIndex = 0; frameIndex < 60; ++frameIndex) {
        const uint8_t* frame = decoder.ReadFrame();
        ASSERT_NE(frame, nullptr);
        if (frameIndex % 20 != 0) continue;
        cv::Mat input(h, w, CV_8UC4, const_cast<uint8_t*>(frame));
        if (padToWide) {
            input = Pad(input, (h * 16 + 8) / 9, h);
            ASSERT_TRUE(optimised.UsesLandscape(input.cols, input.rows));
        }
        std::vector<uint8_t> a(256 * 256 * 4, 0), b(256 * 256 * 4, 0);
        ASSERT_TRUE(optimised.Forward(input.data, input.cols, input.rows, a.data()));
        ASSERT_TRUE(plain.Forward(input.data, input.cols, input.rows, b.data()));
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(worst, 1) << "frame " << frameIndex;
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
    ExpectTheSameMasksOnTheClip(optimised, plain, false);
}

// The same for the landscape network on the clip letterboxed to 16:9.
TEST(Segmentation, OptimisedLandscapeNetworkGivesThePlainNetworksMask) {
    OV_SKIP_WITHOUT(OVSegmentCPU::kModel, OVSegmentCPU::kLandscapeModel, kClip);
    if (!std::ifstream(OV_SEGMENTATION_LANDSCAPE_PLAIN)) GTEST_SKIP() << OV_SEGMENTATION_LANDSCAPE_PLAIN << " is missing";
    OVSegmentCPU optimised, plain;
    ASSERT_TRUE(optimised.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    ASSERT_TRUE(optimised.InitLandscape(RepoPath(OVSegmentCPU::kLandscapeModel).c_str()));
    ASSERT_TRUE(plain.Init(RepoPath(OVSegmentCPU::kModel).c_str(), nullptr));
    ASSERT_TRUE(plain.InitLandscape(OV_SEGMENTATION_LANDSCAPE_PLAIN));
    ExpectTheSameMasksOnTheClip(optimised, plain, true);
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
