/*
 * Holds the particle scene being edited (one sky box, the emitters, the scene range) with the tick
 * list shown for it, and turns them into preview parts, exported files and back. List item 0 is
 * the sky box and item i + 1 is emitter i, so adding or removing an emitter must change mItems and
 * mEmitters together. Changes of content end in RebuildScene, which replaces the preview's parts,
 * while ticks only switch the existing parts under the preview's scene mutex. mEditedEntry is the
 * list index that results from the forms are written to, -1 for none, and must be set before a
 * form opens. The two changed flags decide what is asked before work is dropped.
 */
#include "editor/ParticleEditorController.h"

#include "parts/scene/Makeup3DScenePart.h"
#include "parts/scene/Makeup3DSkyBoxPart.h"
#include "platform/Log.h"
#include "shell/UiReason.h"
#include "shell/UiText.h"

namespace Orvix {

namespace {

// Serves both the chosen background and the scene's own sky box, so the two differ only in their
// settings and their place among the parts.
std::unique_ptr<MakeupPart> MakeSkyBoxPart(const SkyBoxSettings& s) {
    auto part = std::make_unique<Makeup3DSkyBoxPart>();
    part->SetBlendFunc({{s.srcBlend, s.dstBlend, 0, 0}});
    part->SetFovY(s.fovY);
    part->SetFacePaths(std::vector<std::string>(s.facePaths.begin(), s.facePaths.end()));
    return part;
}

}  // namespace

// Only stores the two pointers, either of which may be null; Init fills the scene and the list.
ParticleEditorController::ParticleEditorController(ParticleEditorHost* host, EditorPreviewSink* preview)
    : mHost(host), mPreview(preview) {}

ParticleEditorController::~ParticleEditorController() = default;

// Puts the default scene in place. RebuildScene has to come last: it reads the backgrounds, the
// selection and the item ticks set here, and ApplyVisibility indexes mItems[0].
void ParticleEditorController::Init() {
    mEmitters.clear();
    mEmittersChanged = false;
    mSkyBoxChanged = false;
    mSceneRange = kNewSceneRange;
    mEditedEntry = -1;
    mSkyBoxName = UiText(TextId::PeSkyBoxEntryName);
    mSkyBox = DefaultSkyBox();
    mItems.clear();
    mItems.push_back({mSkyBoxName, true});
    if (mPreview) mPreview->SetResolution(1);
    mBackgroundShown = true;
    mBackgrounds.clear();
    mBackgrounds.push_back({DefaultSkyBox(), UiText(TextId::PeDefaultBackground)});
    mBackgroundSel = 0;
    if (mHost) mHost->ListChanged();
    RebuildScene();
}

// A copy by value for Restore. The two changed flags stand side by side as bools, so swapping them
// here would still compile. The background list and mEditedEntry are not part of it.
ParticleEditorState ParticleEditorController::State() const {
    return {mSkyBoxName, mSkyBox, mEmitters, mSceneRange, mItems, mBackgroundSel, mBackgroundShown, mEmittersChanged,
            mSkyBoxChanged};
}

// Takes a state back, possibly under another interface language. Needs mBackgrounds filled by Init
// first, since the stored selection is checked against it.
void ParticleEditorController::Restore(const ParticleEditorState& state) {
    // A name equal to the default text in either language is replaced by the default in the
    // current one; other names come back as they are. A name the user typed that happens to equal
    // a default is translated too.
    const auto named = [](const std::string& name, TextId id) {
        for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English})
            if (name == UiText(id, language)) return std::string(UiText(id));
        return name;
    };
    mSkyBoxName = named(state.skyBoxName, TextId::PeSkyBoxEntryName);
    mSkyBox = state.skyBox;
    mEmitters = state.emitters;
    for (EmitterEntry& entry : mEmitters) entry.name = named(entry.name, TextId::PeNewEmitterName);
    mSceneRange = state.sceneRange;
    mItems = state.items;
    // Two emitters need three items. On a mismatch the list is made anew with everything ticked,
    // which also guarantees that mItems[0] exists for the renaming below.
    if (mItems.size() != mEmitters.size() + 1) {  // never from State(): the list follows the scene
        mItems.assign(1, {mSkyBoxName, true});
        for (const EmitterEntry& entry : mEmitters) mItems.push_back({entry.name, true});
    }
    mItems[0].name = mSkyBoxName;
    for (size_t i = 0; i < mEmitters.size(); ++i) mItems[i + 1].name = mEmitters[i].name;
    // -1 is valid and means no background. The cast to int matters: compared with an unsigned
    // size, -1 would become a huge number and be refused. An index out of range leaves the current
    // selection.
    if (state.backgroundSelection >= -1 && state.backgroundSelection < static_cast<int>(mBackgrounds.size()))
        mBackgroundSel = state.backgroundSelection;
    mBackgroundShown = state.backgroundShown;
    mEmittersChanged = state.emittersChanged;
    mSkyBoxChanged = state.skyBoxChanged;
    // The state does not say which entry a form was editing, so later form results are ignored
    // until an entry is opened again.
    mEditedEntry = -1;
    if (mHost) mHost->ListChanged();
    RebuildScene();
}

