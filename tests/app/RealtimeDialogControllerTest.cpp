/*
 * Drives the dialog controller against a fake view and a recording host. The fixture writes a
 * settings file and a small set of material folders; the tests then call the controller's handlers
 * as the dialog would, and compare the calls, switches and parts recorded by the view with the
 * controller's combos, part lists, status line and memory label. An outcome is steered by setting
 * the view's fields, such as loads or failure, ahead of the handler that meets them. The memory
 * tests put a local variable in place of the process's memory, so their numbers are exact.
 */
#include "app/controllers/RealtimeDialogController.h"

#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeLiveView.h"
#include "FileBytes.h"
#include "engine/StartupGlobals.h"
#include "shell/DataManager.h"
#include "shell/PrivateProfile.h"
#include "shell/UiText.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;
using Test::FakeLiveView;
using Test::FileBytes;

// Stands in for the dialog and only counts how often the memory warning is asked for, which lets
// the tests check that one crossing of the limit warns once.
class RecordingHost : public RealtimeDialogHost {
public:
    void ShowMemoryWarning() override { ++warnings; }
    int warnings = 0;
};

// Each test runs in its own working directory (the settings file lives there), with a
// material folder holding two makeup files and one background file.
class RealtimeDialogControllerTest : public ::testing::Test {
protected:
    // The steps depend on each other: folders and files first, then the working directory, then
    // the settings that name the folders, and the controller last.
    void SetUp() override {
        mOldDir = fs::current_path();
        mDir = fs::path(OV_TEST_OUTPUT_DIR) / "app_realtime" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would turn up in the folder scan and shift the combo
        // entries.
        fs::remove_all(mDir);
        // The folder b is made before a, so the order a, b expected in the combo cannot come from
        // the order of creation. The text file must be left out of the background's combo by its
        // suffix.
        for (const char* file : {"makeup/b/material.plist", "makeup/a/material.plist", "fabby/bg.plist",
                                 "fabby/readme.txt"}) {
            fs::create_directories((mDir / file).parent_path());
            std::ofstream(mDir / file) << "x";
        }
        // The settings file is found through the working directory, so the directory changes
        // before the first value is written. Otherwise the tests would share one file.
        fs::current_path(mDir);
        const std::string ini = StartupGlobals::kDataManagerIniFile;
        PrivateProfile::WriteString(ini, "MakeupConfiguration", "ConfigurationDirectoryNumber", "1");
        PrivateProfile::WriteString(ini, "MakeupConfiguration", "ConfigurationDirectory0", Path("makeup"));
        PrivateProfile::WriteString(ini, "FabbyConfiguration", "ConfigurationDirectoryNumber", "1");
        // The slash at the end checks the joining of folder and file name: the combo must hold one
        // slash before bg.plist, not two.
        PrivateProfile::WriteString(ini, "FabbyConfiguration", "ConfigurationDirectory0", Path("fabby") + "/");
        // A suffix count of zero is written for this layer, while the makeup section has no count.
        // Both layers are expected to list their .plist files.
        PrivateProfile::WriteString(ini, "FabbyConfiguration", "ConfigurationSuffixNumber", "0");
        PartListEntry sticker;
        sticker.fields.typeCode = 0;
        sticker.fields.texturePath = "res/frame.png";
        PartListEntry hidden;
        hidden.fields.typeCode = 5;
        // The degree is a fraction that the label shows in percent: 0.25 reads as strength 25.
        hidden.fields.degree = 0.25f;
        hidden.visible = false;
        // The tests expect these two entries, one ticked and one not, in the part list of a layer
        // after a successful load.
        mView.partsOnLoad = {sticker, hidden};
        // Init comes last because the combos are compared with the settings and the folders
        // without a further call to fill them.
        mController.Init(&mView, &mHost);
    }
    // The working directory belongs to the whole process, so a later test would start in this
    // test's folder if it were not put back.
    void TearDown() override { fs::current_path(mOldDir); }
    std::string Path(const std::string& sub) const { return (mDir / sub).string(); }

    fs::path mOldDir;
    fs::path mDir;
    FakeLiveView mView;
    RecordingHost mHost;
    RealtimeDialogController mController;
};

TEST_F(RealtimeDialogControllerTest, CombosAreFilledFromTheSettings) {
    // Entry 0 is not a file but the word "Empty", shown as 无. The files follow in sorted order,
    // each shown by the name of its configured folder and the path below it.
    EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Makeup),
              (std::vector<std::string>{"Empty", Path("makeup") + "/a/material.plist",
                                        Path("makeup") + "/b/material.plist"}));
    EXPECT_EQ(mController.ConfigComboTexts(ConfigLayer::Makeup),
              (std::vector<std::string>{"无", "makeup/a/material.plist", "makeup/b/material.plist"}));
    EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Fabby),
              (std::vector<std::string>{"Empty", Path("fabby") + "/bg.plist"}));  // no suffixes: .plist
    // The settings hold no section for the filter, and its combo still offers "Empty".
    EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Filter), std::vector<std::string>{"Empty"});
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) {
        EXPECT_EQ(mController.ConfigComboSelection(layer), 0);
        EXPECT_EQ(mController.CurrentConfig(layer), "Empty");
    }
    EXPECT_TRUE(mView.calls.empty());  // filling loads nothing
    // The view gets the quality as an index while the controller gives it by name: 2 goes with
    // Medium, and 4 with VeryLow in a later test.
    EXPECT_EQ(mView.quality, 2);
    EXPECT_EQ(mController.RecordQualityName(), "Medium");
    // Option 2 alone starts ticked, the one the view records under the name "preprocessed".
    EXPECT_EQ(mController.Options(), (std::array<bool, 5>{{false, false, true, false, false}}));
    EXPECT_EQ(mController.MemoryLabel(), "无效果");
}

