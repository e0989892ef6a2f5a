/*
 * Holds the state of the emitter form in maps keyed by control id and mirrors it to a host that
 * owns the real controls. SetEmitterInfo turns a record into texts, list indexes and checks
 * through LoadFields. User changes come back through OnEditChanged, OnListSelected and
 * OnCheckClicked, and ConfirmChanges has StoreFields parse the form into mEdited before the host
 * sends it to the owner. A snapshot taken after loading and after a successful confirmation is
 * what HasUnappliedEdits compares with. mLoading and mSkipNextChange keep the form's own writes
 * from being cleaned up like typing.
 */
#include "editor/EmitterFormController.h"

#include <cstdio>
#include <functional>

#include "editor/EmitterFieldRules.h"
#include "engine/StartupGlobals.h"
#include "shell/UiText.h"

namespace Orvix {

namespace {


// Both ends are included, and a first id above the last gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

std::string IntText(int value) { return std::to_string(value); }

// snprintf cuts longer output to the buffer and still terminates it.
std::string FloatText(const char* format, double value) {
    char out[64];
    std::snprintf(out, sizeof(out), format, value);
    return out;
}

}  // namespace

// Fills the maps without calling the host; Build sends the list selections and the locks to it
// later. Fields start locked and read-only.
EmitterFormController::EmitterFormController(EmitterFormHost* host) : mHost(host) {
    for (int id : EditIds()) mTexts[id] = std::string();
    for (int id : ListIds()) mLists[id] = 0;
    for (int id : CheckIds()) mChecks[id] = false;
    for (const auto& row : LockRows()) mLocks[row.first] = true;
    for (int id : EditIds()) mReadOnly[id] = true;
}

// Pairs a button id with the edit boxes it locks and unlocks: button 1335, for example, controls
// boxes 1333 and 1334. The constructor, EditIds and ToggleRow work from this table, so a new row
// needs an entry here to be initialised and locked with the others.
const std::vector<std::pair<int, std::vector<int>>>& EmitterFormController::LockRows() {
    static const std::vector<std::pair<int, std::vector<int>>> kRows = {
        {1284, {1283}},           {1288, {1287}},           {1297, {1296}},           {1302, {1301}},
        {1439, {1438}},           {1308, {1307}},           {1311, {1310}},           {1314, {1313}},
        {1328, Range(1324, 1327)}, {1331, {1330}},          {1335, {1333, 1334}},     {1340, {1338, 1339}},
        {1343, {1342}},           {1346, {1345}},           {1351, {1349, 1350}},     {1355, {1353, 1354}},
        {1359, {1357, 1358}},     {1366, Range(1362, 1365)}, {1372, Range(1368, 1371)}, {1378, Range(1374, 1377)},
        {1383, Range(1380, 1383)}, {1391, Range(1388, 1390)}, {1396, Range(1393, 1395)}, {1401, Range(1398, 1400)},
        {1406, Range(1403, 1405)}, {1411, Range(1408, 1410)}, {1416, Range(1413, 1415)}, {1421, Range(1418, 1420)},
        {1425, {1423, 1424}},     {1430, Range(1427, 1429)}, {1435, Range(1432, 1434)},
    };
    return kRows;
}

const std::vector<int>& EmitterFormController::EditIds() {
    static const std::vector<int> kIds = [] {
        std::vector<int> ids;
        for (const auto& row : LockRows())
            for (int id : row.second) ids.push_back(id);
        // Added by hand because the path has no lock row; its button, kIdBrowse, opens a chooser
        // in OnFieldButton instead.
        ids.push_back(kIdPath);
        return ids;
    }();
    return kIds;
}

const std::vector<int>& EmitterFormController::ListIds() {
    static const std::vector<int> kIds = {kIdBlendList, kIdTriggerList, kIdInitialList, kIdSubList, kIdRefreshList};
    return kIds;
}

const std::vector<int>& EmitterFormController::CheckIds() {
    static const std::vector<int> kIds = {1436, 1316, 1317, 1318, 1386};
    return kIds;
}

const std::vector<FormListEntry>& EmitterFormController::ListEntries(int listId) {
    // Texts: the start-up constants' list labels, in list order; what the list shows is the
    // label's entry of the language tables (its Chinese text is the constant).
    using namespace StartupGlobals;
    // An entry's position is its list index, and StoreFields checks fixed index ranges, so adding
    // or moving entries means changing those ranges too. The blend list uses both values, source
    // and destination factor; the other lists leave the second at 0.
    static const std::vector<FormListEntry> kBlend = {{kBlendModeLabels[0], 770, 771, TextId::EfBlendNormal},
                                                      {kBlendModeLabels[1], 0, 768, TextId::EfBlendMultiply},
                                                      {kBlendModeLabels[2], 770, 1, TextId::EfBlendAdd},
                                                      {kBlendModeLabels[3], 1, 0, TextId::EfBlendSourceOver},
                                                      {kBlendModeLabels[4], 0, 1, TextId::EfBlendTargetOver}};
    // The values start at -1, so index and value differ by one: trigger type 0 is at index 1.
    static const std::vector<FormListEntry> kTrigger = {
        {kEmissionTriggerLabels[0], -1, 0, TextId::EfTriggerNever},  {kEmissionTriggerLabels[1], 0, 0, TextId::EfTriggerLoop},
        {kEmissionTriggerLabels[2], 1, 0, TextId::EfTriggerBirth},   {kEmissionTriggerLabels[3], 2, 0, TextId::EfTriggerRefresh},
        {kEmissionTriggerLabels[4], 3, 0, TextId::EfTriggerDeath},   {kEmissionTriggerLabels[5], 4, 0, TextId::EfTriggerTap}};
    static const std::vector<FormListEntry> kInitial = {{kInitialEmissionLabels[0], -1, 0, TextId::EfUnknownType},
                                                        {kInitialEmissionLabels[1], 0, 0, TextId::EfInitialNone},
                                                        {kInitialEmissionLabels[2], 1, 0, TextId::EfInitialEven}};
    static const std::vector<FormListEntry> kSub = {{kSubSystemKindLabels[0], -1, 0, TextId::EfSubNone},
                                                    {kSubSystemKindLabels[1], 0, 0, TextId::EfSubGhost}};
    static const std::vector<FormListEntry> kRefresh = {{kDefaultEmissionLabels[0], -1, 0, TextId::EfUnknownType},
                                                        {kDefaultEmissionLabels[1], 0, 0, TextId::EfDefaultEmission}};
    // An unknown list id gets this empty list, in which LoadFields finds no match and StoreFields
    // accepts no index.
    static const std::vector<FormListEntry> kNone;
    switch (listId) {
        case kIdBlendList: return kBlend;
        case kIdTriggerList: return kTrigger;
        case kIdInitialList: return kInitial;
        case kIdSubList: return kSub;
        case kIdRefreshList: return kRefresh;
        default: return kNone;
    }
}

const std::string& EmitterFormController::Text(int id) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kEmpty;
    auto it = mTexts.find(id);
    return it == mTexts.end() ? kEmpty : it->second;
}