// The preview holds raw pointers to parts owned by mPreviewParts, so it must be given the empty
// list before the parts are destroyed. Setting the indices to -1 keeps the visibility code from
// touching parts that are gone.
void ParticleEditorController::ReleasePreviewParts() {
    if (mPreview) mPreview->SetParts({});
    mPreviewParts.clear();
    mBackgroundPart = mSkyBoxPart = mScenePart = -1;
}

// Tells the host only when the text differs, so rebuilding again with the same problem causes no
// further notice.
void ParticleEditorController::SetStatus(const std::string& text) {
    if (text == mStatus) return;
    mStatus = text;
    if (mHost) mHost->StatusChanged();
}

// True means go ahead. Nothing is asked when there are no emitters, when they are unchanged or
// when there is no host to ask; otherwise the question names how many would be lost.
bool ParticleEditorController::MayDropEmitters(TextId question) {
    if (mEmitters.empty() || !mEmittersChanged || !mHost) return true;
    return mHost->AskYesNo(UiFormat(question, {std::to_string(mEmitters.size())}), UiText(TextId::Warning));
}

// Asks once for everything an import would drop. If only the emitters are at stake, the shorter
// question of MayDropEmitters is enough; a changed sky box or unapplied edits in a visible form
// call for the full list.
bool ParticleEditorController::MayReplaceScene() {
    if (!mHost) return true;
    const bool formEdits = (mHost->IsSkyBoxEditorVisible() && mHost->SkyBoxEditorHasEdits()) ||
                           (mHost->IsEmitterFormVisible() && mHost->EmitterFormHasEdits());
    if (!mSkyBoxChanged && !formEdits) return MayDropEmitters(TextId::PeConfirmImport);
    std::string lost = ChangedSummary();
    if (formEdits) lost += (lost.empty() ? "" : UiText(TextId::PeGapSeparator)) + std::string(UiText(TextId::PeLostFormEdits));
    return mHost->AskYesNo(UiFormat(TextId::PeConfirmImportScene, {lost}), UiText(TextId::Warning));
}

// Joins the changed parts with a separator: three changed emitters and a changed sky box give two
// phrases with one separator between them. Empty when there is nothing to report, which includes a
// set emitter flag with no emitters left.
std::string ParticleEditorController::ChangedSummary() const {
    std::string changed;
    const auto add = [&](const std::string& what) {
        if (!changed.empty()) changed += UiText(TextId::PeGapSeparator);
        changed += what;
    };
    if (mEmittersChanged && !mEmitters.empty())
        add(UiFormat(TextId::PeLostEmitters, {std::to_string(mEmitters.size())}));
    if (mSkyBoxChanged) add(UiFormat(TextId::PeLostSkyBox, {mSkyBoxName}));
    return changed;
}