TEST_F(RealtimeDialogControllerTest, SelectingLoadsAndEmptyClears) {
    mController.OnConfigComboChange(ConfigLayer::Makeup, 2);
    // A recorded call holds the verb, the layer's number and the path. Makeup is 0, Fabby 1 and
    // Filter 2 in these strings.
    EXPECT_EQ(mView.calls.back(), "Load 0 " + Path("makeup") + "/b/material.plist");
    EXPECT_EQ(mController.CurrentConfig(ConfigLayer::Makeup), Path("makeup") + "/b/material.plist");
    ASSERT_EQ(mController.PartList(ConfigLayer::Makeup).size(), 2u);
    // The label shows the picture's file name without its folder: res/frame.png becomes frame.png.
    EXPECT_EQ(mController.PartList(ConfigLayer::Makeup)[0].label, "静态: frame.png, 叠加(0), 定位(0)");
    EXPECT_TRUE(mController.PartList(ConfigLayer::Makeup)[0].ticked);
    EXPECT_FALSE(mController.PartList(ConfigLayer::Makeup)[1].ticked);
    EXPECT_TRUE(mController.Memory().Monitoring());

    // The combo holds three entries, so 3 is the first index past its end. Neither this index nor
    // -1 may reach the view, and the count of calls stays at 1.
    mController.OnConfigComboChange(ConfigLayer::Makeup, 3);  // outside the list: nothing
    mController.OnConfigComboChange(ConfigLayer::Makeup, -1);
    EXPECT_EQ(mView.calls.size(), 1u);

    mController.OnConfigComboChange(ConfigLayer::Makeup, 0);
    EXPECT_EQ(mView.calls.back(), "Clear 0");
    EXPECT_TRUE(mController.PartList(ConfigLayer::Makeup).empty());
    // Picking "Empty" also forgets the path, unlike OnClearLayer, which leaves it for a later
    // reload.
    EXPECT_EQ(mController.CurrentConfig(ConfigLayer::Makeup), "Empty");
}

// Whichever way a configuration loads, the combo names it: its entry of the list, else a new
// entry at the end for the file; "Empty" then clears it.
TEST_F(RealtimeDialogControllerTest, TheComboNamesWhatIsLoaded) {
    // One file is in a scanned folder and the other in a folder the settings do not name, so the
    // second can get into the combo only by being loaded.
    const std::string outside = Path("elsewhere/hat/material.plist"), listed = Path("makeup") + "/b/material.plist";
    fs::create_directories(mDir / "elsewhere" / "hat");
    std::ofstream(outside) << "x";
    // The three ways to load take different arguments. Wrapping each in a function of one path
    // lets the same checks run on all of them.
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> load;
    };
    const Case cases[] = {
        {"读配置文件", [&](const std::string& p) { return mController.OnConfigFileChosen(ConfigLayer::Makeup, p); }},
        {"dropped", [&](const std::string& p) { return mController.OnDropFiles(ConfigLayer::Makeup, {p}); }},
        {"at start", [&](const std::string& p) { return mController.SelectConfig(ConfigLayer::Makeup, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Init fills the combo anew. Without it the entry added for the outside file in the round
        // before would still be there, and the count of 3 below would fail.
        mController.Init(&mView, &mHost);
        ASSERT_TRUE(c.load(listed));
        EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Makeup), 2);
        EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Makeup).size(), 3u);
        ASSERT_TRUE(c.load(outside));
        EXPECT_EQ(mController.ConfigComboTexts(ConfigLayer::Makeup),
                  (std::vector<std::string>{"无", "makeup/a/material.plist", "makeup/b/material.plist",
                                            "elsewhere/hat/material.plist"}));
        EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Makeup), 3);
        ASSERT_TRUE(c.load(outside));  // loaded again: the one entry
        EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Makeup).size(), 4u);
        mController.OnConfigComboChange(ConfigLayer::Makeup, 0);
        EXPECT_EQ(mView.calls.back(), "Clear 0");
        EXPECT_EQ(mController.CurrentConfig(ConfigLayer::Makeup), "Empty");
        EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Makeup), 0);
        EXPECT_TRUE(mController.PartList(ConfigLayer::Makeup).empty());
    }
    // A file that did not load gets no entry.
    mView.loads = false;
    // The view is set to show nothing after the failure, so the combo has to stand at "Empty".
    mView.clearsOnFailure = true;
    {
        Orvix::Test::LogCapture log;
        EXPECT_FALSE(mController.OnConfigFileChosen(ConfigLayer::Makeup, Path("elsewhere/bad.plist")));
    }
    // These are the 4 entries the last round left: the path that failed did not become a fifth.
    EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Makeup).size(), 4u);
    EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Makeup), 0);
}

// What the dialog shows is taken up again: by the same dialog opened again (its view keeps
// the clip) or by one made anew (the clip opened again).
TEST_F(RealtimeDialogControllerTest, ASessionIsTakenUpAgain) {
    const std::string b = Path("makeup") + "/b/material.plist", bg = Path("fabby") + "/bg.plist";
    mController.OpenVideoFile("/clips/a.mp4");
    mController.OnConfigComboChange(ConfigLayer::Makeup, 2);
    mController.OnConfigComboChange(ConfigLayer::Fabby, 1);
    const RealtimeSession session = mController.Session();
    EXPECT_EQ(session.video, "/clips/a.mp4");
    EXPECT_FALSE(session.camera);
    // There is one slot for each layer in the order Makeup, Fabby, Filter. A layer with nothing
    // loaded gives an empty string here, not the word "Empty" that CurrentConfig returns.
    EXPECT_EQ(session.configs, (std::array<std::string, 3>{{b, bg, ""}}));
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "made anew" : "opened again");
        // A new view and a new controller in each round make sure that the recorded calls come
        // from Resume and that no selection is left from before.
        FakeLiveView view;
        view.partsOnLoad = mView.partsOnLoad;
        RealtimeDialogController again;
        again.Init(&view, &mHost);
        again.Resume(session, reopen);
        std::vector<std::string> expected = {"Load 0 " + b, "Load 1 " + bg};
        // The clip is opened ahead of the loads. Without reopen no open call is made, and the
        // empty filter slot causes no call in either round.
        if (reopen) expected.insert(expected.begin(), "OpenVideo /clips/a.mp4");
        EXPECT_EQ(view.calls, expected);
        EXPECT_EQ(again.ConfigComboSelection(ConfigLayer::Makeup), 2);
        EXPECT_EQ(again.Session().configs, session.configs);
    }
    // A cleared layer is not taken up.
    mController.OnClearLayer(ConfigLayer::Fabby);
    // The path of a cleared layer is still kept for a reload, but the session must not hand it on,
    // or taking it up would bring back an effect the user had removed.
    EXPECT_EQ(mController.Session().configs[1], "");
}