// An unknown list reads as -1, the same as a list without a selection.
int EmitterFormController::ListSelection(int listId) const {
    auto it = mLists.find(listId);
    return it == mLists.end() ? -1 : it->second;
}

bool EmitterFormController::Checked(int id) const {
    auto it = mChecks.find(id);
    return it != mChecks.end() && it->second;
}

bool EmitterFormController::Locked(int buttonId) const {
    auto it = mLocks.find(buttonId);
    return it != mLocks.end() && it->second;
}

// An unknown box counts as read-only, whereas Locked reports an unknown button as not locked.
bool EmitterFormController::ReadOnly(int editId) const {
    auto it = mReadOnly.find(editId);
    return it == mReadOnly.end() || it->second;
}

// Puts the lists on their first entry and the fields into the locked state, and tells the host.
// Texts and checks are not sent here.
void EmitterFormController::Build() {
    for (int id : ListIds()) {
        SetList(id, 0);
        mListKeepsLoaded[id] = false;
    }
    LockAllFields();
}

// Changes the locks and button labels but no values, so typed text survives it. LoadFields calls
// it first, which means a newly loaded emitter opens locked.
void EmitterFormController::LockAllFields() {
    for (auto& lock : mLocks) {
        lock.second = true;
        if (mHost) mHost->SetButtonText(lock.first, UiText(TextId::Modify));
    }
    for (int id : EditIds()) {
        mReadOnly[id] = true;
        if (mHost) mHost->SetEditReadOnly(id, true);
    }
    if (mHost) mHost->SetButtonText(kIdBrowse, UiText(TextId::Modify));
}