// Builds parts from the current data, swaps them into the preview and reports problems on the
// status line. Without a graphics context it stops before anything is released, so the old parts
// stay in the preview while the scene data already holds the change; a later call picks it up.
void ParticleEditorController::RebuildScene() {
    if (mPreview && !mPreview->MakeCurrent()) {
        SetStatus(UiText(TextId::PePreviewNoContext));
        return;
    }
    // Has to exist before the parts are made and cloned, because the messages it gathers are read
    // at the end for the status line.
    Log::ErrorCollector errors;
    std::vector<std::unique_ptr<MakeupPart>> fresh;
    int background = -1, sky = -1, scene = -1;
    // The background and the emitter part are optional, so each index is taken from the size of
    // the vector just before the push. With both present the indices are 0, 1 and 2; without a
    // background the sky box is 0 and the emitters 1.
    if (mBackgroundSel >= 0 && mBackgroundSel < static_cast<int>(mBackgrounds.size())) {
        background = static_cast<int>(fresh.size());
        fresh.push_back(MakeSkyBoxPart(mBackgrounds[static_cast<size_t>(mBackgroundSel)].settings));
    }
    sky = static_cast<int>(fresh.size());
    fresh.push_back(MakeSkyBoxPart(mSkyBox));
    if (!mEmitters.empty()) {
        auto part = std::make_unique<Makeup3DScenePart>();
        part->SetSceneRange(mSceneRange);  // the box the export writes: the particles live in the same one
        for (const EmitterEntry& entry : mEmitters) part->Records().push_back(entry.info);
        scene = static_cast<int>(fresh.size());
        fresh.push_back(std::move(part));
    }
    // The preview draws clones (prepared by the clone); the previous ones go first.
    ReleasePreviewParts();
    // Only the clones outlive this call; the parts in fresh are destroyed when it returns.
    for (const auto& part : fresh) mPreviewParts.push_back(part->Clone());
    mBackgroundPart = background;
    mSkyBoxPart = sky;
    mScenePart = scene;
    // Borrowed pointers: mPreviewParts stays the owner and must not be cleared while the preview
    // still has them, which is why ReleasePreviewParts is the way to drop them.
    std::vector<MakeupPart*> pointers;
    for (const auto& part : mPreviewParts) pointers.push_back(part.get());
    if (mPreview) mPreview->SetParts(pointers);
    // The new parts know nothing of the ticks, so these are applied again after each swap. It
    // relies on the three indices set above.
    ApplyVisibility();
    if (mHost) mHost->RestartTimer();
    // The parts say why they cannot draw in the log (the picture, the reason): the first
    // of those goes on the status line, in the editor's language.
    const std::vector<std::string> reasons = ReasonsInWords(errors.Messages(), std::string(), GetUiLanguage(), 1);
    // With no messages the empty text clears an earlier problem. Messages that yield no readable
    // reason fall back to pointing at the log.
    SetStatus(errors.Messages().empty()
                  ? std::string()
                  : UiFormat(TextId::PePreviewProblem, {reasons.empty() ? UiText(TextId::ReasonSeeLog) : reasons[0]}));
}

// Carries the ticks over to the preview parts. It takes the scene mutex itself, and std::mutex is
// not recursive, so a caller must not already hold it.
void ParticleEditorController::ApplyVisibility() {
    // Starts without a mutex and stays that way when there is no preview; otherwise it holds the
    // lock until the method returns.
    std::unique_lock<std::mutex> lock;
    if (mPreview) lock = std::unique_lock<std::mutex>(mPreview->SceneMutex());
    if (mBackgroundPart >= 0) mPreviewParts[static_cast<size_t>(mBackgroundPart)]->SetVisible(mBackgroundShown);
    if (mSkyBoxPart >= 0) mPreviewParts[static_cast<size_t>(mSkyBoxPart)]->SetVisible(mItems[0].checked);
    if (mScenePart >= 0) {
        // The cast is valid because mScenePart is set only for the clone of a Makeup3DScenePart.
        // Emitters are addressed in it by EmitterID, not by their position in the list.
        auto* scene = static_cast<Makeup3DScenePart*>(mPreviewParts[static_cast<size_t>(mScenePart)].get());
        for (size_t i = 0; i < mEmitters.size() && i + 1 < mItems.size(); ++i)
            scene->SetEmitterEnabled(mEmitters[i].info.EmitterID, mItems[i + 1].checked);
    }
}

