// The editor's scene and its preview on the offscreen context: the entry list and the
// parts it builds (add, edit, rename, toggle, delete, refresh, sky box, background),
// import of a bad file, and the preview's picture read back (the sky box's colour, the
// particles over it, hidden parts gone), its fitting into the window and its camera.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "editor/EditorPreview.h"
#include "editor/ParticleEditorController.h"
#include "editor/SceneConfigFile.h"
#include "engine/GlobalStateService.h"
#include "config/OVPathHelper.h"
#include "engine/MakeupSuit.h"
#include "engine/MaterialConfig.h"
#include "face/Face.h"
#include "live/CShowView.h"
#include "parts/PartKinds.h"
#include "parts/scene/Makeup3DScenePart.h"
#include "parts/scene/Makeup3DSkyBoxPart.h"
#include "render/GLProgramPool.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

class FakeEditorHost : public ParticleEditorHost {
public:
    bool AskYesNo(const std::string& text, const std::string&) override {
        questions.push_back(text);
        return answer;
    }
    void ShowMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
    bool IsSkyBoxEditorVisible() const override { return skyVisible; }
    void HideSkyBoxEditor() override { skyVisible = false; }
    bool IsEmitterFormVisible() const override { return formVisible; }
    void HideEmitterForm() override { formVisible = false; }
    bool OpenSkyBoxEditor(const std::string& name, const SkyBoxSettings& settings) override {
        skyName = name;
        skySettings = settings;
        skyVisible = true;
        return true;
    }
    void OpenEmitterForm(const std::string& name, const ParticleEmitterInfo& info) override {
        formName = name;
        formInfo = info;
        formVisible = true;
    }
    bool ChooseExportFile(std::string* path) override {
        *path = file;
        return !file.empty();
    }
    bool ChooseImportFile(std::string* path) override {
        *path = file;
        return !file.empty();
    }
    void RestartTimer() override { ++timerStarts; }
    bool SkyBoxEditorHasEdits() const override { return skyEdits; }
    bool EmitterFormHasEdits() const override { return formEdits; }
    bool ApplySkyBoxEditor() override {
        ++applied;
        return applyWorks;
    }
    bool ApplyEmitterForm() override {
        ++applied;
        return applyWorks;
    }
    UnappliedEdits AskUnappliedEdits(const std::string& text, const std::string&) override {
        questions.push_back(text);
        return editAnswer;
    }

    bool answer = true;
    bool skyVisible = false;
    bool formVisible = false;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::string skyName;
    SkyBoxSettings skySettings;
    std::string formName;
    ParticleEmitterInfo formInfo;
    std::string file;
    int timerStarts = 0;
    bool skyEdits = false;
    bool formEdits = false;
    bool applyWorks = true;
    int applied = 0;
    UnappliedEdits editAnswer = UnappliedEdits::Cancel;
};

// A solid image file of side x side (binary PPM).
std::string SolidImage(const fs::path& path, uint8_t r, uint8_t g, uint8_t b, int side = 8) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << side << " " << side << "\n255\n";
    for (int i = 0; i < side * side; ++i) out << static_cast<char>(r) << static_cast<char>(g) << static_cast<char>(b);
    return path.string();
}

class EditorGLTest : public Orvix::Test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mDir = fs::path(::testing::TempDir()) /
               ("editor_gl_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(mDir);
        ASSERT_TRUE(preview.Create(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight));
        preview.SetResolution(0);
    }
    void TearDown() override {
        editor.ReleasePreviewParts();
        preview.Destroy();
        GlobalStateService::getInstance()->Reset();
        fs::remove_all(mDir);
        GLTest::TearDown();
    }
    SkyBoxSettings RedSky() {
        SkyBoxSettings s;
        for (size_t i = 0; i < 6; ++i) s.facePaths[i] = SolidImage(mDir / ("face" + std::to_string(i) + ".ppm"), 255, 0, 0);
        return s;
    }
    ParticleEmitterInfo Emitter(int id) {
        ParticleEmitterInfo info;
        info.EmitterID = id;
        info.TriggerType = 0;
        info.InitialType = 1;
        info.InitialNumber = 400;
        info.EmissionRate = 0;
        info.DefaultSize = {{40.0f, 40.0f}};
        info.EnergyRange = {{100000, 100000}};
        info.ColorStart = {{0.0f, 1.0f, 0.0f, 1.0f}};
        info.ColorEnd = {{0.0f, 1.0f, 0.0f, 1.0f}};
        info.Path = SolidImage(mDir / "sprite.ppm", 255, 255, 255);
        return info;
    }
    Makeup3DScenePart* ScenePart() {
        if (editor.ScenePartIndex() < 0) return nullptr;
        return dynamic_cast<Makeup3DScenePart*>(editor.PreviewParts()[static_cast<size_t>(editor.ScenePartIndex())].get());
    }
    MakeupPart* Part(int index) { return index < 0 ? nullptr : editor.PreviewParts()[static_cast<size_t>(index)].get(); }
    // Adds an emitter and confirms it from the form.
    void AddEmitter(int id, const std::string& name) {
        editor.OnAddEmitter();
        host.formVisible = false;
        editor.OnEmitterChanged(Emitter(id));
        editor.OnEntryRenamed(name);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& item : editor.Items()) names.push_back(item.name);
        return names;
    }

    fs::path mDir;
    FakeEditorHost host;
    EditorPreview preview;
    ParticleEditorController editor{&host, &preview};
};

