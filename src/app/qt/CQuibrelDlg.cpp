/*
 * Lays out the real-time dialog's widgets and ties them to the controller, which holds the state.
 * A user action becomes an On... call, and the refresh functions then copy the controller's state
 * back into the widgets with signals blocked, so that an update is not taken for another action.
 * Two timers drive the frames and the memory label, and a local server hands in paths sent by
 * other processes. Leaving the dialog stops the timers, saves the session and clears the layers;
 * showing the same dialog again loads that session back.
 */
#include "app/qt/CQuibrelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "app/controllers/ConfigList.h"
#include "app/controllers/ConfigPathMessage.h"
#include "app/qt/ConfigPathServer.h"
#include "app/qt/DropFilesCheckList.h"
#include "app/qt/StatusElide.h"
#include "shell/qt/UiQt.h"

namespace Orvix {
namespace {

// Text passes between Qt and the controller as UTF-8 in both directions, so Chinese labels and
// paths come through unchanged.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }
// The per-layer widget arrays and kTitles are indexed by the enum's value, so they depend on its
// order.
size_t I(ConfigLayer layer) { return static_cast<size_t>(layer); }
// Prefix of a layer's widget object names: "makeup" with "Combo" gives "makeupCombo".
const char* LayerKey(ConfigLayer layer) {
    switch (layer) {
        case ConfigLayer::Makeup: return "makeup";
        case ConfigLayer::Fabby: return "fabby";
        case ConfigLayer::Filter: return "filter";
    }
    // Reached only by a value outside the enum, since each case above returns.
    return "makeup";
}

}  // namespace

// The order of the steps matters: BuildLayerGroup creates the part lists that the group boxes then
// place, Init takes the finished view, FillCombos reads the lists Init set up, and the closing
// RefreshState shows the result and starts the frame timer if the controller wants it running.
CQuibrelDlg::CQuibrelDlg(QWidget* parent, const QString& serverName) : QDialog(parent) {
    InstallUiTextFilter();
    setWindowTitle(Tr(TextId::RtTitle));
    auto* root = new QHBoxLayout(this);
    mView = CreateViewPortWidget(this);
    // A video dropped on the view is opened like one chosen with "打开视频".
    mView->SetDropHandler([this](const std::string& path) {
        mController.OpenVideoFile(path);
        RefreshState();
    });
    // The view with the status line under it: what failed (or what was done last), naming the file.
    auto* viewColumn = new QVBoxLayout;
    viewColumn->addWidget(mView->Widget(), 1);
    mStatusLine = new QLabel(this);
    mStatusLine->setObjectName("statusLine");
    mStatusLine->setWordWrap(false);
    mStatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the Ignored policy a long path cannot force the window wider; ShowStatusText shortens
    // the text to the width the layout gives.
    mStatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // the text follows the width
    viewColumn->addWidget(mStatusLine);
    root->addLayout(viewColumn, 1);

    auto* side = new QVBoxLayout;
    root->addLayout(side);

    // Makeup layer: combo, file and reload buttons, json list, part list with its select-all box.
    auto* makeup = new QGroupBox(Tr(TextId::RtMakeupGroup), this);
    auto* makeupLayout = new QVBoxLayout(makeup);
    makeupLayout->addWidget(new QLabel(Tr(TextId::RtSwitchMakeup), makeup));
    // Must run before the part list is added below, because this call also creates mPartLists for
    // the layer.
    makeupLayout->addWidget(BuildLayerGroup(ConfigLayer::Makeup, QString()));
    mLoadJson = new QPushButton(Tr(TextId::RtLoadMaterialList), makeup);
    mLoadJson->setObjectName("loadJson");
    mClearSelectAll = new QCheckBox(Tr(TextId::RtClearSelectAll), makeup);
    mClearSelectAll->setObjectName("clearSelectAll");
    mRefreshParts = new QPushButton(Tr(TextId::RtRefreshParts), makeup);
    mRefreshParts->setObjectName("refreshParts");
    auto* makeupRow = new QHBoxLayout;
    makeupRow->addWidget(mLoadJson);
    makeupRow->addWidget(mClearSelectAll);
    makeupRow->addWidget(mRefreshParts);
    makeupLayout->addLayout(makeupRow);
    makeupLayout->addWidget(new QLabel(Tr(TextId::RtParts), makeup));
    makeupLayout->addWidget(mPartLists[I(ConfigLayer::Makeup)]);
    side->addWidget(makeup);

    auto* fabby = new QGroupBox(Tr(TextId::RtFabbyGroup), this);
    auto* fabbyLayout = new QVBoxLayout(fabby);
    fabbyLayout->addWidget(BuildLayerGroup(ConfigLayer::Fabby, QString()));
    fabbyLayout->addWidget(mPartLists[I(ConfigLayer::Fabby)]);
    side->addWidget(fabby);

    auto* filter = new QGroupBox(Tr(TextId::RtFilterGroup), this);
    auto* filterLayout = new QVBoxLayout(filter);
    filterLayout->addWidget(BuildLayerGroup(ConfigLayer::Filter, QString()));
    filterLayout->addWidget(mPartLists[I(ConfigLayer::Filter)]);
    side->addWidget(filter);

    // Sources, switches, options and recording.
    auto* other = new QGroupBox(Tr(TextId::RtOtherGroup), this);
    auto* otherLayout = new QVBoxLayout(other);
    auto* sourceRow = new QHBoxLayout;
    mOpenVideo = new QPushButton(Tr(TextId::RtOpenVideo), other);
    mOpenVideo->setObjectName("openVideo");
    mOpenCamera = new QPushButton(Tr(TextId::RtOpenCamera), other);
    mOpenCamera->setObjectName("openCamera");
    mPause = new QPushButton(Tr(TextId::RtPause), other);
    mPause->setObjectName("pauseButton");
    mRestart = new QPushButton(Tr(TextId::RtRestart), other);
    mRestart->setObjectName("restartButton");
    for (QPushButton* button : {mOpenVideo, mOpenCamera, mPause, mRestart}) sourceRow->addWidget(button);
    otherLayout->addLayout(sourceRow);
    auto* switchRow = new QHBoxLayout;
    mFeaturePoints = new QCheckBox(Tr(TextId::RtFeaturePoints), other);
    mFeaturePoints->setObjectName("featurePoints");
    mShowOriginal = new QCheckBox(Tr(TextId::RtShowOriginal), other);
    mShowOriginal->setObjectName("showOriginal");
    switchRow->addWidget(mFeaturePoints);
    switchRow->addWidget(mShowOriginal);
    otherLayout->addLayout(switchRow);
    mOptionList = new DropFilesCheckList(other);
    mOptionList->setObjectName("optionList");
    const auto& options = RealtimeDialogController::OptionNames();
    for (size_t i = 0; i < options.size(); ++i) {
        auto* item = new QListWidgetItem(Q(options[i]), mOptionList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Taken from the controller's defaults, where only the third entry is ticked. itemChanged
        // is not connected yet, so setting the ticks calls nothing.
        item->setCheckState(mController.Options()[i] ? Qt::Checked : Qt::Unchecked);
    }
    // Shows all entries without scrolling: row height times entries, the frame at top and bottom,
    // and 4 pixels to spare. With 20-pixel rows and a 1-pixel frame, 5 entries give 100 + 2 + 4 =
    // 106. The items must exist first, as the height is that of row 0.
    mOptionList->setFixedHeight(mOptionList->sizeHintForRow(0) * static_cast<int>(options.size()) +
                                2 * mOptionList->frameWidth() + 4);
    otherLayout->addWidget(mOptionList);
    auto* recordRow = new QHBoxLayout;
    mRecord = new QPushButton(Tr(TextId::RtRecord), other);
    mRecord->setObjectName("recordButton");
    mQuality = new QComboBox(other);
    mQuality->setObjectName("recordQuality");
    // Shown in the user interface's language; the quality's name is the item's data.
    for (const auto& quality : RealtimeDialogController::RecordQualities())
        mQuality->addItem(Q(RealtimeDialogController::RecordQualityLabel(quality.first)), Q(quality.first));
    recordRow->addWidget(mRecord);
    recordRow->addWidget(new QLabel(Tr(TextId::RtRecordQuality), other));
    recordRow->addWidget(mQuality);
    otherLayout->addLayout(recordRow);
    side->addWidget(other);

    auto* lowRow = new QHBoxLayout;
    auto* gyro = new QGroupBox(Tr(TextId::RtGyroscopeGroup), this);
    auto* gyroLayout = new QHBoxLayout(gyro);
    mGyroscope = new QCheckBox(Tr(TextId::RtSimulate), gyro);  // nothing reads it
    mResetView = new QPushButton(Tr(TextId::RtResetView), gyro);
    mResetView->setObjectName("resetView");
    gyroLayout->addWidget(mGyroscope);
    gyroLayout->addWidget(mResetView);
    auto* memory = new QGroupBox(Tr(TextId::RtMemoryGroup), this);
    auto* memoryLayout = new QHBoxLayout(memory);
    memoryLayout->addWidget(new QLabel(Tr(TextId::RtEffectMemory), memory));
    mMemoryLabel = new QLabel(Tr(TextId::RtNoBackground), memory);
    mMemoryLabel->setObjectName("memoryLabel");
    memoryLayout->addWidget(mMemoryLabel);
    lowRow->addWidget(gyro);
    lowRow->addWidget(memory);
    side->addLayout(lowRow);
    side->addStretch(1);

    // The dialog passes itself as the host, so the controller can call ShowMemoryWarning.
    mController.Init(mView.get(), this);
    FillCombos();
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) BindLayer(layer);

    // clicked, unlike toggled, comes from the user's click and not from setChecked in code, so
    // setting the box from code would not touch the parts.
    connect(mClearSelectAll, &QCheckBox::clicked, this, [this](bool ticked) {
        mController.OnClearSelectAll(ticked);
        RefreshPartList(ConfigLayer::Makeup);
    });
    connect(mRefreshParts, &QPushButton::clicked, this, [this]() {
        mController.FillPartList(ConfigLayer::Makeup);
        RefreshPartList(ConfigLayer::Makeup);
    });
    connect(mFeaturePoints, &QCheckBox::clicked, this, [this](bool ticked) { mController.OnFeaturePoints(ticked); });
    connect(mShowOriginal, &QCheckBox::clicked, this, [this](bool ticked) { mController.OnShowOriginal(ticked); });
    // itemChanged also fires when code sets a tick, which is why RefreshState blocks this list's
    // signals while it copies the options.
    connect(mOptionList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        mController.OnOptionChange(mOptionList->row(item), item->checkState() == Qt::Checked);
    });
    // A file dropped on the option list is a filter configuration.
    connect(mOptionList, &DropFilesCheckList::filesDropped, this, [this](const QStringList& paths) {
        std::vector<std::string> files;
        for (const QString& path : paths) files.push_back(S(path));
        mController.OnDropFiles(ConfigLayer::Filter, files);
        RefreshState();
    });
    connect(mOpenVideo, &QPushButton::clicked, this, &CQuibrelDlg::OpenVideo);
    connect(mOpenCamera, &QPushButton::clicked, this, [this]() {
        // The result can be dropped: a camera that does not open is told on the status line, which
        // RefreshState shows.
        mController.OnOpenCamera();
        RefreshState();
    });
    connect(mPause, &QPushButton::clicked, this, [this]() {
        mController.OnPauseResume();
        RefreshState();
    });
    connect(mRestart, &QPushButton::clicked, this, [this]() {
        mController.OnRestart();
        RefreshState();
    });
    connect(mRecord, &QPushButton::clicked, this, &CQuibrelDlg::Record);
    connect(mLoadJson, &QPushButton::clicked, this, &CQuibrelDlg::ChooseMaterialList);
    // Passes the quality's name from the item data, since the visible text changes with the
    // language.
    connect(mQuality, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { mController.OnRecordQualityChange(S(mQuality->itemData(index).toString())); });
    connect(mResetView, &QPushButton::clicked, this, [this]() { mController.OnResetView(); });