// Closes the visible forms, the sky box first, asking about unapplied edits. False means the
// caller must stop: the user cancelled or applying failed. That form then stays open, but a sky
// box form already closed in the first round is not opened again.
bool ParticleEditorController::CloseForms() {
    if (!mHost) return true;
    // The entry a form edits, for its question.
    const auto entryName = [this](bool sky) {
        if (sky) return mSkyBoxName;
        if (mEditedEntry >= 1 && static_cast<size_t>(mEditedEntry - 1) < mEmitters.size())
            return mEmitters[static_cast<size_t>(mEditedEntry - 1)].name;
        return std::string();
    };
    for (const bool sky : {true, false}) {
        if (!(sky ? mHost->IsSkyBoxEditorVisible() : mHost->IsEmitterFormVisible())) continue;
        if (sky ? mHost->SkyBoxEditorHasEdits() : mHost->EmitterFormHasEdits()) {
            const TextId question = sky ? TextId::PeSkyBoxUnapplied : TextId::PeEmitterUnapplied;
            switch (mHost->AskUnappliedEdits(UiFormat(question, {entryName(sky)}), UiText(TextId::Warning))) {
                case UnappliedEdits::Apply:
                    // A form that cannot apply its edits is left visible, so what was typed in it
                    // is not lost.
                    if (!(sky ? mHost->ApplySkyBoxEditor() : mHost->ApplyEmitterForm())) return false;
                    break;
                case UnappliedEdits::Discard:
                    break;
                case UnappliedEdits::Cancel:
                    return false;
            }
        }
        if (sky)
            mHost->HideSkyBoxEditor();
        else
            mHost->HideEmitterForm();
    }
    return true;
}

void ParticleEditorController::OnRefresh() {
    // Refresh keeps the sky box (its form stays open) and removes every emitter, the one in
    // the emitter form among them: one question says so when something would be lost.
    const bool formOpen = mHost && mHost->IsEmitterFormVisible() && !mEmitters.empty();
    // Unchanged emitters with their form closed go without a question. With the form open there is
    // a question even when nothing changed, and it gains a line saying that the form will close.
    if (mHost && !mEmitters.empty() && (mEmittersChanged || formOpen)) {
        std::string question = UiFormat(mEmittersChanged ? TextId::PeConfirmRefresh : TextId::PeConfirmRefreshUnchanged,
                                         {std::to_string(mEmitters.size())});
        if (formOpen) question += std::string("\n") + UiText(TextId::PeRefreshClosesForm);
        if (!mHost->AskYesNo(question, UiText(TextId::Warning))) return;
    }
    if (mHost && mHost->IsEmitterFormVisible()) mHost->HideEmitterForm();
    // Index 0 is kept, because the sky box form stays open and its results must still find their
    // entry.
    if (mEditedEntry > 0) mEditedEntry = -1;
    mEmitters.clear();
    mEmittersChanged = false;
    // Keeps item 0 with its name and tick.
    mItems.resize(1);
    if (mHost) mHost->ListChanged();
    RebuildScene();
}

void ParticleEditorController::OnResetView() {
    if (!mPreview) return;
    mPreview->ResetView();
    mPreview->Repaint();
}

