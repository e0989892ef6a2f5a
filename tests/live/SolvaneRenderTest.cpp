// The headless renderer as a user runs it: a video, a material, a face script, recording
// and a snapshot give exit code 0 and a summary line; bad input gives exit code 1 and a
// message naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LiveTestUtil.h"
#include "render/ImageLoader.h"
#include "support/RunTool.h"

namespace Orvix::Test {
namespace {

RunResult RunTool(const std::string& arguments) { return Test::RunTool(SOLVANE_RENDER, arguments); }

class SolvaneRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = MakeTempDir("solvane_render");
        sVideo = sDir + "/clip.mp4";
        ASSERT_TRUE(MakeTestVideo(sVideo, 320, 240, 10));
        sScript = sDir + "/faces.ovface";
        ASSERT_TRUE(WriteFaceScript(sScript, {{ScriptFace{1, 0.3f, 90, -60}}, {}}));
        std::ofstream(sDir + "/empty.plist") << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict>"
                                                "<key>FacePart</key><array/></dict></array></plist>\n";
    }
    static std::string sDir, sVideo, sScript;
};
std::string SolvaneRenderTest::sDir, SolvaneRenderTest::sVideo, SolvaneRenderTest::sScript;

TEST_F(SolvaneRenderTest, RendersRecordsAndSnapshots) {
    const std::string material = std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker";
    const std::string record = sDir + "/out.mp4", snapshot = sDir + "/last.jpg";
    const RunResult r = RunTool("--video " + sVideo + " --material " + material + " --frames 14 --landmarks " + sScript +
                            " --record " + record + " --snapshot " + snapshot);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("frames 14, size 320x240, faces seen in 7 frames (at most 1 at once)"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("ms per frame"), std::string::npos);
    EXPECT_EQ(CountVideoFrames(record), 14) << "the video loops; every painted frame is recorded";
    int w = 0, h = 0;
    EXPECT_NE(LoadImagePixels(snapshot, &w, &h), nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

// A material given by a relative path finds the shader files it names beside it.
TEST_F(SolvaneRenderTest, RelativeMaterialPathFindsItsShaders) {
    const std::string vignette =
        std::filesystem::relative(std::string(OV_SOURCE_ROOT) + "/samples/materials/common_filter").string();
    ASSERT_EQ(vignette[0], '.') << vignette;
    const RunResult r = RunTool("--video " + sVideo + " --material " + vignette + " --frames 2 --landmarks " + sScript);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Could not open file"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("was not built"), std::string::npos) << r.output;
}

// The dialog's switches: a background material warns while segmentation is off and
// renders either way; the switches take no value.
TEST_F(SolvaneRenderTest, DialogSwitchesAndTheSegmentationWarning) {
    const std::string blur = std::string(OV_SOURCE_ROOT) + "/samples/materials/background_blur";
    const std::string sticker = std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker";
    const std::string warning = "reads the segmentation mask but segmentation is off";
    struct Case {
        std::string material, switches;
        bool warns;
    };
    const Case cases[] = {
        {blur, "", true},
        {blur, " --segmentation", false},
        {blur, " --hands --feature-points --segmentation", false},
        {sticker, "", false},
        {sticker, " --feature-points", false},
    };
    for (const Case& c : cases) {
        const RunResult r =
            RunTool("--video " + sVideo + " --material " + c.material + " --frames 3 --landmarks " + sScript + c.switches);
        EXPECT_EQ(r.exitCode, 0) << c.switches << "\n" << r.output;
        EXPECT_NE(r.output.find("frames 3, size 320x240"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(warning) != std::string::npos, c.warns) << c.material << c.switches << "\n" << r.output;
        if (c.warns) {
            EXPECT_NE(r.output.find("background_blur/material.plist"), std::string::npos) << r.output;
        }
    }
}

TEST_F(SolvaneRenderTest, BadInputNamesTheFile) {
    const std::string sticker = std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker/material.plist";
    struct Case {
        std::string arguments;
        std::string named;
    };
    const Case cases[] = {
        {"--video " + sDir + "/none.mp4 --material " + sticker, "none.mp4"},
        {"--video " + sDir + "/empty.plist --material " + sticker, "empty.plist"},  // not a video
        {"--video " + sVideo + " --material " + sDir + "/absent", "absent: no such material file"},
        {"--video " + sVideo + " --material " + sDir + "/empty.plist", "empty.plist"},
        {"--video " + sVideo + " --material " + sticker + " --landmarks " + sDir + "/none.ovface", "none.ovface"},
        {"--video " + sVideo + " --material " + sticker + " --landmarks " + sVideo, "clip.mp4"},
        {"--video " + sVideo + " --material " + sticker + " --frames 0", "--frames 0"},
        {"--video " + sVideo, "--material"},
        {"--video " + sVideo + " --material " + sticker + " --colour red", "--colour"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunTool(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find("solvane_render: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << c.arguments << "\n" << r.output;
    }
}

}  // namespace
}  // namespace Orvix::Test