    // Only configured here; RefreshState starts and stops it to match the controller's
    // FrameTimerRunning.
    mFrameTimer = new QTimer(this);
    mFrameTimer->setInterval(RealtimeDialogController::kFrameIntervalMs);
    // At 40 ms this runs up to 25 times a second, so it leaves the widgets alone and calls no
    // refresh.
    connect(mFrameTimer, &QTimer::timeout, this, [this]() { mController.OnFrameTimer(); });
    // Runs only while the dialog is in use: showEvent starts it and done stops it.
    mMemoryTimer = new QTimer(this);
    mMemoryTimer->setInterval(RealtimeDialogController::kMemoryIntervalMs);
    connect(mMemoryTimer, &QTimer::timeout, this, [this]() {
        mController.OnMemoryTimer();
        RefreshMemoryLabel();
    });

    mServer = new ConfigPathServer(this);
    // A name given by the caller replaces the default one, so two dialogs can listen side by side
    // under different names.
    const QString socketName = serverName.isEmpty() ? Q(ConfigPathServerName()) : serverName;
    if (!socketName.isEmpty()) mServer->Listen(socketName);  // else no private folder: logged, no server
    connect(mServer, &ConfigPathServer::messageReceived, this, [this](const QByteArray& received) {
        mController.OnConfigPathMessage(received.toStdString());
        RefreshState();
    });