// Collects what is shown: the background if it is on, then the ticked sky box, then the ticked
// emitters.
SceneExport ParticleEditorController::ExportedScene() const {
    SceneExport scene;
    const bool skyTicked = !mItems.empty() && mItems[0].checked;
    if (mBackgroundShown && mBackgroundSel >= 0 && mBackgroundSel < static_cast<int>(mBackgrounds.size())) {
        const SkyBoxSettings& background = mBackgrounds[static_cast<size_t>(mBackgroundSel)].settings;
        // A background equal to the ticked sky box is left out so that it is not written twice.
        // Right after Init both are DefaultSkyBox(), so the export holds one sky box, not two.
        if (!skyTicked || background != mSkyBox) scene.skyBoxes.push_back(background);
    }
    if (skyTicked) scene.skyBoxes.push_back(mSkyBox);
    // The emitters whose items are ticked: the ones the preview draws.
    for (size_t i = 0; i < mEmitters.size(); ++i)
        if (i + 1 >= mItems.size() || mItems[i + 1].checked) scene.emitters.push_back(mEmitters[i]);
    scene.sceneRange = mSceneRange;
    return scene;
}

// An empty scene is reported before a file is asked for. Missing textures do not make the export
// fail; they are listed and turn the closing note into a warning.
void ParticleEditorController::OnExport() {
    if (!mHost) return;
    const SceneExport scene = ExportedScene();
    if (scene.Empty()) {
        mHost->ShowMessage(UiText(TextId::PeNothingToExport), UiText(TextId::Note));
        return;
    }
    std::string path;
    if (!mHost->ChooseExportFile(&path)) return;
    SceneExportReport report;
    if (!ExportSceneConfig(path, scene, &report)) {
        mHost->ShowMessage(report.error, UiText(TextId::Error));
        return;
    }
    std::string text = UiFormat(TextId::PeExported, {report.file, report.folder});
    if (!report.missingTextures.empty()) {
        text += std::string("\n") + UiText(TextId::PeExportMissingTextures);
        for (const std::string& missing : report.missingTextures) text += "\n" + missing;
    }
    // Reached only after a successful export, so a cancelled or failed one leaves the flags set
    // and the questions about losing work still come.
    mEmittersChanged = false;
    mSkyBoxChanged = false;
    mHost->ShowMessage(text, UiText(report.missingTextures.empty() ? TextId::Note : TextId::Warning));
}

// The file is read into a local scene before anything is asked or changed, so an unreadable file
// leaves the current scene and forms alone.
void ParticleEditorController::OnImport() {
    std::string path;
    if (!mHost || !mHost->ChooseImportFile(&path)) return;
    ImportedScene scene;
    std::string why;
    if (!ImportSceneConfig(path, &scene, &why)) {
        mHost->ShowMessage(UiFormat(TextId::PeImportFailed, {path}) + "\n" + why, UiText(TextId::Error));
        return;
    }
    // Declined, the scene and the open forms (with what is typed in them) stay as they are.
    if (!MayReplaceScene()) return;
    mHost->HideSkyBoxEditor();
    mHost->HideEmitterForm();
    mEmitters.clear();
    mEmittersChanged = false;
    mSkyBoxChanged = false;
    // A file without a scene record gets the range of a new scene rather than keeping the one from
    // the previous scene.
    mSceneRange = scene.hasScene ? scene.sceneRange : kNewSceneRange;
    // A file without a sky box leaves the current one and its name in place.
    if (scene.hasSkyBox) {
        mSkyBox = scene.skyBox;
        mSkyBoxName = UiText(TextId::PeSkyBoxEntryName);
    }
    // The import delivers only the emitter records, so each entry gets the default name.
    for (const ParticleEmitterInfo& info : scene.emitters) mEmitters.push_back({UiText(TextId::PeNewEmitterName), info});
    mItems.clear();
    mItems.push_back({mSkyBoxName, true});
    for (const EmitterEntry& entry : mEmitters) mItems.push_back({entry.name, true});
    mEditedEntry = -1;
    mHost->ListChanged();
    RebuildScene();
}

