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
        EXPECT_EQ(ChooseStartDialog(c.arguments), c.expected)
            << (c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
    }
}

class RecordingHost : public ChooserHost {
public:
    void HideChooser() override { events.push_back("hide"); }
    void ShowChooser() override { events.push_back("show"); }
    void RunTool(ChooserTool tool) override {
        events.push_back("run " + std::to_string(static_cast<int>(tool)) + (g_bEnglish ? " en" : " zh"));
    }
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
    ASSERT_FALSE(g_bEnglish);
    EXPECT_EQ(ChooserController::Tools().size(), 3u);
    struct Case { ChooserTool tool; const char* chinese; const char* english; };
    const Case cases[] = {{ChooserTool::Realtime, "实时美妆", "Solvane"},
                          {ChooserTool::StillImage, "高级美妆", "Cindral"},
                          {ChooserTool::ParticleEditor, "粒子系统编辑器", "ParticleSystemsEditor"}};
    for (const Case& c : cases) EXPECT_STREQ(chooser.Caption(c.tool), c.chinese);
    chooser.OnEnglishCheck(1);
    EXPECT_TRUE(g_bEnglish);
    for (const Case& c : cases) EXPECT_STREQ(chooser.Caption(c.tool), c.english);
    chooser.OnTool(ChooserTool::StillImage);  // the tool sees the flag while it runs
    chooser.OnEnglishCheck(0);
    EXPECT_FALSE(g_bEnglish);
    chooser.OnTool(ChooserTool::StillImage);
    EXPECT_EQ(host.events, (std::vector<std::string>{"hide", "run 1 en", "show", "hide", "run 1 zh", "show"}));
}

}  // namespace
}  // namespace Orvix
