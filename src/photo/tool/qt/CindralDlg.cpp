/*
 * Builds the still-image dialog and keeps its widgets in step with the controller it owns, which
 * does the loading, opening and makeup work. User actions go from a widget's signal to a
 * controller call; results come back through getters and are written into the widgets with signals
 * blocked, so that showing a state does not apply it again. A photo or model figure chosen before
 * the view is ready is remembered by path and finished in OnViewReady. Looks must be loaded into
 * the combos before parts, materials and colours can be picked, and each new list or photo ends in
 * OnWholeLookChanged.
 */
#include "photo/tool/qt/CindralDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "shell/DataManager.h"
#include "shell/qt/UiQt.h"

namespace Orvix {

namespace {

// Relative, so it is found only when the process runs in the folder that holds MakeUpMaterial.
constexpr const char* kDefaultList = "MakeUpMaterial/MakingUpPlist/makeup.json";

// Both overloads read UTF-8, which matches the toStdString() calls that hand paths to the
// controller, so non-ASCII names survive the round trip.
QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Text(const char* text) { return QString::fromUtf8(text); }

// Replaces the entries without running the combo's change handler; a caller that wants the new
// selection applied must do so itself. A selection past the end becomes -1 (nothing selected):
// with 3 entries, 2 is kept and 3 gives -1, and an empty list gives -1 for 0. The index is set
// explicitly even for -1 because adding to an empty combo makes Qt select its first entry.
void Fill(QComboBox* combo, const std::vector<std::string>& entries, int selection) {
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& entry : entries) combo->addItem(Text(entry));
    combo->setCurrentIndex(selection < combo->count() ? selection : -1);
}

}  // namespace