// Takes an index into mEmitters, one less than the list index.
void ParticleEditorController::OpenEmitterEditor(size_t index) {
    if (index >= mEmitters.size() || !mHost) return;
    // The copy keeps the name and record valid even if opening the form leads back here and
    // mEmitters is changed or reallocated.
    const EmitterEntry copy = mEmitters[index];
    mHost->OpenEmitterForm(copy.name, copy.info);
}

void ParticleEditorController::OnAddEmitter() {
    if (!ConfirmCloseEditors()) return;
    // A new emitter draws as soon as it is confirmed: a free id, looping, with a picture.
    std::vector<ParticleEmitterInfo> scene;
    // NewEmitterInfo is given the existing records so that it can pick an id none of them uses.
    for (const EmitterEntry& entry : mEmitters) scene.push_back(entry.info);
    mEmitters.push_back({UiText(TextId::PeNewEmitterName), NewEmitterInfo(scene)});
    mItems.push_back({UiText(TextId::PeNewEmitterName), true});
    // The new entry is the last item. Going from two emitters to three makes four items, so this
    // is 3, which stands for emitter index 2. It is set before the form opens so that the form's
    // result lands there.
    mEditedEntry = static_cast<int>(mItems.size()) - 1;
    mEmittersChanged = true;
    if (mHost) mHost->ListChanged();
    RebuildScene();  // it draws at once; "确认修改" in its form applies what is changed there
    OpenEmitterEditor(mEmitters.size() - 1);
}

// sel is a list index. Deleting item 2 while item 3 is the edited entry makes that entry 2, so a
// later form result still reaches the same emitter.
void ParticleEditorController::OnDeleteEmitter(int sel) {
    if (sel < 0 || sel >= static_cast<int>(mItems.size())) {
        // Nothing chosen in the list: say what the button needs rather than do nothing.
        if (mHost) mHost->ShowMessage(UiText(TextId::PeNothingToDelete), UiText(TextId::Note));
        return;
    }
    if (sel == 0) {
        if (mHost) mHost->ShowMessage(UiText(TextId::PeSkyBoxNotDeletable), UiText(TextId::Warning));
        return;
    }
    const size_t index = static_cast<size_t>(sel - 1);
    if (index >= mEmitters.size()) return;
    if (!ConfirmCloseEditors()) return;
    // Copied because the closing message needs the name after the entry has been erased.
    const std::string name = mEmitters[index].name;
    if (mHost && !mHost->AskYesNo(UiFormat(TextId::PeConfirmDelete, {name}), UiText(TextId::Note))) return;
    mItems.erase(mItems.begin() + sel);
    mEmitters.erase(mEmitters.begin() + static_cast<long>(index));
    mEmittersChanged = true;
    // The edited entry moves with the list (or is gone).
    if (mEditedEntry == sel)
        mEditedEntry = -1;
    else if (mEditedEntry > sel)
        --mEditedEntry;
    if (mHost) {
        mHost->ListChanged();
        mHost->ShowMessage(UiFormat(TextId::PeDeleted, {name}), UiText(TextId::Note));
    }
    RebuildScene();
}

// Picking an item flips its tick. The parts are not rebuilt and the changed flags are not set,
// since only what is shown and exported differs.
void ParticleEditorController::OnListSelChange(int sel) {
    if (sel < 0 || sel >= static_cast<int>(mItems.size())) return;
    const bool enabled = !mItems[static_cast<size_t>(sel)].checked;
    mItems[static_cast<size_t>(sel)].checked = enabled;
    if (mHost) mHost->ListChanged();
    {
        // The block ends the lock before Repaint is called, so the repaint does not run with the
        // scene mutex held by this thread.
        std::unique_lock<std::mutex> lock;
        if (mPreview) lock = std::unique_lock<std::mutex>(mPreview->SceneMutex());
        if (sel == 0) {
            if (mSkyBoxPart >= 0) mPreviewParts[static_cast<size_t>(mSkyBoxPart)]->SetVisible(enabled);
        } else if (mScenePart >= 0 && static_cast<size_t>(sel - 1) < mEmitters.size()) {
            static_cast<Makeup3DScenePart*>(mPreviewParts[static_cast<size_t>(mScenePart)].get())
                ->SetEmitterEnabled(mEmitters[static_cast<size_t>(sel - 1)].info.EmitterID, enabled);
        }
    }
    if (mPreview) mPreview->Repaint();
}

