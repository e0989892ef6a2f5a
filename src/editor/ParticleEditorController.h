#pragma once
// ParticleEditorController: the logic of the particle-system editor dialog. It edits one
// 3D scene, a sky box and an ordered list of particle emitters, mirrored by the entry list
// (item 0 the sky box, items 1..n the emitters; each item's check says whether it is
// drawn), and after every change of the scene's content rebuilds the previewed parts:
// the background sky box (when a background is chosen), the edited sky box, and a scene
// part holding the emitters (when there are any). The preview draws clones, which this
// controller owns; visibility is set under the preview's scene mutex.
//
//   ParticleEditorController editor(&host, &preview);
//   editor.Init();                       // the sky-box item, one background, first scene
//   editor.OnAddEmitter();               // opens the emitter form on a new entry that draws
//   editor.OnEmitterChanged(info);       // the form confirmed: rebuilt and drawn
//
// The window (Qt) implements ParticleEditorHost: message boxes, the two property
// dialogs, the file choosers; it redraws the entry list from Items() on ListChanged().
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/EditorTypes.h"
#include "editor/SceneConfigFile.h"
#include "shell/UiText.h"

namespace Orvix {

class MakeupPart;

// What the editor uses of its preview.
class EditorPreviewSink {
public:
    virtual ~EditorPreviewSink() = default;
    // The parts to draw (owned by the editor; kept until the next call).
    virtual void SetParts(const std::vector<MakeupPart*>& parts) = 0;
    virtual std::mutex& SceneMutex() = 0;
    virtual void Repaint() = 0;
    virtual void ResetView() = 0;
    virtual void SetResolution(int index) = 0;
    // Makes the preview's GL context current before the editor builds, changes or deletes
    // GL objects (a message box or file dialog shown in between may have left another one,
    // or none, current); false when the preview has no context to make current.
    virtual bool MakeCurrent() { return true; }
};

// The answer to "the open form holds edits not applied".
enum class UnappliedEdits { Apply, Discard, Cancel };

class ParticleEditorHost {
public:
    virtual ~ParticleEditorHost() = default;
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    virtual bool IsSkyBoxEditorVisible() const = 0;
    virtual void HideSkyBoxEditor() = 0;
    virtual bool IsEmitterFormVisible() const = 0;
    virtual void HideEmitterForm() = 0;
    // Fills the sky-box dialog and shows it; false when it has no window.
    virtual bool OpenSkyBoxEditor(const std::string& name, const SkyBoxSettings& settings) = 0;
    virtual void OpenEmitterForm(const std::string& name, const ParticleEmitterInfo& info) = 0;
    // The open form holds edits its "确认修改" has not applied.
    virtual bool SkyBoxEditorHasEdits() const { return false; }
    virtual bool EmitterFormHasEdits() const { return false; }
    // Runs the form's "确认修改"; false when it refused (its message shown, the form stays).
    virtual bool ApplySkyBoxEditor() { return true; }
    virtual bool ApplyEmitterForm() { return true; }
    // Apply, discard or cancel: what to do with a form's edits not applied.
    virtual UnappliedEdits AskUnappliedEdits(const std::string& text, const std::string& caption) {
        return AskYesNo(text, caption) ? UnappliedEdits::Discard : UnappliedEdits::Cancel;
    }
    virtual bool ChooseExportFile(std::string* path) = 0;
    virtual bool ChooseImportFile(std::string* path) = 0;
    // The entry list changed (names, checks or count).
    virtual void ListChanged() {}
    // The 40 ms repaint timer is to be (re)started.
    virtual void RestartTimer() {}
    // StatusText() changed.
    virtual void StatusChanged() {}
};

struct EditorListItem {
    std::string name;
    bool checked = true;
};

// What the user made in the editor: the scene and the entry list with its checks, carried
// over to an editor made anew (in another language).
struct ParticleEditorState {
    std::string skyBoxName;
    SkyBoxSettings skyBox;
    std::vector<EmitterEntry> emitters;
    std::array<float, 6> sceneRange{};
    std::vector<EditorListItem> items;
    int backgroundSelection = -1;
    bool backgroundShown = true;
    bool emittersChanged = false;
    bool skyBoxChanged = false;
};

class ParticleEditorController {
public:
    ParticleEditorController(ParticleEditorHost* host, EditorPreviewSink* preview);
    ~ParticleEditorController();

    // The preview, when it is made after the controller.
    void SetPreview(EditorPreviewSink* preview) { mPreview = preview; }

    // The dialog's start: sky-box item checked, default sky box, one background "默认",
    // background shown, the first scene built.
    void Init();

    // The scene as the user left it, and that scene taken up again after Init (the preview
    // rebuilt): entry names that are the defaults of the other language ("天空盒",
    // "粒子发射器") take this language's.
    ParticleEditorState State() const;
    void Restore(const ParticleEditorState& state);

