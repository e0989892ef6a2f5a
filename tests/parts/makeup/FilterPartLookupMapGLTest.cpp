// The filter part of a 4x4 lookup kind whose map cannot be read: missing, given under a
// misspelt key, not a picture, or of another size than 64 x 64. The frame comes out as it
// went in (at full strength, where a missing map used to mix in black), and one message,
// not one a frame, names the material, the key and the picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "../PartsTestUtil.h"
#include "MakeupGLTestUtil.h"
#include "filters/FineLookupMap.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "parts/makeup/MakeupFilterPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

class FilterPartLookupMapGLTest : public PartsGLTest {};

// A grey picture of w x h written as a PNG; its path.
std::string WritePicture(const std::string& folder, const std::string& name, int w, int h) {
    const std::string path = folder + "/" + name;
    cv::imwrite(path, cv::Mat(h, w, CV_8UC3, cv::Scalar(90, 90, 90)));
    return path;
}

TEST_F(FilterPartLookupMapGLTest, AMapThatCannotBeReadLeavesTheFrameAndIsNamedOnce) {
    constexpr int kW = 40, kH = 24;
    const std::string folder = TestFolder("lookup_map_part");
    const std::string material = folder + "/look.plist";
    const std::string broken = folder + "/broken.png";
    std::ofstream(broken, std::ios::binary) << "not a picture at all";
    const std::string missing = folder + "/no_such_lut.png";
    const std::string tiny = WritePicture(folder, "tiny.png", 1, 1);
    const std::string wide = WritePicture(folder, "lut512.png", 512, 512);
    const std::string good = folder + "/lut4x4.png";
    std::filesystem::copy_file(FlatMaterialFile("look_filter", "res/lut4x4.png"), good);
    struct Case {
        const char* name;
        std::string key;
        std::string file;
        std::vector<std::string> named;  // besides the material file
    };
    const Case cases[] = {
        {"missing picture", "AdditionalTexture", missing, {"\"AdditionalTexture\"", missing, "does not load"}},
        {"misspelt key", "AdditionalTextrue", good, {"\"AdditionalTextrue\"", good, "\"AdditionalTexture\""}},
        {"not a picture", "AdditionalTexture", broken, {"\"AdditionalTexture\"", broken, "does not load"}},
        {"1x1", "AdditionalTexture", tiny, {"\"AdditionalTexture\"", tiny, "is 1x1", "64x64"}},
        {"512x512", "AdditionalTexture", wide, {"\"AdditionalTexture\"", wide, "is 512x512", "64x64"}},
    };
    const Pixels frame = StillFrame(kW, kH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FrameScene scene(frame, kW, kH);
        PartDict dict({{"FilterType", "50"}, {c.key, c.file}, {"ORGBA", "100, 255, 255, 255, 255"}}, material);
        MakeupFilterPart part;
        part.ReadConfig(dict.Dict());
        part.Prepare();
        EXPECT_FALSE(part.LookupMapProblem().empty());
        scene.Suit().SetParts({&part}, SuitFlags{});
        for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.Render({}, 40.0f), frame) << "frame " << i;
        std::vector<std::string> named = c.named;
        named.push_back(material);
        named.push_back("MakeupFilterPart");
        EXPECT_EQ(log.Count(LogLevel::Error, named), 1) << log.Dump();
        EXPECT_EQ(log.Count(LogLevel::Error, {"MakeupFilterPart"}), 1) << log.Dump();
        // A clone (the still-image tool's part for another face) says it no more.
        const auto clone = part.Clone();
        EXPECT_EQ(log.Count(LogLevel::Error, {"MakeupFilterPart"}), 1) << log.Dump();
        scene.Suit().Clear();
    }
    // The readable map under its key is used (and no message).
    LogCapture log;
    FrameScene scene(frame, kW, kH);
    PartDict dict({{"FilterType", "50"}, {"AdditionalTexture", good}, {"ORGBA", "100, 255, 255, 255, 255"}},
                  material);
    MakeupFilterPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    EXPECT_TRUE(part.LookupMapProblem().empty());
    scene.Suit().SetParts({&part}, SuitFlags{});
    EXPECT_NE(scene.Render({}, 40.0f), frame);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    scene.Suit().Clear();
}

TEST_F(FilterPartLookupMapGLTest, APartAndItsCloneShareOneFineMap) {
    // The still-image tool clones a part for every face: each clone loads its own map
    // texture and makes its own pass, but reads one fine map of 8 MB with the others.
    constexpr int kW = 64, kH = 48;
    const Pixels frame = StillFrame(kW, kH);
    PartDict dict({{"FilterType", "50"},
                   {"AdditionalTexture", FlatMaterialFile("look_filter", "res/lut4x4.png")},
                   {"ORGBA", "100, 255, 255, 255, 255"}},
                  FlatMaterial("look_filter"));
    const size_t before = FineLookupMapCount();
    MakeupFilterPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    std::unique_ptr<MakeupPart> clone = part.Clone();
    auto* cloned = dynamic_cast<MakeupFilterPart*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    ASSERT_NE(cloned->AdditionalTexture(), part.AdditionalTexture());
    Pixels drawn[2];
    MakeupFilterPart* parts[2] = {&part, cloned};
    for (int i = 0; i < 2; ++i) {
        FrameScene scene(frame, kW, kH);
        scene.Suit().SetParts({parts[i]}, SuitFlags{});
        drawn[i] = scene.Render({}, 40.0f);
        scene.Suit().Clear();
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    EXPECT_NE(drawn[0], frame);
    auto* first = dynamic_cast<SVFilterPhotoshopBlender*>(part.Pass());
    auto* second = dynamic_cast<SVFilterPhotoshopBlender*>(cloned->Pass());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->FineLookupDraws(), 1);
    EXPECT_EQ(second->FineLookupDraws(), 1);
    EXPECT_NE(first->FineLookupMapTexture(), 0u);
    EXPECT_EQ(first->FineLookupMapTexture(), second->FineLookupMapTexture());
    EXPECT_EQ(FineLookupMapCount(), before + 1);
    clone.reset();
    EXPECT_EQ(FineLookupMapCount(), before + 1) << "the part still reads it";
}

}  // namespace
}  // namespace Orvix::Test