void EmitterFormController::SetText(int id, const std::string& text) {
    // Stored before the host is told, so the state is already right if the host reports the change
    // during the call. The caret goes to the end, counted in UTF-8 bytes.
    mTexts[id] = text;
    if (mHost) mHost->SetEditText(id, text, static_cast<int>(text.size()));
}

void EmitterFormController::SetList(int listId, int index) {
    mLists[listId] = index;
    if (mHost) mHost->SetListSelection(listId, index);
}

void EmitterFormController::SetEmitterName(const std::string& name) {
    mLoaded.name = name;
    mEdited.name = name;
    // While this is set, OnEditChanged stores a reported change without cleaning it up.
    mLoading = true;
    SetText(kIdTitle, name);
    mLoading = false;
    TakeSnapshot();
}

void EmitterFormController::SetEmitterInfo(const ParticleEmitterInfo& info) {
    mLoaded.info = info;
    // mEdited starts as a full copy, so whatever StoreFields does not write, such as a list value
    // without an entry, reaches the owner as it was loaded.
    mEdited.info = info;
    LoadFields();
    // Has to follow LoadFields; an earlier snapshot would make the freshly loaded form look
    // edited.
    TakeSnapshot();
    if (mHost) mHost->ShowDrawGaps(DrawGapsText(info));
}

// Copies the whole form, even when only the name was set.
void EmitterFormController::TakeSnapshot() {
    mSavedTexts = mTexts;
    mSavedLists = mLists;
    mSavedChecks = mChecks;
}

bool EmitterFormController::HasUnappliedEdits() const {
    // A box never written reads as empty, as one written empty does.
    const auto textsDiffer = [](const std::map<int, std::string>& a, const std::map<int, std::string>& b) {
        for (const auto& entry : a) {
            const auto other = b.find(entry.first);
            if (entry.second != (other == b.end() ? std::string() : other->second)) return true;
        }
        return false;
    };
    // Compared in both directions because the lambda walks the keys of its first map; text under a
    // key that exists only in the second would go unnoticed. Texts are compared as written, so
    // "1.0" and "1.00" count as different.
    return textsDiffer(mTexts, mSavedTexts) || textsDiffer(mSavedTexts, mTexts) || mLists != mSavedLists ||
           mChecks != mSavedChecks;
}

// Joins the reasons with the separator of the interface language and wraps them in one sentence.
// The result is empty for an emitter that draws, which ShowDrawGaps also receives.
std::string EmitterFormController::DrawGapsText(const ParticleEmitterInfo& info) {
    std::string gaps;
    for (EmitterGap gap : EmitterDrawGaps(info)) {
        if (!gaps.empty()) gaps += UiText(TextId::PeGapSeparator);
        switch (gap) {
            case EmitterGap::NoId: gaps += UiText(TextId::PeGapNoId); break;
            case EmitterGap::NeverTriggered: gaps += UiText(TextId::PeGapNeverTriggered); break;
            case EmitterGap::NoParticles: gaps += UiText(TextId::PeGapNoParticles); break;
            case EmitterGap::NoPicture: gaps += UiText(TextId::PeGapNoPicture); break;
            case EmitterGap::PictureMissing: gaps += UiFormat(TextId::PeGapPictureMissing, {info.Path}); break;
            case EmitterGap::None: break;
        }
    }
    return gaps.empty() ? gaps : UiFormat(TextId::PeEmitterDrawsNothing, {gaps});
}