    {
        // The signal is already connected, so without the block showing the controller's own
        // quality would come back to it as a user's change.
        const QSignalBlocker block(mQuality);
        mQuality->setCurrentIndex(mQuality->findData(Q(mController.RecordQualityName())));
    }
    RefreshState();
    resize(1280, 800);
}

CQuibrelDlg::~CQuibrelDlg() = default;

QString CQuibrelDlg::ServerName() const { return mServer ? mServer->FullServerName() : QString(); }

// Returns only the row with the combo and buttons. The layer's part list is created too, but the
// caller places it, because the makeup group puts another row and a caption in between.
QWidget* CQuibrelDlg::BuildLayerGroup(ConfigLayer layer, const QString&) {
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString key = QString::fromLatin1(LayerKey(layer));
    mCombos[I(layer)] = new QComboBox(box);
    mCombos[I(layer)]->setObjectName(key + "Combo");
    // Leaves room for about 24 characters even while the list holds nothing but "Empty".
    mCombos[I(layer)]->setMinimumContentsLength(24);
    mLoadButtons[I(layer)] = new QPushButton(Tr(TextId::RtLoadFile), box);
    mLoadButtons[I(layer)]->setObjectName(key + "LoadFile");
    mReloadButtons[I(layer)] = new QPushButton(Tr(TextId::RtReload), box);
    mReloadButtons[I(layer)]->setObjectName(key + "Reload");
    layout->addWidget(mCombos[I(layer)], 1);
    layout->addWidget(mLoadButtons[I(layer)]);
    layout->addWidget(mReloadButtons[I(layer)]);
    // Makeup gets no clear button, so its mClearButtons entry is not set here and BindLayer has to
    // test the pointer.
    if (layer != ConfigLayer::Makeup) {
        mClearButtons[I(layer)] = new QPushButton(Tr(TextId::RtClear), box);
        mClearButtons[I(layer)]->setObjectName(key + "Clear");
        layout->addWidget(mClearButtons[I(layer)]);
    }
    mPartLists[I(layer)] = new DropFilesCheckList(this);
    mPartLists[I(layer)]->setObjectName(key + "Parts");
    return box;
}

