// The part, colour and whole-look lists of the still-image tool on a material tree written
// by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "photo/tool/MakeupCatalogue.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

// Builds a small material tree on disk, loads it into a MakeupCatalogue and checks the part,
// colour and whole-look lists that result. The fixture gives each test an empty root of its own,
// and its helpers write files below that root and return their full paths for comparison. Each
// test sets the root first and then calls LoadPartList, which fills the lists the queries read.
std::string PlistOfDict(const std::string& body) {
    return "<?xml version=\"1.0\"?><plist><array><dict>" + body + "</dict></array></plist>";
}

// <out>/photo_tool/catalogue/<test>/MakeUpMaterial/...
class MakeupCatalogueTest : public ::testing::Test {
protected:
    // The root is named after the running test. Removing it first matters because files from an
    // earlier run would otherwise be listed too and upset the expected counts.
    void SetUp() override {
        mRoot = (fs::path(OV_TEST_OUTPUT_DIR) / "photo_tool_files" / "catalogue" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())
                    .string();
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
    }
    // Creates the missing parent folders first, since opening the stream would fail without them.
    // The path is relative to mRoot, so SetUp must have run.
    std::string Write(const std::string& relative, const std::string& text) {
        const fs::path path = fs::path(mRoot) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    // The folder gets the suffix Plist, so "Mouth" writes below MouthPlist. The name may contain a
    // subfolder, as "sub/x.ovdata" does.
    std::string Part(const std::string& folder, const std::string& name) {
        return Write("MakeUpMaterial/SmallPartPlist/MakeUpPart/" + folder + "Plist/" + name,
                     PlistOfDict("<key>FacePart</key><array/>"));
    }
    std::string mRoot;
};

TEST_F(MakeupCatalogueTest, ListsPartFilesPerPositionByName) {
    const std::string three = Part("Mouth", "3.ovdata");
    const std::string dotted = Part("Mouth", "a.b.ovdata");
    const std::string nested = Part("Mouth", "sub/x.ovdata");
    // Has another extension, so it must not appear among the three mouth items.
    Part("Mouth", "ignored.plist");
    const std::string brow = Part("EyeBrow", "b1.ovdata");
    MakeupCatalogue catalogue;
    catalogue.SetRoot(mRoot);
    // The look list is missing, so the call returns false, yet the part lists below are still
    // filled from the root.
    EXPECT_FALSE(catalogue.LoadPartList(mRoot + "/absent.json"));
    const auto& mouth = catalogue.Items(2);
    ASSERT_EQ(mouth.size(), 3u);
    EXPECT_EQ(mouth[0].name, "3");
    EXPECT_EQ(mouth[0].path, three);
    // Only the last extension is cut from the shown name.
    EXPECT_EQ(mouth[1].name, "a.b");
    EXPECT_EQ(mouth[1].path, dotted);
    EXPECT_EQ(mouth[2].name, "x");
    EXPECT_EQ(mouth[2].path, nested);
    EXPECT_EQ(catalogue.FolderName(2), "Mouth");
    ASSERT_EQ(catalogue.Items(4).size(), 1u);
    EXPECT_EQ(catalogue.Items(4)[0].path, brow);
    // Missing folders and positions without parts give empty lists.
    EXPECT_TRUE(catalogue.Items(1).empty());
    EXPECT_TRUE(catalogue.Items(16).empty());
    // A position out of range is answered with an empty list too.
    EXPECT_TRUE(catalogue.Items(-1).empty());
    EXPECT_EQ(catalogue.FindItem(2, dotted), 1);
    // The doubled slash leads to the same file, but the lookup compares the path text, so it finds
    // nothing.
    EXPECT_EQ(catalogue.FindItem(2, mRoot + "//MakeUpMaterial/SmallPartPlist/MakeUpPart/MouthPlist/a.b.ovdata"), -1);
}

TEST_F(MakeupCatalogueTest, ColourListsOfTheFourColourPositions) {
    // The first ORGBA number is an opacity in percent and the colour channels follow on a 0 to 255
    // scale: 80 becomes 0.8, 255 becomes 1.0 and 51 becomes 0.2.
    Write("MakeUpMaterial/SmallPartPlist/MakeUpPart/BlusherColorPlist/c1.ovdata",
          PlistOfDict("<key>ID</key><string>9</string><key>DefaultAlpha</key><string>60</string>"
                      "<key>ORGBA</key><string>80, 255, 0, 51, 255</string>"));
    Write("MakeUpMaterial/SmallPartPlist/MakeUpPart/EyeLashColorPlist/c2.ovdata",
          PlistOfDict("<key>ID</key><string>4</string><key>DefaultAlpha</key><string>50</string>"
                      "<key>ORGBA</key><string>100, 0, 0, 0, 255</string>"));
    MakeupCatalogue catalogue;
    catalogue.SetRoot(mRoot);
    catalogue.LoadPartList(mRoot + "/absent.json");
    ASSERT_EQ(catalogue.Colours(3).size(), 1u);
    const MaterialColorInfo& c = catalogue.Colours(3)[0];
    EXPECT_EQ(c.id, 9);
    EXPECT_EQ(c.defaultAlpha, 60);
    EXPECT_FLOAT_EQ(c.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(c.colour[2], 0.2f);
    EXPECT_FLOAT_EQ(c.opacity, 0.8f);
    ASSERT_EQ(catalogue.Colours(11).size(), 1u);
    EXPECT_TRUE(catalogue.Colours(4).empty());
    EXPECT_TRUE(catalogue.Colours(2).empty());
    // The search goes by the ID in the file and returns the index in the list: ID 9 is at index 0,
    // and the unused ID 8 gives -1.
    EXPECT_EQ(catalogue.FindColour(3, 9), 0);
    EXPECT_EQ(catalogue.FindColour(3, 8), -1);
}

TEST_F(MakeupCatalogueTest, WholeLooksComeFromTheListAndAReloadReplacesThem) {
    const std::string first = Write("MakeUpMaterial/MakingUpPlist/makeup.json",
                                    R"([{"makeups":[{"material_id":42,"title_zh":"玫瑰","title_en":"Rose","filter":80,
                                         "materials":[{"position":1,"material_id":3,"filter":60}]},
                                        {"material_id":7,"title_zh":"Plain","materials":[]}]}])");
    const std::string mouth = Part("Mouth", "3.ovdata");
    MakeupCatalogue catalogue;
    catalogue.SetRoot(mRoot);
    ASSERT_TRUE(catalogue.LoadPartList(first));
    // A name is the material id padded to five digits, an underscore and the title, in the order
    // of the list.
    EXPECT_EQ(catalogue.WholeLookNames(), (std::vector<std::string>{"00042_玫瑰", "00007_Plain"}));
    // An English window shows a look's English title where it has one.
    EXPECT_EQ(catalogue.WholeLookNames(true), (std::vector<std::string>{"00042_Rose", "00007_Plain"}));
    // Looks are counted from 1: index 0 gives null, 1 is the first look, and 3 lies past the two
    // loaded here.
    EXPECT_EQ(catalogue.WholeLook(0), nullptr);
    ASSERT_NE(catalogue.WholeLook(1), nullptr);
    EXPECT_EQ(catalogue.WholeLook(1)->defaultAlpha, 80);
    // Position 1 in the JSON lands in parts[2], the slot that matches catalogue position 2, the
    // mouth.
    const MakingUpPartInfo& entry = catalogue.WholeLook(1)->parts[2];
    EXPECT_TRUE(entry.present);
    // Since the lookup compares text, the path built from material_id 3 must be spelled exactly
    // like the one found by listing the folder.
    EXPECT_EQ(catalogue.FindItem(2, entry.plistPath), 0) << entry.plistPath << " vs " << mouth;
    EXPECT_EQ(catalogue.WholeLook(3), nullptr);

    // Another list replaces the looks; the part lists are read again from the root.
    const std::string second = Write("elsewhere/lists/json/other.json",
                                     R"([{"makeups":[{"material_id":1,"title_zh":"One","materials":[]}]}])");
    // Added after the first load, so the count of two below shows that the folders are read anew.
    // The second list lies outside MakeUpMaterial, which does not change where parts are looked
    // for.
    Part("Mouth", "4.ovdata");
    ASSERT_TRUE(catalogue.LoadPartList(second));
    EXPECT_EQ(catalogue.WholeLookNames(), (std::vector<std::string>{"00001_One"}));
    EXPECT_EQ(catalogue.Items(2).size(), 2u);
}

}  // namespace
}  // namespace Orvix
