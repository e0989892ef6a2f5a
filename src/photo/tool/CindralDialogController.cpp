/*
 * Turns the events of the still-image dialog into calls on a StillImageView and keeps what the
 * dialog must remember between them. The handlers take combo indices, convert a part to a position
 * by adding 1, and hand a closure to Run, which passes it to the runner or calls it directly.
 * Selections, position alphas and the current position are shared state: choosing a part or a look
 * decides what the makeup slider acts on next. Both ways of loading a list go through
 * LoadMakeupJson and record the path for the next opening once it succeeds.
 */
#include "photo/tool/CindralDialogController.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "photo/render/MakeupPositions.h"
#include "photo/tool/StillImageView.h"
#include "platform/Log.h"
#include "shell/DataManager.h"
#include "shell/PathHelpers.h"
#include "shell/UiReason.h"
#include "shell/UiText.h"

namespace Orvix {

namespace {

struct CaptionRow {
    int id;
    const char* resource;
    const char* english;
};

const CaptionRow kCaptions[] = {
    {1002, "打开图片", "Open Picture"},       {1044, "保存结果图", "Save Picture"},
    {1046, "打开模特图", "Open model figure"}, {1045, "编辑点", "Edit points"},
    {1047, "染发涂抹", "Daub Hair Color"},     {1125, "Json载入", "Load Json"},
    {1126, "局部刷新", "Refresh part"},            {1127, "目录载入", "Load folder"},
    {1032, "显示原图", "Original Image"},      {1043, "显示特征点", "Show points"},
    {1011, "染发涂抹", "Daub Hair Color"},     {1013, "去除眉毛", "Remove eyebrows"},
    {1061, "半脸模式", "Half-face mode"},    {1064, "海外", "Overseas"},
    {1054, "人脸", "Face"},                    {1055, "一键妆容", "MakeUp"},
    {1056, "部位", "Part"},                    {1057, "局部妆容", "Makeup part"},
    {1033, "眉毛颜色", "Color"},               {1036, "妆容透明度:100", "Makeup Alpha:100"},
    {1062, "美颜程度:", "Beauty Alpha:"},
};

// Takes the zero-based part index, not the position: part 1 is position 2, so these parts are
// positions 2, 3, 4, 10 and 11.
bool HasColours(int part) { return part == 1 || part == 2 || part == 3 || part == 9 || part == 10; }

}  // namespace

// Linear search by id. An unknown id gives an empty string rather than null, because
// BeautyAlphaLabel builds a std::string from the result.
const char* CindralDialogController::Caption(int controlId, bool english) {
    for (const CaptionRow& row : kCaptions) {
        if (row.id == controlId) return english ? row.english : row.resource;
    }
    return "";
}

std::vector<std::string> CindralDialogController::PartLabels() const {
    std::vector<std::string> labels;
    // Position 0 is the whole look and gets no label, so entry i of the result belongs to position
    // i + 1; the handlers undo this shift with part + 1.
    for (int p = 1; p < kMakeupPositionCount; ++p)
        labels.push_back(PositionLabel(p, mEnglish));
    return labels;
}

std::string CindralDialogController::MakeupAlphaLabel(int value) const {
    char text[64];
    std::snprintf(text, sizeof(text), mEnglish ? "Makeup Alpha:%d" : "妆容透明度:%d", value);
    return text;
}

std::string CindralDialogController::BeautyAlphaLabel(int value, bool english) {
    return Caption(1062, english) + std::to_string(value);
}

// The slider scales the alpha a by its distance from 70. With slider 35 and a = 50 the sum is
// -17.5 + 50 = 32.5, cut to 32; with slider 100 and a = 90 it is 27 + 90 = 117, clamped to 100. An
// alpha of 0 stays 0 whatever the slider says.
int CindralDialogController::WholeLookAlpha(int slider, int a) {
    const int value = static_cast<int>((slider - 70) * 0.01 * a + a);
    return std::min(100, std::max(0, value));
}

// Without a view the call is dropped, not kept, so closures may use the view pointer without a
// test of their own. With a runner it is the runner that decides whether the call happens before
// Run returns or later.
void CindralDialogController::Run(const std::function<void()>& call) {
    if (!mView) return;
    if (mRunner) {
        mRunner(call);
    } else {
        call();
    }
}

// The position alphas are left alone: the strengths outlive a check box click, while the chosen
// items, the colours and the slider's target do not.
void CindralDialogController::ResetSelections() {
    mSelectedMaterial.fill(-1);
    mSelectedColour.fill(-1);
    mCurrentPosition = 0;
}

std::vector<std::string> CindralDialogController::LoadMakeupJson(const std::string& path, std::string* error) {
    std::vector<std::string> names{UiText(TextId::StillNone, mEnglish ? UiLanguage::English : UiLanguage::Chinese)};
    if (error) error->clear();
    if (!mView) return names;
    MakeupCatalogue& catalogue = mView->Catalogue();
    std::string reason;
    std::error_code ec;
    const std::filesystem::path list(path);
    // For /a/MakeUpMaterial/MakingUpPlist/makeup.json two parent steps give /a/MakeUpMaterial and
    // a third gives the root /a. A list elsewhere leaves the root as it was.
    const std::filesystem::path material = list.parent_path().parent_path();
    if (material.filename() == "MakeUpMaterial" && list.parent_path().filename() == "MakingUpPlist")
        catalogue.SetRoot(material.parent_path().string());
    std::string told;  // the reason in the dialog's language
    int line = 0, column = 0;
    if (!std::filesystem::is_regular_file(path, ec)) {
        reason = "the file does not exist";
        told = mEnglish ? reason : "文件不存在";
    } else {
        Log::ErrorCollector errors;
        if (!catalogue.LoadPartList(path)) {
            for (const std::string& message : errors.Messages()) {
                // The position is recovered from the wording of the logged message, as
                // LoadPartList returns just success or failure. If that wording changes, line
                // stays 0 and the general reason below is given instead.
                const size_t at = message.find("syntax error at line ");
                if (at != std::string::npos &&
                    std::sscanf(message.c_str() + at, "syntax error at line %d, column %d", &line, &column) == 2)
                    break;
            }
            if (line > 0) {
                reason = "JSON syntax error at line " + std::to_string(line) + ", column " + std::to_string(column);
                told = mEnglish ? reason
                                : "JSON 语法错误，位于第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列";
            } else {
                reason = "not a makeup list (a json array of objects with \"makeups\")";
                told = mEnglish ? reason : "不是妆容列表（应为含 \"makeups\" 的 JSON 对象数组）";
            }
        } else if (catalogue.WholeLookCount() == 0) {
            // The file was read, yet it offers nothing to choose, so it counts as a failure for
            // the callers and is not remembered.
            reason = "the list holds no makeup look";
            told = mEnglish ? reason : "列表中没有妆容";
        }
    }
    // The log gets the English reason in either language; the caller gets the dialog's wording.
    if (!reason.empty()) OV_LOGE("CindralDialogController: %s: %s\n", path.c_str(), reason.c_str());
    if (error) *error = told;
    for (const std::string& name : catalogue.WholeLookNames(mEnglish)) names.push_back(name);
    return names;
}

std::vector<std::string> CindralDialogController::LoadJsonFile(const std::string& path, std::string* error) {
    std::string reason;
    std::vector<std::string> looks = LoadMakeupJson(path, &reason);
    if (reason.empty()) {
        DataManager::SetLastMakeupJson(GetPathDirectory(path));
        DataManager::SetLastMakeupList(path);
    }
    if (error) *error = reason;
    return looks;
}

CindralDialogController::FolderResult CindralDialogController::LoadMaterialFolder(const std::string& folder,
                                                                                  std::vector<std::string>* looks,
                                                                                  std::string* error) {
    // Trailing separators are dropped so that the last component can be compared:
    // /a/MakeUpMaterial/ becomes /a/MakeUpMaterial. The size test keeps a lone / from becoming
    // empty.
    std::string name = folder;
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    const size_t slash = name.find_last_of("/\\");
    if ((slash == std::string::npos ? name : name.substr(slash + 1)) != "MakeUpMaterial") return FolderResult::WrongName;
    const std::string path = name + "/MakingUpPlist/makeup.json";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return FolderResult::NoList;
    OV_LOGI("CindralDialogController::LoadMaterialFolder(): loading %s\n", path.c_str());
    std::string reason;
    std::vector<std::string> names = LoadMakeupJson(path, &reason);
    if (error) *error = reason;
    if (!reason.empty()) return FolderResult::BadList;
    if (looks) *looks = std::move(names);
    DataManager::SetLastMakeupJsonFolder(GetPathDirectory(path));
    DataManager::SetLastMakeupList(path);
    return FolderResult::Loaded;
}

CindralDialogController::StartList CindralDialogController::ListToOpenWith(const std::string& defaultList) {
    // The path is returned even if the file is gone, so that loading it produces a reason to show;
    // the default list, in contrast, is tested first and skipped silently.
    const std::string last = DataManager::GetLastMakeupList();
    if (!last.empty()) return {last, true};
    std::error_code ec;
    if (std::filesystem::is_regular_file(defaultList, ec)) return {defaultList, false};
    // Kept by a version that remembered only the folder.
    const std::string folder = DataManager::GetLastMakeupJsonFolder();
    // No separator is added, so this relies on the kept folder ending in one.
    if (!folder.empty()) return {folder + "makeup.json", true};
    return {};
}

std::string CindralDialogController::ReloadFailedText(const std::string& path, const std::string& reason) const {
    return mEnglish ? "The makeup list loaded last could not be loaded again: " + path + ": " + reason
                    : "上次载入的妆容列表无法再次载入: " + path + ": " + reason;
}

std::string CindralDialogController::LoadFailedText(const std::string& path, const std::string& reason) const {
    return (mEnglish ? "Load failed: " : "载入失败: ") + path + ": " + reason;
}

// An empty vector counts as 0 looks instead of wrapping the unsigned subtraction; {none, A, B}
// counts as 2.
std::string CindralDialogController::LoadedText(const std::string& path, const std::vector<std::string>& looks) const {
    // The first entry is "none".
    const std::string count = std::to_string(looks.empty() ? 0 : looks.size() - 1);
    return mEnglish ? "Loaded the makeup list " + path + " (" + count + " looks)"
                    : "已载入妆容列表 " + path + "（" + count + " 个妆容）";
}

std::string CindralDialogController::SavedText(const std::string& path) const {
    return (mEnglish ? "Saved to " : "已保存到 ") + path;
}

std::string CindralDialogController::SaveFailedText(const std::string& path, const std::string& reason) const {
    const UiLanguage language = mEnglish ? UiLanguage::English : UiLanguage::Chinese;
    return (mEnglish ? "Cannot save " : "保存失败: ") + path + ": " + ReasonInWords(reason, path, language);
}

std::vector<std::string> CindralDialogController::TakeProblems() {
    return mView ? mView->TakeProblems() : std::vector<std::string>{};
}

// Sorts the problems into two groups: those tied to a position go to parts, the rest to others.
// With both present the report is an error whose text has the incomplete-look section first and
// the other problems below it.
ProblemReport CindralDialogController::TakeProblemReport() {
    ProblemReport report;
    if (!mView) return report;
    const UiLanguage language = mEnglish ? UiLanguage::English : UiLanguage::Chinese;
    std::string parts, others;
    for (const StillProblem& p : mView->TakeProblemRecords()) {
        std::string line;
        switch (p.kind) {
            case StillProblem::Kind::PartFileMissing:
                line = UiFormat(TextId::StillReasonPartFileMissing, language, {p.file});
                break;
            case StillProblem::Kind::PartFileEmpty:
                line = UiFormat(TextId::StillReasonPartFileEmpty, language, {p.file});
                break;
            case StillProblem::Kind::PictureMissing:
                line = UiFormat(TextId::StillReasonPictureMissing, language, {p.file});
                break;
            case StillProblem::Kind::NoHair: line = UiText(TextId::StillReasonNoHair, language); break;
            case StillProblem::Kind::NoHairNetwork:
                line = UiFormat(TextId::StillReasonNoHairNetwork, language, {p.file});
                break;
            case StillProblem::Kind::NoFaceNetwork:
                line = UiFormat(TextId::StillProblemNoFaceNetwork, language, {p.file});
                break;
            case StillProblem::Kind::FacePointsRefused:
                // The view's reason is English: as it is in English, in words in Chinese.
                line = UiFormat(TextId::StillProblemFacePoints, language,
                                {p.file, mEnglish ? p.detail : ReasonInWords(p.detail, p.file, language)});
                break;
            case StillProblem::Kind::Other: line = mEnglish ? p.text : ReasonInWords(p.text, std::string(), language); break;
        }
        if (p.position > 0) {
            line = UiFormat(TextId::StillPartLine, language, {PositionLabel(p.position, mEnglish), line});
            // A line already contained in the text is skipped, so a part that failed twice for the
            // same reason is named once. The leading line break sets the first line apart from the
            // heading put in front later.
            if (parts.find(line) == std::string::npos) parts += "\n" + line;
        } else {
            others += (others.empty() ? "" : "\n") + line;
        }
    }
    if (parts.empty() && others.empty()) return report;
    // Makeup left partly undone is a warning; a photo that did not open as asked, an error.
    report.kind = others.empty() ? ProblemReport::Kind::Warning : ProblemReport::Kind::Error;
    report.title = UiText(others.empty() ? TextId::Warning : TextId::Error, language);
    if (!parts.empty()) report.text = UiText(TextId::StillLookIncomplete, language) + parts;
    if (!others.empty()) report.text += (report.text.empty() ? "" : "\n") + others;
    return report;
}

// Queued is the starting value and the closure overwrites it. If the runner calls at once, the
// result is Opened or Refused on return; if it keeps the call, Queued is what remains. The result
// is shared because a kept call writes to it after this function has ended.
CindralDialogController::OpenResult CindralDialogController::Open(const std::string& path, bool modelFigure) {
    if (!mView) return OpenResult::Refused;
    // The call may run later (before the view exists): it holds its own copies.
    auto result = std::make_shared<OpenResult>(OpenResult::Queued);
    StillImageView* view = mView;
    Run([view, path, modelFigure, result] {
        const bool ok = modelFigure ? view->OpenModelFigure(path) : view->OpenImage(path);
        *result = ok ? OpenResult::Opened : OpenResult::Refused;
        if (ok && !modelFigure) DataManager::SetLastMakeupImagePath(GetPathDirectory(path));
    });
    return *result;
}

std::vector<std::string> CindralDialogController::FaceEntries() const {
    std::vector<std::string> faces;
    if (mView) {
        const UiLanguage language = mEnglish ? UiLanguage::English : UiLanguage::Chinese;
        for (int f = 0; f < mView->FaceCount(); ++f)
            faces.push_back(UiFormat(TextId::StillFaceEntry, language, {std::to_string(f + 1)}));
    }
    return faces;
}

bool CindralDialogController::OpenPicture(const std::string& path, std::vector<std::string>* faces) {
    const OpenResult result = Open(path, false);
    if (faces) *faces = FaceEntries();
    return result != OpenResult::Refused;
}

CindralDialogController::OpenResult CindralDialogController::OpenPictureLater(const std::string& path) {
    return Open(path, false);
}

bool CindralDialogController::OpenModelFigure(const std::string& path) {
    return Open(path, true) != OpenResult::Refused;
}

int CindralDialogController::BeautyValue() const { return mView ? mView->BeautyAlpha() : 0; }

bool CindralDialogController::HasPicture() const { return mView && mView->HasPhoto(); }

// Fills the panel from the remembered state and makes the part the slider's target. Part is the
// combo index: part 2 is position 3, whose items, selection and alpha are shown. Without a view
// the item names stay empty, but the selections and the alpha are still filled in.
PartPanel CindralDialogController::OnPartChanged(int part) {
    PartPanel panel;
    if (part < 0) {
        // No part chosen: the slider is the whole look's again.
        mCurrentPosition = 0;
        panel.makeupAlpha = mPositionAlpha[0];
        return panel;
    }
    const int p = Clamp(part + 1);
    if (mView) {
        for (const MakeupPartItem& item : mView->Catalogue().Items(p)) panel.localNames.push_back(item.name);
    }
    panel.localSelection = mSelectedMaterial[p];
    if (HasColours(part)) {
        panel.colourEnabled = true;
        const size_t n = mView ? mView->Catalogue().Colours(p).size() : 0;
        for (size_t i = 0; i < n; ++i) panel.colourNames.push_back("Color" + std::to_string(i));
        switch (part) {
            case 1:
                // Lip types are a fixed list, so the Color0, Color1, ... names built from the
                // catalogue's count are replaced here.
                panel.colourLabel = mEnglish ? "Lipstick Type" : "唇彩类型";
                panel.colourNames = mEnglish ? std::vector<std::string>{"Satin", "Glossy", "Matte", "Lips"}
                                             : std::vector<std::string>{"滋润", "亮泽", "哑光", "咬唇"};
                break;
            case 2: panel.colourLabel = mEnglish ? "Color" : "腮红颜色"; break;
            case 3: panel.colourLabel = mEnglish ? "Color" : "眉毛颜色"; break;
            case 9: panel.colourLabel = mEnglish ? "Color" : "眼线颜色"; break;
            default: panel.colourLabel = mEnglish ? "Color" : "睫毛颜色"; break;
        }
    }
    panel.colourSelection = mSelectedColour[p];
    mCurrentPosition = p;
    panel.makeupAlpha = mPositionAlpha[p];
    return panel;
}

// A new item starts with its first colour, so colour 0 is applied after the item and remembered
// for positions 3, 4, 10 and 11. Position 2 has a lip type instead, and that remembered choice
// survives a change of item.
void CindralDialogController::OnLocalMakeupChanged(int item, int part, int face) {
    if (part < 0) return;
    const int p = Clamp(part + 1);
    Run([view = mView, face, p, item] {
        view->ApplyLocalMakeup(face, p, item);
        if (face >= 0 && (p == 3 || p == 4 || p == 10 || p == 11)) view->ApplyColour(p, face, 0);
    });
    mSelectedMaterial[p] = item;
    if (p == 3 || p == 4 || p == 10 || p == 11) mSelectedColour[p] = 0;
}

// Strengths are taken from the look first, the view is called next, and its choices come back into
// the selections, so the part panel later shows what the look consists of. Positions the look
// lacks keep their alpha.
bool CindralDialogController::OnWholeLookChanged(int look, int face) {
    if (look < 0 || face < 0) return false;
    // The look's strengths are known now, from the list: the slider shows them at once and
    // a call the view runs later (once it exists) does not change them behind its back.
    if (mView) {
        if (const MakingUpMaterialInfo* material = mView->Catalogue().WholeLook(look)) {
            mPositionAlpha[0] = material->defaultAlpha;
            for (int p = 1; p < kMakeupPositionCount; ++p)
                if (material->parts[static_cast<size_t>(p)].present)
                    mPositionAlpha[static_cast<size_t>(p)] = material->parts[static_cast<size_t>(p)].defaultAlpha;
        }
    }
    // The call holds copies (it may run once the view exists); the controller outlives the
    // view's queued calls, which only run while the dialog is open.
    Run([this, face, look] {
        // One array carries both results: 0..17 are the items and 18..35 the colours. It starts at
        // -1 so that a position the view does not fill in reads back as no choice.
        int selections[36];
        std::fill(selections, selections + 36, -1);
        int alphas[18];
        std::copy(mPositionAlpha.begin(), mPositionAlpha.end(), alphas);
        mView->ApplyWholeLook(face, look, selections, alphas);
        std::copy(selections, selections + 18, mSelectedMaterial.begin());
        std::copy(selections + 18, selections + 36, mSelectedColour.begin());
    });
    mCurrentPosition = 0;
    return true;
}

void CindralDialogController::OnColourChanged(int colour, int part, int face) {
    if (part < 0) return;
    const int p = Clamp(part + 1);
    Run([view = mView, p, face, colour] { view->ApplyColour(p, face, colour); });
    mSelectedColour[p] = colour;
}

// Values sent while the slider is still being dragged are ignored. In whole-look mode the scaled
// alphas go to the view but are not stored, so repeated moves do not add up: from a base of 50,
// slider 35 sends 32 and a return to 70 sends 50 again.
void CindralDialogController::OnMakeupAlpha(int value, bool endOfTrack, int face, int part) {
    if (!endOfTrack) return;
    if (mCurrentPosition == 0) {
        mPositionAlpha[0] = value;
        if (face < 0) return;
        std::array<int, 18> alphas{};
        for (int p = 1; p < kMakeupPositionCount; ++p) alphas[p] = WholeLookAlpha(value, mPositionAlpha[p]);
        Run([view = mView, face, alphas] {
            for (int p = 1; p < kMakeupPositionCount; ++p)
                view->SetPositionAlpha(face, p, alphas[p]);
        });
        return;
    }
    const int p = Clamp(part + 1);
    mPositionAlpha[p] = value;
    if (face >= 0) Run([view = mView, face, p, value] { view->SetPositionAlpha(face, p, value); });
}

void CindralDialogController::OnBeautyAlpha(int value) {
    Run([view = mView, value] {
        view->SetBeautyAlpha(value);
        view->ApplyBeautyAlpha();
    });
}

void CindralDialogController::OnFaceChanged(int face) {
    Run([view = mView, face] { view->SetFaceIndex(face); });
}

// Like the other check box handlers, this clears the selections even when no view is set, because
// Run is the part that tests for one.
void CindralDialogController::OnShowOriginal(bool on) {
    ResetSelections();
    Run([view = mView, on] { view->SetShowOriginal(on); });
}

void CindralDialogController::OnShowPoints(bool on) {
    ResetSelections();
    Run([view = mView, on] { view->SetShowPoints(on); });
}

// The flag flips without a view too; the closure gets the new value by copy, so a later click
// cannot alter a call that is still waiting.
void CindralDialogController::OnEditPoint() {
    mEditPoint = !mEditPoint;
    Run([view = mView, on = mEditPoint] { view->SetPointEditMode(on); });
}

// The toggle is a request: the view may end up in another mode, so the flag is read back after the
// call. Until a kept call has run, HairDaub reports the requested state.
void CindralDialogController::OnDaubHairColor() {
    mHairDaub = !mHairDaub;
    Run([this, on = mHairDaub] {
        mView->SetHairDaubMode(on);
        mHairDaub = mView->HairDaubMode();
    });
}

void CindralDialogController::OnDaubModeCheck(bool checked) {
    ResetSelections();
    Run([view = mView, checked] { view->SetDaubMode(checked ? 2 : 1); });
}

void CindralDialogController::OnOverseas(bool on) {
    ResetSelections();
    Run([view = mView, on] { view->SetOverseas(on); });
}

void CindralDialogController::OnRemoveEyebrows(bool on, int face) {
    ResetSelections();
    Run([view = mView, on, face] { view->SetEyebrowRemoval(on, face); });
}

void CindralDialogController::OnHalfFace(bool on, int face) {
    ResetSelections();
    Run([view = mView, on, face] { view->SetHalfFace(face, on); });
}

// The outcome and the reason are shared with the closure, which the runner may keep beyond this
// call. On success error is cleared, whatever the reason held before.
bool CindralDialogController::SavePicture(const std::string& path, std::string* error) {
    if (!mView || !mView->HasPhoto()) {
        if (error) *error = "no picture is open";
        return false;
    }
    // The picture is rendered first, so changes not yet shown (hair painting just ended, a
    // slider) are in the file.
    auto saved = std::make_shared<bool>(false);
    auto reason = std::make_shared<std::string>("no picture is open");
    Run([view = mView, path, saved, reason] {
        view->Render();
        *saved = view->SavePicture(path, reason.get());
    });
    if (error) *error = *saved ? std::string() : *reason;
    return *saved;
}

}  // namespace Orvix