TEST_F(RealtimeDialogControllerTest, PartTicksFollowSelectionAndSelectAll) {
    mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
    // Entry 1 starts hidden, so this click ticks it. The controller's item and the view's part
    // have to change together.
    mController.OnPartListChange(ConfigLayer::Makeup, 1);
    EXPECT_TRUE(mController.PartList(ConfigLayer::Makeup)[1].ticked);
    EXPECT_TRUE(mView.parts[ConfigLayer::Makeup][1].visible);
    mController.OnPartListChange(ConfigLayer::Makeup, 5);  // no such entry
    // The flag is the opposite of the visibility: true hides every part of the layer and false
    // shows them all, whatever their ticks were before.
    mController.OnClearSelectAll(true);
    for (const PartListEntry& part : mView.parts[ConfigLayer::Makeup]) EXPECT_FALSE(part.visible);
    for (const PartListItem& item : mController.PartList(ConfigLayer::Makeup)) EXPECT_FALSE(item.ticked);
    mController.OnClearSelectAll(false);
    for (const PartListEntry& part : mView.parts[ConfigLayer::Makeup]) EXPECT_TRUE(part.visible);
    // Three changes took effect: one tick, all off and all on. A lower bound is used because a
    // load may redraw as well.
    EXPECT_GE(mView.redraws, 3);
}

TEST_F(RealtimeDialogControllerTest, ClearKeepsTheCurrentPathForReload) {
    mController.OnConfigComboChange(ConfigLayer::Fabby, 1);
    // The combo goes to "Empty" and the part list is emptied, but the path stays behind, which is
    // what OnReload then loads.
    mController.OnClearLayer(ConfigLayer::Fabby);
    EXPECT_EQ(mView.calls.back(), "Clear 1");
    EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Fabby), 0);
    EXPECT_TRUE(mController.PartList(ConfigLayer::Fabby).empty());
    mController.OnReload(ConfigLayer::Fabby);
    EXPECT_EQ(mView.calls.back(), "Load 1 " + Path("fabby") + "/bg.plist");
    EXPECT_EQ(mController.PartList(ConfigLayer::Fabby).size(), 2u);
}

TEST_F(RealtimeDialogControllerTest, DroppedFilesLoadTheLastAcceptedOne) {
    Orvix::Test::LogCapture log;
    // Three files that pass the check give a single load, that of the last one. The remembered
    // folder is the last file's too, with its closing slash.
    EXPECT_TRUE(mController.OnDropFiles(ConfigLayer::Filter, {"/x/one.plist", "/x/two.plist", "/y/three.plist"}));
    EXPECT_EQ(mView.calls, std::vector<std::string>{"Load 2 /y/three.plist"});
    EXPECT_EQ(DataManager::GetLastFilterConfigDirectory(), "/y/");
    // The video at the end makes the whole drop fail: three.plist ahead of it would pass alone,
    // yet the view is not asked to load it.
    EXPECT_FALSE(mController.OnDropFiles(ConfigLayer::Makeup, {"/y/three.plist", "/z/video.mp4"}));
    EXPECT_TRUE(log.HasError({"/z/video.mp4", ".plist"}));
    EXPECT_FALSE(mController.OnDropFiles(ConfigLayer::Makeup, {}));
    EXPECT_EQ(mView.calls.size(), 1u);
    // A refused drop must not be remembered as the last folder used for the layer.
    EXPECT_EQ(DataManager::GetLastMakeupConfigDirectory(), "");
}