// Connects one layer's widgets to the controller. Both the combo and the part list call a refresh
// from inside their own signal, which does not recurse because the refresh functions block
// signals.
void CQuibrelDlg::BindLayer(ConfigLayer layer) {
    connect(mCombos[I(layer)], qOverload<int>(&QComboBox::currentIndexChanged), this, [this, layer](int index) {
        mController.OnConfigComboChange(layer, index);
        RefreshState();
    });
    // "Empty" chosen while the layer shows something (its index unchanged, so no change
    // signal) still clears the layer.
    connect(mCombos[I(layer)], qOverload<int>(&QComboBox::activated), this, [this, layer](int index) {
        const std::vector<std::string>& paths = mController.ConfigPaths(layer);
        // Guards against clearing twice. When the user's choice did change the index,
        // currentIndexChanged has run before this signal; if that left the current path at
        // "Empty", the last test returns here.
        if (index < 0 || static_cast<size_t>(index) >= paths.size() || paths[static_cast<size_t>(index)] != kEmptyConfig ||
            mController.CurrentConfig(layer) == kEmptyConfig)
            return;
        mController.OnConfigComboChange(layer, index);
        RefreshState();
    });
    connect(mLoadButtons[I(layer)], &QPushButton::clicked, this, [this, layer]() { LoadConfigFile(layer); });
    connect(mReloadButtons[I(layer)], &QPushButton::clicked, this, [this, layer]() {
        mController.OnReload(layer);
        // RefreshState refills a combo only when its number of entries changes. A scan that finds
        // one file gone and another added, say 6 entries before and after, would otherwise leave
        // the old texts on show.
        FillCombos();  // the folders were scanned again
        RefreshState();
    });
    if (mClearButtons[I(layer)]) {
        connect(mClearButtons[I(layer)], &QPushButton::clicked, this, [this, layer]() {
            mController.OnClearLayer(layer);
            RefreshState();
        });
    }
    DropFilesCheckList* list = mPartLists[I(layer)];
    // Moving to another row is what inverts a tick. The controller changes its own list first, and
    // RefreshPartList then rebuilds the widget from it.
    connect(list, &QListWidget::currentRowChanged, this, [this, layer](int row) {
        mController.OnPartListChange(layer, row);
        RefreshPartList(layer);
    });
    connect(list, &DropFilesCheckList::filesDropped, this, [this, layer](const QStringList& paths) {
        std::vector<std::string> files;
        for (const QString& path : paths) files.push_back(S(path));
        mController.OnDropFiles(layer, files);
        RefreshState();
    });
}