// The order matters: the controller exists first because captions and T() read its language, the
// sliders get their values before their signals are connected, and the start list is loaded last,
// when every combo it fills exists.
CindralDlg::CindralDlg(bool english, QWidget* parent) : QDialog(parent), mController(english) {
    InstallUiTextFilter();
    setWindowTitle(T(TextId::StillTitle));
    resize(1100, 700);
    auto* grid = new QGridLayout;
    int row = 0;
    // Puts one or two widgets in the next grid row; a single widget spans both columns.
    auto addRow = [&](QWidget* a, QWidget* b = nullptr) {
        grid->addWidget(a, row, 0, 1, b ? 1 : 2);
        if (b) grid->addWidget(b, row, 1);
        ++row;
    };
    QPushButton* open = Button(1002, "openPicture");
    QPushButton* save = Button(1044, "savePicture");
    addRow(open, save);
    QPushButton* model = Button(1046, "openModelFigure");
    QPushButton* edit = Button(1045, "editPoint");
    addRow(model, edit);
    QPushButton* json = Button(1125, "loadJson");
    QPushButton* refresh = Button(1126, "refreshLook");
    addRow(json, refresh);
    QPushButton* folder = Button(1127, "loadFolder");
    QPushButton* daub = Button(1047, "daubHairColor");
    daub->setCheckable(true);
    addRow(folder, daub);
    QCheckBox* original = Check(1032, "showOriginal");
    QCheckBox* points = Check(1043, "showPoints");
    addRow(original, points);
    QCheckBox* brows = Check(1013, "removeEyebrows");
    QCheckBox* half = Check(1061, "halfFace");
    addRow(brows, half);
    QCheckBox* overseas = Check(1064, "overseas");
    QCheckBox* daubMode = Check(1011, "daubModeCheck");
    addRow(overseas, daubMode);
    mFaceCombo = new QComboBox(this);
    mFaceCombo->setObjectName("faceCombo");
    addRow(Label(1054, "faceLabel"), mFaceCombo);
    mLookCombo = new QComboBox(this);
    mLookCombo->setObjectName("lookCombo");
    addRow(Label(1055, "lookLabel"), mLookCombo);
    mPartCombo = new QComboBox(this);
    mPartCombo->setObjectName("partCombo");
    addRow(Label(1056, "partLabel"), mPartCombo);
    mLocalCombo = new QComboBox(this);
    mLocalCombo->setObjectName("localCombo");
    addRow(Label(1057, "localLabel"), mLocalCombo);
    mColourCombo = new QComboBox(this);
    mColourCombo->setObjectName("colourCombo");
    mColourLabel = Label(1033, "colourLabel");
    addRow(mColourLabel, mColourCombo);
    mMakeupLabel = Label(1036, "makeupAlphaLabel");
    addRow(mMakeupLabel);
    mMakeupSlider = new QSlider(Qt::Horizontal, this);
    mMakeupSlider->setObjectName("makeupSlider");
    addRow(mMakeupSlider);
    mBeautyLabel = Label(1062, "beautyAlphaLabel");
    addRow(mBeautyLabel);
    mBeautySlider = new QSlider(Qt::Horizontal, this);
    mBeautySlider->setObjectName("beautySlider");
    addRow(mBeautySlider);
    // After the last addRow, row is one past the used rows, so this empty row takes the spare
    // height and the controls stay packed at the top.
    grid->setRowStretch(row, 1);
    for (QSlider* slider : {mMakeupSlider, mBeautySlider}) {
        slider->setRange(0, 100);
        slider->setValue(100);
    }
    // The makeup slider starts where the controller's strength is (70: every part at its own
    // strength), so opening a photo does not move it.
    mMakeupSlider->setValue(mController.PositionAlpha(0));
    ShowMakeupAlpha(mMakeupSlider->value());
    // Colours stay disabled until OnPartChanged meets a part whose panel enables them.
    mColourCombo->setEnabled(false);
    mColourLabel->setEnabled(false);

    mViewWidget = new CindralViewWidget(this);
    mViewWidget->setObjectName("cindralView");
    // The controller gets the view together with a way to run calls through the widget, so it
    // needs no knowledge of Qt. The lambda captures this, so the dialog must outlive any use the
    // controller makes of it.
    mController.SetView(mViewWidget->view(), [this](const std::function<void()>& call) {
        mViewWidget->RunWithContext(call);
    });
    // Queued: the handler runs calls that make the context current, after initializeGL.
    connect(mViewWidget, &CindralViewWidget::viewReady, this, [this] { OnViewReady(); }, Qt::QueuedConnection);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    left->setLayout(grid);
    left->setFixedWidth(320);
    layout->addWidget(left);
    layout->addWidget(mViewWidget, 1);

    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, T(TextId::StillOpenPicture), QString::fromStdString(DataManager::GetLastMakeupImagePath()),
            T(TextId::StillPictureFilter));
        if (!path.isEmpty()) OpenPicture(path);
    });
    connect(model, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, T(TextId::StillOpenPicture), QString(),
                                                          T(TextId::StillPictureFilter));
        if (!path.isEmpty()) OpenModelFigure(path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        // Checked before the file dialog, so nobody picks a name when there is nothing to save.
        if (!mController.HasPicture()) {
            QMessageBox::information(this, QString(), T(TextId::StillNoPicture));
            return;
        }
        const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("result.jpg"),
                                                          QStringLiteral("(*.jpg);;(*.png);;(*.bmp)"));
        if (!path.isEmpty()) SavePicture(path);
    });
    connect(json, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, T(TextId::LoadMakeupJsonTitle),
                                                          QString::fromStdString(DataManager::GetLastMakeupJson()),
                                                          T(TextId::JsonFilter));
        if (!path.isEmpty()) LoadJsonFile(path);
    });
    connect(folder, &QPushButton::clicked, this, [this] {
        const QString start = QString::fromStdString(DataManager::GetLastMakeupJsonFolder());
        const QString picked = QFileDialog::getExistingDirectory(
            this, QString(), start.isEmpty() ? QStringLiteral("MakeUpMaterial") : start);
        if (!picked.isEmpty()) LoadMaterialFolder(picked);
    });
    connect(edit, &QPushButton::clicked, this, [this] { mController.OnEditPoint(); });
    connect(daub, &QPushButton::clicked, this, [this, daub] {
        mController.OnDaubHairColor();
        // The click has already toggled the checkable button; this sets it to what the controller
        // really did, for example back to unchecked if painting did not start. setChecked does not
        // emit clicked, so the handler does not run again.
        daub->setChecked(mController.HairDaub());
        mViewWidget->update();
    });
    // The check boxes use clicked, which user action emits but setChecked does not, so code can
    // set a box without triggering its handler.
    connect(daubMode, &QCheckBox::clicked, this, [this](bool on) { mController.OnDaubModeCheck(on); });
    // Applies the current look again. The look combo cannot do this by itself, since
    // currentIndexChanged stays silent when the same entry is picked.
    connect(refresh, &QPushButton::clicked, this, [this] { OnWholeLookChanged(); });
    connect(original, &QCheckBox::clicked, this, [this](bool on) { mController.OnShowOriginal(on); });
    connect(points, &QCheckBox::clicked, this, [this](bool on) { mController.OnShowPoints(on); });
    connect(overseas, &QCheckBox::clicked, this, [this](bool on) { mController.OnOverseas(on); });
    connect(brows, &QCheckBox::clicked, this,
            [this](bool on) { mController.OnRemoveEyebrows(on, mFaceCombo->currentIndex()); });
    connect(half, &QCheckBox::clicked, this, [this](bool on) { mController.OnHalfFace(on, mFaceCombo->currentIndex()); });
    // currentIndexChanged also fires on changes made by code, which is why Fill and the handlers
    // below block signals while they update these combos.
    connect(mPartCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnPartChanged(); });
    connect(mLocalCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int item) {
        mController.OnLocalMakeupChanged(item, mPartCombo->currentIndex(), mFaceCombo->currentIndex());
        ShowProblems();
    });
    connect(mLookCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnWholeLookChanged(); });
    connect(mColourCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int colour) {
        mController.OnColourChanged(colour, mPartCombo->currentIndex(), mFaceCombo->currentIndex());
        ShowProblems();
    });
    connect(mFaceCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int face) { mController.OnFaceChanged(face); });
    // Every change of a slider (drag, a click on the groove, keys, wheel) applies at once.
    connect(mMakeupSlider, &QSlider::valueChanged, this, [this](int v) {
        ShowMakeupAlpha(v);
        mController.OnMakeupAlpha(v, true, mFaceCombo->currentIndex(), mPartCombo->currentIndex());
        mViewWidget->update();
    });
    connect(mBeautySlider, &QSlider::valueChanged, this, [this](int v) {
        mBeautyLabel->setText(Text(mController.BeautyAlphaLabel(v)));
        mController.OnBeautyAlpha(v);
        mViewWidget->update();
    });

    // Must follow the connections and the creation of the widgets, because ShowLooks fills the
    // combos and applies the first look.
    LoadStartList();
}

