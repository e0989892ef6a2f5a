/*
 * Checks the list of configuration files offered to the user, the short names shown for them, the
 * suffix test for dropped files and the text labels of parts. The list tests build real folder
 * trees under the test output folder, which the fixture clears and refills before each of them.
 * The label tests fill PartLabelFields by hand. The interface language is shared state: tests that
 * switch it put Chinese back, because the other label checks expect Chinese without setting it.
 */
#include "app/controllers/ConfigList.h"
#include "app/controllers/PartTypeLabel.h"
#include "shell/UiText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Orvix {
namespace {

namespace fs = std::filesystem;

class ConfigListTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = fs::path(OV_TEST_OUTPUT_DIR) / "app_configlist";
        // Clears what an earlier test or run left behind, since nothing is removed after a test
        // and a stray file would change the expected lists.
        fs::remove_all(mDir);
        // Created out of name order, so a listing in creation or inode order would differ.
        for (const char* file : {"b/z.plist", "b/a.plist", "a/2.plist", "a/10.plist", "a/notes.txt",
                                 "a/deep/x.plist", "c.PLIST", "d.plist.bak", "a/deep/y.json"}) {
            fs::create_directories((mDir / file).parent_path());
            std::ofstream(mDir / file) << "x";
        }
    }
    std::string D(const char* sub = "") const { return (mDir / sub).string(); }
    fs::path mDir;
};

TEST_F(ConfigListTest, ListsFilesBySuffixSortedByName) {
    const std::string root = mDir.string();
    // An empty suffix list means ".plist". Names compare as text, so "10.plist" comes before
    // "2.plist". "c.PLIST" is left out for its case and "d.plist.bak" because the suffix is not at
    // its end.
    EXPECT_EQ(BuildConfigList({root}, {}),
              (std::vector<std::string>{"Empty", root + "/a/10.plist", root + "/a/2.plist",
                                        root + "/a/deep/x.plist", root + "/b/a.plist", root + "/b/z.plist"}));
    // A trailing separator gives the same list; folders keep the settings' order.
    EXPECT_EQ(BuildConfigList({root + "/b/", root + "/a"}, {".json", ".plist"}),
              (std::vector<std::string>{"Empty", root + "/b/a.plist", root + "/b/z.plist", root + "/a/10.plist",
                                        root + "/a/2.plist", root + "/a/deep/x.plist", root + "/a/deep/y.json"}));
    // "Empty" is offered even when a folder is missing or none is given, so the list has at least
    // one entry.
    EXPECT_EQ(BuildConfigList({root + "/missing"}, {}), std::vector<std::string>{"Empty"});
    EXPECT_EQ(BuildConfigList({}, {}), std::vector<std::string>{"Empty"});
}

// The helper lists of a material (a common filter's pool and rules under "res/filters/") are not
// offered; a folder only named like one ("resources", "res.plist") is.
TEST_F(ConfigListTest, ResourceFoldersOfMaterialsAreLeftOut) {
    const fs::path root = mDir / "materials";
    for (const char* file : {"vignette/material.plist", "vignette/res/filters/pool.plist",
                             "vignette/res/filters/rules.plist", "vignette/res/a.plist", "resources/b.plist",
                             "res.plist"}) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "x";
    }
    const std::string r = root.string();
    const std::vector<std::string> expected{"Empty", r + "/res.plist", r + "/resources/b.plist",
                                            r + "/vignette/material.plist"};
    // All three files below "vignette/res" are absent, at whatever depth, while "res.plist" and
    // "resources/b.plist" stay because the whole component has to be "res".
    EXPECT_EQ(BuildConfigList({r}, {}), expected);
    EXPECT_EQ(BuildConfigList({r + "/"}, {}), expected);
    // A resource folder named as the settings' folder itself is the user's choice.
    EXPECT_EQ(BuildConfigList({r + "/vignette/res/filters"}, {}),
              (std::vector<std::string>{"Empty", r + "/vignette/res/filters/pool.plist",
                                        r + "/vignette/res/filters/rules.plist"}));
    // Backslash paths are split into components as well.
    EXPECT_TRUE(IsInResourceFolder("C:\\m", "C:\\m\\face\\res\\p.plist"));
    // Here "res" is the last component, the entry's own name, and not a folder above it.
    EXPECT_FALSE(IsInResourceFolder("/m", "/m/face/res"));
}