TEST_F(EditorGLTest, StartsWithTheSkyBoxAndBuildsTheSceneOnEveryChange) {
    editor.Init();
    ASSERT_EQ(editor.Items().size(), 1u);
    EXPECT_EQ(editor.Items()[0].name, "天空盒");
    EXPECT_TRUE(editor.Items()[0].checked);
    EXPECT_EQ(preview.RenderWidth(), 720);  // the initial resolution "720x1280"
    ASSERT_EQ(editor.PreviewParts().size(), 2u);
    EXPECT_EQ(editor.PreviewParts()[0]->TypeCode(), 10);
    EXPECT_EQ(editor.PreviewParts()[1]->TypeCode(), 10);
    // Without a default of the working directory, the shipped one of the resources.
    const std::string face = dynamic_cast<Makeup3DSkyBoxPart*>(Part(1))->FacePaths()[0];
    EXPECT_EQ(face, std::string(OV_SOURCE_ROOT) + "/resources/BGSkyBox/Default/right.jpg");
    EXPECT_TRUE(std::filesystem::is_regular_file(face)) << "scripts/gen_skybox.py writes it";
    EXPECT_EQ(editor.ScenePartIndex(), -1);
    EXPECT_EQ(preview.Suit()->Parts().size(), 2u);

    // A new emitter opens the form and draws at once, before the form confirms anything.
    editor.OnAddEmitter();
    EXPECT_TRUE(host.formVisible);
    EXPECT_EQ(host.formName, "粒子发射器");
    EXPECT_EQ(editor.Items().size(), 2u);
    EXPECT_TRUE(editor.Items()[1].checked);
    ASSERT_NE(ScenePart(), nullptr);
    ASSERT_EQ(ScenePart()->EmitterCount(), 1u);
    EXPECT_EQ(ScenePart()->Records()[0].EmitterID, host.formInfo.EmitterID);
    EXPECT_TRUE(ScenePart()->Emitter(0)->Visible());
    EXPECT_EQ(editor.StatusText(), "");
    editor.OnEmitterChanged(Emitter(4));
    ASSERT_NE(ScenePart(), nullptr);
    ASSERT_EQ(ScenePart()->EmitterCount(), 1u);
    EXPECT_EQ(ScenePart()->Records()[0].EmitterID, 4);

    // Renaming changes the item's text only.
    editor.OnListSelChange(1);  // unchecked
    editor.OnEntryRenamed("snow");
    EXPECT_EQ(Names(), (std::vector<std::string>{"天空盒", "snow"}));
    EXPECT_FALSE(editor.Items()[1].checked);
    EXPECT_FALSE(ScenePart()->Emitter(0)->Visible());
    editor.OnListSelChange(1);
    EXPECT_TRUE(ScenePart()->Emitter(0)->Visible());
}

TEST_F(EditorGLTest, DeleteRefreshAndChecksSurviveRebuilds) {
    editor.Init();
    for (int i = 0; i < 5; ++i) AddEmitter(i, "e" + std::to_string(i));
    editor.OnListSelChange(2);  // e1 hidden
    ASSERT_EQ(ScenePart()->EmitterCount(), 5u);
    EXPECT_FALSE(ScenePart()->Emitter(1)->Visible());

    host.answer = false;
    editor.OnDeleteEmitter(3);
    EXPECT_EQ(editor.Emitters().size(), 5u);  // answered No
    host.answer = true;
    editor.OnDeleteEmitter(3);
    EXPECT_EQ(host.questions.back(), "确认删除 e2?");
    EXPECT_EQ(host.messages.back(), "删除粒子 e2 成功");
    EXPECT_EQ(Names(), (std::vector<std::string>{"天空盒", "e0", "e1", "e3", "e4"}));
    EXPECT_FALSE(editor.Items()[2].checked);
    ASSERT_EQ(ScenePart()->EmitterCount(), 4u);
    // After the rebuild the unchecked emitter is still hidden, the others drawn.
    EXPECT_FALSE(ScenePart()->Emitter(1)->Visible());
    EXPECT_TRUE(ScenePart()->Emitter(2)->Visible());

    editor.OnDeleteEmitter(0);
    EXPECT_EQ(host.messages.back(), "天空盒不可删除！");
    EXPECT_EQ(editor.Items().size(), 5u);
    // Nothing chosen in the list: the button says what it needs and deletes nothing.
    const size_t messages = host.messages.size();
    editor.OnDeleteEmitter(-1);
    ASSERT_EQ(host.messages.size(), messages + 1);
    EXPECT_EQ(host.messages.back(), "请先在列表中选中要删除的粒子发射器，再点“删除粒子”。");
    EXPECT_EQ(editor.Items().size(), 5u);

    // Refresh with the emitter form open says that the form closes with the emitters it
    // removes (not "quit?"); No keeps everything, the form open.
    const std::string removes = "刷新配置会删除场景中的 4 个发射器（上次导出或导入后有修改）。删除吗？";
    const std::string closesForm = "\n正在编辑的发射器表单随之关闭，其中未确认的修改会丢失；天空盒保留。";
    host.formVisible = true;
    host.answer = false;
    editor.OnRefresh();
    EXPECT_EQ(editor.Emitters().size(), 4u);
    EXPECT_EQ(host.questions.back(), removes + closesForm);
    EXPECT_TRUE(host.formVisible);
    // Emitters changed since the last export go only when the user says so.
    host.formVisible = false;
    editor.OnRefresh();
    EXPECT_EQ(editor.Emitters().size(), 4u);
    EXPECT_EQ(host.questions.back(), removes);
    // Yes: the emitters go, their form closes, the sky box and its open form stay.
    host.formVisible = true;
    host.skyVisible = true;
    host.answer = true;
    editor.OnListSelChange(0);  // the sky-box item unchecked
    editor.OnRefresh();
    EXPECT_EQ(host.questions.back(), removes + closesForm);
    EXPECT_TRUE(host.skyVisible);
    EXPECT_FALSE(host.formVisible);
    EXPECT_EQ(Names(), std::vector<std::string>{"天空盒"});
    EXPECT_FALSE(editor.Items()[0].checked);
    EXPECT_EQ(editor.ScenePartIndex(), -1);
    EXPECT_FALSE(Part(editor.SkyBoxPartIndex())->IsVisible());
    EXPECT_TRUE(Part(editor.BackgroundPartIndex())->IsVisible());
    editor.OnBackgroundCheck(false);
    EXPECT_FALSE(Part(editor.BackgroundPartIndex())->IsVisible());
}