// The controller is a member and the widgets are children, so the controller is destroyed first,
// while the view widget still exists; QObject's destructor deletes the children afterwards.
CindralDlg::~CindralDlg() = default;

QString CindralDlg::T(TextId id) const {
    return Text(UiText(id, mController.English() ? UiLanguage::English : UiLanguage::Chinese));
}

// Button, Check and Label take the caption for the id in the dialog's language. The parent owns
// the widget, and the object name lets findChild reach it whatever the language.
QPushButton* CindralDlg::Button(int id, const char* name) {
    auto* button = new QPushButton(QString::fromUtf8(mController.Caption(id)), this);
    button->setObjectName(name);
    return button;
}

QCheckBox* CindralDlg::Check(int id, const char* name) {
    auto* box = new QCheckBox(QString::fromUtf8(mController.Caption(id)), this);
    box->setObjectName(name);
    return box;
}

QLabel* CindralDlg::Label(int id, const char* name) {
    auto* label = new QLabel(QString::fromUtf8(mController.Caption(id)), this);
    label->setObjectName(name);
    return label;
}

// Returns true only when the looks were shown. On an error the combos keep their previous contents
// and looks is ignored.
bool CindralDlg::ShowLoadedList(const QString& path, const std::vector<std::string>& looks, const std::string& error) {
    if (!error.empty()) {
        ShowMessage(QMessageBox::Critical, T(TextId::Error),
                    Text(mController.LoadFailedText(path.toStdString(), error)));
        return false;
    }
    ShowLooks(looks);
    return true;
}

// Reports failure only; a list that loads is shown without a message, unlike in LoadJsonFile.
void CindralDlg::LoadMakeupJson(const QString& path) {
    std::string error;
    const std::vector<std::string> looks = mController.LoadMakeupJson(path.toStdString(), &error);
    ShowLoadedList(path, looks, error);
}

void CindralDlg::LoadStartList() {
    const CindralDialogController::StartList list = CindralDialogController::ListToOpenWith(kDefaultList);
    // No list to open: the combos stay empty and nothing is reported.
    if (list.path.empty()) return;
    if (!list.remembered) {
        LoadMakeupJson(QString::fromStdString(list.path));
        return;
    }
    // Loaded here rather than through LoadMakeupJson, because a remembered list that fails gets a
    // warning with its own text instead of the error box.
    std::string error;
    const std::vector<std::string> looks = mController.LoadMakeupJson(list.path, &error);
    if (error.empty()) {
        ShowLooks(looks);
        return;
    }
    // Gone or broken since: said, naming it, and the default list (when there is one) is
    // offered instead; the setting stays, so the list comes back once it is there again.
    ShowMessage(QMessageBox::Warning, T(TextId::Warning), Text(mController.ReloadFailedText(list.path, error)));
    // Skipped when the failed list is the default itself, which would only fail and be reported a
    // second time.
    if (list.path != kDefaultList && QFileInfo::exists(QString::fromUtf8(kDefaultList)))
        LoadMakeupJson(QString::fromUtf8(kDefaultList));
}