// Writes mLoaded.info into the controls, with mLoading set until the last field is in. Numbers are
// rounded for display, and StoreFields later parses the displayed text: 1.234 is shown as 1.23 and
// would be stored as 1.23.
void EmitterFormController::LoadFields() {
    LockAllFields();
    mLoading = true;
    const ParticleEmitterInfo& in = mLoaded.info;
    auto list = [this](int listId, int v0, int v1, bool both, const std::string& message) {
        const auto& entries = ListEntries(listId);
        for (size_t i = 0; i < entries.size(); ++i) {
            // The second value matters for blending, where two entries share the first: 770/771 is
            // index 0 and 770/1 is index 2. The other lists are searched by the first value.
            if (entries[i].value0 == v0 && (!both || entries[i].value1 == v1)) {
                SetList(listId, static_cast<int>(i));
                mListKeepsLoaded[listId] = false;
                return;
            }
        }
        // No entry holds the value: the record keeps it until the user picks an entry.
        mListKeepsLoaded[listId] = true;
        // StoreFields would refuse an index of -1, but the flag set above makes it skip the list
        // and leave the field as loaded.
        SetList(listId, -1);
        if (mHost) mHost->ShowMessage(message);
    };
    // The values as "%3d" writes them.
    auto number = [](int value) {
        // Pads to three places, so 7 becomes two blanks and a 7. Sixteen bytes hold any 32-bit
        // value with its sign.
        char out[16];
        std::snprintf(out, sizeof(out), "%3d", value);
        return std::string(out);
    };
    auto typeMessage = [&number](TextId message, int value) { return UiFormat(message, {number(value)}); };
    const std::string blendMessage =
        UiFormat(TextId::EfBlendUndefined, {number(in.BlendMode[0]), number(in.BlendMode[1])});
    auto check = [this](int id, bool on) {
        mChecks[id] = on;
        if (mHost) mHost->SetCheck(id, on);
    };
    const char* const f2 = "%.2f";
    // Pairs the ids with consecutive array elements in order, so the array must hold at least as
    // many values as there are ids. Colours are stored as 0..1 and shown as 0..255: 0.5 * 255 =
    // 127.5 is printed as "128".
    auto floats = [&](std::initializer_list<int> ids, const float* values, const char* format, double scale) {
        size_t i = 0;
        for (int id : ids) SetText(id, FloatText(format, static_cast<double>(values[i++]) * scale));
    };

    SetText(1287, IntText(in.EmitterID));
    list(kIdBlendList, in.BlendMode[0], in.BlendMode[1], true, blendMessage);
    list(kIdTriggerList, in.TriggerType, 0, false, typeMessage(TextId::EfTriggerUndefined, in.TriggerType));
    list(kIdInitialList, in.InitialType, 0, false, typeMessage(TextId::EfInitialUndefined, in.InitialType));
    SetText(1296, IntText(in.InitialNumber));
    list(kIdSubList, in.SubordinationType, 0, false,
         typeMessage(TextId::EfSubUndefined, in.SubordinationType));
    SetText(1301, IntText(in.SubordinationNumber));
    check(1436, in.SubIsProTri);
    SetText(1438, FloatText(f2, in.SubTriPro));
    // An emitter without a refresh operation (a new one, or a material that leaves it out)
    // opens on the only valid entry, "默认发射", so that confirming it stores 0.
    list(kIdRefreshList, in.RefreshType == kUnknownRefreshType ? kDefaultRefreshType : in.RefreshType, 0, false,
         typeMessage(TextId::EfRefreshUndefined, in.RefreshType));
    SetText(1307, IntText(in.GenerationEmitterID));
    SetText(1310, IntText(in.RefreshEmitterID));
    SetText(1313, IntText(in.DeathEmitterID));
    check(1316, in.FollowGyroscope);
    check(1317, in.SpriteAnimated);
    check(1318, in.SpriteLooped);
    SetText(kIdPath, in.Path);
    SetText(1324, IntText(in.Rows()));
    SetText(1325, IntText(in.Columns()));
    SetText(1326, IntText(in.FrameCount()));
    SetText(1327, IntText(in.RandomFrameCount()));
    SetText(1330, IntText(in.SpriteFrameDuration));
    floats({1333, 1334}, in.RotationPerParticleSpeedRange.data(), f2, 1.0);
    SetText(1338, IntText(in.EnergyRange[0]));
    SetText(1339, IntText(in.EnergyRange[1]));
    SetText(1342, IntText(in.ParticleCountMAX));
    SetText(1345, IntText(in.EmissionRate));
    floats({1349, 1350}, in.DefaultSize.data(), f2, 1.0);
    floats({1353, 1354}, in.SizeStartRange.data(), f2, 1.0);
    floats({1357, 1358}, in.SizeEndRange.data(), f2, 1.0);
    floats({1362, 1363, 1364, 1365}, in.ColorStart.data(), "%.0f", 255.0);
    floats({1368, 1369, 1370, 1371}, in.ColorStartVariance.data(), "%.0f", 255.0);
    floats({1374, 1375, 1376, 1377}, in.ColorEnd.data(), "%.0f", 255.0);
    floats({1380, 1381, 1382, 1383}, in.ColorEndVariance.data(), "%.0f", 255.0);
    check(1386, in.PositionIsRandomRotate);
    floats({1388, 1389, 1390}, in.PositionRandomRotateAxis.data(), f2, 1.0);
    floats({1393, 1394, 1395}, in.Position.data(), f2, 1.0);
    floats({1398, 1399, 1400}, in.PositionVariance.data(), f2, 1.0);
    floats({1403, 1404, 1405}, in.Velocity.data(), f2, 1.0);
    floats({1408, 1409, 1410}, in.VelocityVariance.data(), f2, 1.0);
    floats({1413, 1414, 1415}, in.Acceleration.data(), f2, 1.0);
    floats({1418, 1419, 1420}, in.AccelerationVariance.data(), f2, 1.0);
    floats({1423, 1424}, in.RotationSpeedRange.data(), f2, 1.0);
    floats({1427, 1428, 1429}, in.RotationAxis.data(), f2, 1.0);
    floats({1432, 1433, 1434}, in.RotationAxisVariance.data(), f2, 1.0);
    mLoading = false;
    // Called after the path is in place and loading is over.
    if (mHost) mHost->TextureChanged();
}