// Rebuilds each combo whatever it held before, for use after the controller's lists were replaced;
// RefreshState does the cheaper update.
void CQuibrelDlg::FillCombos() {
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) {
        QComboBox* combo = mCombos[I(layer)];
        // clear() and the first addItem() move the current index, to -1 and then 0, and unblocked
        // each move would reach OnConfigComboChange.
        const QSignalBlocker block(combo);
        combo->clear();
        for (const std::string& text : mController.ConfigComboTexts(layer)) combo->addItem(Q(text));
        combo->setCurrentIndex(mController.ConfigComboSelection(layer));
    }
}

// Rebuilds the widget from the controller's part list and puts the current row back where it was.
void CQuibrelDlg::RefreshPartList(ConfigLayer layer) {
    DropFilesCheckList* list = mPartLists[I(layer)];
    // Without the block, clearing and reselecting would emit currentRowChanged and invert ticks
    // the user never touched.
    const QSignalBlocker block(list);
    // Read before clear(), which resets the current row to -1.
    const int row = list->currentRow();
    list->clear();
    for (const PartListItem& part : mController.PartList(layer)) {
        // Giving the list as parent appends the item and makes the list its owner, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(Q(part.label), list);
        // Ticks change only through the selection handler.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(part.ticked ? Qt::Checked : Qt::Unchecked);
    }
    // A shorter list may no longer have the row, as when row 7 was current and 3 parts remain;
    // then no row is selected.
    if (row >= 0 && row < list->count()) list->setCurrentRow(row);
}

// Copies the controller's state into the widgets, apart from the memory label, which has its own
// timer. It can be called after any operation, and repeating it changes nothing more.
void CQuibrelDlg::RefreshState() {
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) {
        QComboBox* combo = mCombos[I(layer)];
        const QSignalBlocker block(combo);
        // A loaded file the list did not hold has an entry of its own now.
        const std::vector<std::string> texts = mController.ConfigComboTexts(layer);
        // Compares only the counts: a loaded file that adds an entry turns 5 into 6 and causes a
        // refill, while an ordinary selection keeps the items. Where the texts may change and the
        // count not, call FillCombos first.
        if (combo->count() != static_cast<int>(texts.size())) {
            combo->clear();
            for (const std::string& text : texts) combo->addItem(Q(text));
        }
        combo->setCurrentIndex(mController.ConfigComboSelection(layer));
        RefreshPartList(layer);
    }
    {
        // A loaded material may have switched an option on (segmentation for the person mask).
        const QSignalBlocker block(mOptionList);
        // Bounded by both the widget's rows and the array's size, so neither is read past its end.
        for (int i = 0; i < mOptionList->count() && i < RealtimeDialogController::kOptionCount; ++i) {
            const Qt::CheckState state =
                mController.Options()[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked;
            if (mOptionList->item(i)->checkState() != state) mOptionList->item(i)->setCheckState(state);
        }
    }
    mPause->setText(QString::fromUtf8(mController.PauseCaption()));
    mRecord->setText(QString::fromUtf8(mController.RecordCaption()));
    mOpenVideo->setEnabled(mController.VideoButtonEnabled());
    mOpenCamera->setEnabled(mController.CameraButtonEnabled());
    // An empty tooltip leaves the previous one in place instead of removing it.
    if (!mController.VideoTooltip().empty()) mOpenVideo->setToolTip(Q(mController.VideoTooltip()));
    ShowStatusText();
    mStatusLine->setStyleSheet(mController.StatusIsError() ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
    // Started only when idle, because start() on a running timer begins its interval again and
    // frequent refreshes would hold back the frames.
    if (mController.FrameTimerRunning() && !mFrameTimer->isActive()) mFrameTimer->start();
    if (!mController.FrameTimerRunning() && mFrameTimer->isActive()) mFrameTimer->stop();
}

// Shortens from the controller's full text each time, not from what the label holds, so widening
// the window brings back the parts cut earlier. The tooltip has the whole text.
void CQuibrelDlg::ShowStatusText() {
    const QString full = Q(mController.StatusText());
    mStatusLine->setToolTip(full);
    mStatusLine->setText(ElideStatusPaths(full, mStatusLine->fontMetrics(), mStatusLine->contentsRect().width()));
}

// The status text was cut for the old width, so it is fitted again.
void CQuibrelDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ShowStatusText();
}

