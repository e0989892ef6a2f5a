/*
 * Checks two decisions made at startup and in the chooser: which dialog a list of arguments
 * selects, and what the controller does around each tool run. The chooser tests put a recording
 * host behind the controller, drive it through OnTool and OnEnglishCheck, then compare the whole
 * event log, so a missing, extra or reordered call fails. The language flag is process-wide state
 * that these tests share, and the logs expected at the start are Chinese, so English has to be
 * switched off again before a test ends.
 */
#include "app/controllers/ChooserController.h"
#include "app/controllers/StartChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvix {
namespace {

TEST(StartChoiceTest, OnlyTheExactOptionOpensTheRealtimeDialog) {
    struct Case { std::vector<std::string> arguments; StartDialog expected; };
    const Case cases[] = {
        {{"--solvane"}, StartDialog::Realtime},
        {{}, StartDialog::Chooser},
        {{""}, StartDialog::Chooser},
        {{"--solvane "}, StartDialog::Chooser},
        {{" --solvane"}, StartDialog::Chooser},
        {{"--SOLVANE"}, StartDialog::Chooser},
        {{"--solvane", "x"}, StartDialog::Chooser},
        {{"x", "--solvane"}, StartDialog::Chooser},
        {{"-solvane"}, StartDialog::Chooser},
    };
    for (const Case& c : cases) {
        // The message reads the first argument only after the empty check, since indexing an empty
        // vector is undefined.
        EXPECT_EQ(ChooseStartDialog(c.arguments), c.expected)
            << (c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
    }
}

// Stands in for the real host and opens no windows; each override just appends a text entry.
class RecordingHost : public ChooserHost {
public:
    void HideChooser() override { events.push_back("hide"); }
    void ShowChooser() override { events.push_back("show"); }
    void RunTool(ChooserTool tool) override {
        // The flag and the language of the user interface agree while the tool runs.
        const bool english = UiEnglish();
        // StillImage in English gives "run 1 en". If the two language sources disagree, " mixed"
        // is appended and the exact comparison in the tests fails.
        events.push_back("run " + std::to_string(static_cast<int>(tool)) + (g_bEnglish ? " en" : " zh") +
                         (english == g_bEnglish ? "" : " mixed"));
    }
    // One list for all three callbacks keeps their relative order.
    std::vector<std::string> events;
};

TEST(ChooserControllerTest, EachToolRunsWhileTheChooserIsHidden) {
    RecordingHost host;
    ChooserController chooser(&host);
    chooser.OnTool(ChooserTool::Realtime);
    chooser.OnTool(ChooserTool::Realtime);  // the same tool again
    chooser.OnTool(ChooserTool::ParticleEditor);
    EXPECT_EQ(host.events, (std::vector<std::string>{"hide", "run 0 zh", "show", "hide", "run 0 zh", "show",
                                                     "hide", "run 2 zh", "show"}));
}

TEST(ChooserControllerTest, EnglishSwitchesCaptionsAndTheProcessFlag) {
    RecordingHost host;
    ChooserController chooser(&host);
    // ASSERT ends the test here if an earlier one left English on, as the later checks would
    // mislead.
    ASSERT_FALSE(g_bEnglish);
    ASSERT_EQ(GetUiLanguage(), UiLanguage::Chinese);
    EXPECT_EQ(ChooserController::Tools(), (std::vector<ChooserTool>{ChooserTool::Realtime, ChooserTool::StillImage,
                                                                    ChooserTool::ParticleEditor,
                                                                    ChooserTool::SkyBoxEditor}));
    // Names a user understands in either language, not the tools' code names.
    struct Case { ChooserTool tool; const char* chinese; const char* english; };
    const Case cases[] = {{ChooserTool::Realtime, "实时特效", "Real-time effects"},
                          {ChooserTool::StillImage, "照片美妆", "Photo makeup"},
                          {ChooserTool::ParticleEditor, "粒子编辑器", "Particle editor"},
                          {ChooserTool::SkyBoxEditor, "天空盒编辑器", "Sky-box editor"}};
    for (const Case& c : cases) EXPECT_STREQ(chooser.Caption(c.tool), c.chinese);
    chooser.OnEnglishCheck(1);
    EXPECT_TRUE(g_bEnglish);
    EXPECT_EQ(GetUiLanguage(), UiLanguage::English);
    for (const Case& c : cases) EXPECT_STREQ(chooser.Caption(c.tool), c.english);
    chooser.OnTool(ChooserTool::StillImage);  // the tool sees the flag while it runs
    // Besides testing the way back, this restores the global flag for whatever runs next in the
    // process.
    chooser.OnEnglishCheck(0);
    EXPECT_FALSE(g_bEnglish);
    EXPECT_EQ(GetUiLanguage(), UiLanguage::Chinese);
    chooser.OnTool(ChooserTool::StillImage);
    EXPECT_EQ(host.events, (std::vector<std::string>{"hide", "run 1 en", "show", "hide", "run 1 zh", "show"}));
}

}  // namespace
}  // namespace Orvix