// A message from another process loads as makeup when it passes the checks of a dropped file;
// the settings file changes only after a load that succeeded.
TEST_F(RealtimeDialogControllerTest, AnotherProcessesPathLoadsAsMakeup) {
    using namespace std::string_literals;
    struct Case {
        std::string received;
        bool viewLoads;
        bool loaded;
        std::string loadCall;  // the view's call, empty when the view is not asked
        std::string refusal;   // fragment of the logged error when the message is refused
    };
    const Case cases[] = {
        {"/m/sent/material.plist\n", true, true, "Load 0 /m/sent/material.plist", ""},
        {"/m/sent/clip.mp4", true, false, "", "/m/sent/clip.mp4: not a configuration file (accepted: .plist)"},
        {"/m/other/material.plist.exe\0"s, true, false, "", "/m/other/material.plist.exe: not a configuration"},
        {"/m/broken/material.plist", false, false, "Load 0 /m/broken/material.plist", ""},
        {"\n", true, false, "", "empty path"},
        {"/m/next/material.plist", true, true, "Load 0 /m/next/material.plist", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        // A capture made inside the loop keeps the log of each case apart, so a refusal logged by
        // an earlier case cannot satisfy a later check.
        Orvix::Test::LogCapture log;
        // The whole file is compared byte for byte, which shows a change of any setting and not
        // just of the makeup folder.
        const std::string iniBefore = FileBytes(StartupGlobals::kDataManagerIniFile);
        const std::string currentBefore = mController.CurrentConfig(ConfigLayer::Makeup);
        mView.calls.clear();
        // This matters only for messages that pass the checks. A refused one ends before the view
        // is asked, which the empty loadCall of those cases verifies.
        mView.loads = c.viewLoads;
        EXPECT_EQ(mController.OnConfigPathMessage(c.received), c.loaded);
        EXPECT_EQ(mView.calls, c.loadCall.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.loadCall});
        if (c.loaded) {
            // The path is cut from the expected call and not from the received text, which may
            // still carry the newline that ends a message.
            const std::string path = c.loadCall.substr(std::string("Load 0 ").size());
            // The folder runs up to and including the last slash: /m/sent/material.plist gives
            // /m/sent/.
            EXPECT_EQ(DataManager::GetLastMakeupConfigDirectory(), path.substr(0, path.rfind('/') + 1));
            EXPECT_EQ(mController.PartList(ConfigLayer::Makeup).size(), 2u);
        } else {
            EXPECT_EQ(FileBytes(StartupGlobals::kDataManagerIniFile), iniBefore);
        }
        // The current configuration is compared for refused messages only. The path under
        // /m/broken passes the checks and fails in the view, so it has no refusal text and is not
        // held to this.
        if (!c.refusal.empty()) {
            EXPECT_TRUE(log.HasError({"message refused", c.refusal})) << log.Dump();
            EXPECT_EQ(mController.CurrentConfig(ConfigLayer::Makeup), currentBefore);
        }
    }
    // A file chosen in the file dialog keeps its folder even when the load fails.
    mView.loads = false;
    EXPECT_FALSE(mController.OnConfigFileChosen(ConfigLayer::Makeup, "/m/broken.plist"));
    EXPECT_EQ(DataManager::GetLastMakeupConfigDirectory(), "/m/");  // kept even when the load failed
}

TEST_F(RealtimeDialogControllerTest, SourcesButtonsAndTimers) {
    EXPECT_FALSE(mController.FrameTimerRunning());
    mController.OnRestart();  // no source: nothing
    EXPECT_TRUE(mView.calls.empty());
    EXPECT_FALSE(mController.FrameTimerRunning());
    mController.OnPauseResume();  // before any source: caption only
    // The caption names what the next click does, not the present state: 开始 after a pause, and 暂停
    // once running again.
    EXPECT_STREQ(mController.PauseCaption(), "开始");
    mController.OnPauseResume();
    EXPECT_STREQ(mController.PauseCaption(), "暂停");

    // An open that fails still disables the camera button and starts the frame timer. Only the
    // tooltip depends on success and stays empty.
    mView.videoOpens = false;
    EXPECT_FALSE(mController.OpenVideoFile("/v/broken.mp4"));
    EXPECT_FALSE(mController.CameraButtonEnabled());  // also when the open fails
    EXPECT_TRUE(mController.FrameTimerRunning());
    EXPECT_TRUE(mController.VideoTooltip().empty());
    mView.videoOpens = true;
    mController.OnOpenVideo("/v/clip.mp4");
    // Only the path and the size are compared, so the title in front of them is free to change.
    EXPECT_NE(mController.VideoTooltip().find("/v/clip.mp4，尺寸：640x480"), std::string::npos);
    EXPECT_EQ(DataManager::GetLastVideoDirectory(), "/v/");

    mController.OnFrameTimer();
    EXPECT_EQ(mView.frames, 1);
    mController.OnPauseResume();
    EXPECT_FALSE(mController.FrameTimerRunning());
    // A timer tick that still arrives while paused must not produce a frame: the count stays at 1.
    mController.OnFrameTimer();
    EXPECT_EQ(mView.frames, 1);
    mController.OnRestart();  // paused: the source restarts, the timer stays off
    EXPECT_EQ(mView.calls.back(), "RestartSource");
    EXPECT_FALSE(mController.FrameTimerRunning());
    // Resuming first shows the other half of the rule: a restart leaves the timer as the pause
    // state has it, off above and running here.
    mController.OnPauseResume();
    mController.OnRestart();
    EXPECT_TRUE(mController.FrameTimerRunning());

    mController.OnOpenCamera();
    // With a camera open, both ways to bring in a video are shut: the button and the drop onto the
    // view.
    EXPECT_FALSE(mController.VideoButtonEnabled());
    EXPECT_FALSE(mController.ViewAcceptsDrops());
    // The view has a switch of its own for drops, so the controller's answer alone is not enough.
    EXPECT_FALSE(mView.switches["drops"]);
}

TEST_F(RealtimeDialogControllerTest, SwitchesOptionsRecordingAndQuality) {
    mController.OnShowOriginal(true);
    mController.OnFeaturePoints(true);
    EXPECT_TRUE(mView.switches["original"]);
    EXPECT_TRUE(mView.switches["points"]);
    mController.OnShowOriginal(false);
    EXPECT_FALSE(mView.switches["original"]);
    // The position in this array is the option's index, as passed to OnOptionChange.
    const char* names[] = {"eraser", "segmentation", "preprocessed", "touch", "hands"};
    for (int i = 0; i < 5; ++i) {
        // Each option is set to the opposite of its start value: only option 2 starts ticked, and
        // it alone gets false here. Every call is therefore a real change.
        mController.OnOptionChange(i, i != 2);
        EXPECT_EQ(mView.switches[names[i]], i != 2) << names[i];
    }
    mController.OnOptionChange(5, true);
    // Looking up with count does not insert the key, while the square brackets used above would
    // create it with the value false.
    EXPECT_EQ(mView.switches.count("option5"), 0u);

    EXPECT_STREQ(mController.RecordCaption(), "录制");
    mController.OnRecord("");  // cancelled folder dialog
    EXPECT_FALSE(mView.recording);
    mController.OnRecord("/out");
    EXPECT_EQ(mView.calls.back(), "StartRecord /out");
    EXPECT_STREQ(mController.RecordCaption(), "结束");
    // The same handler stops a running recording. It needs no folder for that, so the empty string
    // does not mean a cancelled dialog here.
    mController.OnRecord("");
    EXPECT_EQ(mView.calls.back(), "StopRecord");
    EXPECT_STREQ(mController.RecordCaption(), "录制");

    mController.OnRecordQualityChange("VeryLow");
    EXPECT_EQ(mView.quality, 4);
    // An unknown name changes nothing: the view keeps index 4 and the controller still reports
    // VeryLow.
    mController.OnRecordQualityChange("Bogus");
    EXPECT_EQ(mView.quality, 4);
    EXPECT_EQ(mController.RecordQualityName(), "VeryLow");
}