void CQuibrelDlg::RefreshMemoryLabel() {
    mMemoryLabel->setText(Q(mController.MemoryLabel()));
    mMemoryLabel->setStyleSheet(mController.MemoryLabelRed() ? QStringLiteral("color: rgb(255, 0, 0);") : QString());
}

void CQuibrelDlg::LoadConfigFile(ConfigLayer layer) {
    // Indexed by I(layer), so the titles must stay in the order of ConfigLayer.
    static const TextId kTitles[] = {TextId::RtLoadMakeupTitle, TextId::RtLoadFabbyTitle, TextId::RtLoadFilterTitle};
    const QString path = QFileDialog::getOpenFileName(nullptr, Tr(kTitles[I(layer)]),
                                                      Q(mController.LastConfigDirectory(layer)),
                                                      Tr(TextId::RtPlistFilter));
    // An empty path means the file dialog was cancelled; the layer and the remembered folder stay
    // as they are.
    if (path.isEmpty()) return;
    mController.OnConfigFileChosen(layer, S(path));
    RefreshState();
}

void CQuibrelDlg::OpenVideo() {
    const QString path = QFileDialog::getOpenFileName(
        this, Tr(TextId::RtOpenVideo), Q(DataManager::GetLastVideoDirectory()), Tr(TextId::RtVideoFilter));
    if (path.isEmpty()) return;
    // OnOpenVideo also remembers the folder, which OpenVideoFile, used for drops, is not meant to
    // do.
    mController.OnOpenVideo(S(path));
    RefreshState();
}

void CQuibrelDlg::ChooseMaterialList() {
    const QString path = QFileDialog::getOpenFileName(nullptr, Tr(TextId::LoadMakeupJsonTitle),
                                                      Q(DataManager::GetLastMakeupJson()), Tr(TextId::JsonFilter));
    if (path.isEmpty()) return;
    LoadMaterialList(path);
}

// Loads the list without asking for a file, and tells the outcome in a message box. open() does
// not wait, so the result is returned while the box is still on screen; the box deletes itself
// when closed.
bool CQuibrelDlg::LoadMaterialList(const QString& path) {
    const bool loaded = mController.OnMaterialListChosen(S(path));
    QMessageBox* box = nullptr;
    if (loaded) {
        // The material list replaces the makeup entries, and the new list may happen to be as long
        // as the old, which RefreshState alone would not notice.
        FillCombos();
        RefreshState();
        // Which list and how many makeups it holds, as the status line says.
        box = new QMessageBox(QMessageBox::Information, Tr(TextId::Loaded), Q(mController.StatusText()), QMessageBox::Ok,
                              this);
    } else {
        // Why, naming the file once (the status line says the same).
        box = new QMessageBox(QMessageBox::Warning, Tr(TextId::RtLoadFailedTitle),
                              Tr(TextId::RtLoadFailedTitle) + "\n" + Q(mController.StatusText()), QMessageBox::Ok, this);
        RefreshState();
    }
    box->setObjectName("materialListMessage");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return loaded;
}

// One button starts and stops. While recording no folder is asked for, and the empty string passed
// to OnRecord stops it; otherwise a chosen folder starts it and a cancelled dialog does nothing.
void CQuibrelDlg::Record() {
    QString folder;
    if (!mController.Recording()) {
        folder = QFileDialog::getExistingDirectory(this, Tr(TextId::RtChooseFolder));
        if (folder.isEmpty()) return;
    }
    mController.OnRecord(S(folder));
    RefreshState();
}