// The entry "Empty" reads as the language's word for none.
TEST_F(ConfigListTest, ComboShowsTheLastThreeComponents) {
    // The destructor puts Chinese back however the test body is left, so later tests do not
    // inherit English.
    struct Restore {
        ~Restore() { SetUiLanguage(UiLanguage::Chinese); }
    } restore;
    for (const auto& [language, none] : {std::pair{UiLanguage::Chinese, "无"}, std::pair{UiLanguage::English, "None"}}) {
        SetUiLanguage(language);
        // Longer paths keep their last three components with their own separators, slash or
        // backslash; a path with fewer, such as "x.plist", is shown whole.
        EXPECT_EQ(ConfigDisplayNames({"Empty", "/home/u/materials/face/material.plist", "D:\\a\\b\\c\\d.plist",
                                      "x.plist"}),
                  (std::vector<std::string>{none, "materials/face/material.plist", "b\\c\\d.plist", "x.plist"}));
    }
}

TEST(ConfigFileTest, DroppedFilesAreAcceptedByTheLayersSuffixes) {
    struct Case { const char* path; std::vector<std::string> suffixes; bool accepted; };
    const Case cases[] = {
        {"/m/a.plist", {}, true},           // no suffixes: ".plist"
        {"/m/a.PLIST", {}, false},          // case-sensitive
        {"/m/a.json", {}, false},
        {"/m/a.json", {".plist", ".json"}, true},
        {"/m/anything.bin", {"*.*"}, true},
        {"/m/.plist", {".plist"}, false},   // a suffix alone is no file name
        {"/m/dir/", {"*.*"}, false},        // no file name at all
        {"C:\\m\\a.plist", {".plist"}, true},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed path tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(AcceptsConfigFile(c.path, c.suffixes), c.accepted) << c.path;
}

TEST(PartTypeLabelTest, LabelsByKind) {
    PartLabelFields beautify;
    beautify.typeCode = 5;
    // The label shows this as a percentage: 0.5 reads as 50.
    beautify.degree = 0.5f;
    beautify.fbType = 1;
    PartLabelFields sticker;
    sticker.typeCode = 0;
    // Only the file name, "frame.png", is expected in the label.
    sticker.texturePath = "res/glasses/frame.png";
    sticker.filterType = 3;
    sticker.locateMethod = 11;
    PartLabelFields filter;
    filter.typeCode = 2;
    PartLabelFields unknown;
    unknown.typeCode = 30;
    // Left at its defaults, which must read as an undefined kind, just like the unknown code 30.
    PartLabelFields base;
    PartLabelFields huge;
    huge.typeCode = 5;
    // As a percentage this is far beyond int, and converting such a float directly would be
    // undefined behaviour. The label is expected to stop at 2147483647, the largest int.
    huge.degree = 1e30f;
    EXPECT_EQ(PartTypeLabel(beautify), "美颜: 力度(50), 类型(1)");
    EXPECT_EQ(PartTypeLabel(sticker), "静态: frame.png, 叠加(3), 定位(11)");
    // A kind without details: its name, no colon with nothing after it.
    EXPECT_EQ(PartTypeLabel(filter), "滤镜");
    PartLabelFields model;
    model.typeCode = 3;
    EXPECT_EQ(PartTypeLabel(model), "3D模型");
    PartLabelFields fabby;
    fabby.typeCode = 15;
    EXPECT_EQ(PartTypeLabel(fabby), "百变背景");
    // The same sticker without a texture: its first detail goes away together with the comma that
    // followed it.
    PartLabelFields colour = sticker;
    colour.texturePath.clear();
    EXPECT_EQ(PartTypeLabel(colour), "静态: 叠加(3), 定位(11)");
    SetUiLanguage(UiLanguage::English);
    EXPECT_EQ(PartTypeLabel(model), "3D model");
    EXPECT_EQ(PartTypeLabel(fabby), "Background");
    // The expectations below are in Chinese again, and so are those of tests that run later in
    // this process.
    SetUiLanguage(UiLanguage::Chinese);
    EXPECT_EQ(PartTypeLabel(unknown), "未定义类型");
    EXPECT_EQ(PartTypeLabel(base), "未定义类型");
    EXPECT_EQ(PartTypeLabel(huge), "美颜: 力度(2147483647), 类型(0)");
    EXPECT_STREQ(PartKindName(29), "实时3D重建");
}

}  // namespace
}  // namespace Orvix