void CindralDlg::LoadJsonFile(const QString& path) {
    std::string error;
    const std::vector<std::string> looks = mController.LoadJsonFile(path.toStdString(), &error);
    if (ShowLoadedList(path, looks, error))
        ShowMessage(QMessageBox::Information, T(TextId::Loaded), Text(mController.LoadedText(path.toStdString(), looks)));
}

// Each outcome ends in one message here. The error text is read only for BadList and the looks
// only for Loaded; the other results leave the combos as they were.
void CindralDlg::LoadMaterialFolder(const QString& folder) {
    std::vector<std::string> looks;
    std::string error;
    switch (mController.LoadMaterialFolder(folder.toStdString(), &looks, &error)) {
        case CindralDialogController::FolderResult::WrongName:
            ShowMessage(QMessageBox::Warning, T(TextId::StillWrongFolderTitle), T(TextId::StillChooseMaterialFolder));
            return;
        case CindralDialogController::FolderResult::NoList:
            ShowMessage(QMessageBox::Critical, T(TextId::Error), T(TextId::StillNoMakeupJson));
            return;
        case CindralDialogController::FolderResult::BadList:
            ShowMessage(QMessageBox::Critical, T(TextId::Error),
                        Text(mController.LoadFailedText(folder.toStdString() + "/MakingUpPlist/makeup.json", error)));
            return;
        case CindralDialogController::FolderResult::Loaded:
            ShowLooks(looks);
            ShowMessage(QMessageBox::Information, T(TextId::Loaded),
                        Text(mController.LoadedText(folder.toStdString() + "/MakingUpPlist/makeup.json", looks)));
            return;
    }
}

// open() returns at once, so callers carry on while the box is showing and cannot learn when it is
// closed. That is why the box lives on the heap and deletes itself on closing. Several can be open
// together, such as a problem report from applying a look and then the "loaded" message.
void CindralDlg::ShowMessage(QMessageBox::Icon icon, const QString& title, const QString& text) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, this);
    box->setObjectName("cindralMessage");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Resets the dialog to a new list. The part goes to -1 before OnWholeLookChanged runs, so that
// call sees no selected part and leaves the material and colour combos alone.
void CindralDlg::ShowLooks(const std::vector<std::string>& looks) {
    Fill(mPartCombo, mController.PartLabels(), -1);
    Fill(mLocalCombo, {}, -1);
    Fill(mLookCombo, looks, 0);
    mColourCombo->setEnabled(false);
    mColourLabel->setEnabled(false);
    // The combo now shows the first entry ("none"): the picture follows, so it never keeps a
    // look of the previous list that the combo no longer names.
    OnWholeLookChanged();
}

void CindralDlg::ReportRefused(const QString& path) {
    ShowMessage(QMessageBox::Warning, T(TextId::Warning), T(TextId::StillInvalidFile).arg(path));
}

// True means the file was not refused at this point, not that it is open: a queued photo also
// returns true, and OnViewReady reports it if it fails later.
bool CindralDlg::OpenPicture(const QString& path) {
    switch (mController.OpenPictureLater(path.toStdString())) {
        case CindralDialogController::OpenResult::Refused:
            ReportRefused(path);
            return false;
        case CindralDialogController::OpenResult::Queued:
            // Only one path is kept, so a later pick made before the view is ready replaces this
            // one, and the flag must be set along with it.
            mQueuedPhoto = path;
            mQueuedModel = false;
            return true;
        case CindralDialogController::OpenResult::Opened:
            break;
    }
    ShowOpenedPicture();
    return true;
}

void CindralDlg::OnViewReady() {
    // Nothing was picked before the view became ready.
    if (mQueuedPhoto.isEmpty()) return;
    // Copied before clearing, since the path is still needed to name a refused file.
    const QString path = mQueuedPhoto;
    mQueuedPhoto.clear();
    // Before the view existed no photo was open: none now means the file was refused.
    if (!mController.HasPicture()) {
        ReportRefused(path);
        return;
    }
    // A model figure does not refill the faces, beauty value or look; only its problems are shown.
    if (mQueuedModel) {
        ShowProblems();
        return;
    }
    ShowOpenedPicture();
}

