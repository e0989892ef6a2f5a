// The emitter form's logic: loading a record into the controls, the row locks, clean-up
// while typing, and the checks and conversions of a confirmation.
#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "editor/EmitterFormController.h"
#include "engine/StartupGlobals.h"

namespace Orvix {
namespace {

class FakeFormHost : public EmitterFormHost {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetEditText(int id, const std::string& text, int) override {
        texts[id] = text;
        ++rewrites[id];
        // The window reports every change of a box's text, its own rewrites included.
        if (form) form->OnEditChanged(id, text);
    }
    void SetEditReadOnly(int id, bool readOnly) override { readOnlyBoxes[id] = readOnly; }
    void SetButtonText(int id, const std::string& text) override { buttons[id] = text; }
    void SetListSelection(int id, int index) override { lists[id] = index; }
    void SetCheck(int id, bool on) override { checks[id] = on; }
    bool SendToOwner(const std::string& title, const ParticleEmitterInfo& info) override {
        sent.push_back({title, info});
        return hasOwner;
    }
    void ShowDrawGaps(const std::string& text) override { gaps.push_back(text); }
    bool ChooseTexture(const std::string& folder, std::string* path) override {
        chooserFolder = folder;
        if (chosen.empty()) return false;
        *path = chosen;
        return true;
    }

    EmitterFormController* form = nullptr;
    std::vector<std::string> messages;
    std::map<int, std::string> texts;
    std::map<int, int> rewrites;
    std::map<int, bool> readOnlyBoxes;
    std::map<int, std::string> buttons;
    std::map<int, int> lists;
    std::map<int, bool> checks;
    std::vector<EmitterEntry> sent;
    bool hasOwner = true;
    std::string chosen;
    std::string chooserFolder;
    std::vector<std::string> gaps;  // what the form said keeps the emitter from drawing
};

// A record every row of the form accepts and shows without loss.
ParticleEmitterInfo ValidInfo() {
    ParticleEmitterInfo info;
    info.EmitterID = 3;
    info.TriggerType = 0;
    info.InitialType = 1;
    info.InitialNumber = 20;
    info.SubordinationType = 0;
    info.SubordinationNumber = 2;
    info.SubTriPro = 0.25f;
    info.RefreshType = 0;
    info.GenerationEmitterID = 1;
    info.Path = "tex/snow.png";
    info.SpriteFrameInfo = {{6, 2, 3, 1}};
    info.EnergyRange = {{1000, 2000}};
    info.ColorStart = {{1.0f, 0.0f, 0.0f, 1.0f}};
    info.ColorEnd = {{0.0f, 1.0f, 0.0f, 1.0f}};
    info.Velocity = {{1.5f, -2.25f, 0.0f}};
    info.FollowGyroscope = false;
    info.SpriteAnimated = true;
    return info;
}

class EmitterFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.form = &form;
        form.Build();
    }
    void Open(const ParticleEmitterInfo& info, const std::string& name = "snow") {
        form.SetEmitterName(name);
        form.SetEmitterInfo(info);
    }
    // Typing replaces the box's whole text.
    void Type(int id, const std::string& text) {
        host.texts[id] = text;
        form.OnEditChanged(id, text);
    }

    FakeFormHost host;
    EmitterFormController form{&host};
};