TEST_F(RealtimeDialogControllerTest, JsonMaterialListFillsTheMakeupComboWithNumberedEntries) {
    // A list the view cannot read leaves the combo as it was.
    EXPECT_FALSE(mController.OnMaterialListChosen(Path("lists/none.json")));
    EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Makeup).front(), "Empty");

    mView.materialNames = {"00042_玫瑰", "00007_Plain", "00009_Dusk"};
    // The combo is moved off entry 0 first, so that the selection of 0 expected after the list is
    // read shows a real reset.
    mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
    ASSERT_TRUE(mController.OnMaterialListChosen(Path("lists/makeups.json")));
    EXPECT_EQ(mView.calls.back(), "LoadMaterialList " + Path("lists/makeups.json")) << "nothing loaded yet";
    // The path of an entry is its position in the list, and the name from the list serves as text
    // only. No "Empty" entry is put in front, so index 2 below is the third material, 2.json.
    EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Makeup),
              (std::vector<std::string>{"0.json", "1.json", "2.json"}));
    EXPECT_EQ(mController.ConfigComboTexts(ConfigLayer::Makeup), mView.materialNames);
    EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Makeup), 0);
    EXPECT_EQ(DataManager::GetLastMakeupJson(), Path("lists") + "/");

    mController.OnConfigComboChange(ConfigLayer::Makeup, 2);
    EXPECT_EQ(mView.calls.back(), "Load 0 2.json");
    EXPECT_EQ(mController.PartList(ConfigLayer::Makeup).size(), 2u);

    // Filling the combos from the settings again brings the configuration files back.
    mController.FillConfigCombo(ConfigLayer::Makeup);
    EXPECT_EQ(mController.ConfigComboTexts(ConfigLayer::Makeup).front(), "无");
}

TEST_F(RealtimeDialogControllerTest, ResetViewResetsAndRedraws) {
    // Counting from here leaves out redraws made during the setup.
    const int redraws = mView.redraws;
    mController.OnResetView();
    EXPECT_EQ(mView.calls.back(), "ResetView");
    EXPECT_EQ(mView.redraws, redraws + 1);
}

// The label measures each load: what the process held before the dialog, videos opened
// meanwhile and the growth after the load are not the effect's.
TEST_F(RealtimeDialogControllerTest, MemoryLabelMeasuresTheLoadOnly) {
    // The reader returns KB, so a factor of 1024 turns MB into this unit throughout the memory
    // tests.
    long long rss = 2000 * 1024;  // the process is far over the limit already
    // The variable is captured by reference: changing it later in the test is what the
    // controller's next reading sees.
    mController.SetMemoryReader([&rss] { return rss; });
    mView.frameShown = true;
    // The video memory does not start at zero, so a measure that took off the total instead of its
    // growth would give a wrong result.
    mView.videoKB = 4000;  // videos opened before
    mController.OnMemoryTimer();
    EXPECT_EQ(mController.MemoryLabel(), "无效果");
    EXPECT_FALSE(mController.MemoryLabelRed());
    mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
    rss += 5 * 1024 + 30 * 1024;  // the effect's 5 MB and a 30 MB video opened meanwhile
    // The process grows by 35 MB and the videos by 30 MB of that, which leaves 5 MB for the
    // effect.
    mView.videoKB += 30 * 1024;
    // A load is measured at its second tick with frames shown, so one tick would leave the label
    // without a number.
    mController.OnMemoryTimer();
    mController.OnMemoryTimer();
    EXPECT_EQ(mController.MemoryLabel(), "5 M");
    rss += 500 * 1024;  // the process grows on
    mController.OnMemoryTimer();
    EXPECT_EQ(mController.MemoryLabel(), "5 M");
    EXPECT_FALSE(mController.MemoryLabelRed());
    // The limit applies to what the effects took. The process itself stands far above 2000 MB by
    // now and still causes no warning.
    EXPECT_EQ(mHost.warnings, 0);
    // "Empty": no effect again.
    mController.OnConfigComboChange(ConfigLayer::Makeup, 0);
    mController.OnMemoryTimer();
    EXPECT_EQ(mController.MemoryLabel(), "无效果");
}

TEST_F(RealtimeDialogControllerTest, MemoryTimerWarnsOnceOverTheLimit) {
    long long rss = 500 * 1024;
    mController.SetMemoryReader([&rss] { return rss; });
    mView.frameShown = true;
    mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
    rss += 101 * 1024;
    // The second tick measures 101 MB and warns, since that is over the limit of 100 MB. The two
    // ticks after it find the label still red and must not warn again.
    for (int tick = 0; tick < 4; ++tick) mController.OnMemoryTimer();
    EXPECT_EQ(mController.MemoryLabel(), "101 M");
    EXPECT_TRUE(mController.MemoryLabelRed());
    EXPECT_EQ(mHost.warnings, 1);
    // Cleared with "清空": not red; nothing loaded.
    mController.OnClearLayer(ConfigLayer::Makeup);
    mController.OnMemoryTimer();
    EXPECT_FALSE(mController.MemoryLabelRed());
    EXPECT_EQ(mController.MemoryLabel(), "无效果");
}