void CindralDlg::ShowOpenedPicture() {
    // Takes the report about opening first, so it is not mixed with the one that applying the look
    // below may produce.
    ShowProblems();
    const std::vector<std::string> faces = mController.FaceEntries();
    Fill(mFaceCombo, faces, faces.empty() ? -1 : 0);
    const int beauty = mController.BeautyValue();
    mBeautyLabel->setText(Text(mController.BeautyAlphaLabel(beauty)));
    {
        // The value comes from the controller, so the slider must not send it back through
        // OnBeautyAlpha. Blocking also skips the handler that writes the label, hence the explicit
        // setText above.
        const QSignalBlocker block(mBeautySlider);
        mBeautySlider->setValue(beauty);
    }
    OnWholeLookChanged();
}

// Works like OpenPicture, but learns of queueing indirectly: accepted while no picture is open
// means the figure is waiting for the view.
bool CindralDlg::OpenModelFigure(const QString& path) {
    if (!mController.OpenModelFigure(path.toStdString())) {
        ReportRefused(path);
        return false;
    }
    if (!mController.HasPicture()) {
        mQueuedPhoto = path;
        mQueuedModel = true;
        return true;
    }
    // A face-points file that is refused is named.
    ShowProblems();
    return true;
}

bool CindralDlg::SavePicture(const QString& path) {
    std::string error;
    const bool ok = mController.SavePicture(path.toStdString(), &error);
    ShowMessage(ok ? QMessageBox::Information : QMessageBox::Critical, ok ? QString() : T(TextId::Error),
                Text(ok ? mController.SavedText(path.toStdString())
                        : mController.SaveFailedText(path.toStdString(), error)));
    return ok;
}

// Call this after any controller action that can leave problems behind; with nothing to report it
// shows no box. Kinds other than None and Warning appear as errors.
void CindralDlg::ShowProblems() {
    const ProblemReport report = mController.TakeProblemReport();
    if (report.kind == ProblemReport::Kind::None) return;
    ShowMessage(report.kind == ProblemReport::Kind::Warning ? QMessageBox::Warning : QMessageBox::Critical,
                Text(report.title), Text(report.text));
}

// Shows the chosen part's materials, colours and strength. Everything is filled with signals
// blocked, so merely looking at a part changes nothing in the picture.
void CindralDlg::OnPartChanged() {
    const PartPanel panel = mController.OnPartChanged(mPartCombo->currentIndex());
    Fill(mLocalCombo, panel.localNames, panel.localSelection);
    mColourCombo->setEnabled(panel.colourEnabled);
    mColourLabel->setEnabled(panel.colourEnabled);
    // A part without colours leaves the former text on the disabled label.
    if (panel.colourEnabled) mColourLabel->setText(Text(panel.colourLabel));
    Fill(mColourCombo, panel.colourNames, panel.colourSelection);
    const QSignalBlocker block(mMakeupSlider);
    mMakeupSlider->setValue(panel.makeupAlpha);
    // Reads the value back from the slider because setValue clamps to 0..100: a strength of 120
    // would show as 100 in both the slider and the label. With its signal blocked, the slider does
    // not update the label itself.
    ShowMakeupAlpha(mMakeupSlider->value());
}

void CindralDlg::OnWholeLookChanged() {
    // On false the controls and any pending problem report are left untouched.
    if (!mController.OnWholeLookChanged(mLookCombo->currentIndex(), mFaceCombo->currentIndex())) return;
    ShowProblems();
    // The controller counts parts from 1 while the combo counts from 0: row 2 is part 3, and no
    // selection (-1) gives 0, which matches neither test below.
    const int p = mPartCombo->currentIndex() + 1;
    if (p >= 1 && mController.SelectedMaterial(p) >= 0) {
        // The look has already set this material; without the block the combo would apply it a
        // second time as a local change. A negative material leaves the combo as it is.
        const QSignalBlocker block(mLocalCombo);
        mLocalCombo->setCurrentIndex(mController.SelectedMaterial(p));
    }
    // Rows 2, 3, 9 and 10 of the part combo. Only for these is the colour selection brought in
    // line with the look.
    if (p == 3 || p == 4 || p == 10 || p == 11) {
        const QSignalBlocker block(mColourCombo);
        mColourCombo->setCurrentIndex(mController.SelectedColour(p));
    }
    // Puts the slider back to the strength for position 0, as in the constructor, even if a part
    // is selected and its own strength was showing. Blocked, so that OnMakeupAlpha does not apply
    // it to that part.
    const QSignalBlocker block(mMakeupSlider);
    mMakeupSlider->setValue(mController.PositionAlpha(0));
    ShowMakeupAlpha(mMakeupSlider->value());
}

// Changes the label only; applying the strength is left to the slider's handler.
void CindralDlg::ShowMakeupAlpha(int value) { mMakeupLabel->setText(Text(mController.MakeupAlphaLabel(value))); }

}  // namespace Orvix