TEST_F(EditorGLTest, SkyBoxEditRoundTrip) {
    editor.Init();
    editor.OnListDblClk(0);
    EXPECT_TRUE(host.skyVisible);
    EXPECT_EQ(host.skyName, "天空盒");
    EXPECT_EQ(host.skySettings, DefaultSkyBox());
    SkyBoxSettings edited = RedSky();
    edited.fovY = 60.0f;
    editor.OnEntryRenamed("sky");
    editor.OnSkyBoxChanged(edited);
    EXPECT_EQ(editor.SkyBox(), edited);
    EXPECT_EQ(editor.Items()[0].name, "sky");
    auto* sky = dynamic_cast<Makeup3DSkyBoxPart*>(Part(editor.SkyBoxPartIndex()));
    ASSERT_NE(sky, nullptr);
    EXPECT_FLOAT_EQ(sky->FovY(), 60.0f);
    EXPECT_EQ(sky->FacePaths()[5], edited.facePaths[5]);
    EXPECT_EQ(sky->BlendFunc(), (std::array<int32_t, 4>{{770, 771, 0, 0}}));
    EXPECT_TRUE(sky->Ready());
}

// What keeps the preview from drawing a part goes on the editor's status line, naming the
// file; the line empties once the scene draws again.
TEST_F(EditorGLTest, WhatThePreviewCannotDrawGoesOnTheStatusLine) {
    editor.Init();
    EXPECT_EQ(editor.StatusText(), "");
    editor.OnListDblClk(0);
    SkyBoxSettings broken = RedSky();
    const std::string missing = (mDir / "no-such-face.png").string();
    broken.facePaths[2] = missing;
    {
        Orvix::Test::LogCapture log;
        editor.OnSkyBoxChanged(broken);
    }
    EXPECT_EQ(editor.StatusText().rfind("预览无法完整绘制：", 0), 0u) << editor.StatusText();
    EXPECT_NE(editor.StatusText().find(missing), std::string::npos) << editor.StatusText();
    // The reason in the editor's language, not the log's English.
    EXPECT_NE(editor.StatusText().find(missing + "：文件不存在或无法打开"), std::string::npos) << editor.StatusText();
    EXPECT_EQ(editor.StatusText().find("cannot"), std::string::npos) << editor.StatusText();
    editor.OnSkyBoxChanged(RedSky());
    EXPECT_EQ(editor.StatusText(), "");
    // A picture too large for a texture (over the pixel bound before it is decoded).
    const std::string huge = (mDir / "huge.png").string();
    {
        std::ofstream out(huge, std::ios::binary);
        const unsigned char header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                        0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20, 8, 6, 0, 0, 0};
        out.write(reinterpret_cast<const char*>(header), sizeof(header));
    }
    SkyBoxSettings large = RedSky();
    large.facePaths[1] = huge;
    {
        Orvix::Test::LogCapture log;
        editor.OnSkyBoxChanged(large);
    }
    EXPECT_NE(editor.StatusText().find(huge + "：图片为 20000x20000"), std::string::npos) << editor.StatusText();
    editor.OnSkyBoxChanged(RedSky());
    EXPECT_EQ(editor.StatusText(), "");
}