// Called by the controller through RealtimeDialogHost. The box is opened without waiting, so this
// returns at once and the answer reaches the controller later, from buttonClicked.
void CQuibrelDlg::ShowMemoryWarning() {
    auto* box = new QMessageBox(QMessageBox::Warning, Tr(TextId::RtMemoryWarningTitle), Tr(TextId::RtMemoryWarning),
                                QMessageBox::NoButton, this);
    // Both the default and the escape button, so a quick Enter or Escape leaves the effects
    // loaded.
    QPushButton* keep = box->addButton(Tr(TextId::RtMemoryKeep), QMessageBox::AcceptRole);
    keep->setObjectName("memoryKeep");
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    QPushButton* remove = box->addButton(Tr(TextId::RtMemoryRemoveLast), QMessageBox::DestructiveRole);
    remove->setObjectName("memoryRemoveLast");
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        // False means that no layer was cleared, so there is nothing to show anew.
        if (!mController.OnMemoryWarningAnswer(button == remove)) return;
        RefreshState();
        RefreshMemoryLabel();
    });
    box->open();
}

// Notes the key before the base class handles it, because QDialog answers Escape by rejecting the
// dialog. RunStartDialog reads the flag after exec() to choose between the chooser and ending the
// program.
void CQuibrelDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) mLeftByEscape = true;
    QDialog::keyPressEvent(event);
}

void CQuibrelDlg::showEvent(QShowEvent* event) {
    // Each showing starts afresh, so an Escape from an earlier run does not count for this one.
    mLeftByEscape = false;
    // A spontaneous event comes from the window system, for instance when a minimized window is
    // restored; the dialog was not left then, so its state must not be set up again.
    if (mShownBefore && !event->spontaneous()) {
        // Opened again from the chooser: the lists read again over the same view (its clip
        // still open), and the configurations it showed when it was left loaded again.
        mController.Init(mView.get(), this);
        FillCombos();
        // Init takes a new memory baseline, so the old figure and its colour no longer hold; the
        // memory timer writes the next one.
        mMemoryLabel->setText(Tr(TextId::RtNoBackground));
        mMemoryLabel->setStyleSheet(QString());
        // The queued call works on its own copy, so leaving the dialog before it runs, which
        // overwrites mSession, does not alter what it loads.
        const RealtimeSession session = mSession;
        // A zero delay puts the loading off until control is back in the event loop, after this
        // show event. With the dialog as context, the call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, this, [this, session]() {
            mController.Resume(session, false);
            RefreshState();
        });
        RefreshState();
    }
    if (!mShownBefore) {
        // Once the window is up: the session of the dialog it replaces, else what the
        // environment asks to start with (scripts/run --gui).
        QTimer::singleShot(0, this, [this]() {
            // A dialog made anew has a view without a source, hence true here, whereas the
            // reopened dialog above passes false.
            if (mResumeSource)
                mController.Resume(mSession, true);
            else
                mController.OnStartFromEnvironment();
            // The handed-over session is used once; later showings go through the reopening
            // branch.
            mResumeSource = false;
            RefreshState();
        });
    }
    // Set after both tests, since setting it earlier would send the first showing into the
    // reopening branch.
    mShownBefore = true;
    mMemoryTimer->start();
    QDialog::showEvent(event);
}

// Accepting, rejecting and the close box all end here, so this is the one place that winds the
// dialog down.
void CQuibrelDlg::done(int result) {
    // Stops only the Qt timer; the next showing's RefreshState starts it again if the controller
    // still reports it running.
    mFrameTimer->stop();
    mMemoryTimer->stop();
    if (mController.Recording()) mController.OnRecord(std::string());
    // Must come before the loop below, which sets the layers to "Empty" and would leave no
    // configurations to save.
    mSession = mController.Session();
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) {
        // Clears the layers but leaves the source open, which is what reopening with reopenSource
        // false relies on.
        if (mController.CurrentConfig(layer) != kEmptyConfig) mController.LoadConfig(layer, kEmptyConfig);
    }
    // Last, because it ends exec() and emits finished, and whoever waits for that should find the
    // session saved and the recording stopped.
    QDialog::done(result);
}

}  // namespace Orvix