// The warning box's two buttons differ: keeping leaves every effect loaded; removing clears
// the layer loaded last (in the view and in the label), not another.
TEST_F(RealtimeDialogControllerTest, MemoryWarningKeepsOrRemovesTheLastEffect) {
    long long rss = 500 * 1024;
    mController.SetMemoryReader([&rss] { return rss; });
    mView.frameShown = true;
    mController.OnConfigComboChange(ConfigLayer::Fabby, 1);
    rss += 40 * 1024;
    // The background is measured before the makeup load begins, so it is charged exactly 40 MB and
    // stays under the limit.
    for (int tick = 0; tick < 3; ++tick) mController.OnMemoryTimer();
    mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
    rss += 70 * 1024;
    for (int tick = 0; tick < 3; ++tick) mController.OnMemoryTimer();
    EXPECT_EQ(mController.MemoryLabel(), "110 M");
    EXPECT_EQ(mHost.warnings, 1);
    mView.calls.clear();
    // The result says whether an effect was removed. Keeping returns false and touches neither the
    // view nor the label.
    EXPECT_FALSE(mController.OnMemoryWarningAnswer(false));
    EXPECT_TRUE(mView.calls.empty());
    EXPECT_EQ(mController.MemoryLabel(), "110 M");
    EXPECT_TRUE(mController.OnMemoryWarningAnswer(true));
    EXPECT_EQ(mView.calls, (std::vector<std::string>{"Clear 0"})) << "the makeup was loaded last";
    EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Makeup), 0);
    // Only the makeup's 70 MB leave the sum of 110 MB. What the background was charged stays as
    // measured.
    EXPECT_EQ(mController.MemoryLabel(), "40 M");
    EXPECT_FALSE(mController.MemoryLabelRed());
    EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Fabby), 1) << "the background stays";
    // With the makeup gone, the background is the last layer that still holds an effect, so a
    // second removal takes it. The third finds no layer and returns false.
    EXPECT_TRUE(mController.OnMemoryWarningAnswer(true));
    EXPECT_EQ(mView.calls.back(), "Clear 1");
    EXPECT_FALSE(mController.OnMemoryWarningAnswer(true)) << "nothing left to remove";
}

// A failed load is told naming the file and the reason; the combo then names what the view
// shows: the previous configuration when the view kept it, "Empty" when it shows none. A load
// that logged errors but loaded (a missing picture) is told too.
TEST_F(RealtimeDialogControllerTest, LoadFailuresAreToldAndTheComboFollowsTheView) {
    Orvix::Test::LogCapture log;
    const std::string a = Path("makeup") + "/a/material.plist", b = Path("makeup") + "/b/material.plist";
    mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
    EXPECT_FALSE(mController.StatusIsError());
    EXPECT_EQ(mController.StatusText(), "已载入：" + a + "；请打开视频或摄像头查看效果");

    // The first field decides what the view does on failure: false keeps the configuration it
    // showed, true leaves it empty. The next two are the reason the view gives and the words the
    // status line must use for it.
    struct Case {
        bool clears;
        const char* reason;
        const char* told;
        int selection;
        std::string current;
        size_t parts;
    };
    // A view that kept its effect gives entry 1, path a and its 2 parts. A view that was emptied
    // gives entry 0 and no parts, while the current path is already b, the file that failed.
    const Case cases[] = {
        {false, "no such file", "文件不存在", 1, a, 2},
        {true, "the material holds no effect part", "文件中没有可用的效果部件", 0, b, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each round first loads a, so that the view has something to keep or to lose when b
        // fails.
        mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
        mView.loads = false;
        mView.clearsOnFailure = c.clears;
        mView.failure = c.reason;
        mController.OnConfigComboChange(ConfigLayer::Makeup, 2);
        EXPECT_TRUE(mController.StatusIsError());
        // The path once: the reason does not repeat it.
        EXPECT_EQ(mController.StatusText(), "无法载入配置文件 " + b + "：" + c.told);
        EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Makeup), c.selection);
        EXPECT_EQ(mController.CurrentConfig(ConfigLayer::Makeup), c.current);
        EXPECT_EQ(mController.PartList(ConfigLayer::Makeup).size(), c.parts);
        // These are put back for the next round, whose first load has to succeed.
        mView.loads = true;
        mView.failure.clear();
    }

    // Loaded, with an error on the way.
    mView.failure = "LoadTextureFromFile(): /m/res/glasses.png: cannot be read";
    // The load succeeds although the view reports a failure text. The result is then true and the
    // parts are listed, but the status line still counts as an error.
    EXPECT_TRUE(mController.OnConfigFileChosen(ConfigLayer::Makeup, a));
    EXPECT_TRUE(mController.StatusIsError());
    EXPECT_NE(mController.StatusText().find("配置文件 " + a + " 载入不完整"), std::string::npos);
    EXPECT_EQ(mController.PartList(ConfigLayer::Makeup).size(), 2u);

    // A shader the compiler refused: the shader file and the compiler's line, not the
    // loader's summary lines that follow it.
    mView.failure.clear();
    mView.logged = {"Could not compile shader 35632 (/m/shaders/vignette.fs):\n0:11(43): error: `uGain' undeclared\n",
                    "Error ret = -2 info:ERROR in load pixel shader! glGetError = 0", "ERROR in load pixel shader!"};
    EXPECT_TRUE(mController.OnConfigFileChosen(ConfigLayer::Makeup, a));
    EXPECT_TRUE(mController.StatusIsError());
    EXPECT_NE(mController.StatusText().find("着色器 /m/shaders/vignette.fs 第 11 行第 43 列无法编译：`uGain' undeclared"),
              std::string::npos)
        << mController.StatusText();
    EXPECT_EQ(mController.StatusText().find("ERROR in load"), std::string::npos) << mController.StatusText();
    mView.logged.clear();
}