TEST_F(EditorGLTest, ImportOfABadFileChangesNothingAndAGoodOneReplacesTheScene) {
    editor.Init();
    AddEmitter(1, "kept");
    const SkyBoxSettings before = editor.SkyBox();
    const fs::path bad = mDir / "bad.plist";
    fs::create_directories(mDir);
    std::ofstream(bad) << "this is no property list";
    host.file = bad.string();
    {
        Orvix::Test::LogCapture log;
        editor.OnImport();
        EXPECT_TRUE(log.HasError({bad.string()}));
    }
    EXPECT_EQ(host.messages.back(), "导入配置失败：" + bad.string() + "\nXML 语法错误，位于第 1 行第 25 列");  // no element by the end
    EXPECT_EQ(Names(), (std::vector<std::string>{"天空盒", "kept"}));
    EXPECT_EQ(editor.SkyBox(), before);
    ASSERT_NE(ScenePart(), nullptr);

    // Export, then import into the cleared editor: entries come back named and checked (the
    // sky box unticked is left out, the background that shows in its place is written).
    host.file = (mDir / "out" / "emitter.plist").string();
    fs::create_directories(mDir / "out");
    editor.OnListSelChange(0);
    editor.OnExport();
    ASSERT_TRUE(fs::exists(host.file));
    const size_t asked = host.questions.size();
    editor.OnRefresh();  // exported: nothing to ask
    EXPECT_EQ(host.questions.size(), asked);
    EXPECT_TRUE(editor.Emitters().empty());
    editor.OnImport();
    EXPECT_EQ(Names(), (std::vector<std::string>{"天空盒", "粒子发射器"}));
    EXPECT_TRUE(editor.Items()[0].checked);
    EXPECT_TRUE(editor.Items()[1].checked);
    ASSERT_EQ(editor.Emitters().size(), 1u);
    EXPECT_EQ(editor.Emitters()[0].info.EmitterID, 1);
    EXPECT_EQ(editor.Emitters()[0].info.Path, (mDir / "out" / "res" / "sprite.ppm").string());
    ASSERT_NE(ScenePart(), nullptr);

    // A changed scene is replaced by an import only when the user says so.
    editor.OnAddEmitter();
    host.answer = false;
    editor.OnImport();
    EXPECT_EQ(host.questions.back(), "导入的文件会替换场景中的 2 个发射器（上次导出或导入后有修改）。替换吗？");
    EXPECT_EQ(editor.Emitters().size(), 2u);
    host.answer = true;
    editor.OnImport();
    EXPECT_EQ(editor.Emitters().size(), 1u);
}

