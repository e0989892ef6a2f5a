/*
 * Builds the particle scene editor window and passes traffic both ways between its Qt controls and
 * a controller that holds the scene logic. User actions go down to the controller, mainly through
 * WithContext, which runs them with the preview's context; the controller calls back up through
 * the overrides at the end to refresh the list, show the status line, ask questions and open or
 * hide the two forms. Each form reports applied edits through a callback set in the constructor,
 * which renames the entry and then hands over the new data. A repeating timer repaints the preview
 * from show until the dialog closes. The widgets have to exist before the controller is
 * initialised, and the preview has to be destroyed while the controller is still alive.
 */
#include "editor/qt/ParticleSystemsEditorDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "editor/qt/ParticleEmitterEditorDlg.h"
#include "editor/qt/SkyBoxEditorDlg.h"
#include "shell/DataManager.h"
#include "editor/qt/UnappliedEditsBox.h"
#include "shell/qt/UiQt.h"

namespace Orvix {

namespace {
// Reads the text as UTF-8 up to its first NUL, since it goes through c_str().
QString Q(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string U(const QString& text) { return text.toUtf8().toStdString(); }
}  // namespace

// The controller receives this dialog as its host before any widget exists, so nothing may make it
// call back until the widgets below are built. That is why Init runs as the last step.
ParticleSystemsEditorDlg::ParticleSystemsEditorDlg(QWidget* parent)
    : QDialog(parent), mController(this, nullptr) {
    InstallUiTextFilter();
    setWindowTitle(Tr(TextId::PeTitle));
    setObjectName("particleEditor");
    resize(1000, 560);
    mPreview = new EditorPreviewWidget(this);
    mPreview->setObjectName("preview");
    mPreview->setMinimumSize(560, 500);
    mController.SetPreview(mPreview->preview());
    // The two hooks bracket the life of the preview's context: the controller drops what it holds
    // in the preview before the context goes, and rebuilds the scene once a new one exists.
    mPreview->SetBeforeDestroy([this] { mController.ReleasePreviewParts(); });
    mPreview->SetAfterCreate([this] { mController.RebuildScene(); });
    mStatusLine = new QLabel(this);
    mStatusLine->setObjectName("statusLine");
    mStatusLine->setWordWrap(true);
    mStatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mStatusLine->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    mStatusLine->hide();

    auto* side = new QVBoxLayout;
    auto* operations = new QGroupBox(Tr(TextId::PeOperations), this);
    mOperations = operations;
    auto* opLayout = new QGridLayout(operations);
    // The action is copied into the click handler because the handler outlives this constructor.
    // The reference captures serve only the calls made here, so they must not move into the
    // connected lambda.
    auto addButton = [&](const char* name, TextId text, int row, int col, std::function<void()> action) {
        auto* b = new QPushButton(Tr(text), operations);
        b->setObjectName(name);
        opLayout->addWidget(b, row, col);
        connect(b, &QPushButton::clicked, this, [this, action] { WithContext(action); });
    };
    addButton("refresh", TextId::PeRefresh, 0, 0, [this] { mController.OnRefresh(); });
    addButton("resetView", TextId::PeResetView, 0, 1, [this] { mController.OnResetView(); });
    addButton("export", TextId::PeExport, 1, 0, [this] { mController.OnExport(); });
    addButton("import", TextId::PeImport, 1, 1, [this] { mController.OnImport(); });
    side->addWidget(operations);

    auto* config = new QGroupBox(Tr(TextId::PeConfiguration), this);
    mConfig = config;
    auto* configLayout = new QGridLayout(config);
    mList = new QListWidget(config);
    mList->setObjectName("entries");
    mList->setToolTip(Tr(TextId::PeEntryListTip));
    configLayout->addWidget(mList, 0, 0, 1, 2);
    // What a tick in the list does, said under it (the 背景 box below says what it does).
    auto* listHint = new QLabel(Tr(TextId::PeEntryListHint), config);
    listHint->setObjectName("entriesHint");
    listHint->setWordWrap(true);
    configLayout->addWidget(listHint, 1, 0, 1, 2);
    auto* add = new QPushButton(Tr(TextId::PeAddEmitter), config);
    add->setObjectName("addEmitter");
    auto* remove = new QPushButton(Tr(TextId::PeDeleteEmitter), config);
    remove->setObjectName("deleteEmitter");
    configLayout->addWidget(add, 2, 0);
    configLayout->addWidget(remove, 2, 1);
    mBackground = new QComboBox(config);
    mBackground->setObjectName("background");
    mBackgroundCheck = new QCheckBox(Tr(TextId::PeBackgroundCheckLabel), config);
    mBackgroundCheck->setObjectName("backgroundShown");
    mBackgroundCheck->setToolTip(Tr(TextId::PeBackgroundCheckTip));
    configLayout->addWidget(new QLabel(Tr(TextId::PeBackground), config), 3, 0);
    configLayout->addWidget(mBackground, 3, 1);
    configLayout->addWidget(mBackgroundCheck, 4, 1);
    mResolution = new QComboBox(config);
    mResolution->setObjectName("resolution");
    configLayout->addWidget(new QLabel(Tr(TextId::PeResolution), config), 5, 0);
    configLayout->addWidget(mResolution, 5, 1);
    side->addWidget(config);

    auto* layout = new QHBoxLayout(this);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(mPreview, 1);
    previewColumn->addWidget(mStatusLine);
    layout->addLayout(previewColumn, 1);
    layout->addLayout(side);

    // Both forms are children of this dialog, made once, kept hidden and reused for each opening;
    // Qt deletes them with the dialog. They are created before the findChildren loop below, which
    // searches recursively and so clears the default flag on their buttons too.
    mSkyBoxEditor = new SkyBoxEditorDlg(this);
    mSkyBoxEditor->SetOnApply([this](const std::string& name, const SkyBoxSettings& settings) {
        // Name and settings are captured by value, so the calls do not depend on the form's own
        // strings, which may change while the controller works.
        WithContext([this, name, settings] {
            mController.OnEntryRenamed(name);
            mController.OnSkyBoxChanged(settings);
        });
    });
    mEmitterForm = new ParticleEmitterEditorDlg(this);
    mEmitterForm->SetOnConfirm([this](const std::string& title, const ParticleEmitterInfo& info) {
        WithContext([this, title, info] {
            mController.OnEntryRenamed(title);
            mController.OnEmitterChanged(info);
        });
    });

    mTimer = new QTimer(this);
    mTimer->setInterval(kTimerMs);
    // update() only schedules a paint, so ticks that arrive faster than the widget can draw merge
    // into one repaint instead of queuing up.
    connect(mTimer, &QTimer::timeout, mPreview, QOverload<>::of(&QWidget::update));
    // A single click is held back for the system's double-click interval before it counts as a
    // selection change. A double click within that time stops the timer, so the form opens without
    // the pending selection change running first. The row is read when the timer fires, not when
    // the click came.
    mClickTimer = new QTimer(this);
    mClickTimer->setSingleShot(true);
    mClickTimer->setInterval(QApplication::doubleClickInterval());
    connect(mClickTimer, &QTimer::timeout, this, [this] { WithContext([this] { mController.OnListSelChange(Selection()); }); });
    connect(mList, &QListWidget::itemClicked, this, [this] { mClickTimer->start(); });
    connect(mList, &QListWidget::itemDoubleClicked, this, [this] {
        mClickTimer->stop();
        WithContext([this] { mController.OnListDblClk(Selection()); });
    });
    connect(add, &QPushButton::clicked, this, [this] { WithContext([this] { mController.OnAddEmitter(); }); });
    connect(remove, &QPushButton::clicked, this,
            [this] { WithContext([this] { mController.OnDeleteEmitter(Selection()); }); });
    // The combos use activated and the check box uses clicked, which Qt emits only for user input.
    // Code can therefore set these controls, as Restore does, without the change echoing back to
    // the controller.
    connect(mResolution, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { WithContext([this, index] { mController.OnResolutionChange(index); }); });
    connect(mBackground, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { mController.OnBackgroundSelected(index); });
    connect(mBackgroundCheck, &QCheckBox::clicked, this,
            [this](bool on) { WithContext([this, on] { mController.OnBackgroundCheck(on); }); });

    // No button is the dialog's default: Enter in the dialog must not empty the scene.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    // The combos' contents; the scene itself is built once the preview has its context.
    for (const PreviewResolution& r : EditorPreview::Resolutions()) mResolution->addItem(QString::fromUtf8(r.name));
    // Rows are added in the order of Resolutions(), so a row number is also the index that
    // OnResolutionChange receives; the initial constant is such an index.
    mResolution->setCurrentIndex(EditorPreview::kInitialResolution);
    mBackgroundCheck->setChecked(true);
    // Init may call back into ListChanged or StatusChanged, which use the widgets made above. The
    // background combo is filled afterwards in the controller's own order, so its row can be
    // passed straight to OnBackgroundSelected.
    mPreview->RunWithContext([this] {
        mController.Init();
        mBackground->clear();
        for (const BackgroundEntry& b : mController.Backgrounds()) mBackground->addItem(Q(b.name));
        mBackground->setCurrentIndex(mController.BackgroundSelection());
    });
}

// The preview's release hook uses mController, a member that is gone by the time QWidget deletes
// its children. Destroying the preview here, while the members still live, keeps that hook valid.
ParticleSystemsEditorDlg::~ParticleSystemsEditorDlg() {
    mTimer->stop();
    mPreview->DestroyPreview();
}

// Accepting, Escape and the close box all end up in done(), so this one override guards each way
// out. Returning without calling the base leaves the dialog visible, and QDialog then ignores the
// close event.
void ParticleSystemsEditorDlg::done(int result) {
    // The forms close with the editor (asking about edits not applied); cancelled, it stays.
    bool closed = true;
    WithContext([this, &closed] { closed = mController.CloseForms(); });
    if (!closed) return;
    mTimer->stop();
    QDialog::done(result);
}

void ParticleSystemsEditorDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown again (the tool opened anew): the preview runs from where it stood.
    mPreview->preview()->RestartClock();
    mTimer->start();
    if (!mOpenSkyBoxWhenShown) return;
    // Cleared before the call is queued, so the sky box form opens by itself on one showing only.
    // The zero-delay shot lets this show event finish first, because placing the form depends on
    // the dialog's geometry on screen.
    mOpenSkyBoxWhenShown = false;
    QTimer::singleShot(0, this, [this] {
        WithContext([this] {
            if (mList->count() > 0) mList->setCurrentRow(0);
            mController.OnListDblClk(0);
        });
    });
}

// Calls can nest: when a form is applied inside a wrapped call, its confirm callback comes back
// here and wraps again.
void ParticleSystemsEditorDlg::WithContext(const std::function<void()>& call) { mPreview->RunWithContext(call); }

// Gives -1 when no row is current, and the handlers pass that on unchanged.
int ParticleSystemsEditorDlg::Selection() const { return mList->currentRow(); }

// The resolution is taken from the combo and stored beside the controller's state, so Restore has
// to put back both.
ParticleSystemsEditorDlg::SceneState ParticleSystemsEditorDlg::State() const {
    return {mController.State(), mResolution->currentIndex()};
}

// Setting the controls emits no user signal, so the controller is told the resolution explicitly.
// The background combo is set last because its row is known only after the controller has restored
// its state.
void ParticleSystemsEditorDlg::Restore(const SceneState& state) {
    mResolution->setCurrentIndex(state.resolution);
    mBackgroundCheck->setChecked(state.editor.backgroundShown);
    WithContext([this, state] {
        mController.OnResolutionChange(state.resolution);
        mController.Restore(state.editor);
        mBackground->setCurrentIndex(mController.BackgroundSelection());
    });
}

// Tries four places in order of preference: right of the editor, left of it, the screen's right
// edge, the screen's left edge. Each is clamped onto the screen, so one without enough room slides
// back over the editor and pays for what it covers. All share the editor's top, moved up if the
// form would run off the bottom.
QPoint ParticleSystemsEditorDlg::FormPosition(const QRect& editor, const QRect& preview, const QRect& panel,
                                              const QSize& form, const QRect& screen) {
    // QRect::right() is the last pixel inside, hence the + 1. The max keeps clamp's bounds in
    // order when the form is wider than the screen: 1400 on a screen from 0 to 1365 gives -34,
    // raised to 0.
    const int maxX = std::max(screen.left(), screen.right() + 1 - form.width());
    const int maxY = std::max(screen.top(), screen.bottom() + 1 - form.height());
    const int y = std::clamp(editor.top(), screen.top(), maxY);
    const int candidates[] = {editor.right() + 1 + kFormGap, editor.left() - kFormGap - form.width(), maxX,
                              screen.left()};
    const auto area = [](const QRect& a, const QRect& b) {
        const QRect covered = a.intersected(b);
        return covered.isEmpty() ? 0LL : static_cast<long long>(covered.width()) * covered.height();
    };
    QPoint best;
    std::pair<long long, long long> bestCover{-1, -1};
    for (int x : candidates) {
        const QPoint at(std::clamp(x, screen.left(), maxX), y);
        // Pairs compare by their first part, so covering less of the panel outweighs any amount of
        // preview: (0, 5000) beats (200, 0). The strict comparison lets the earlier candidate win
        // a tie, and -1 marks that none has been taken yet.
        const std::pair<long long, long long> cover{area(QRect(at, form), panel), area(QRect(at, form), preview)};
        if (bestCover.first < 0 || cover < bestCover) {
            best = at;
            bestCover = cover;
        }
    }
    return best;
}

// Returns how far to move the editor sideways so that the form fits beside it, negative for left.
// Zero means one side already has room, or the two cannot fit on the screen together. With need
// 400, a screen from 0 to 1919 and an editor from 300 to 1599, the room is 320 right and 300 left;
// moving left costs 80 and right 100, so the result is -80.
int ParticleSystemsEditorDlg::RoomShift(const QRect& editor, const QSize& form, const QRect& screen) {
    const int need = form.width() + kFormGap;
    const int roomRight = screen.right() - editor.right();
    const int roomLeft = editor.left() - screen.left();
    if (roomRight >= need || roomLeft >= need) return 0;
    if (editor.width() + need > screen.width()) return 0;
    // Free the side that needs the shorter move; the dialog stays on the screen.
    const int left = need - roomRight;   // moving left frees the right side
    const int right = need - roomLeft;   // moving right frees the left side
    return left <= right ? -left : right;
}

QRect ParticleSystemsEditorDlg::PanelRect() const {
    // Both group boxes are direct children of the dialog, so their geometries share its
    // coordinates and one mapToGlobal serves the union.
    const QRect local = mOperations->geometry().united(mConfig->geometry());
    return QRect(mapToGlobal(local.topLeft()), local.size());
}

// Places the form only when it is hidden; one already open stays where the user put it.
void ParticleSystemsEditorDlg::ShowBeside(QWidget* form) {
    if (!form->isVisible()) {
        form->ensurePolished();
        // Takes the best size known: the framed size if the native window exists, a size set by
        // resize() if not, otherwise the layout's hint. The hint depends on style and font, hence
        // the polishing first.
        const QSize size = form->testAttribute(Qt::WA_WState_Created) ? form->frameGeometry().size()
                           : form->testAttribute(Qt::WA_Resized)      ? form->size()
                                                                      : form->sizeHint();
        const QRect area = screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), size);
        // A dialog that leaves no room on either side moves over, unless the user made it fill the screen.
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            const int shift = RoomShift(frameGeometry(), size, area);
            if (shift != 0) move(pos() + QPoint(shift, 0));
        }
        // Measured after the possible move above, since FormPosition needs the rectangles where
        // the dialog now stands.
        const QRect previewRect(mPreview->mapToGlobal(QPoint(0, 0)), mPreview->size());
        form->move(FormPosition(frameGeometry(), previewRect, PanelRect(), size, area));
    }
    form->show();
}