TEST_F(EmitterFormTest, OpeningLocksEveryRowAndAButtonUnlocksExactlyItsRow) {
    Open(ValidInfo());
    EXPECT_EQ(EmitterFormController::EditIds().size(), 71u);
    EXPECT_EQ(EmitterFormController::LockRows().size(), 31u);
    for (int id : EmitterFormController::EditIds()) EXPECT_TRUE(form.ReadOnly(id)) << id;
    for (const auto& row : EmitterFormController::LockRows()) EXPECT_EQ(host.buttons[row.first], "修改");
    form.OnFieldButton(1328);  // the four animation numbers
    for (int id : EmitterFormController::EditIds()) {
        const bool animation = id >= 1324 && id <= 1327;
        EXPECT_EQ(form.ReadOnly(id), !animation) << id;
    }
    EXPECT_EQ(host.buttons[1328], "锁定");
    form.OnFieldButton(1328);
    EXPECT_TRUE(form.ReadOnly(1326));
    EXPECT_EQ(host.buttons[1328], "修改");
    // 1383 is the last colour row's button: it unlocks that row's four boxes.
    form.OnFieldButton(1383);
    for (int id = 1380; id <= 1383; ++id) EXPECT_FALSE(form.ReadOnly(id));
    // Reopening locks again.
    Open(ValidInfo());
    EXPECT_TRUE(form.ReadOnly(1383));
}

TEST_F(EmitterFormTest, LoadingShowsTheRecordInTheFormsFormats) {
    ParticleEmitterInfo info = ValidInfo();
    info.EmitterID = -1;
    info.RefreshType = -1;
    Open(info, "rain");
    EXPECT_EQ(form.Text(EmitterFormController::kIdTitle), "rain");
    EXPECT_EQ(form.Text(1287), "-1");
    EXPECT_EQ(form.Text(1438), "0.25");
    EXPECT_EQ(form.Text(1324), "2");  // rows, columns, frame count, random
    EXPECT_EQ(form.Text(1325), "3");
    EXPECT_EQ(form.Text(1326), "6");
    EXPECT_EQ(form.Text(1327), "1");
    EXPECT_EQ(form.Text(1362), "255");
    EXPECT_EQ(form.Text(1363), "0");
    EXPECT_EQ(form.Text(1404), "-2.25");
    EXPECT_EQ(form.Text(EmitterFormController::kIdPath), "tex/snow.png");
    // No refresh operation: the form offers the only valid one, "默认发射", and confirming stores it.
    EXPECT_EQ(form.ListSelection(EmitterFormController::kIdRefreshList), 1);
    EXPECT_EQ(form.ListSelection(EmitterFormController::kIdTriggerList), 1);  // "正常循环"
    EXPECT_TRUE(form.Checked(1317));
    EXPECT_FALSE(form.Checked(1316));
    EXPECT_TRUE(host.messages.empty());
    // Loading runs no clean-up: -1 stays in the count box.
    EXPECT_FALSE(form.Loading());
    EXPECT_FALSE(form.SkipNextChange());
    Type(1287, "3");
    ASSERT_TRUE(form.StoreFields()) << (host.messages.empty() ? "" : host.messages.front());
    EXPECT_EQ(form.Edited().info.RefreshType, 0);
}

TEST_F(EmitterFormTest, TypingIsCleanedUpOnceAndTheRewriteIsNotCleanedAgain) {
    Open(ValidInfo());
    form.OnFieldButton(1343);
    Type(1342, "123456789");
    EXPECT_EQ(form.Text(1342), "12345678");
    EXPECT_EQ(host.texts[1342], "12345678");
    EXPECT_FALSE(form.SkipNextChange());  // the rewrite's own notification was swallowed
    Type(1287, "-1");  // once edited, a count box turns the minus into 0
    EXPECT_EQ(form.Text(1287), "0");
    Type(1307, "-5");
    EXPECT_EQ(form.Text(1307), "-1");
    // 1383 is both the last colour row's button and its alpha box: typing is cleaned up
    // like the other colour boxes and the button keeps its text.
    form.OnFieldButton(1383);
    Type(1383, "300");
    EXPECT_EQ(form.Text(1383), "30");
    EXPECT_EQ(host.buttons[1383], "锁定");
    EXPECT_FALSE(form.Locked(1383));
    // Boxes without clean-up keep what was typed.
    Type(1388, "abc");
    EXPECT_EQ(form.Text(1388), "abc");
}