// The changed flag covers the sky box: a renamed or edited sky box is replaced by an import
// only when the user says so, and a declined import keeps the open forms as they are.
TEST_F(EditorGLTest, ImportAsksBeforeReplacingAChangedSkyBoxAndKeepsTheFormsWhenDeclined) {
    editor.Init();
    AddEmitter(1, "e");
    fs::create_directories(mDir / "out");
    host.file = (mDir / "out" / "emitter.plist").string();
    editor.OnExport();
    EXPECT_FALSE(editor.SceneChanged());

    struct Case {
        const char* name;
        std::function<void()> change;
        std::string lost;
    };
    const Case cases[] = {
        {"renamed", [&] { editor.OnEntryRenamed("my sky"); }, "天空盒“my sky”"},
        {"edited", [&] { editor.OnSkyBoxChanged(RedSky()); }, "天空盒“天空盒”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.OnListDblClk(0);
        ASSERT_TRUE(host.skyVisible);
        c.change();
        EXPECT_TRUE(editor.SceneChanged());
        host.formVisible = true;  // another form open, with typed text
        host.formEdits = true;
        host.answer = false;
        const SkyBoxSettings changed = editor.SkyBox();
        const std::string name = editor.SkyBoxName();
        editor.OnImport();
        EXPECT_EQ(host.questions.back(), "导入的文件会替换场景，上次导出或导入后的这些修改会丢失：" + c.lost +
                                             "；表单中未确认的修改。替换吗？");
        EXPECT_TRUE(host.skyVisible && host.formVisible) << "declined: the forms stay open";
        EXPECT_EQ(editor.SkyBox(), changed);
        EXPECT_EQ(editor.SkyBoxName(), name);
        host.answer = true;
        editor.OnImport();
        EXPECT_FALSE(host.skyVisible || host.formVisible);
        EXPECT_EQ(editor.SkyBoxName(), "天空盒");
        EXPECT_FALSE(editor.SceneChanged());
        host.formEdits = false;
    }
    // Applying the same sky box, or the same name, changes nothing.
    editor.OnListDblClk(0);
    editor.OnEntryRenamed(editor.SkyBoxName());
    editor.OnSkyBoxChanged(editor.SkyBox());
    EXPECT_FALSE(editor.SceneChanged());
    host.skyVisible = false;

    // Refresh of emitters that did not change asks when their form is open, and says why.
    editor.OnListDblClk(1);
    ASSERT_TRUE(host.formVisible);
    host.answer = false;
    editor.OnRefresh();
    EXPECT_EQ(host.questions.back(),
              "刷新配置会删除场景中的 1 个发射器。删除吗？\n正在编辑的发射器表单随之关闭，其中未确认的修改会丢失；天空盒保留。");
    EXPECT_EQ(editor.Emitters().size(), 1u);
}

// Another entry opened (or an emitter added) while a form holds edits not applied: the
// form asks apply, discard or cancel; a form without such edits closes without a question.
TEST_F(EditorGLTest, AFormWithEditsNotAppliedAsksBeforeItCloses) {
    editor.Init();
    AddEmitter(1, "e");
    struct Case {
        const char* name;
        UnappliedEdits answer;
        bool applyWorks;
        bool opened;     // the sky-box form replaced the emitter form
        int applied;
    };
    const Case cases[] = {
        {"cancel", UnappliedEdits::Cancel, true, false, 0},
        {"discard", UnappliedEdits::Discard, true, true, 0},
        {"apply", UnappliedEdits::Apply, true, true, 1},
        {"apply refused", UnappliedEdits::Apply, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.OnListDblClk(1);
        ASSERT_TRUE(host.formVisible);
        host.skyVisible = false;
        host.formEdits = true;
        host.editAnswer = c.answer;
        host.applyWorks = c.applyWorks;
        host.applied = 0;
        const size_t asked = host.questions.size();
        editor.OnListDblClk(0);
        ASSERT_EQ(host.questions.size(), asked + 1);
        EXPECT_EQ(host.questions.back(), "发射器“e”的表单中有未确认的修改。确认修改、放弃修改，还是取消？");
        EXPECT_EQ(host.skyVisible, c.opened);
        EXPECT_EQ(host.formVisible, !c.opened);
        EXPECT_EQ(host.applied, c.applied);
    }
    host.formEdits = false;
    editor.OnListDblClk(1);
    host.skyVisible = false;
    const size_t asked = host.questions.size();
    editor.OnListDblClk(0);
    EXPECT_EQ(host.questions.size(), asked) << "nothing to lose: no question";
    EXPECT_TRUE(host.skyVisible);
    EXPECT_FALSE(host.formVisible);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The export holds the sky boxes the preview shows: the background when 背景 is ticked,
// the edited sky box when its item is ticked, one copy when both are the same.
TEST_F(EditorGLTest, ExportHoldsTheSkyBoxesThatAreTicked) {
    struct Case {
        bool skyTicked;
        bool backgroundTicked;
        bool ownSky;  // the edited sky box differs from the background
        std::vector<const char*> written;  // "background", "sky" in file order
    };
    const Case cases[] = {
        {true, true, false, {"sky"}},
        {true, true, true, {"background", "sky"}},
        {true, false, true, {"sky"}},
        {false, true, true, {"background"}},
        {false, false, true, {}},
        {false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("sky ") + (c.skyTicked ? "ticked" : "unticked") + ", background " +
                     (c.backgroundTicked ? "ticked" : "unticked") + (c.ownSky ? ", own sky box" : ""));
        editor.Init();
        host.messages.clear();
        if (c.ownSky) {
            editor.OnListDblClk(0);
            host.skyVisible = false;
            editor.OnSkyBoxChanged(RedSky());
        }
        AddEmitter(1, "p");
        if (!c.skyTicked) editor.OnListSelChange(0);
        editor.OnBackgroundCheck(c.backgroundTicked);
        const SceneExport scene = editor.ExportedScene();
        ASSERT_EQ(scene.skyBoxes.size(), c.written.size());
        for (size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(scene.skyBoxes[i], std::string(c.written[i]) == "sky" ? editor.SkyBox()
                                                                             : editor.Backgrounds()[0].settings);
        ASSERT_EQ(scene.emitters.size(), 1u);

        fs::create_directories(mDir / "out");
        host.file = (mDir / "out" / "emitter.plist").string();
        fs::remove(host.file);
        editor.OnExport();
        const std::string text = ReadText(host.file);
        EXPECT_EQ(Count(text, "<string>3DSkyBox</string>"), static_cast<int>(c.written.size()));
        EXPECT_EQ(Count(text, "<string>3DScene</string>"), 1);
        ASSERT_FALSE(host.messages.empty());
        EXPECT_NE(host.messages.back().find("已导出到：" + host.file), std::string::npos) << host.messages.back();
        EXPECT_NE(host.messages.back().find((mDir / "out" / "res").string()), std::string::npos);
    }
}

// An emitter unticked in the list is not drawn by the preview, so the export leaves it out.
TEST_F(EditorGLTest, ExportLeavesOutTheEmittersThatAreUnticked) {
    editor.Init();
    AddEmitter(1, "shown");
    AddEmitter(2, "hidden");
    AddEmitter(3, "shown too");
    editor.OnListSelChange(2);
    const SceneExport scene = editor.ExportedScene();
    ASSERT_EQ(scene.emitters.size(), 2u);
    EXPECT_EQ(scene.emitters[0].info.EmitterID, 1);
    EXPECT_EQ(scene.emitters[1].info.EmitterID, 3);
    editor.OnListSelChange(2);
    EXPECT_EQ(editor.ExportedScene().emitters.size(), 3u);
}

TEST_F(EditorGLTest, ExportTellsWhyItWritesNothingAndNamesTexturesItCannotCopy) {
    editor.Init();
    editor.OnListSelChange(0);
    editor.OnBackgroundCheck(false);
    host.file = (mDir / "out" / "emitter.plist").string();
    fs::create_directories(mDir / "out");
    editor.OnExport();
    EXPECT_FALSE(fs::exists(host.file));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("没有可导出的内容"), std::string::npos) << host.messages[0];

    // A sprite that is gone: written, and named in the message.
    editor.OnListSelChange(0);
    AddEmitter(1, "p");
    const std::string sprite = editor.Emitters()[0].info.Path;
    fs::remove(sprite);
    editor.OnExport();
    EXPECT_TRUE(fs::exists(host.file));
    EXPECT_NE(host.messages.back().find("以下贴图无法复制"), std::string::npos) << host.messages.back();
    EXPECT_NE(host.messages.back().find(sprite), std::string::npos) << host.messages.back();

    // A folder that cannot be made: why, naming it.
    const fs::path blocker = mDir / "blocker";
    std::ofstream(blocker) << "a file where the folder would go";
    host.file = (blocker / "emitter.plist").string();
    editor.OnExport();
    EXPECT_EQ(host.messages.back(), "无法生成目录：" + (blocker / "res").string());
}

// An effect exported with the sky box and the background unticked, on the sample clip
// with the real tracker: the face stays visible. The same export with the sky box ticked
// covers it with the sky (so the comparison means something).
TEST_F(EditorGLTest, ExportWithoutTheSkyBoxLeavesTheFaceVisibleOnTheClip) {
    const LiveViewOptions options = LiveViewOptions::Defaults();
    const std::string clip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";
    for (const std::string& needed :
         {clip, options.modelRoot + "/face_detection_short_range.onnx", options.modelRoot + "/face_landmark.onnx"})
        if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing (scripts/fetch)";
    RegisterAllPartKinds();

    const auto renderExport = [&](bool skyTicked, const std::string& name, int* faceRed, int* facePixels) {
        editor.Init();
        editor.OnListDblClk(0);
        host.skyVisible = false;
        editor.OnSkyBoxChanged(RedSky());
        AddEmitter(1, "p");
        if (!skyTicked) editor.OnListSelChange(0);
        editor.OnBackgroundCheck(false);
        fs::create_directories(mDir / name);
        host.file = (mDir / name / "emitter.plist").string();
        editor.OnExport();
        ASSERT_TRUE(fs::exists(host.file)) << host.messages.back();

        GlobalStateService::getInstance()->Reset();
        CShowView view(options);
        {
            Orvix::Test::LogCapture quiet;
            ASSERT_TRUE(view.Create(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight));
        }
        ASSERT_TRUE(view.OpenVideo(clip));
        ASSERT_TRUE(view.LoadMakeupConfig(host.file));
        for (int i = 0; i < 8; ++i) {
            if (i > 0) view.UpdateFrame();
            view.Paint();
        }
        std::vector<uint8_t> out;
        ASSERT_TRUE(view.ReadOutput(&out));
        ASSERT_GT(view.FaceCount(), 0) << "no face tracked on the clip";
        const nuvik::OvRectF r = view.FaceRecord(0)->Rect();
        const int w = view.FrameWidth(), h = view.FrameHeight();
        *faceRed = *facePixels = 0;
        for (int y = std::max(0, int(r.y)); y < std::min(h, int(r.y + r.height)); ++y)
            for (int x = std::max(0, int(r.x)); x < std::min(w, int(r.x + r.width)); ++x) {
                const uint8_t* p = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
                ++*facePixels;
                *faceRed += (p[0] > 230 && p[1] < 25 && p[2] < 25) ? 1 : 0;
            }
        view.Destroy();
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    };
    int red = 0, pixels = 0;
    renderExport(true, "sky", &red, &pixels);
    ASSERT_GT(pixels, 0);
    // Particles of the exported emitters fly over the sky: most of the face, not all of it.
    EXPECT_GT(red, pixels * 2 / 3) << "the ticked sky box covers the face";
    renderExport(false, "nosky", &red, &pixels);
    ASSERT_GT(pixels, 0);
    EXPECT_LT(red, pixels / 50) << red << " of " << pixels << " face pixels are the sky's red";
}

int CountPixels(const std::vector<uint8_t>& rgba, bool (*match)(const uint8_t*)) {
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += match(&rgba[i]) ? 1 : 0;
    return n;
}
bool IsRed(const uint8_t* p) { return p[0] > 245 && p[1] < 10 && p[2] < 10; }
bool IsGreen(const uint8_t* p) { return p[0] < 10 && p[1] > 245 && p[2] < 10; }

TEST_F(EditorGLTest, PreviewDrawsTheSkyBoxAndTheParticles) {
    editor.Init();
    editor.OnBackgroundCheck(false);
    editor.OnResolutionChange(0);  // 540 x 960
    editor.OnListDblClk(0);
    editor.OnSkyBoxChanged(RedSky());
    AddEmitter(0, "green");
    ASSERT_TRUE(preview.PaintFrame(0.0f));
    ASSERT_TRUE(preview.PaintFrame(40.0f));
    const std::vector<uint8_t> picture = preview.ReadPicture();
    ASSERT_EQ(picture.size(), 540u * 960u * 4u);
    const int total = 540 * 960;
    const int red = CountPixels(picture, IsRed), green = CountPixels(picture, IsGreen);
    // The sky box covers the frame with its one colour; particles are drawn over it.
    EXPECT_GT(red, total / 2);
    EXPECT_GT(green, 200);
    EXPECT_EQ(red + green, total) << "every pixel is sky or particle";
    // The window shows the picture fitted: 256 x 256 holds 144 x 256, centred.
    int w = 0, h = 0;
    EditorPreview::FitSize(256, 256, 540, 960, &w, &h);
    EXPECT_EQ(w, 144);
    EXPECT_EQ(h, 256);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    const auto border = ReadPixel(20, 128);
    EXPECT_EQ(border[0], 240);
    EXPECT_EQ(border[1], 240);
    // Inside, the picture scaled down: sky, particle, or a mix of the two where a particle's
    // edge falls on the pixel (red and green adding up to full, no blue), never the border.
    const auto inside = ReadPixel(128, 5);
    EXPECT_NEAR(inside[0] + inside[1], 255, 12) << int(inside[0]) << "," << int(inside[1]) << "," << int(inside[2]);
    EXPECT_LT(inside[2], 10);

    // A new resolution keeps the parts and the camera; the next frame has the new size.
    editor.OnResolutionChange(3);  // 960 x 540
    ASSERT_TRUE(preview.PaintFrame(40.0f));
    const std::vector<uint8_t> wide = preview.ReadPicture();
    ASSERT_EQ(wide.size(), 960u * 540u * 4u);
    EXPECT_GT(CountPixels(wide, IsRed), 960 * 540 / 2);
    EXPECT_GT(CountPixels(wide, IsGreen), 0);
    editor.OnResolutionChange(6);  // not in the table: nothing changes
    EXPECT_EQ(preview.RenderWidth(), 960);

    // The emitter's item unchecked: no particle; the sky box unchecked too: nothing.
    editor.OnListSelChange(1);
    ASSERT_TRUE(preview.PaintFrame(40.0f));
    EXPECT_EQ(CountPixels(preview.ReadPicture(), IsGreen), 0);
    editor.OnListSelChange(0);
    ASSERT_TRUE(preview.PaintFrame(40.0f));
    EXPECT_EQ(CountPixels(preview.ReadPicture(), IsRed), 0);

    // While the editor holds the scene mutex the frame is skipped.
    std::lock_guard<std::mutex> hold(preview.SceneMutex());
    EXPECT_FALSE(preview.PaintFrame(40.0f));
}

// An emitter added with "添加粒子" and confirmed as the form shows it draws at once: the
// white dots of its picture over the red sky.
TEST_F(EditorGLTest, AnAddedEmitterConfirmedAsItCameDraws) {
    editor.Init();
    editor.OnBackgroundCheck(false);
    editor.OnResolutionChange(0);  // 540 x 960
    editor.OnListDblClk(0);
    editor.OnSkyBoxChanged(RedSky());
    host.skyVisible = false;
    editor.OnAddEmitter();
    ASSERT_TRUE(host.formVisible);
    host.formVisible = false;
    editor.OnEmitterChanged(host.formInfo);  // "确认修改" without a change
    ASSERT_NE(ScenePart(), nullptr);
    ASSERT_TRUE(preview.PaintFrame(0.0f));
    ASSERT_TRUE(preview.PaintFrame(40.0f));
    const std::vector<uint8_t> picture = preview.ReadPicture();
    // Red sky where no particle is; a white dot lifts green and blue together.
    const int dotted = CountPixels(picture, [](const uint8_t* p) { return p[0] > 200 && p[1] > 60 && p[2] > 60; });
    EXPECT_GT(dotted, 200) << "the new emitter draws its dots";
    EXPECT_GT(CountPixels(picture, IsRed), 540 * 960 / 2) << "over the sky";
    // The next one takes the next free id, so both are drawn and toggled on their own.
    editor.OnAddEmitter();
    EXPECT_EQ(host.formInfo.EmitterID, 1);
    editor.OnEmitterChanged(host.formInfo);
    ASSERT_EQ(ScenePart()->EmitterCount(), 2u);
    EXPECT_EQ(ScenePart()->Records()[0].EmitterID, 0);
    EXPECT_EQ(ScenePart()->Records()[1].EmitterID, 1);
}

// The promise of the editor: what the preview shows is what a material made of the exported
// file shows. The sample scene with an emitter added is exported with the defaults and opened
// again in the editor (its preview now draws the copies in res/); the exported file is read
// as the real-time dialog reads a material and drawn on a GL context of its own, as the
// real-time view has, through the same suit at the same size, camera and time steps: the two
// pictures are the same, pixel for pixel.
TEST_F(EditorGLTest, AnExportedSceneDrawsOnAnotherContextAsThePreviewDrewIt) {
    RegisterAllPartKinds();
    editor.Init();
    editor.OnResolutionChange(0);  // 540 x 960
    host.file = std::string(OV_SOURCE_ROOT) + "/samples/materials/particles/material.plist";
    editor.OnImport();
    ASSERT_EQ(editor.Emitters().size(), 2u);
    editor.OnAddEmitter();
    host.formVisible = false;
    fs::create_directories(mDir / "out");
    host.file = (mDir / "out" / "emitter.plist").string();
    editor.OnExport();
    ASSERT_TRUE(fs::exists(host.file)) << host.messages.back();
    ASSERT_TRUE(fs::exists(mDir / "out" / "res" / "flakes.png"));
    editor.OnImport();
    ASSERT_EQ(editor.Emitters().size(), 3u);
    ASSERT_EQ(editor.Emitters()[0].info.Path, (mDir / "out" / "res" / "flakes.png").string());

    const float steps[] = {0.0f, 40.0f, 40.0f, 40.0f, 40.0f, 40.0f, 40.0f, 40.0f, 40.0f};
    for (float dt : steps) ASSERT_TRUE(preview.PaintFrame(dt));
    const std::vector<uint8_t> shown = preview.ReadPicture();
    ASSERT_EQ(shown.size(), 540u * 960u * 4u);

    std::vector<uint8_t> live;
    {
        std::string error;
        auto context = OffscreenGLContext::Create(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight, &error);
        ASSERT_TRUE(context) << error;
        ASSERT_TRUE(context->MakeCurrent());
        GLPlatform::SetViewFramebuffer(0);
        EditorPreview view;
        ASSERT_TRUE(view.Create(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight));
        view.SetResolution(0);
        SuitFlags flags;
        const PartList parts = ReadSuitConfig(OVPathHelper(host.file), &flags);
        ASSERT_EQ(parts.size(), 2u) << "the sky box once (the background is the same) and the scene";
        std::vector<std::unique_ptr<MakeupPart>> clones;  // prepared on this context
        std::vector<MakeupPart*> pointers;
        for (const auto& part : parts) {
            clones.push_back(part->Clone());
            pointers.push_back(clones.back().get());
        }
        view.SetParts(pointers);
        for (float dt : steps) ASSERT_TRUE(view.PaintFrame(dt));
        live = view.ReadPicture();
        view.SetParts({});
        clones.clear();
        view.Destroy();
        context->DoneCurrent();
    }
    ASSERT_TRUE(Orvix::Test::SharedGLContext()->MakeCurrent());
    ASSERT_EQ(live.size(), shown.size());
    int differing = 0, particles = 0;
    for (size_t i = 0; i < shown.size(); i += 4) {
        bool same = true;
        for (size_t k = 0; k < 3; ++k) same = same && std::abs(int(shown[i + k]) - int(live[i + k])) <= 2;
        differing += same ? 0 : 1;
        // The default sky box is grey: a light pixel bluer or whiter than it is a flake.
        particles += (shown[i] > 200 && shown[i + 2] > 200) ? 1 : 0;
    }
    EXPECT_GT(particles, 500) << "the preview draws the flakes and the added emitter's dots";
    if (differing > 0) {
        SaveImage("exported_preview", shown, 540, 960);
        SaveImage("exported_live", live, 540, 960);
    }
    EXPECT_EQ(differing, 0) << "pixels of the exported file's picture that differ from the preview's";
    // The sky box is opaque, and so is the picture with the particles over it (a window that
    // lays the picture over others with its alpha shows no holes where the flakes are).
    int translucent = 0;
    for (size_t i = 3; i < live.size(); i += 4) translucent += live[i] < 255 ? 1 : 0;
    EXPECT_EQ(translucent, 0) << "pixels less than opaque";
}

TEST_F(EditorGLTest, PreviewFitAndOrbitCamera) {
    int w = 0, h = 0;
    EditorPreview::FitSize(600, 500, 720, 1280, &w, &h);
    EXPECT_EQ(w, 281);
    EXPECT_EQ(h, 500);
    EditorPreview::FitSize(600, 500, 1280, 720, &w, &h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 337);

    preview.SetResolution(0);  // 540 x 960, client 256 x 256
    const nuvik::Matrix4 start = preview.ViewMatrix();
    // A click without a move commits no rotation.
    preview.MouseDown(100, 100);
    preview.MouseUp(100, 100);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(preview.ViewMatrix()[i], start[i], 1e-6) << i;
    // A drag upwards by the render height turns 90 degrees about the x axis: the camera
    // looking along +y with -z up then looks along +z with +y up.
    preview.MouseDown(128, 128);
    preview.MouseMove(128, 128 - 480);
    preview.MouseUp(128, 128 - 960);
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    const nuvik::Matrix4 expected = EditorPreview::LookAt(eye, target, up);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(preview.ViewMatrix()[i], expected[i], 1e-5) << i;
    preview.ResetView();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(preview.ViewMatrix()[i], start[i], 1e-6) << i;

    // The preview's program pool is the process-wide one while it lives, and no longer after.
    CGLProgramPool* own = CGLProgramPool::GetProgramPool();
    ASSERT_NE(own, nullptr);
    CGLProgramPool other;
    preview.Destroy();
    EXPECT_FALSE(preview.IsCreated());
    {
        Orvix::Test::LogCapture log;  // asking with no pool installed is logged
        EXPECT_EQ(CGLProgramPool::GetProgramPool(), nullptr);
    }
    CGLProgramPool::SetProgramPool(&other);
    ASSERT_TRUE(preview.Create(64, 64));
    CGLProgramPool::SetProgramPool(&other);  // someone else installed a pool meanwhile
    preview.Destroy();
    EXPECT_EQ(CGLProgramPool::GetProgramPool(), &other);  // not taken away by the preview
    CGLProgramPool::SetProgramPool(nullptr);
}

}  // namespace
}  // namespace Orvix