bool ParticleSystemsEditorDlg::AskYesNo(const std::string& text, const std::string& caption) {
    // Escape or the box's close button counts as No, so dismissing the question returns false.
    return QMessageBox::question(this, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ParticleSystemsEditorDlg::ShowMessage(const std::string& text, const std::string& caption) {
    QMessageBox::information(this, Q(caption), Q(text));
}

bool ParticleSystemsEditorDlg::IsSkyBoxEditorVisible() const { return mSkyBoxEditor->isVisible(); }
void ParticleSystemsEditorDlg::HideSkyBoxEditor() { mSkyBoxEditor->hide(); }
bool ParticleSystemsEditorDlg::IsEmitterFormVisible() const { return mEmitterForm->isVisible(); }
void ParticleSystemsEditorDlg::HideEmitterForm() { mEmitterForm->hide(); }

// The form is loaded before it is shown, and also when it is already open, in which case its
// contents are replaced in place.
bool ParticleSystemsEditorDlg::OpenSkyBoxEditor(const std::string& name, const SkyBoxSettings& settings) {
    mSkyBoxEditor->Controller().OnSetName(name);
    mSkyBoxEditor->Controller().OnSetSettings(settings);
    ShowBeside(mSkyBoxEditor);
    return true;
}

void ParticleSystemsEditorDlg::OpenEmitterForm(const std::string& name, const ParticleEmitterInfo& info) {
    mEmitterForm->Controller().SetEmitterName(name);
    mEmitterForm->Controller().SetEmitterInfo(info);
    ShowBeside(mEmitterForm);
}

bool ParticleSystemsEditorDlg::SkyBoxEditorHasEdits() const { return mSkyBoxEditor->Controller().HasUnappliedEdits(); }
bool ParticleSystemsEditorDlg::EmitterFormHasEdits() const { return mEmitterForm->Controller().HasUnappliedEdits(); }
bool ParticleSystemsEditorDlg::ApplySkyBoxEditor() { return mSkyBoxEditor->Controller().OnApply(); }
// False means the form refused its values. On success the record arrives through the callback set
// with SetOnConfirm.
bool ParticleSystemsEditorDlg::ApplyEmitterForm() { return mEmitterForm->Controller().ConfirmChanges(); }

UnappliedEdits ParticleSystemsEditorDlg::AskUnappliedEdits(const std::string& text, const std::string& caption) {
    return AskUnappliedEditsBox(this, text, caption);
}

// Import and Export start in the folder the user last imported from or exported to (the
// settings file keeps it, as the still-image tool keeps its folders).
bool ParticleSystemsEditorDlg::ChooseExportFile(std::string* path) {
    QFileDialog dialog(this, Tr(TextId::PeExportTitle), Q(DataManager::GetLastSceneDirectory()),
                       Tr(TextId::PePlistFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(QStringLiteral("emitter.plist"));
    // Picking an existing file returns its path without a question, so any warning about replacing
    // it has to come from the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Cancelling leaves both the caller's path and the remembered folder untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *path = U(dialog.selectedFiles().first());
    DataManager::SetLastSceneDirectory(U(QFileInfo(dialog.selectedFiles().first()).absolutePath()));
    return true;
}

bool ParticleSystemsEditorDlg::ChooseImportFile(std::string* path) {
    const QString chosen = QFileDialog::getOpenFileName(this, Tr(TextId::PeImportTitle),
                                                        Q(DataManager::GetLastSceneDirectory()), Tr(TextId::PePlistFilter));
    if (chosen.isEmpty()) return false;
    *path = U(chosen);
    // The folder is remembered as soon as a file is chosen, whether or not the import then
    // succeeds.
    DataManager::SetLastSceneDirectory(U(QFileInfo(chosen).absolutePath()));
    return true;
}

// Rebuilds the whole list, so item pointers held from before are invalid afterwards. The current
// row is kept by position, not by name: with row 2 of three current and two entries left, 2 is out
// of range and no row stays selected.
void ParticleSystemsEditorDlg::ListChanged() {
    const int row = mList->currentRow();
    mList->clear();
    for (const EditorListItem& item : mController.Items()) {
        auto* entry = new QListWidgetItem(Q(item.name), mList);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        entry->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (row >= 0 && row < mList->count()) mList->setCurrentRow(row);
}

// Starting a QTimer that is already running begins its interval again.
void ParticleSystemsEditorDlg::RestartTimer() { mTimer->start(); }

void ParticleSystemsEditorDlg::StatusChanged() {
    mStatusLine->setText(Q(mController.StatusText()));
    mStatusLine->setVisible(!mController.StatusText().empty());
}

}  // namespace Orvix
