// Face-point files: both byte orders, the last frame kept, and refusal (logged with the
// file's path) of files whose counts or size do not hold.
#include <gtest/gtest.h>

#include <string>

#include "drawables/FacePointFile.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

std::string DataFile(const char* name) { return std::string(OV_TEST_DATA_DIR) + "/drawables/" + name; }

TEST(FacePointFileTest, ReadsTheLastFrameInBothByteOrders) {
    for (const char* name : {"three_points_le.bin", "three_points_be.bin"}) {
        SCOPED_TRACE(name);
        FacePointArray points{};
        points[5] = nuvik::Vector2(3, 3);  // beyond N: becomes 0
        ASSERT_TRUE(FacePointFile::Read(DataFile(name), &points));
        for (int j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(points[size_t(j)].x, 0.25f + 0.125f * float(j));
            EXPECT_FLOAT_EQ(points[size_t(j)].y, 0.5f - 0.0625f * float(j));
        }
        EXPECT_FLOAT_EQ(points[5].x, 0.0f);
        EXPECT_FLOAT_EQ(points[170].y, 0.0f);
    }
}

TEST(FacePointFileTest, RefusesBadCountsAndShortFiles) {
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"too_many_points.bin", "172 points a frame, at most 171"},
        {"no_frames.bin", "0 frames, at least 1"},
        {"negative_frames.bin", "-2 frames, at least 1"},
        {"truncated.bin", "needed for 3 points x 2 frames"},
        {"header_only.bin", "shorter than the 16-byte header"},
        {"missing.bin", "load failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Orvix::Test::LogCapture log;
        FacePointArray points{};
        points[0] = nuvik::Vector2(0.5f, 0.75f);
        EXPECT_FALSE(FacePointFile::Read(DataFile(c.file), &points));
        EXPECT_TRUE(log.HasError({"FaceAnimatedDrawable:", DataFile(c.file), c.reason})) << log.Dump();
        // The caller's points stay as they were.
        EXPECT_FLOAT_EQ(points[0].x, 0.5f);
        EXPECT_FLOAT_EQ(points[0].y, 0.75f);
    }
}

}  // namespace
}  // namespace Orvix
