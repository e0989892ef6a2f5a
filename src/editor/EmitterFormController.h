#pragma once
// EmitterFormController: the logic of the emitter form, the property editor of one
// particle emitter. It holds the form's control state (box texts by control id, list
// selections, check boxes, the per-row lock flags), the loaded and the edited copy of
// the entry, and runs the clean-up of numeric boxes (EmitterFieldRules) and the
// validation on "确认修改". The window binds its widgets to it through EmitterFormHost.
//
//   form.SetEmitterName("snow");          // from the editor
//   form.SetEmitterInfo(info);            // fills every control, all rows locked
//   form.OnFieldButton(kIdConfirm);       // validates, then host.SendToOwner(title, info)
//                                         // and host.ShowDrawGaps(why it draws nothing)
//
// Box ids: the title 1283, the texture path 1320 and the numeric boxes 1287..1438; list
// ids 1290, 1292, 1294, 1299, 1304; check boxes 1436, 1316, 1317, 1318, 1386; modify
// buttons, one per row (EmitterFormLayout.h). Id 1383 names both the last colour row's
// button and its alpha box: OnFieldButton and OnEditChanged tell them apart.
#include <map>
#include <string>
#include <vector>

#include "editor/EditorTypes.h"
#include "shell/UiText.h"

namespace Orvix {

class EmitterFormHost {
public:
    virtual ~EmitterFormHost() = default;
    // Message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The form's own rewrite of a box; the window answers with OnEditChanged as for any
    // other change of the text.
    virtual void SetEditText(int id, const std::string& text, int caret) = 0;
    virtual void SetEditReadOnly(int id, bool readOnly) = 0;
    virtual void SetButtonText(int buttonId, const std::string& text) = 0;
    virtual void SetListSelection(int listId, int index) = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    // Hands the confirmed entry to the editor; false when there is no editor window.
    virtual bool SendToOwner(const std::string& title, const ParticleEmitterInfo& info) = 0;
    // The texture chooser; true with the chosen path.
    virtual bool ChooseTexture(const std::string& initialFolder, std::string* path) = 0;
    // The texture preview is to be drawn again.
    virtual void TextureChanged() {}
    // Why the emitter as loaded or as last confirmed draws nothing (DrawGapsText); empty
    // when it draws.
    virtual void ShowDrawGaps(const std::string& text) { (void)text; }
};

struct FormListEntry {
    const char* text;  // the Chinese label (the start-up constants')
    int value0;
    int value1;
    TextId label;      // what the list shows, in the user interface's language
};

class EmitterFormController {
public:
    static constexpr int kIdConfirm = 1281;
    static constexpr int kIdTitle = 1283;
    static constexpr int kIdPath = 1320;
    static constexpr int kIdBrowse = 1321;
    static constexpr int kIdBlendList = 1290;
    static constexpr int kIdTriggerList = 1292;
    static constexpr int kIdInitialList = 1294;
    static constexpr int kIdSubList = 1299;
    static constexpr int kIdRefreshList = 1304;
    // The refresh list's stored values: "未知类型" and "默认发射".
    static constexpr int kUnknownRefreshType = -1;
    static constexpr int kDefaultRefreshType = 0;

    explicit EmitterFormController(EmitterFormHost* host);

    // The rows: modify button id and the boxes it locks (31 rows, the texture excluded).
    static const std::vector<std::pair<int, std::vector<int>>>& LockRows();
    // Every box id (71, in layout order).
    static const std::vector<int>& EditIds();
    static const std::vector<int>& ListIds();
    static const std::vector<int>& CheckIds();
    // The entries of a list in order (text and stored value(s)).
    static const std::vector<FormListEntry>& ListEntries(int listId);

    // Selects the first entry of every list and locks every row: the form as built.
    void Build();
    // Every row locked, every box read-only, every modify button "修改".
    void LockAllFields();

    // From the editor: the title, then the record (both copies, then the controls).
    void SetEmitterName(const std::string& name);
    void SetEmitterInfo(const ParticleEmitterInfo& info);

    // A box's text changed (typed or rewritten); returns the clean-up's verdict (true
    // when nothing was done).
    bool OnEditChanged(int id, const std::string& text);
    // The user picked a list entry or clicked a check box.
    void OnListSelected(int listId, int index);
    void OnCheckClicked(int id, bool checked);
    // A button click: confirm, browse, or a row's lock toggle.
    void OnFieldButton(int id);

    // Validation and storing into the edited copy; false after the first failing row
    // (its message shown).
    bool StoreFields();
    // StoreFields, then the entry to the owner ("获得父窗口句柄失败！" without one), then
    // the host is told what keeps the confirmed emitter from drawing.
    bool ConfirmChanges();
    // "此发射器不会绘制：…。" with the reasons of EmitterDrawGaps in the form's order, in the
    // user interface's language; empty for an emitter that draws.
    static std::string DrawGapsText(const ParticleEmitterInfo& info);

    const std::string& Text(int id) const;
    int ListSelection(int listId) const;
    bool Checked(int id) const;
    bool Locked(int buttonId) const;
    bool ReadOnly(int editId) const;
    const EmitterEntry& Loaded() const { return mLoaded; }
    const EmitterEntry& Edited() const { return mEdited; }
    // The boxes, lists or checks differ from what was loaded or last confirmed: closing the
    // form now would drop edits the user made.
    bool HasUnappliedEdits() const;
    bool SkipNextChange() const { return mSkipNextChange; }
    bool Loading() const { return mLoading; }

private:
    void SetText(int id, const std::string& text);
    void SetList(int listId, int index);
    void LoadFields();
    void ToggleRow(int buttonId);
    // What the controls hold now, as loaded or confirmed (HasUnappliedEdits compares to it).
    void TakeSnapshot();

    EmitterFormHost* mHost;
    std::map<int, std::string> mTexts;
    std::map<int, int> mLists;
    std::map<int, bool> mListKeepsLoaded;  // the loaded value matched no entry
    std::map<int, bool> mChecks;
    std::map<int, bool> mLocks;
    std::map<int, bool> mReadOnly;
    EmitterEntry mEdited;
    EmitterEntry mLoaded;
    bool mSkipNextChange = false;
    bool mLoading = false;
    std::map<int, std::string> mSavedTexts;
    std::map<int, int> mSavedLists;
    std::map<int, bool> mSavedChecks;
};

}  // namespace Orvix