// Stores the text first in every case, then decides whether it needs cleaning. The return value
// says whether the text was acceptable as typed, which a colour can be even when it is rewritten.
bool EmitterFormController::OnEditChanged(int id, const std::string& text) {
    mTexts[id] = text;
    if (mLoading) return true;
    // Swallows the change that the form's own rewrite causes.
    if (mSkipNextChange) {
        mSkipNextChange = false;
        return true;
    }
    if (id < 1287 || id > 1438) return true;
    const FieldFamily family = FamilyOfField(id);
    if (family == FieldFamily::None) return true;
    const FieldCleanup result = SanitizeField(family, text);
    if (result.rewrite) {
        // Set before SetEditText because the host may report the change while that call is still
        // running. Typing "12a" into box 1287 stores "12", sends it to the host, and the echo of
        // "12" passes without another clean-up.
        mSkipNextChange = true;
        mTexts[id] = result.text;
        if (mHost) mHost->SetEditText(id, result.text, result.caret);
    }
    return result.acceptable;
}

void EmitterFormController::OnListSelected(int listId, int index) {
    mLists[listId] = index;
    // From here on the picked entry counts, and the value kept from loading is given up when the
    // form is confirmed.
    mListKeepsLoaded[listId] = false;
}

void EmitterFormController::OnCheckClicked(int id, bool checked) { mChecks[id] = checked; }

// Flips the lock of one row and its boxes; an id without a row does nothing. The values stay in
// the form until they are confirmed.
void EmitterFormController::ToggleRow(int buttonId) {
    for (const auto& row : LockRows()) {
        if (row.first != buttonId) continue;
        const bool locked = !mLocks[buttonId];
        mLocks[buttonId] = locked;
        for (int id : row.second) {
            mReadOnly[id] = locked;
            if (mHost) mHost->SetEditReadOnly(id, locked);
        }
        // The label names what the next press does: modify when locked, lock when open.
        if (mHost) mHost->SetButtonText(buttonId, UiText(locked ? TextId::Modify : TextId::Lock));
        return;
    }
}

// Handles the confirm and browse buttons itself and treats other ids as row buttons.
void EmitterFormController::OnFieldButton(int id) {
    if (id == kIdConfirm) {
        ConfirmChanges();
    } else if (id == kIdBrowse) {
        const std::string& current = Text(kIdPath);
        std::string folder;
        const size_t slash = current.find_last_of("\\/");
        // Either kind of slash ends the folder: "Particles/dot.png" opens in "Particles", while a
        // bare file name leaves the folder empty. The folder is copied before SetText overwrites
        // the text that `current` refers to.
        if (!current.empty() && slash != std::string::npos) folder = current.substr(0, slash);
        std::string chosen;
        // A cancelled choice leaves the path and the picture as they were.
        if (mHost && mHost->ChooseTexture(folder, &chosen)) {
            SetText(kIdPath, chosen);
            mHost->TextureChanged();
        }
    } else {
        ToggleRow(id);
    }
}