    // Buttons and lists (sel: the list's selected index, -1 for none).
    // "刷新配置": the emitters go and the sky box stays; emitters changed since the last
    // export or import go only when the user says so.
    void OnRefresh();
    void OnResetView();
    // Writes what the preview shows: the background when 背景 is ticked, the edited sky box
    // when its item is ticked (one copy when both are the same sky box), and every emitter
    // whose item is ticked.
    // Tells where it wrote and which textures it could not copy, or why it wrote nothing.
    void OnExport();
    // A file read without fault replaces the scene; emitters changed since the last export
    // or import are replaced only when the user says so.
    void OnImport();
    // A new emitter (NewEmitterInfo) that draws at once; its form opens on it.
    void OnAddEmitter();
    // Deletes the emitter of list entry sel after asking; the sky box (entry 0) and no entry
    // chosen (sel < 0) are each answered with a message.
    void OnDeleteEmitter(int sel);
    void OnListSelChange(int sel);  // a single click: toggles the item's check
    void OnListDblClk(int sel);     // opens the item's editor
    void OnResolutionChange(int index);
    void OnBackgroundCheck(bool shown);
    void OnBackgroundSelected(int index);  // read by the next rebuild

    // From the property dialogs, for the edited entry.
    void OnEntryRenamed(const std::string& name);
    void OnSkyBoxChanged(const SkyBoxSettings& settings);
    void OnEmitterChanged(const ParticleEmitterInfo& info);

    // Parts built anew from the state, cloned for the preview (with its context made
    // current), visibility applied. What keeps the preview from drawing them (no context, a
    // texture that could not be made, a sky box refused) is put on the status line.
    void RebuildScene();
    // Empties the preview and deletes its parts (with the GL context current).
    void ReleasePreviewParts();

    // Closes the open sky-box and emitter forms. A form whose edits are not applied asks
    // first: apply them (the form's "确认修改"; a refusal keeps it open), discard them, or
    // cancel. False when a form stays open.
    bool CloseForms();
    // CloseForms under its older name.
    bool ConfirmCloseEditors() { return CloseForms(); }

    // The editor's red line: why the preview cannot draw what the scene holds; empty when it can.
    const std::string& StatusText() const { return mStatus; }
    // The emitters changed since the start, the last export or the last import.
    bool EmittersChanged() const { return mEmittersChanged; }
    // The emitters or the sky box (its settings or its name) changed since the start, the
    // last export or the last import: what quitting or an import would lose.
    bool SceneChanged() const { return !ChangedSummary().empty(); }
    // What changed, for a question: "2 个发射器、天空盒“天空盒”" (empty when nothing did).
    std::string ChangedSummary() const;

    // What an export writes now.
    SceneExport ExportedScene() const;

    const std::vector<EditorListItem>& Items() const { return mItems; }
    const std::vector<EmitterEntry>& Emitters() const { return mEmitters; }
    const std::array<float, 6>& SceneRange() const { return mSceneRange; }
    const SkyBoxSettings& SkyBox() const { return mSkyBox; }
    const std::string& SkyBoxName() const { return mSkyBoxName; }
    const std::vector<BackgroundEntry>& Backgrounds() const { return mBackgrounds; }
    int BackgroundSelection() const { return mBackgroundSel; }
    bool BackgroundShown() const { return mBackgroundShown; }
    int EditedEntry() const { return mEditedEntry; }
    const std::vector<std::unique_ptr<MakeupPart>>& PreviewParts() const { return mPreviewParts; }
    // Roles in PreviewParts(): -1 when absent.
    int BackgroundPartIndex() const { return mBackgroundPart; }
    int SkyBoxPartIndex() const { return mSkyBoxPart; }
    int ScenePartIndex() const { return mScenePart; }

private:
    void OpenEmitterEditor(size_t index);
    void ApplyVisibility();
    void SetStatus(const std::string& text);
    // Whether emitters changed since the last export or import may go (asks the user).
    bool MayDropEmitters(TextId question);
    // Whether the changed scene may be replaced by an import (asks the user).
    bool MayReplaceScene();

    ParticleEditorHost* mHost;
    EditorPreviewSink* mPreview;
    int mEditedEntry = -1;
    std::string mSkyBoxName;
    SkyBoxSettings mSkyBox;
    std::vector<EmitterEntry> mEmitters;
    std::array<float, 6> mSceneRange{};  // the scene's box: a new scene's, or the imported one's
    std::vector<BackgroundEntry> mBackgrounds;
    int mBackgroundSel = -1;
    bool mBackgroundShown = false;
    std::vector<EditorListItem> mItems;
    std::vector<std::unique_ptr<MakeupPart>> mPreviewParts;
    int mBackgroundPart = -1;
    int mSkyBoxPart = -1;
    int mScenePart = -1;
    std::string mStatus;
    bool mEmittersChanged = false;
    bool mSkyBoxChanged = false;
};

}  // namespace Orvix
