// The sky-box form's logic: filling from the editor, the row locks, and the checks of
// "确认修改" in their order, with image sizes from a table instead of files.
#include <gtest/gtest.h>

#include <functional>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor/SkyBoxEditorController.h"

namespace Orvix {
namespace {

// Records what the controller shows and sends. SendToOwner always accepts, so a refusal in these
// tests comes from the form's own checks. The lists grow until a test clears them, which the loops
// do before counting.
class FakeSkyHost : public SkyBoxEditorHost {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool SendToOwner(const std::string& name, const SkyBoxSettings& settings) override {
        sentName = name;
        sent.push_back(settings);
        return true;
    }
    std::vector<std::string> messages;
    std::string sentName;
    std::vector<SkyBoxSettings> sent;
};

class SkyBoxEditorTest : public ::testing::Test {
protected:
    SkyBoxEditorTest()
        : sky(&host, [this](const std::string& path, int* w, int* h) {
              // Sizes are looked up when the controller asks, not when the form is opened, so a
              // test may change the table after Open(). A path that is not in the table counts as
              // an unreadable picture.
              auto it = sizes.find(path);
              if (it == sizes.end()) return false;
              *w = it->second.first;
              *h = it->second.second;
              return true;
          }) {}

    // Brings the form to a valid state when side is an allowed one: six known pictures of one
    // size, and default blend factors and field of view. It also restores the sizes of face0.png
    // to face5.png that an earlier case changed.
    void Open(int side) {
        SkyBoxSettings settings;
        for (int i = 0; i < 6; ++i) {
            settings.facePaths[static_cast<size_t>(i)] = "face" + std::to_string(i) + ".png";
            sizes[settings.facePaths[static_cast<size_t>(i)]] = {side, side};
        }
        sky.OnSetName("天空盒");
        sky.OnSetSettings(settings);
    }

public:
    // Public because the cases' functions get a SkyBoxEditorTest&: a test body is in a derived
    // class, which cannot reach protected members through a reference to the base.
    FakeSkyHost host;
    std::map<std::string, std::pair<int, int>> sizes;
    // Declared last, so host and sizes are constructed before the controller that uses them and
    // destroyed after it.
    SkyBoxEditorController sky;
};

TEST_F(SkyBoxEditorTest, OpeningFillsAndLocksEveryField) {
    Open(512);
    EXPECT_EQ(sky.Text(SkyBoxEditorController::kTitle), "天空盒");
    // The blend factors by name, not as GL's numbers.
    EXPECT_EQ(sky.Text(SkyBoxEditorController::kSrcBlend), "GL_SRC_ALPHA");
    EXPECT_EQ(sky.Text(SkyBoxEditorController::kDstBlend), "GL_ONE_MINUS_SRC_ALPHA");
    EXPECT_EQ(sky.Text(SkyBoxEditorController::kFovY), "90");
    for (auto f : {SkyBoxEditorController::kTitle, SkyBoxEditorController::kSrcBlend,
                   SkyBoxEditorController::kDstBlend, SkyBoxEditorController::kFovY})
        EXPECT_TRUE(sky.Locked(f));
    // The locks are separate for each row: opening this one must leave the title locked.
    sky.ToggleLock(SkyBoxEditorController::kFovY);
    EXPECT_FALSE(sky.Locked(SkyBoxEditorController::kFovY));
    EXPECT_TRUE(sky.Locked(SkyBoxEditorController::kTitle));
}

TEST_F(SkyBoxEditorTest, SixSquareImagesOfAnAllowedSizeApply) {
    Open(512);
    // The row is still locked after Open(), yet the text is taken: the lock does not keep SetText
    // from changing the value.
    sky.SetText(SkyBoxEditorController::kFovY, "60");
    ASSERT_TRUE(sky.OnApply());
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sentName, "天空盒");
    EXPECT_FLOAT_EQ(host.sent[0].fovY, 60.0f);
    EXPECT_EQ(host.sent[0].facePaths[3], "face3.png");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SkyBoxEditorTest, ChecksInOrderWithTheirMessages) {
    // Each change spoils a freshly opened, valid form of 256x256 pictures, and message is the one
    // text the user should then see.
    struct Case {
        const char* name;
        std::function<void(SkyBoxEditorTest&)> change;
        std::string message;
    };
    // The sizes separated by "、", none after the last.
    std::string sizesMessage = "天空盒图片大小不符合要求！\n仅支持：";
    for (int s : SkyBoxEditorController::AllowedSides())
        sizesMessage += std::to_string(s) + "x" + std::to_string(s) + "、";
    // The size in bytes is needed here, as the separator takes three bytes in UTF-8; removing a
    // single char would leave a broken character at the end.
    sizesMessage.erase(sizesMessage.size() - std::string("、").size());
    const std::string rule = "\n" + SkyBoxEditorController::SkyBoxRule();
    sizesMessage += "的大小\n六张图片都是 500x500。" + rule;
    EXPECT_EQ(SkyBoxEditorController::SkyBoxRule(),
              "天空盒需要六张同样大小的正方形图片（右、左、上、下、前、后），边长为 1、2、4、8、16、32、64、128、256、512、1024 像素之一。");
    const Case cases[] = {
        {"empty title", [](SkyBoxEditorTest& t) {
             // Two fields are emptied, but only the title's message is expected, which shows that
             // the title is checked before the blend factors.
             t.sky.SetText(SkyBoxEditorController::kTitle, "");
             t.sky.SetText(SkyBoxEditorController::kSrcBlend, "");  // not reached
         }, "标题不能为空！"},
        {"empty blend", [](SkyBoxEditorTest& t) { t.sky.SetText(SkyBoxEditorController::kDstBlend, ""); },
         "混合模式不能为空！"},
        {"blend 1 771", [](SkyBoxEditorTest& t) { t.sky.SetText(SkyBoxEditorController::kSrcBlend, "1"); },
         "没有符合条件的混合模式！"},
        {"fov 0", [](SkyBoxEditorTest& t) { t.sky.SetText(SkyBoxEditorController::kFovY, "0"); },
         "视角范围 0 < fov < 180 !"},
        {"fov 180", [](SkyBoxEditorTest& t) { t.sky.SetText(SkyBoxEditorController::kFovY, "180"); },
         "视角范围 0 < fov < 180 !"},
        {"empty fov", [](SkyBoxEditorTest& t) { t.sky.SetText(SkyBoxEditorController::kFovY, ""); },
         "视图大小不能为空！"},
        {"empty face", [](SkyBoxEditorTest& t) { t.sky.SetFacePath(5, ""); }, "天空盒图片路径不能为空！"},
        {"unreadable face", [](SkyBoxEditorTest& t) { t.sky.SetFacePath(2, "missing.png"); },
         "第3张图片数据错误！\n第3张（上）：missing.png 不存在或不是可读的图片。" + rule},
        {"fourth face larger", [](SkyBoxEditorTest& t) { t.sizes["face3.png"] = {512, 512}; },
         "第4张图片的大小与其它图片不一样！\n第4张（下）：face3.png 是 512x512，第1张（右）：face0.png 是 256x256。" +
             rule},
        // The first picture changed: it is the odd one, not the second that differs from it.
        {"first face changed", [](SkyBoxEditorTest& t) {
             // 500x334 is neither square nor of an allowed side, but the differing sizes are
             // reported first.
             t.sizes["photo.jpg"] = {500, 334};
             t.sky.SetFacePath(0, "photo.jpg");
         }, "第1张图片的大小与其它图片不一样！\n第1张（右）：photo.jpg 是 500x334，第2张（左）：face1.png 是 256x256。" +
             rule},
        // Three and three: the pictures the user changed are the odd ones.
        {"half changed", [](SkyBoxEditorTest& t) {
             // Pictures 1, 3 and 5 become 512x512 and the other three stay 256x256, so no majority
             // decides. Picture 1 is named as the odd one and picture 2 as its counterpart.
             t.sizes["big.png"] = {512, 512};
             for (int i : {0, 2, 4}) t.sky.SetFacePath(i, "big.png");
         }, "第1张图片的大小与其它图片不一样！\n第1张（右）：big.png 是 512x512，第2张（左）：face1.png 是 256x256。" +
             rule},
        {"not square", [](SkyBoxEditorTest& t) {
             // All six agree, and 256 and 128 are both allowed sides, so only the check for a
             // square can refuse them.
             for (auto& s : t.sizes) s.second = {256, 128};
         }, "天空盒图片宽高不一致!\n六张图片都是 256x128，不是正方形。" + rule},
        {"500 side", [](SkyBoxEditorTest& t) {
             // Equal and square, so the form gets as far as the last check, the list of allowed
             // sides.
             for (auto& s : t.sizes) s.second = {500, 500};
         }, sizesMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        host.sent.clear();
        Open(256);
        c.change(*this);
        EXPECT_FALSE(sky.OnApply());
        // The whole list is compared: a refused form gives exactly one message, and later checks
        // add none.
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(host.sent.empty());
    }
    // The blend factors take their names (any case, "GL_" or not) and their numbers.
    for (const auto& blend : std::vector<std::pair<std::string, std::string>>{
             {"GL_SRC_ALPHA", "GL_ONE_MINUS_SRC_ALPHA"}, {"770", "771"}, {"src_alpha", "one_minus_src_alpha"}}) {
        host.sent.clear();
        Open(256);
        sky.SetText(SkyBoxEditorController::kSrcBlend, blend.first);
        sky.SetText(SkyBoxEditorController::kDstBlend, blend.second);
        EXPECT_TRUE(sky.OnApply()) << blend.first;
        ASSERT_EQ(host.sent.size(), 1u);
        // The three spellings must all arrive as the same GL numbers, since the settings store
        // numbers and the names exist only in the form.
        EXPECT_EQ(host.sent[0].srcBlend, 770);
        EXPECT_EQ(host.sent[0].dstBlend, 771);
    }
    EXPECT_EQ(SkyBoxEditorController::BlendFactorText(1), "GL_ONE");
    // A factor without a known name is shown as its number.
    EXPECT_EQ(SkyBoxEditorController::BlendFactorText(12345), "12345");
    // FovY 1 and 179 pass.
    for (const char* fov : {"1", "179"}) {
        // 0 and 180 are refused above, so 1 and 179 are the outermost whole degrees that pass.
        host.sent.clear();
        Open(256);
        sky.SetText(SkyBoxEditorController::kFovY, fov);
        EXPECT_TRUE(sky.OnApply()) << fov;
        EXPECT_EQ(host.sent.size(), 1u);
    }
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

TEST_F(SkyBoxEditorTest, EditsNotAppliedAreKnownUntilAppliedOrOpenedAgain) {
    struct Case {
        const char* name;
        std::function<void(SkyBoxEditorController&)> edit;
    };
    const Case cases[] = {
        {"the title", [](SkyBoxEditorController& s) { s.SetText(SkyBoxEditorController::kTitle, "night"); }},
        {"the field of view", [](SkyBoxEditorController& s) { s.SetText(SkyBoxEditorController::kFovY, "60"); }},
        {"a face", [](SkyBoxEditorController& s) { s.SetFacePath(2, "face5.png"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 is an allowed side, and face5.png has the same size as the other faces, so every edit
        // in the table can be applied.
        Open(64);
        EXPECT_FALSE(sky.HasUnappliedEdits());
        sky.ToggleLock(SkyBoxEditorController::kFovY);
        EXPECT_FALSE(sky.HasUnappliedEdits()) << "unlocking edits nothing";
        c.edit(sky);
        EXPECT_TRUE(sky.HasUnappliedEdits());
        ASSERT_TRUE(sky.OnApply());
        EXPECT_FALSE(sky.HasUnappliedEdits()) << "applied";
        // The edit repeats values that were just applied. The field of view of 0 is what differs
        // from them, and also what makes OnApply refuse, so the form must still count as edited
        // afterwards.
        c.edit(sky);
        sky.SetText(SkyBoxEditorController::kFovY, "0");
        EXPECT_FALSE(sky.OnApply());
        EXPECT_TRUE(sky.HasUnappliedEdits()) << "refused";
        // Opening replaces the refused texts with the given settings, so nothing is left to apply.
        Open(64);
        EXPECT_FALSE(sky.HasUnappliedEdits()) << "opened again";
    }
}

}  // namespace
}  // namespace Orvix