TEST_F(EmitterFormTest, ConfirmingSendsTheRecordTitleFirst) {
    const ParticleEmitterInfo info = ValidInfo();
    Open(info);
    Type(EmitterFormController::kIdTitle, "");  // the title may be empty
    form.OnFieldButton(EmitterFormController::kIdConfirm);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].name, "");
    EXPECT_EQ(host.sent[0].info, info);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(form.Loaded().info, info);  // confirming never changes the loaded copy

    host.hasOwner = false;
    form.OnFieldButton(EmitterFormController::kIdConfirm);
    EXPECT_EQ(host.messages, std::vector<std::string>{"获得父窗口句柄失败！"});
}

TEST_F(EmitterFormTest, ConversionsOfListsChecksAndColours) {
    Open(ValidInfo());
    Type(1362, "128");
    form.OnListSelected(EmitterFormController::kIdBlendList, 2);  // "叠加"
    form.OnCheckClicked(1436, true);
    ASSERT_TRUE(form.StoreFields());
    const ParticleEmitterInfo& out = form.Edited().info;
    EXPECT_FLOAT_EQ(out.ColorStart[0], 128.0f / 255.0f);
    EXPECT_NEAR(out.ColorStart[0], 0.50196f, 1e-5);
    EXPECT_EQ(out.BlendMode[0], 770);
    EXPECT_EQ(out.BlendMode[1], 1);
    EXPECT_TRUE(out.SubIsProTri);
    form.OnListSelected(EmitterFormController::kIdRefreshList, 1);
    ASSERT_TRUE(form.StoreFields());
    EXPECT_EQ(form.Edited().info.RefreshType, 0);
}

// The lists hold the start-up constants' labels themselves, in their order; what they show is
// the label's entry of the language tables, whose Chinese text is the constant and whose
// English text is English.
// The form says in its window what keeps the emitter from drawing: when it opens and after
// every confirmation, nothing once the emitter draws.
TEST_F(EmitterFormTest, TheFormSaysWhyTheEmitterDrawsNothing) {
    const std::string picture = (std::filesystem::path(::testing::TempDir()) / "form_gap_dot.png").string();
    std::ofstream(picture) << "a picture";
    Open(ParticleEmitterInfo{});
    ASSERT_EQ(host.gaps.size(), 1u);
    EXPECT_EQ(host.gaps.back(), "此发射器不会绘制：没有发射器ID（应为 0 至 19）；触发条件是“永不触发”；没有素材图片。");
    // The user gives it an id, a loop and a picture that is not there.
    form.OnFieldButton(1288);
    Type(1287, "2");
    form.OnListSelected(EmitterFormController::kIdTriggerList, 1);
    form.OnListSelected(EmitterFormController::kIdInitialList, 2);
    host.texts[EmitterFormController::kIdPath] = "/no/such/flake.png";
    form.OnEditChanged(EmitterFormController::kIdPath, "/no/such/flake.png");
    ASSERT_TRUE(form.ConfirmChanges());
    EXPECT_EQ(host.gaps.back(), "此发射器不会绘制：素材图片 /no/such/flake.png 不存在。");
    form.OnEditChanged(EmitterFormController::kIdPath, picture);
    ASSERT_TRUE(form.ConfirmChanges());
    EXPECT_EQ(host.gaps.back(), "");
    SetUiLanguage(UiLanguage::English);
    EXPECT_EQ(EmitterFormController::DrawGapsText(ParticleEmitterInfo{}),
              "This emitter draws nothing: it has no emitter ID (0 to 19); its trigger is “Never”; it has no picture.");
    SetUiLanguage(UiLanguage::Chinese);
    std::filesystem::remove(picture);
}