void ParticleEditorController::OnListDblClk(int sel) {
    if (sel < 0 || sel >= static_cast<int>(mItems.size())) return;
    if (!ConfirmCloseEditors()) return;
    // Must come before either form opens: OnEntryRenamed, OnSkyBoxChanged and OnEmitterChanged use
    // it to find their target.
    mEditedEntry = sel;
    if (sel == 0) {
        if (mHost && !mHost->OpenSkyBoxEditor(mSkyBoxName, mSkyBox)) mHost->ShowMessage(UiText(TextId::PeNoChildWindow), "");
    } else {
        OpenEmitterEditor(static_cast<size_t>(sel - 1));
    }
}

// Accepts 0 to 5. A missing context only sets the status line; the size is passed on regardless.
void ParticleEditorController::OnResolutionChange(int index) {
    if (index < 0 || index >= 6 || !mPreview) return;
    // Without a context the preview is not made yet: it takes the size when it is.
    if (!mPreview->MakeCurrent()) SetStatus(UiText(TextId::PePreviewNoContext));
    mPreview->SetResolution(index);
}

// The choice is stored even when there is no background part, and the next RebuildScene applies
// it.
void ParticleEditorController::OnBackgroundCheck(bool shown) {
    mBackgroundShown = shown;
    {
        std::unique_lock<std::mutex> lock;
        if (mPreview) lock = std::unique_lock<std::mutex>(mPreview->SceneMutex());
        if (mBackgroundPart >= 0) mPreviewParts[static_cast<size_t>(mBackgroundPart)]->SetVisible(shown);
    }
    if (mPreview) mPreview->Repaint();
}

// Stores the index unchecked; RebuildScene and ExportedScene test the range when they read it, so
// -1 stands for no background.
void ParticleEditorController::OnBackgroundSelected(int index) { mBackgroundSel = index; }

// Writes the name to both the entry and its list item. The comparison comes before the assignment,
// and a flag once set stays set even if the old name is typed back. Names do not reach the preview
// parts, so nothing is rebuilt.
void ParticleEditorController::OnEntryRenamed(const std::string& name) {
    if (mEditedEntry == 0) {
        mSkyBoxChanged = mSkyBoxChanged || name != mSkyBoxName;
        mSkyBoxName = name;
    } else if (mEditedEntry >= 1 && static_cast<size_t>(mEditedEntry - 1) < mEmitters.size()) {
        std::string& entry = mEmitters[static_cast<size_t>(mEditedEntry - 1)].name;
        mEmittersChanged = mEmittersChanged || name != entry;
        entry = name;
    } else {
        return;
    }
    mItems[static_cast<size_t>(mEditedEntry)].name = name;
    if (mHost) mHost->ListChanged();
}

// Ignored unless the sky box is the edited entry. The settings are compared before they are
// overwritten; equal ones leave the flag as it was but still rebuild the preview.
void ParticleEditorController::OnSkyBoxChanged(const SkyBoxSettings& settings) {
    if (mEditedEntry != 0) return;
    mSkyBoxChanged = mSkyBoxChanged || settings != mSkyBox;
    mSkyBox = settings;
    RebuildScene();
}

// Ignored when the edited entry is the sky box, none or out of range. Unlike the sky box, the
// record is not compared, so confirming it unchanged also marks the emitters as changed.
void ParticleEditorController::OnEmitterChanged(const ParticleEmitterInfo& info) {
    if (mEditedEntry < 1 || static_cast<size_t>(mEditedEntry - 1) >= mEmitters.size()) return;
    mEmitters[static_cast<size_t>(mEditedEntry - 1)].info = info;
    mEmittersChanged = true;
    RebuildScene();
}

}  // namespace Orvix
