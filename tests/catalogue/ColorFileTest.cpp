// Colour files of the colourable categories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTestUtil.h"
#include "catalogue/MaterialColorReader.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Both files go into one vector, so the order of the calls decides the order of the records. The
// colour channels are stored from 0 to 1, so 128 in the file is expected as 128 / 255.
TEST(ColorFile, ReadsIdAlphaColourAndOpacity) {
    std::vector<MaterialColorInfo> colours;
    ASSERT_TRUE(ReadAlphaConfig(CataloguePath("MakeUpMaterial/ColorConfig/Blusher/7.plist"), &colours));
    ASSERT_TRUE(ReadAlphaConfig(CataloguePath("MakeUpMaterial/ColorConfig/Blusher/9.plist"), &colours));
    ASSERT_EQ(colours.size(), 2u) << "each file appends one record";
    struct Expected {
        int id;
        int defaultAlpha;
        float colour[4];
        float opacity;
    } expected[] = {
        {7, 60, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}, 0.8f},
        {9, 50, {200.0f / 255.0f, 50.0f / 255.0f, 100.0f / 255.0f, 1.0f}, 0.4f},
    };
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(colours[i].id, expected[i].id);
        EXPECT_EQ(colours[i].defaultAlpha, expected[i].defaultAlpha);
        for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(colours[i].colour[k], expected[i].colour[k]) << i << k;
        EXPECT_FLOAT_EQ(colours[i].opacity, expected[i].opacity);
    }
}

// The first ORGBA number is the opacity in hundredths and the colour follows: "50, 10" gives
// opacity 0.5 and red 10 / 255, and the channels without a number read 0. The absent ID also reads
// 0, and the file is still accepted.
TEST(ColorFile, MissingNumbersAndKeysReadZero) {
    ScratchFolder folder;
    const std::string path = folder.Write(
        "short.plist", PlistOfDict("<key>DefaultAlpha</key><string>40</string>"
                                   "<key>ORGBA</key><string>50, 10</string>"));
    std::vector<MaterialColorInfo> colours;
    LogCapture log;
    ASSERT_TRUE(ReadAlphaConfig(path, &colours));
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].id, 0);
    EXPECT_EQ(colours[0].defaultAlpha, 40);
    EXPECT_FLOAT_EQ(colours[0].opacity, 0.5f);
    EXPECT_FLOAT_EQ(colours[0].colour[0], 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(colours[0].colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colours[0].colour[3], 0.0f);
    // Counts only the warnings that contain both the file's path and the quoted key, and expects
    // exactly one.
    EXPECT_EQ(log.Count(LogLevel::Warning, {path, "\"ID\""}), 1) << log.Dump();
}

TEST(ColorFile, UnreadableOrEmptyFileAppendsNothing) {
    ScratchFolder folder;
    // Three ways to fail: no file at all, a well-formed plist whose array has no dictionary, and
    // XML that breaks off.
    const std::string paths[] = {
        folder.Path() + "/missing.plist",
        folder.Write("empty.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"),
        folder.Write("broken.plist", "<plist><array><dict>"),
    };
    for (const std::string& path : paths) {
        // Starts with one record, so the size check catches a reader that clears the vector as
        // well as one that appends.
        std::vector<MaterialColorInfo> colours(1);
        LogCapture log;
        EXPECT_FALSE(ReadAlphaConfig(path, &colours)) << path;
        EXPECT_EQ(colours.size(), 1u) << path;
    }
}

}  // namespace
}  // namespace Orvix::Test
