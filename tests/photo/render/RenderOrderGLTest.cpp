// The order in which Render dispatches the positions of two faces, seen by the probe.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>

#include "PhotoRenderTestUtil.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

class RenderOrderGLTest : public PhotoRenderGLTest {};

Keys Part(int muType, int operation, int locate = 2) {
    return {{"FilterType", "1"},
            {"Path", WhiteMaterial()},
            {"ORGBA", "100, 0, 0, 255, 255"},
            {"Rectangle", "0, 0, 1000, 1500"},
            {"LocateMethod", std::to_string(locate)},
            {"MUType", std::to_string(muType)},
            {"Operation", std::to_string(operation)}};
}

using Row = std::tuple<int, int, int, std::string>;  // pass, face, position, routine

TEST_F(RenderOrderGLTest, PositionsOfTwoFacesRunInTheFixedOrder) {
    SyntheticPhoto photo(2, 100);
    Start(photo);
    // Face 0: one part at nearly every position, in an order unlike the render order.
    Put(Part(0, 0), 0, kPositionUnnamed);
    Put(Part(0, 0), 0, kPositionAR);
    Put(Part(0, 0), 0, kPositionBeautyLevel);   // never drawn
    Put(Part(0, 0), 0, kPositionFoundation);    // foundation pass only
    Put(Part(10, 1), 0, kPositionDecoration);   // placed overlay, once per render
    Put(Part(6, 0), 0, kPositionHairColor);     // the single hair record
    Put(Part(2, 0, 4), 0, kPositionBrows);
    Put(Part(1, 0), 0, kPositionLipstick);
    Put(Part(0, 0), 0, kPositionContour);
    Put(Part(8, 0), 0, kPositionBeforeMakeup);  // full frame, once per render at 13
    Put(Part(0, 0), 0, kPositionAfterMakeup);
    Put(Part(0, 0), 0, kPositionWaterMark);
    // Face 1: the same full-frame and overlay parts (not drawn again) and a cheek.
    Put(Part(8, 0), 1, kPositionBeforeMakeup);
    Put(Part(10, 1), 1, kPositionDecoration);
    Put(Part(3, 0, 7), 1, kPositionBlushes);
    Put(Part(12, 0), 1, kPositionAfterMakeup);  // watermark: drawn only at the end

    std::vector<Row> seen;
    mRenderer->SetDispatchProbe([&](const MakeupDispatchEvent& e) {
        seen.emplace_back(e.pass, e.face, e.position, e.routine);
    });
    LogCapture log;
    RenderOnce();
    const std::vector<Row> expected = {
        {0, 0, 1, "foundation"},
        {1, 0, 13, "full frame"},
        {2, 0, 6, "generic mesh"},
        {2, 0, 2, "lip"},
        {2, 0, 4, "eyebrow"},
        {2, 1, 3, "cheek"},
        {3, 0, 12, "hair quad"},
        {3, 0, 8, "placed overlay"},
        {4, 0, 14, "generic mesh"},
        {4, 0, 16, "generic mesh"},
        {4, 0, 17, "generic mesh"},
        {4, 0, 0, "generic mesh"},
    };
    std::ostringstream text;
    for (const auto& [pass, face, position, routine] : seen)
        text << pass << " " << face << " " << position << " " << routine << "\n";
    EXPECT_EQ(seen, expected) << text.str();

    // A second render starts again from the photo and dispatches the same way.
    seen.clear();
    RenderOnce();
    EXPECT_EQ(seen, expected);
}

TEST_F(RenderOrderGLTest, FullFrameAtAnotherPositionIsDrawnForEveryFace) {
    SyntheticPhoto photo(2, 100);
    Start(photo);
    Put(Part(8, 0), 0, kPositionContour);
    Put(Part(8, 0), 1, kPositionContour);
    int fullFrames = 0;
    mRenderer->SetDispatchProbe([&](const MakeupDispatchEvent& e) {
        if (std::string(e.routine) == "full frame") ++fullFrames;
    });
    RenderOnce();
    EXPECT_EQ(fullFrames, 2);
}

}  // namespace
}  // namespace Orvix::Test
