#pragma once
// The logic of the still-image tool's dialog without any GUI toolkit: captions by language,
// what the combos show, the remembered selections per position and the two sliders. Every
// operation on the view runs through the context runner (the window makes its GL context
// current around it); without a view only the bookkeeping happens.
//
// A call through the runner may be kept and run later (the window keeps calls until its GL
// context exists), so every call holds copies of what it needs, never references to the
// caller's stack.
//
// Selections: per position (0..17) the chosen item of the part list and the chosen colour
// (or lip type), -1 for none; position alphas: [0] the whole look's makeup alpha, [p] the
// alpha of position p. The current position 0 makes the makeup slider act on the whole look:
// a slider value v gives each position the alpha trunc((v - 70) x 0.01 x a + a) clamped to
// 0..100 (70 keeps every alpha). A data exchange (any check box) forgets the selections and
// makes the whole look the slider's target again.
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace Orvix {

class StillImageView;

// What the part panel shows after a part was chosen.
struct PartPanel {
    std::vector<std::string> localNames;
    int localSelection = -1;
    bool colourEnabled = false;
    std::string colourLabel;
    std::vector<std::string> colourNames;
    int colourSelection = -1;
    int makeupAlpha = 100;
};

// A message box's content: its kind (the icon), title and text.
struct ProblemReport {
    enum class Kind { None = 0, Warning, Error };
    Kind kind = Kind::None;
    std::string title;
    std::string text;
};

class CindralDialogController {
public:
    using ContextRunner = std::function<void(const std::function<void()>&)>;

    // Position alphas start at 70, the neutral value of the whole-look slider.
    explicit CindralDialogController(bool english) : mEnglish(english) {
        ResetSelections();
        mPositionAlpha.fill(70);
    }

    void SetView(StillImageView* view, ContextRunner runner) {
        mView = view;
        mRunner = std::move(runner);
    }
    bool English() const { return mEnglish; }

    // Caption of a control id (1002, 1044, ...) in the dialog's language; "" for unknown ids.
    // Every caption has a text in each language.
    static const char* Caption(int controlId, bool english);
    const char* Caption(int controlId) const { return Caption(controlId, mEnglish); }
    // The 17 position labels (positions 1..17).
    std::vector<std::string> PartLabels() const;
    std::string MakeupAlphaLabel(int value) const;
    // "美颜程度:<v>" / "Beauty Alpha:<v>".
    static std::string BeautyAlphaLabel(int value, bool english);
    std::string BeautyAlphaLabel(int value) const { return BeautyAlphaLabel(value, mEnglish); }
    static int WholeLookAlpha(int slider, int positionAlpha);

    // Reads a material list; the whole-look names with "none" ("无" in Chinese) first. A list that does not
    // load, or holds no look, gives *error the reason (empty when it loaded) and keeps the
    // looks of the previous list. A list at <root>/MakeUpMaterial/MakingUpPlist/ makes <root>
    // the catalogue's root, so the part and colour lists beside it are offered.
    std::vector<std::string> LoadMakeupJson(const std::string& path, std::string* error = nullptr);
    // "Json载入": LoadMakeupJson; the list's folder is kept as "LastMakeupJson" and its path
    // as "LastMakeupList" when it loads.
    std::vector<std::string> LoadJsonFile(const std::string& path, std::string* error = nullptr);
    // "目录载入": the folder must be named exactly "MakeUpMaterial" and hold
    // "MakingUpPlist/makeup.json"; that list is loaded, its folder kept as
    // "LastMakeupJosnFolder" and its path as "LastMakeupList". looks gets the whole-look names
    // when it loads; BadList (the reason in *error) when the list is there but does not load.
    enum class FolderResult { Loaded, WrongName, NoList, BadList };
    FolderResult LoadMaterialFolder(const std::string& folder, std::vector<std::string>* looks,
                                    std::string* error = nullptr);
    // The list the dialog loads when it opens, so a tool made again (at its next opening, in
    // the language chosen meanwhile) shows the looks the user had: the list loaded last with
    // "Json载入" or "目录载入" ("LastMakeupList"); without one the default list
    // (defaultList, relative to the working directory) when it exists, else the list of the
    // folder kept as "LastMakeupJosnFolder". remembered tells that the path is one the user
    // loaded, so its absence is to be told; empty when there is nothing to load.
    struct StartList {
        std::string path;
        bool remembered = false;
    };
    static StartList ListToOpenWith(const std::string& defaultList);
    // The list loaded last that did not load again: its path and the reason.
    std::string ReloadFailedText(const std::string& path, const std::string& reason) const;
    // The texts the dialog shows for a failed load or save (language of the dialog).
    std::string LoadFailedText(const std::string& path, const std::string& reason) const;
    // A list that loaded: its path and the number of its looks (looks as the list gives
    // them, "none" first).
    std::string LoadedText(const std::string& path, const std::vector<std::string>& looks) const;
    std::string SavedText(const std::string& path) const;
    std::string SaveFailedText(const std::string& path, const std::string& reason) const;
    // Part files that failed since the last call, each "<path>: <reason>" (as logged).
    std::vector<std::string> TakeProblems();
    // What went wrong since the last call, worded for a message box in the dialog's
    // language: makeup applied without some of its parts is a warning that names each part
    // left out and why ("腮红：图片 …/blush.png 不存在"); a problem of opening a photo (a
    // missing face network, a refused face-points file) is an error. Kind None when nothing
    // went wrong.
    ProblemReport TakeProblemReport();
    // Opens a photo; the face entries "人脸 1", "人脸 2", ... ("Face 1", ...; entry i is face i).
    // False when the file is refused (a photo
    // whose opening waits for the view is not refused); when it opens the photo's folder is
    // kept as "LastMakeupImagePath".
    bool OpenPicture(const std::string& path, std::vector<std::string>* faces);
    // The same, telling whether the photo opened now, was refused or waits for the view.
    enum class OpenResult { Opened, Refused, Queued };
    OpenResult OpenPictureLater(const std::string& path);
    // The face entries of the open photo.
    std::vector<std::string> FaceEntries() const;
    bool OpenModelFigure(const std::string& path);
    // Beauty value proposed for the open photo (the view's beauty alpha).
    int BeautyValue() const;

    PartPanel OnPartChanged(int part);
    void OnLocalMakeupChanged(int item, int part, int face);
    // Applies whole look (0 = none) to the face; false (nothing done) when either is -1.
    bool OnWholeLookChanged(int look, int face);
    void OnColourChanged(int colour, int part, int face);
    void OnMakeupAlpha(int value, bool endOfTrack, int face, int part);
    void OnBeautyAlpha(int value);
    void OnFaceChanged(int face);
    void OnShowOriginal(bool on);
    void OnShowPoints(bool on);
    void OnEditPoint();
    // "染发涂抹" button: hair painting on or off (the painted mask becomes the hair mask).
    void OnDaubHairColor();
    // "染发涂抹" check box: erase (checked) or paint; forgets the selections like every
    // check box.
    void OnDaubModeCheck(bool checked);
    bool HairDaub() const { return mHairDaub; }
    void OnOverseas(bool on);
    void OnRemoveEyebrows(bool on, int face);
    void OnHalfFace(bool on, int face);
    bool SavePicture(const std::string& path, std::string* error = nullptr);
    bool HasPicture() const;

    void ResetSelections();
    int SelectedMaterial(int position) const { return mSelectedMaterial[Clamp(position)]; }
    int SelectedColour(int position) const { return mSelectedColour[Clamp(position)]; }
    int PositionAlpha(int position) const { return mPositionAlpha[Clamp(position)]; }
    int CurrentPosition() const { return mCurrentPosition; }
    bool EditPoint() const { return mEditPoint; }

private:
    static int Clamp(int position) { return position < 0 ? 0 : (position > 17 ? 17 : position); }
    void Run(const std::function<void()>& call);
    OpenResult Open(const std::string& path, bool modelFigure);

    bool mEnglish;
    StillImageView* mView = nullptr;
    ContextRunner mRunner;
    std::array<int, 18> mSelectedMaterial{};
    std::array<int, 18> mSelectedColour{};
    std::array<int, 18> mPositionAlpha{};
    int mCurrentPosition = 0;
    bool mEditPoint = false;
    bool mHairDaub = false;
};

}  // namespace Orvix
