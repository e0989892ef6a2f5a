// The face-points file: round trip, the landmark map, bounded lists and refused files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "photo/tool/FacePointsFile.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

// Writes small plists or raw texts to disk, reads them back through ReadFacePointsFile and checks
// what lands in FacePointsData, then checks how ApplyFacePoints scales those points onto an array
// of 106 landmark pairs. The tests share one output directory, so each uses file names of its own.
// The directory is created here before a path is handed out, because an output stream does not
// create missing folders.
std::string TempPath(const std::string& name) {
    const fs::path dir = fs::path(OV_TEST_OUTPUT_DIR) / "photo_tool_files";
    fs::create_directories(dir);
    return (dir / name).string();
}

std::string WritePlist(const std::string& name, const std::string& dicts) {
    const std::string path = TempPath(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller opens the path for reading.
    std::ofstream(path) << "<?xml version=\"1.0\"?><plist><array>" << dicts << "</array></plist>";
    return path;
}

TEST(FacePointsFile, RoundTripsPointsAndEyeInfo) {
    FacePointsData data;
    data.faceCount = 1;
    for (int k = 0; k < kFacePointsMax; ++k) {
        // Quarters and halves are exact in a float, so the exact vector comparison below holds
        // only if writing and reading lose no fraction.
        data.points.push_back(10.25f + k);
        data.points.push_back(500.5f - 3 * k);
    }
    data.eyeInfo = {3, 7};
    const std::string path = TempPath("model");
    ASSERT_TRUE(WriteFacePointsFile(path, data));
    FacePointsData back;
    ASSERT_TRUE(ReadFacePointsFile(path, &back));
    EXPECT_EQ(back.faceCount, 1);
    EXPECT_EQ(back.points, data.points);
    EXPECT_EQ(back.eyeInfo, data.eyeInfo);
}

TEST(FacePointsFile, LaterDictionariesOverwriteFromTheFirstPoint) {
    const std::string path = WritePlist(
        "layers", "<dict><key>FaceCount</key><integer>1</integer>"
                  "<key>FacePoints</key><string>1,2,3,4,5,6;</string><key>Other</key><string>x</string></dict>"
                  "<dict><key>FacePoints</key><string>7,,9,10</string><key>EyeInfo</key><string>4,5;</string></dict>");
    FacePointsData data;
    ASSERT_TRUE(ReadFacePointsFile(path, &data));
    // The second dictionary's four numbers replace the first four, its empty field reads as 0, and
    // 5 and 6 remain from the first dictionary.
    EXPECT_EQ(data.points, (std::vector<float>{7, 0, 9, 10, 5, 6}));
    EXPECT_EQ(data.eyeInfo, (std::vector<int>{4, 5}));
}

// Ten numbers move landmarks 16, 1, 2, 4 and 5 (scaled); every other landmark keeps its value.
TEST(FacePointsFile, AppliesOnlyTheProvidedPointsThroughTheMap) {
    FacePointsData data;
    data.points = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    float lm[212];
    // Each slot starts with a value that names its index, so an untouched landmark can be
    // recognised: landmark 3 has its x at index 6 and must still read 1006.
    for (int i = 0; i < 212; ++i) lm[i] = 1000.0f + i;
    EXPECT_EQ(ApplyFacePoints(data, 0.5f, lm), 5);
    const int moved[5] = {16, 1, 2, 4, 5};
    for (int k = 0; k < 5; ++k) {
        // For k = 1 the point (30, 40) at scale 0.5 must give landmark 1 the position (15, 20).
        EXPECT_FLOAT_EQ(lm[2 * moved[k]], data.points[2 * k] * 0.5f);
        EXPECT_FLOAT_EQ(lm[2 * moved[k] + 1], data.points[2 * k + 1] * 0.5f);
    }
    EXPECT_FLOAT_EQ(lm[2 * 3], 1006.0f);
    EXPECT_FLOAT_EQ(lm[2 * 59], 1118.0f);
}

// Landmarks 59 and 69 appear twice in the map: points 24 and 70 win.
TEST(FacePointsFile, RepeatedLandmarksTakeTheLaterPoint) {
    FacePointsData data;
    for (int k = 0; k < kFacePointsMax; ++k) {
        // Both coordinates of a point hold its own index, so the value found in a landmark tells
        // which point was written last.
        data.points.push_back(static_cast<float>(k));
        data.points.push_back(static_cast<float>(k));
    }
    float lm[212] = {};
    ApplyFacePoints(data, 1.0f, lm);
    EXPECT_FLOAT_EQ(lm[2 * 59], 24.0f);
    EXPECT_FLOAT_EQ(lm[2 * 69], 70.0f);
}

TEST(FacePointsFile, LongListsKeepTheirFirstValues) {
    std::string numbers;
    // Four numbers, or two points, more than the limit. The values count up from 0, so the last
    // one kept must be 2 * kFacePointsMax - 1.
    for (int k = 0; k < 2 * kFacePointsMax + 4; ++k) numbers += std::to_string(k) + ",";
    const std::string path = WritePlist("long", "<dict><key>FacePoints</key><string>" + numbers +
                                                    "</string><key>EyeInfo</key><string>1,2,3</string></dict>");
    Orvix::Test::LogCapture log;
    FacePointsData data;
    ASSERT_TRUE(ReadFacePointsFile(path, &data));
    ASSERT_EQ(data.points.size(), 2u * kFacePointsMax);
    EXPECT_FLOAT_EQ(data.points.back(), 2.0f * kFacePointsMax - 1);
    EXPECT_EQ(data.eyeInfo, (std::vector<int>{1, 2}));
    // Dropping the surplus is not an error, but the warning has to contain the file name.
    EXPECT_GE(log.Count(LogLevel::Warning, {"long"}), 1);
}

TEST(FacePointsFile, MalformedFilesAreRefusedNamingTheFile) {
    struct Case {
        // Serves as the file name and as the text the logged error must contain.
        const char* name;
        std::string text;  // empty: the file is not written
    };
    const Case cases[] = {
        {"absent_points", ""},
        {"not_xml", "FacePoints = 1, 2"},
        {"no_dict", "<?xml version=\"1.0\"?><plist><array></array></plist>"},
        {"bad_number", "<plist><array><dict><key>FacePoints</key><string>1,2,x3,4</string></dict></array></plist>"},
        {"odd_count", "<plist><array><dict><key>FacePoints</key><string>1,2,3</string></dict></array></plist>"},
        {"bad_eye", "<plist><array><dict><key>EyeInfo</key><string>one</string></dict></array></plist>"},
        // Beyond the range of float and int: neither may become infinite or wrap.
        {"huge_point", "<plist><array><dict><key>FacePoints</key><string>1,4.5e56</string></dict></array></plist>"},
        {"huge_eye", "<plist><array><dict><key>EyeInfo</key><string>3,-3e9</string></dict></array></plist>"},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath(c.name);
        // Clears what an earlier run may have left, so that the case with empty text really meets
        // a missing file.
        fs::remove(path);
        if (!c.text.empty()) std::ofstream(path) << c.text;
        // A new capture for each case, so an error logged for an earlier file cannot satisfy the
        // check.
        Orvix::Test::LogCapture log;
        FacePointsData data;
        // A marker value: a refused read must leave the caller's face count as it was.
        data.faceCount = 42;
        EXPECT_FALSE(ReadFacePointsFile(path, &data)) << c.name;
        EXPECT_EQ(data.faceCount, 42) << c.name;
        EXPECT_TRUE(log.HasError({c.name})) << c.name << "\n" << log.Dump();
    }
}

// Only a dot after the last slash counts, and only the last such dot is cut: model.x.png gives
// model.x. A name without an extension gives an empty path, even when a folder in the path has a
// dot.
TEST(FacePointsFile, ModelPhotoNamesItsFileWithoutTheExtension) {
    EXPECT_EQ(FacePointsPathOf("/a/b/model.jpg"), "/a/b/model");
    EXPECT_EQ(FacePointsPathOf("/a/b.c/model.x.png"), "/a/b.c/model.x");
    EXPECT_EQ(FacePointsPathOf("/a/b.c/model"), "");
    EXPECT_EQ(FacePointsPathOf("model"), "");
}

}  // namespace
}  // namespace Orvix
