// The still-image renderer as the gallery script runs it: the looks of the sample makeup
// listed, one look put on the fetched portrait (makeup on the face, the background as
// without makeup), and bad input refused with exit code 1 and a message naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "support/RunTool.h"

namespace Orvix::Test {
namespace {

namespace fs = std::filesystem;

RunResult RunTool(const std::string& arguments) { return Test::RunTool(SOLVANE_LOOK, arguments); }

const std::string kRoot = OV_SOURCE_ROOT;
const std::string kList = kRoot + "/samples/MakeUpMaterial/MakingUpPlist/makeup.json";
const std::string kPortrait = kRoot + "/media/facedetect/grace_hopper_512x512.jpg";

std::string OutDir() {
    const fs::path dir = fs::path(OV_TEST_OUTPUT_DIR) / "solvane_look";
    fs::create_directories(dir);
    return dir.string();
}

TEST(SolvaneLookTest, NamesTheLooksOfTheList) {
    const RunResult r = RunTool("--list " + kList + " --names");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "1\t00001_清新\n2\t00002_晚宴\n3\t00003_秋日\n");
}

// Mean absolute difference of two pictures over a rectangle, all three channels.
double MeanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Rect& box) {
    const cv::Scalar d = cv::mean(cv::abs(a(box) - b(box)));
    return (d[0] + d[1] + d[2]) / 3.0;
}

TEST(SolvaneLookTest, PutsALookOnThePortrait) {
    for (const char* file : {"media/facedetect/grace_hopper_512x512.jpg", "models/face_detection_front_128x128.onnx",
                             "models/face_landmark.onnx"})
        if (!fs::exists(kRoot + "/" + file)) GTEST_SKIP() << file << " is not fetched (scripts/fetch)";
    cv::Mat pictures[2];
    for (int look : {0, 2}) {
        const std::string out = OutDir() + "/look_" + std::to_string(look) + ".png";
        fs::remove(out);
        const RunResult r = RunTool("--photo " + kPortrait + " --list " + kList + " --look " + std::to_string(look) +
                                    " --output " + out + " --root " + kRoot);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("look " + std::to_string(look) + " on "), std::string::npos) << r.output;
        pictures[look / 2] = cv::imread(out, cv::IMREAD_COLOR);
        ASSERT_EQ(pictures[look / 2].cols, 512);
        ASSERT_EQ(pictures[look / 2].rows, 512);
    }
    // Against the retouched photo without makeup (look 0): the lips (x 235..305, y 250..274
    // on this portrait) take the lipstick; the flag and the sky in the top corners are the
    // same picture.
    EXPECT_GT(MeanDifference(pictures[0], pictures[1], cv::Rect(235, 250, 70, 24)), 20.0);
    EXPECT_LT(MeanDifference(pictures[0], pictures[1], cv::Rect(0, 0, 60, 60)), 0.5);
    EXPECT_LT(MeanDifference(pictures[0], pictures[1], cv::Rect(452, 0, 60, 60)), 0.5);
}

// A look whose blusher picture is missing: the run names the picture and the part file,
// still writes the picture with the other parts, and exits with 1.
TEST(SolvaneLookTest, MissingPictureIsNamedAndFailsTheRun) {
    for (const char* file : {"media/facedetect/grace_hopper_512x512.jpg", "models/face_detection_front_128x128.onnx",
                             "models/face_landmark.onnx"})
        if (!fs::exists(kRoot + "/" + file)) GTEST_SKIP() << file << " is not fetched (scripts/fetch)";
    const fs::path tree = fs::path(OutDir()) / "missing_picture";
    fs::remove_all(tree);
    fs::create_directories(tree);
    fs::copy(kRoot + "/samples/MakeUpMaterial", tree / "MakeUpMaterial", fs::copy_options::recursive);
    const fs::path blush = tree / "MakeUpMaterial/Art/blush.png";
    ASSERT_TRUE(fs::remove(blush));
    const std::string out = (tree / "look.png").string();
    const RunResult r = RunTool("--photo " + kPortrait + " --list " + (tree / "MakeUpMaterial/MakingUpPlist/makeup.json").string() +
                                " --look 1 --output " + out + " --root " + kRoot);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("solvane_look: " + blush.string() + ": the picture does not exist"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("BlusherPlist/1.ovdata"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(out)) << "the other parts are still drawn and written";
}

TEST(SolvaneLookTest, BadInputNamesTheFile) {
    const std::string dir = OutDir();
    std::ofstream(dir + "/broken.json") << "[ { \"makeups\": [";
    std::ofstream(dir + "/text.jpg") << "not a picture";
    // A picture of our own where the case fails before the photo is read, so the table runs
    // without the fetched media.
    const std::string photo = dir + "/plain.jpg";
    cv::imwrite(photo, cv::Mat(32, 32, CV_8UC3, cv::Scalar(128, 128, 128)));
    const std::string look = " --list " + kList + " --look 1 --output " + dir + "/out.jpg";
    struct Case {
        std::string arguments, named;
    };
    const Case cases[] = {
        {"--photo " + dir + "/none.jpg" + look, "none.jpg: no such photo"},
        {"--photo " + dir + "/text.jpg" + look, "text.jpg: the photo cannot be decoded"},
        {"--photo " + photo + " --list " + dir + "/none.json --look 1 --output x.jpg", "none.json: no such makeup list"},
        {"--list " + dir + "/broken.json --names", "broken.json: not a readable makeup list"},
        {"--photo " + photo + " --list " + kList + " --look 4 --output x.jpg", "there is no look 4 (the list holds 3)"},
        {"--photo " + photo + " --list " + kList + " --look one --output x.jpg", "--look one"},
        {"--photo " + photo + " --list " + kList + " --look -1 --output x.jpg", "--look -1"},
        {"--photo " + photo + " --list " + kList + " --output x.jpg", "--look"},
        {"--list " + kList + " --names --colour red", "--colour: unknown option"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunTool(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find("solvane_look: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << c.arguments << "\n" << r.output;
    }
}

}  // namespace
}  // namespace Orvix::Test