// Parses the form into mEdited in the order of the checks below and stops at the first missing
// value with its message. Fields before that point are already written then, but ConfirmChanges
// sends nothing, and the next attempt parses them again from the form.
bool EmitterFormController::StoreFields() {
    ParticleEmitterInfo& out = mEdited.info;
    mEdited.name = Text(kIdTitle);
    auto fail = [this](TextId message) {
        if (mHost) mHost->ShowMessage(UiText(message));
        return false;
    };
    // Tested before a group is written, so a vector or range is stored completely or not at all.
    auto allFilled = [this](std::initializer_list<int> ids) {
        for (int id : ids)
            if (Text(id).empty()) return false;
        return true;
    };
    auto intField = [&](int id, int32_t* field) {
        if (Text(id).empty()) return false;
        *field = ParseIntText(Text(id));
        return true;
    };
    auto floats = [&](std::initializer_list<int> ids, float* fields, double divisor) {
        if (!allFilled(ids)) return false;
        size_t i = 0;
        // Undoes the scale LoadFields applied: a colour text of "128" with divisor 255 gives about
        // 0.502.
        for (int id : ids) fields[i++] = static_cast<float>(ParseDoubleText(Text(id))) / static_cast<float>(divisor);
        return true;
    };
    auto refField = [&](int id, int32_t* field) {
        // A lone minus is allowed while typing, but ParseIntText would read it as 0, which is a
        // valid emitter id.
        if (Text(id) == "-") return false;
        return intField(id, field);
    };
    // A list: its selected entry, or the loaded value while no entry was picked for it.
    auto listValue = [&](int listId, int first, int last, int* v0, int* v1) {
        // Three results: 0 keeps the field, 1 delivers the entry's values and -1 means there is no
        // usable selection. The caller must not use v0 and v1 unless the result is 1, since they
        // still hold the previous list's values.
        if (mListKeepsLoaded[listId]) return 0;  // keep the field as loaded
        const int sel = ListSelection(listId);
        if (sel < first || sel > last) return -1;
        const auto& entries = ListEntries(listId);
        if (sel >= static_cast<int>(entries.size())) return -1;
        *v0 = entries[static_cast<size_t>(sel)].value0;
        *v1 = entries[static_cast<size_t>(sel)].value1;
        return 1;
    };
    int v0 = 0, v1 = 0, got = 0;

    if (!intField(1287, &out.EmitterID)) return fail(TextId::EfIdEmpty);
    got = listValue(kIdBlendList, 0, 4, &v0, &v1);
    if (got < 0) return fail(TextId::EfNoBlend);
    if (got > 0) {
        out.BlendMode[0] = v0;
        out.BlendMode[1] = v1;
    }
    got = listValue(kIdTriggerList, 0, 5, &v0, &v1);
    if (got < 0) return fail(TextId::EfNoTrigger);
    if (got > 0) out.TriggerType = v0;
    got = listValue(kIdInitialList, 0, 2, &v0, &v1);
    if (got < 0) return fail(TextId::EfNoInitial);
    if (got > 0) out.InitialType = v0;
    if (!intField(1296, &out.InitialNumber)) return fail(TextId::EfInitialNumberEmpty);
    got = listValue(kIdSubList, 0, 1, &v0, &v1);
    if (got < 0) return fail(TextId::EfNoSubKind);
    if (got > 0) out.SubordinationType = v0;
    if (!intField(1301, &out.SubordinationNumber)) return fail(TextId::EfSubNumberEmpty);
    out.SubIsProTri = Checked(1436);
    if (!floats({1438}, &out.SubTriPro, 1.0)) return fail(TextId::EfSubProbabilityEmpty);
    // Index 0 of this list is the unknown type, so the range admits the single entry at index 1.
    got = listValue(kIdRefreshList, 1, 1, &v0, &v1);
    if (got < 0) return fail(TextId::EfNoRefresh);
    if (got > 0) out.RefreshType = v0;
    if (!refField(1307, &out.GenerationEmitterID)) return fail(TextId::EfGenerationIdEmpty);
    if (!refField(1310, &out.RefreshEmitterID)) return fail(TextId::EfRefreshIdEmpty);
    if (!refField(1313, &out.DeathEmitterID)) return fail(TextId::EfDeathIdEmpty);
    out.FollowGyroscope = Checked(1316);
    out.SpriteAnimated = Checked(1317);
    out.SpriteLooped = Checked(1318);
    if (Text(kIdPath).empty()) return fail(TextId::EfTextureEmpty);
    out.Path = Text(kIdPath);
    if (!allFilled({1324, 1325, 1326, 1327})) return fail(TextId::EfAnimationEmpty);
    // The array order differs from the box order: 4 rows, 8 columns, 32 frames and 5 random frames
    // are stored as 32, 4, 8, 5.
    out.SpriteFrameInfo[1] = ParseIntText(Text(1324));  // rows
    out.SpriteFrameInfo[2] = ParseIntText(Text(1325));  // columns
    out.SpriteFrameInfo[0] = ParseIntText(Text(1326));  // frame count
    out.SpriteFrameInfo[3] = ParseIntText(Text(1327));  // random frames
    if (!intField(1330, &out.SpriteFrameDuration)) return fail(TextId::EfFrameRateEmpty);
    if (!floats({1333, 1334}, out.RotationPerParticleSpeedRange.data(), 1.0)) return fail(TextId::EfSpinEmpty);
    // Both limits are checked before either is written, so the range is not left half updated.
    if (!allFilled({1338, 1339})) return fail(TextId::EfEnergyEmpty);
    out.EnergyRange[0] = ParseIntText(Text(1338));
    out.EnergyRange[1] = ParseIntText(Text(1339));
    if (!intField(1342, &out.ParticleCountMAX)) return fail(TextId::EfMaxCountEmpty);
    if (!intField(1345, &out.EmissionRate)) return fail(TextId::EfRateEmpty);
    if (!floats({1349, 1350}, out.DefaultSize.data(), 1.0)) return fail(TextId::EfDefaultSizeEmpty);
    if (!floats({1353, 1354}, out.SizeStartRange.data(), 1.0)) return fail(TextId::EfStartScaleEmpty);
    if (!floats({1357, 1358}, out.SizeEndRange.data(), 1.0)) return fail(TextId::EfEndScaleEmpty);
    // The divisor of 255 brings the displayed channels back to the 0..1 range of the record; the
    // three other colour groups do the same.
    if (!floats({1362, 1363, 1364, 1365}, out.ColorStart.data(), 255.0)) return fail(TextId::EfStartColourEmpty);
    if (!floats({1368, 1369, 1370, 1371}, out.ColorStartVariance.data(), 255.0))
        return fail(TextId::EfStartColourVarEmpty);
    if (!floats({1374, 1375, 1376, 1377}, out.ColorEnd.data(), 255.0)) return fail(TextId::EfEndColourEmpty);
    if (!floats({1380, 1381, 1382, 1383}, out.ColorEndVariance.data(), 255.0))
        return fail(TextId::EfEndColourVarEmpty);
    out.PositionIsRandomRotate = Checked(1386);
    if (!floats({1388, 1389, 1390}, out.PositionRandomRotateAxis.data(), 1.0))
        return fail(TextId::EfRandomAxisEmpty);
    if (!floats({1393, 1394, 1395}, out.Position.data(), 1.0)) return fail(TextId::EfPositionEmpty);
    if (!floats({1398, 1399, 1400}, out.PositionVariance.data(), 1.0)) return fail(TextId::EfPositionVarEmpty);
    if (!floats({1403, 1404, 1405}, out.Velocity.data(), 1.0)) return fail(TextId::EfVelocityEmpty);
    if (!floats({1408, 1409, 1410}, out.VelocityVariance.data(), 1.0)) return fail(TextId::EfVelocityVarEmpty);
    if (!floats({1413, 1414, 1415}, out.Acceleration.data(), 1.0)) return fail(TextId::EfAccelerationEmpty);
    if (!floats({1418, 1419, 1420}, out.AccelerationVariance.data(), 1.0)) return fail(TextId::EfAccelerationVarEmpty);
    if (!floats({1423, 1424}, out.RotationSpeedRange.data(), 1.0)) return fail(TextId::EfRotationRangeEmpty);
    if (!floats({1427, 1428, 1429}, out.RotationAxis.data(), 1.0)) return fail(TextId::EfRotationAxisEmpty);
    if (!floats({1432, 1433, 1434}, out.RotationAxisVariance.data(), 1.0)) return fail(TextId::EfRotationAxisVarEmpty);
    return true;
}

// Returns true once the owner has taken the record. An empty field is reported by StoreFields, and
// a missing host or a failed send also returns false.
bool EmitterFormController::ConfirmChanges() {
    if (!StoreFields()) return false;
    if (!mHost || !mHost->SendToOwner(mEdited.name, mEdited.info)) {
        if (mHost) mHost->ShowMessage(UiText(TextId::NoOwnerWindow));
        return false;
    }
    // Taken after a successful send only, so a failed one leaves the edits marked as unapplied.
    TakeSnapshot();
    mHost->ShowDrawGaps(DrawGapsText(mEdited.info));
    return true;
}

}  // namespace Orvix
