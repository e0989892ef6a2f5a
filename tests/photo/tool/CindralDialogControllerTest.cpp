// The still-image dialog's logic without a view: captions, part panels, the whole-look
// slider and the selections a data exchange forgets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "photo/tool/CindralDialogController.h"
#include "shell/DataManager.h"

namespace Orvix {
namespace {

// Captions are looked up by control id on the class itself, while the part labels and the slider
// text come from an instance that got its language in the constructor, so both routes are checked
// in both languages.
TEST(CindralDialogController, CaptionsFollowTheLanguage) {
    struct Case {
        int id;
        const char* chinese;
        const char* english;
    };
    for (const Case& c : {Case{1002, "打开图片", "Open Picture"}, Case{1045, "编辑点", "Edit points"},
                          Case{1125, "Json载入", "Load Json"}, Case{1036, "妆容透明度:100", "Makeup Alpha:100"},
                          Case{1064, "海外", "Overseas"}, Case{1061, "半脸模式", "Half-face mode"}}) {
        EXPECT_STREQ(CindralDialogController::Caption(c.id, false), c.chinese) << c.id;
        EXPECT_STREQ(CindralDialogController::Caption(c.id, true), c.english) << c.id;
    }
    // EXPECT_STREQ counts a null pointer as different from any string, so an id without a caption
    // still has to return a real C string.
    EXPECT_STREQ(CindralDialogController::Caption(9999, true), "");
    CindralDialogController english(true), chinese(false);
    // Fatal on purpose, because the next line indexes this list. With 17 labels the last valid
    // index is 16, the one read from the Chinese list.
    ASSERT_EQ(english.PartLabels().size(), 17u);
    EXPECT_EQ(english.PartLabels()[1], "Lipstick");
    EXPECT_EQ(chinese.PartLabels()[16], "水印");
    EXPECT_EQ(english.MakeupAlphaLabel(55), "Makeup Alpha:55");
    EXPECT_EQ(chinese.MakeupAlphaLabel(55), "妆容透明度:55");
}

// The expected values fit alpha * (slider + 30) / 100, so 70 is the neutral slider position that
// leaves a strength as it is.
TEST(CindralDialogController, WholeLookSliderScalesEveryPosition) {
    struct Case {
        int slider, alpha, expected;
    };
    // For example, slider 100 turns 50 into 50 * 130 / 100 = 65, and slider 0 turns it into 50 *
    // 30 / 100 = 15. With 80 the product is 104, which is capped at 100. A strength of 0 stays 0.
    for (const Case& c : {Case{70, 80, 80}, Case{100, 80, 100}, Case{0, 50, 15}, Case{100, 50, 65}, Case{0, 0, 0}}) {
        EXPECT_EQ(CindralDialogController::WholeLookAlpha(c.slider, c.alpha), c.expected) << c.slider << "," << c.alpha;
    }
}

TEST(CindralDialogController, PartPanelsOfColourPositionsAndTheLipTypes) {
    CindralDialogController english(true);
    PartPanel lips = english.OnPartChanged(1);
    EXPECT_TRUE(lips.colourEnabled);
    // For the lips the colour list offers types instead of colours, so both its label and its
    // names differ from those of the other parts.
    EXPECT_EQ(lips.colourLabel, "Lipstick Type");
    EXPECT_EQ(lips.colourNames, (std::vector<std::string>{"Satin", "Glossy", "Matte", "Lips"}));
    // Parts count from 0, but part 1 sits at position 2. Do not mix the two numbers: the handlers
    // take the part, the getters the position.
    EXPECT_EQ(english.CurrentPosition(), 2);
    CindralDialogController chinese(false);
    EXPECT_EQ(chinese.OnPartChanged(9).colourLabel, "眼线颜色");
    EXPECT_EQ(chinese.OnPartChanged(2).colourLabel, "腮红颜色");
    const PartPanel foundation = chinese.OnPartChanged(0);
    EXPECT_FALSE(foundation.colourEnabled);
    // -1 stands for no selection, here and in the getters of the next test.
    EXPECT_EQ(foundation.localSelection, -1);
}

TEST(CindralDialogController, ADataExchangeForgetsTheSelections) {
    CindralDialogController dialog(false);
    dialog.OnPartChanged(2);
    // Part 2 is position 3, which is why the checks below ask for position 3.
    dialog.OnLocalMakeupChanged(3, 2, 0);
    EXPECT_EQ(dialog.SelectedMaterial(3), 3);
    EXPECT_EQ(dialog.SelectedColour(3), 0);
    dialog.OnMakeupAlpha(40, true, 0, 2);
    EXPECT_EQ(dialog.PositionAlpha(3), 40);
    // Showing the original is the data exchange meant by the test's name: it drops the material
    // and colour of position 3 and sets the current position back to 0.
    dialog.OnShowOriginal(true);
    EXPECT_EQ(dialog.SelectedMaterial(3), -1);
    EXPECT_EQ(dialog.SelectedColour(3), -1);
    EXPECT_EQ(dialog.CurrentPosition(), 0);
    // Coming back to the same part must not bring the old choice back into its panel.
    EXPECT_EQ(dialog.OnPartChanged(2).localSelection, -1);
    // Without a face the whole look does nothing.
    EXPECT_FALSE(dialog.OnWholeLookChanged(1, -1));
    EXPECT_FALSE(dialog.OnWholeLookChanged(-1, 0));
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// "目录载入" checks the folder's own name and its list, and keeps the folder in the settings
// of the working directory.
TEST(CindralDialogController, MaterialFolderMustBeNamedAndHoldItsList) {
    namespace fs = std::filesystem;
    // The working directory belongs to the whole process, so it is put back at the end. The checks
    // here are all EXPECT, so a failed one still reaches that line.
    const fs::path old = fs::current_path();
    const fs::path dir = fs::path(OV_TEST_OUTPUT_DIR) / "photo_tool_files" / "folders";
    fs::remove_all(dir);
    // Each folder gets its own parent, so the two names that differ only in case cannot collide on
    // a file system that ignores case.
    fs::create_directories(dir / "lower" / "makeupmaterial" / "MakingUpPlist");
    fs::create_directories(dir / "empty" / "MakeUpMaterial");
    fs::create_directories(dir / "good" / "MakeUpMaterial" / "MakingUpPlist");
    // This folder holds a proper list, so only the lower-case name can be the reason for refusing
    // it.
    std::ofstream((dir / "lower" / "makeupmaterial" / "MakingUpPlist" / "makeup.json").string()) << "[]";
    std::ofstream((dir / "good" / "MakeUpMaterial" / "MakingUpPlist" / "makeup.json").string()) << "[]";
    fs::current_path(dir);
    using Result = CindralDialogController::FolderResult;
    CindralDialogController dialog(false);
    std::vector<std::string> looks;
    EXPECT_EQ(dialog.LoadMaterialFolder((dir / "lower" / "makeupmaterial").string(), &looks), Result::WrongName);
    EXPECT_EQ(dialog.LoadMaterialFolder((dir / "empty" / "MakeUpMaterial").string(), &looks), Result::NoList);
    // The trailing slash must not hide the folder's name; std::filesystem gives an empty
    // filename() for such a path.
    EXPECT_EQ(dialog.LoadMaterialFolder((dir / "good" / "MakeUpMaterial/").string(), &looks), Result::Loaded);
    // A list without looks still yields one entry, the "无" (none) choice.
    EXPECT_EQ(looks, std::vector<std::string>{"无"});
    // What is kept is the subfolder with the list, ending in one slash, not the folder that was
    // passed in.
    EXPECT_EQ(DataManager::GetLastMakeupJsonFolder(), (dir / "good" / "MakeUpMaterial" / "MakingUpPlist").string() + "/");
    fs::current_path(old);
}

// The dialog opens with the list the user loaded last, by either button, ahead of the default
// list of the working directory; without one, the default list, else the folder an older
// setting kept.
TEST(CindralDialogController, TheListLoadedLastIsTheOneToOpenWith) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::path(OV_TEST_OUTPUT_DIR) / "photo_tool_files" / "start_list";
    const std::string json = (dir / "lists" / "mine.json").string();
    const std::string folder = (dir / "lists" / "MakeUpMaterial").string();
    const std::string folderList = folder + "/MakingUpPlist/makeup.json";
    // Relative, so it is found only from the working directory set for each case, and it is
    // expected back unchanged.
    const std::string defaultList = "MakeUpMaterial/MakingUpPlist/makeup.json";
    enum Step { Json, Folder, OldFolderSetting };
    const struct {
        std::vector<Step> steps;
        bool defaultThere;
        std::string path;
        // True when the path comes from the settings, false for the default list and when there is
        // no list.
        bool remembered;
    } cases[] = {
        {{}, false, "", false},
        {{}, true, defaultList, false},
        {{Json}, false, json, true},
        {{Json}, true, json, true},
        {{Folder}, true, folderList, true},
        {{Folder, Json}, false, json, true},
        {{Json, Folder}, false, folderList, true},
        {{OldFolderSetting}, false, folder + "/MakingUpPlist/makeup.json", true},
        {{OldFolderSetting}, true, defaultList, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.steps.size() << " steps, ending " << (c.steps.empty() ? -1 : c.steps.back())
                                          << (c.defaultThere ? ", default list there" : ""));
        // Leaves the folder of the previous case before deleting it; some systems refuse to remove
        // the current directory.
        fs::current_path(old);
        // Also removes what the previous case stored there, so its remembered list cannot decide
        // this one.
        fs::remove_all(dir);
        fs::create_directories(dir / "lists" / "MakeUpMaterial" / "MakingUpPlist");
        std::ofstream(json) << "[]";
        std::ofstream(folderList) << "[]";
        if (c.defaultThere) {
            fs::create_directories(dir / "MakeUpMaterial" / "MakingUpPlist");
            std::ofstream((dir / defaultList).string()) << "[]";
        }
        fs::current_path(dir);
        CindralDialogController dialog(true);
        for (Step step : c.steps) {
            std::string error;
            if (step == Json) dialog.LoadJsonFile(json, &error);
            if (step == Folder) {
                EXPECT_EQ(dialog.LoadMaterialFolder(folder, nullptr, &error), CindralDialogController::FolderResult::Loaded);
            }
            // Writes the folder setting directly, without a load through the dialog, to stand for
            // settings that hold nothing newer.
            if (step == OldFolderSetting) DataManager::SetLastMakeupJsonFolder(folder + "/MakingUpPlist/");
            // The result of LoadJsonFile is not looked at, so this is where a failed json step
            // shows up.
            EXPECT_EQ(error, "");
        }
        // Asked of the class, not of the dialog above, so the remembered list has to outlive the
        // instance that loaded it.
        const CindralDialogController::StartList start = CindralDialogController::ListToOpenWith(defaultList);
        EXPECT_EQ(start.path, c.path);
        EXPECT_EQ(start.remembered, c.remembered);
    }
    fs::current_path(old);
    EXPECT_EQ(CindralDialogController(true).ReloadFailedText("/a/b.json", "the file does not exist"),
              "The makeup list loaded last could not be loaded again: /a/b.json: the file does not exist");
    EXPECT_EQ(CindralDialogController(false).ReloadFailedText("/a/b.json", "文件不存在"),
              "上次载入的妆容列表无法再次载入: /a/b.json: 文件不存在");
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// The texts of failed loads and saves name the file and the reason in the dialog's
// language; a success never reads like a failure and the other way round.
TEST(CindralDialogController, FailureAndSaveTextsNameTheFile) {
    struct Case {
        bool english;
        const char* loadFailed;
        const char* saved;
        const char* saveFailed;
    };
    for (const Case& c : {Case{true, "Load failed: /a/b.json: bad", "Saved to /a/c.jpg", "Cannot save /a/c.jpg: full"},
                          Case{false, "载入失败: /a/b.json: bad", "已保存到 /a/c.jpg", "保存失败: /a/c.jpg: full"}}) {
        const CindralDialogController dialog(c.english);
        // "bad" is not a reason the dialog can translate, so it appears unchanged in the Chinese
        // text too.
        EXPECT_EQ(dialog.LoadFailedText("/a/b.json", "bad"), c.loadFailed);
        EXPECT_EQ(dialog.SavedText("/a/c.jpg"), c.saved);
        EXPECT_EQ(dialog.SaveFailedText("/a/c.jpg", "full"), c.saveFailed);
        EXPECT_EQ(dialog.LoadFailedText("/a/b.json", "bad").find("载入成功"), std::string::npos);
    }
    // The view's reasons (logged in English) in the dialog's language.
    EXPECT_EQ(CindralDialogController(false).SaveFailedText(
                  "/a/c.jpg", "the file cannot be written (no permission or no space)"),
              "保存失败: /a/c.jpg: 无法写入文件（没有权限或空间不足）");
    // In English the reason passes through as it was given.
    EXPECT_EQ(CindralDialogController(true).SaveFailedText("/a/c.jpg", "the folder does not exist"),
              "Cannot save /a/c.jpg: the folder does not exist");
    // Without a view there is nothing to save.
    CindralDialogController dialog(true);
    std::string error;
    // A refused save reports twice: through the return value and through the reason, which the
    // caller can show.
    EXPECT_FALSE(dialog.SavePicture("/tmp/x.jpg", &error));
    EXPECT_EQ(error, "no picture is open");
}

}  // namespace
}  // namespace Orvix