TEST(EmitterFormLists, TextsAreTheStartupLabels) {
    using namespace StartupGlobals;
    const std::pair<int, std::vector<const char*>> lists[] = {
        {EmitterFormController::kIdBlendList, {kBlendModeLabels.begin(), kBlendModeLabels.end()}},
        {EmitterFormController::kIdTriggerList, {kEmissionTriggerLabels.begin(), kEmissionTriggerLabels.end()}},
        {EmitterFormController::kIdInitialList, {kInitialEmissionLabels.begin(), kInitialEmissionLabels.end()}},
        {EmitterFormController::kIdSubList, {kSubSystemKindLabels.begin(), kSubSystemKindLabels.end()}},
        {EmitterFormController::kIdRefreshList, {kDefaultEmissionLabels.begin(), kDefaultEmissionLabels.end()}},
    };
    for (const auto& [id, labels] : lists) {
        const std::vector<FormListEntry>& entries = EmitterFormController::ListEntries(id);
        ASSERT_EQ(entries.size(), labels.size()) << id;
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(entries[i].text, labels[i]) << id << " " << i;
            EXPECT_STREQ(UiText(entries[i].label, UiLanguage::Chinese), labels[i]) << id << " " << i;
            EXPECT_FALSE(ContainsCjk(UiText(entries[i].label, UiLanguage::English))) << id << " " << i;
        }
    }
    EXPECT_STREQ(UiText(EmitterFormController::ListEntries(EmitterFormController::kIdBlendList)[1].label,
                        UiLanguage::English),
                 "Multiply");
    EXPECT_STREQ(EmitterFormController::ListEntries(EmitterFormController::kIdBlendList)[2].text, "叠加");
    EXPECT_STREQ(EmitterFormController::ListEntries(EmitterFormController::kIdTriggerList)[5].text, "点击屏幕");
}