TEST_F(RealtimeDialogControllerTest, AMaterialThatReadsThePersonMaskTicksSegmentation) {
    const std::string a = Path("makeup") + "/a/material.plist";
    // Apart from the flag, this entry has default values, so nothing but the flag can tick the
    // option.
    PartListEntry figure;
    figure.readsPersonMask = true;
    const auto plain = mView.partsOnLoad;
    // One part of two reads the mask, which is enough to switch segmentation on.
    mView.partsOnLoad = {plain[0], figure};
    ASSERT_FALSE(mController.Options()[RealtimeDialogController::kSegmentationOption]);
    EXPECT_TRUE(mController.LoadConfig(ConfigLayer::Makeup, a));
    EXPECT_TRUE(mController.Options()[RealtimeDialogController::kSegmentationOption]);
    // The tick in the dialog and the switch in the view are separate, and the load has to set
    // both.
    EXPECT_TRUE(mView.switches["segmentation"]);
    EXPECT_FALSE(mController.StatusIsError());
    EXPECT_NE(mController.StatusText().find("已勾选“实时抠图”"), std::string::npos) << mController.StatusText();

    // The user unticks it: it stays off until a material that needs it is loaded again.
    mController.OnOptionChange(RealtimeDialogController::kSegmentationOption, false);
    EXPECT_FALSE(mView.switches["segmentation"]);
    // A material without such a part must leave the option as the user set it, both in its value
    // and in the status line.
    mView.partsOnLoad = plain;
    EXPECT_TRUE(mController.LoadConfig(ConfigLayer::Makeup, a));
    EXPECT_FALSE(mController.Options()[RealtimeDialogController::kSegmentationOption]);
    EXPECT_EQ(mController.StatusText().find("实时抠图"), std::string::npos);
    mView.partsOnLoad = {figure};
    // The rule holds for other layers too: here the part arrives with a background.
    EXPECT_TRUE(mController.LoadConfig(ConfigLayer::Fabby, a));
    EXPECT_TRUE(mView.switches["segmentation"]);

    // Already on: nothing more is said.
    EXPECT_TRUE(mController.LoadConfig(ConfigLayer::Makeup, a));
    // The status line mentions the option only when the load changed it. It is on from the load
    // before, so the text must be absent.
    EXPECT_EQ(mController.StatusText().find("实时抠图"), std::string::npos);
    EXPECT_TRUE(mView.switches["segmentation"]);
}

TEST_F(RealtimeDialogControllerTest, AFailedCameraKeepsVideosOpenable) {
    Orvix::Test::LogCapture log;
    mView.cameraOpens = false;
    mView.cameraFailure = "VideoCaptureOpenCV::Open(): camera 0: no camera could be opened";
    // The switch is set by hand, because it would read as false if never written and the check
    // below could not show that the failed open left it alone.
    mView.switches["drops"] = true;
    EXPECT_FALSE(mController.OnOpenCamera());
    EXPECT_TRUE(mController.VideoButtonEnabled());
    EXPECT_TRUE(mController.ViewAcceptsDrops());
    EXPECT_TRUE(mView.switches["drops"]);
    EXPECT_TRUE(mController.StatusIsError());
    // The reason in the dialog's language, without the log's name of the device.
    EXPECT_EQ(mController.StatusText(), "无法打开摄像头：没有可用的摄像头；仍可打开视频");
    // The next action replaces the error: the status line reports the clip and no longer the
    // camera.
    EXPECT_TRUE(mController.OpenVideoFile("/v/clip.mp4"));
    EXPECT_EQ(mController.StatusText(), "已打开视频：/v/clip.mp4");
}

// With English chosen every text the dialog takes from the controller is English: captions,
// options, qualities, status lines with their reasons, part labels, the memory label, the
// tooltip. A reason the tables do not know and that is not English sends the user to the log.
TEST_F(RealtimeDialogControllerTest, EnglishTextsWhenEnglishIsChosen) {
    Orvix::Test::LogCapture log;
    // The language is global, not a property of the controller. This one was set up in Chinese and
    // must still answer in English, so its texts have to follow the language of the moment.
    SetUiLanguage(UiLanguage::English);
    // The destructor puts the language back on every way out of the test, since the other tests
    // compare Chinese texts.
    struct Restore {
        ~Restore() { SetUiLanguage(UiLanguage::Chinese); }
    } restore;
    // The captions are copied into strings so that the comparison looks at their characters and
    // not at pointers.
    std::vector<std::string> texts{mController.PauseCaption(), mController.RecordCaption(), mController.MemoryLabel()};
    EXPECT_EQ(texts, (std::vector<std::string>{"Pause", "Record", "No effect"}));
    EXPECT_EQ(RealtimeDialogController::OptionNames(),
              (std::vector<std::string>{"Eraser", "Live segmentation", "Pre-processed segmentation", "Mouse touch",
                                        "Hand gestures"}));
    EXPECT_EQ(RealtimeDialogController::RecordQualityLabel("VeryHigh"), "Very high");

    const std::string a = Path("makeup") + "/a/material.plist", b = Path("makeup") + "/b/material.plist";
    mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
    EXPECT_EQ(mController.StatusText(), "Loaded: " + a + "; open a video or the camera to see it");
    EXPECT_EQ(mController.PartList(ConfigLayer::Makeup)[0].label, "Static: frame.png, blend (0), locate (0)");
    EXPECT_EQ(mController.PartList(ConfigLayer::Makeup)[1].label, "Beautify: strength (25), type (0)");

    struct Case {
        std::string failure;
        std::string status;
    };
    const Case cases[] = {
        {"no such file", "Cannot load the configuration file " + b + ": file not found"},
        {"not a material file",
         "Cannot load the configuration file " + b + ": not a configuration file"},
        {"配置文件中未发现FacePart键 (" + b + ")", "Cannot load the configuration file " + b + ": details are in the log"},
    };
    // The makeup loaded above stays selected as entry 1, and each case tries to replace it with b
    // and fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        mView.loads = false;
        mView.failure = c.failure;
        mController.OnConfigComboChange(ConfigLayer::Makeup, 2);
        EXPECT_EQ(mController.StatusText(), c.status);
        // The path is part of the status line, so this also needs an output folder without Chinese
        // characters in its name.
        EXPECT_FALSE(ContainsCjk(mController.StatusText()));
        mView.loads = true;
        mView.failure.clear();
    }

    mView.cameraOpens = false;
    mView.cameraFailure = "VideoCaptureOpenCV::Open(): camera 0: no camera could be opened";
    mController.OnOpenCamera();
    EXPECT_EQ(mController.StatusText(), "Cannot open the camera: no camera is available; videos can still be opened");
    EXPECT_TRUE(mController.OpenVideoFile("/v/clip.mp4"));
    EXPECT_EQ(mController.StatusText(), "Opened video: /v/clip.mp4");
    EXPECT_EQ(mController.VideoTooltip(), "Solvane real-time effects: /v/clip.mp4, size: 640x480");
}

// Before a video or the camera opens the view is black: the status line says what to open,
// in the dialog's language, also after a material loaded; once a source is open it does not.
TEST_F(RealtimeDialogControllerTest, BeforeASourceOpensTheLineSaysWhatToOpen) {
    const std::string a = Path("makeup") + "/a/material.plist";
    struct Case {
        UiLanguage language;
        std::string hint, loadedNoSource, loaded;
    };
    const Case cases[] = {
        {UiLanguage::Chinese, "请打开视频或摄像头，再选择妆容", "已载入：" + a + "；请打开视频或摄像头查看效果",
         "已载入：" + a},
        {UiLanguage::English, "Open a video or the camera, then choose a makeup",
         "Loaded: " + a + "; open a video or the camera to see it", "Loaded: " + a},
    };
    for (const Case& c : cases) {
        SetUiLanguage(c.language);
        // A new controller has no source open yet, whereas the one of the round before ended with
        // a clip. It is also set up after the language was chosen, so its first hint is in that
        // language.
        RealtimeDialogController controller;
        controller.Init(&mView, &mHost);
        EXPECT_EQ(controller.StatusText(), c.hint);
        EXPECT_FALSE(controller.StatusIsError());
        EXPECT_TRUE(controller.LoadConfig(ConfigLayer::Makeup, a));
        EXPECT_EQ(controller.StatusText(), c.loadedNoSource);
        EXPECT_TRUE(controller.OpenVideoFile("/v/clip.mp4"));
        // The same file is loaded a second time with the clip open. The two status lines may
        // differ only by the hint.
        EXPECT_TRUE(controller.LoadConfig(ConfigLayer::Makeup, a));
        EXPECT_EQ(controller.StatusText(), c.loaded);
        // Chinese characters are fine in the Chinese round, so the check can fail in the English
        // one only.
        EXPECT_FALSE(ContainsCjk(controller.StatusText()) && c.language == UiLanguage::English);
    }
    // The language outlives this test and has to be Chinese again for the others.
    SetUiLanguage(UiLanguage::Chinese);
}

// The load is measured once the view has drawn frames with it, not before the first one.
TEST_F(RealtimeDialogControllerTest, TheMemoryIsMeasuredAfterFramesWereShown) {
    long long rss = 300 * 1024;
    mController.SetMemoryReader([&rss] { return rss; });
    mController.OnConfigComboChange(ConfigLayer::Makeup, 1);
    rss += 2 * 1024;
    // Two ticks would be enough to measure a load, and would give 2 M here, if no frames were
    // needed.
    mController.OnMemoryTimer();
    mController.OnMemoryTimer();
    EXPECT_EQ(mController.MemoryLabel(), "低于1M");  // no frame yet: not measured
    rss += 6 * 1024;  // the first frames make the effect's textures
    mView.frameShown = true;
    // The growth counts from the start of the load, so the 2 MB from before the first frame and
    // the 6 MB that came with it add up to 8 MB.
    mController.OnMemoryTimer();
    mController.OnMemoryTimer();
    EXPECT_EQ(mController.MemoryLabel(), "8 M");
    EXPECT_FALSE(mController.MemoryLabelRed());
}

// "刷新配置" scans the folders again: a material added (or a settings file fixed) since shows.
TEST_F(RealtimeDialogControllerTest, ReloadScansTheFoldersAgain) {
    mController.OnConfigComboChange(ConfigLayer::Makeup, 2);
    // The folder 0 sorts ahead of a and b and moves b from entry 2 to entry 3. A reload that kept
    // the index instead of the path would now select a.
    fs::create_directories(mDir / "makeup" / "0");
    std::ofstream(mDir / "makeup" / "0" / "material.plist") << "x";
    mController.OnReload(ConfigLayer::Makeup);
    EXPECT_EQ(mController.ConfigPaths(ConfigLayer::Makeup).size(), 4u);
    EXPECT_EQ(mController.ConfigComboSelection(ConfigLayer::Makeup), 3);  // still b, now entry 3
    EXPECT_EQ(mView.calls.back(), "Load 0 " + Path("makeup") + "/b/material.plist");
}

}  // namespace
}  // namespace Orvix