TEST_F(EmitterFormTest, TheFirstFailingRowStopsTheConfirmation) {
    struct Case {
        int box;            // emptied (or set to text)
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {1287, "", "ID不能为空"},
        {1296, "", "初始化数量不能为空！"},
        {1301, "", "其发射器发射数量不能为空！"},
        {1438, "", "子发射器触发概率不能为空！"},
        {1307, "-", "粒子生成发射器ID不能为空！"},
        {1310, "", "粒子刷新发射器ID不能为空！"},
        {1313, "-", "粒子死亡发射器ID不能为空！"},
        {1320, "", "粒子纹理不能为空！"},
        {1326, "", "粒子动画信息不能为空！"},
        {1330, "", "动画帧率不能为空！"},
        {1334, "", "粒子动画自旋转不能为空！"},
        {1339, "", "粒子存活时间不能为空！"},
        {1342, "", "粒子存活上限不能为空！"},
        {1345, "", "粒子发射速率不能为空！"},
        {1350, "", "粒子默认大小不能为空！"},
        {1353, "", "粒子开始倍数不能为空！"},
        {1358, "", "粒子结束倍数不能为空！"},
        {1365, "", "粒子开始颜色不能为空！"},
        {1368, "", "粒子开始颜色偏差不能为空！"},
        {1377, "", "粒子结束颜色不能为空！"},
        {1383, "", "粒子结束颜色偏差不能为空！"},
        {1389, "", "起始位置随机旋转轴不能为空！"},
        {1393, "", "起始位置不能为空！"},
        {1400, "", "起始位置偏差不能为空！"},
        {1403, "", "速度不能为空！"},
        {1410, "", "速度偏差不能为空！"},
        {1413, "", "加速度不能为空！"},
        {1420, "", "加速度偏差不能为空！"},
        {1423, "", "旋转角度范围不能为空！"},
        {1429, "", "旋转轴不能为空！"},
        {1432, "", "旋转轴偏差不能为空！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        host.messages.clear();
        host.sent.clear();
        Open(ValidInfo());
        Type(c.box, c.text);
        form.OnFieldButton(EmitterFormController::kIdConfirm);
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(host.sent.empty());
    }
}

TEST_F(EmitterFormTest, RowsBeforeTheFailureStayStoredAndNoneAfter) {
    Open(ValidInfo());
    Type(1287, "9");            // row 1
    Type(1301, "5");            // row 7
    Type(1438, "");             // row 9 fails
    Type(1342, "77");           // row 22, after the failure
    form.OnListSelected(EmitterFormController::kIdRefreshList, 0);
    EXPECT_FALSE(form.StoreFields());
    EXPECT_EQ(form.Edited().info.EmitterID, 9);
    EXPECT_EQ(form.Edited().info.SubordinationNumber, 5);
    EXPECT_EQ(form.Edited().info.ParticleCountMAX, ValidInfo().ParticleCountMAX);
    // With the probability back, the refresh list on "未知类型" fails next.
    host.messages.clear();
    Type(1438, "0.5");
    EXPECT_FALSE(form.StoreFields());
    EXPECT_EQ(host.messages, std::vector<std::string>{"未选择刷新操作！"});
}

TEST_F(EmitterFormTest, AValueNoListEntryHoldsIsKeptUntilTheUserPicksOne) {
    ParticleEmitterInfo info = ValidInfo();
    info.BlendMode = {{1, 1, 0, 0}};
    Open(info);
    EXPECT_EQ(host.messages, std::vector<std::string>{"当前混合模式(src:  1 dst:  1)未定义"});
    ASSERT_TRUE(form.StoreFields());
    EXPECT_EQ(form.Edited().info.BlendMode[0], 1);
    EXPECT_EQ(form.Edited().info.BlendMode[1], 1);
    form.OnListSelected(EmitterFormController::kIdBlendList, 0);
    ASSERT_TRUE(form.StoreFields());
    EXPECT_EQ(form.Edited().info.BlendMode[0], 770);
    EXPECT_EQ(form.Edited().info.BlendMode[1], 771);
}

TEST_F(EmitterFormTest, TheTextureChooserStartsInThePathsFolder) {
    Open(ValidInfo());
    host.chosen = "/tmp/other.png";
    form.OnFieldButton(EmitterFormController::kIdBrowse);
    EXPECT_EQ(host.chooserFolder, "tex");
    EXPECT_EQ(form.Text(EmitterFormController::kIdPath), "/tmp/other.png");
    host.chosen.clear();
    form.OnFieldButton(EmitterFormController::kIdBrowse);  // cancelled: unchanged
    EXPECT_EQ(form.Text(EmitterFormController::kIdPath), "/tmp/other.png");
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// What the form holds differs from what it loaded or last confirmed: its close asks first.
TEST_F(EmitterFormTest, EditsNotAppliedAreKnownUntilConfirmedOrLoadedAgain) {
    struct Case {
        const char* name;
        std::function<void(EmitterFormController&)> edit;
    };
    const Case cases[] = {
        {"a box typed into", [](EmitterFormController& f) { f.OnEditChanged(1296, "77"); }},
        {"the title typed into", [](EmitterFormController& f) { f.OnEditChanged(EmitterFormController::kIdTitle, "rain"); }},
        {"a list entry picked", [](EmitterFormController& f) { f.OnListSelected(EmitterFormController::kIdInitialList, 0); }},
        {"a check clicked", [](EmitterFormController& f) { f.OnCheckClicked(1316, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(ValidInfo());
        EXPECT_FALSE(form.HasUnappliedEdits()) << "as loaded";
        form.OnFieldButton(1297);  // unlocking a row edits nothing
        EXPECT_FALSE(form.HasUnappliedEdits());
        c.edit(form);
        EXPECT_TRUE(form.HasUnappliedEdits());
        ASSERT_TRUE(form.ConfirmChanges());
        EXPECT_FALSE(form.HasUnappliedEdits()) << "confirmed";
        c.edit(form);
        Open(ValidInfo());
        EXPECT_FALSE(form.HasUnappliedEdits()) << "loaded again";
    }
    // A refused confirmation leaves the edit unapplied.
    Open(ValidInfo());
    form.OnEditChanged(1296, "");
    EXPECT_FALSE(form.ConfirmChanges());
    EXPECT_TRUE(form.HasUnappliedEdits());
}

}  // namespace
}  // namespace Orvix
