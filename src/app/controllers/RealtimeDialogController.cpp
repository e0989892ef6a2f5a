/*
 * Turns the real-time dialog's events into calls on the live view and keeps, for each layer, the
 * listed paths, the chosen row, the current configuration and its parts. Init comes first: it
 * binds the view and fills the lists that the other handlers index. Configurations picked,
 * dropped, resumed or sent by another process all end in LoadConfig, which calls the view between
 * the memory monitor's BeginLoad and LoadDone, refills the part list and sets the status line.
 * Opening a source starts the frame timer, and a separate timer feeds the memory monitor.
 */
#include "app/controllers/RealtimeDialogController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/controllers/ConfigList.h"
#include "app/controllers/ConfigPathMessage.h"
#include "platform/Log.h"
#include "shell/PathHelpers.h"
#include "shell/UiReason.h"
#include "shell/UiText.h"

namespace Orvix {
namespace {

// ": " and the reasons in words (at most two different ones, the first errors logged), empty
// without any (shell/UiReason.h).
std::string ReasonSuffix(const std::vector<std::string>& messages, const std::string& file = std::string()) {
    const std::vector<std::string> reasons = ReasonsInWords(messages, file, GetUiLanguage(), 2);
    std::string text;
    // Two reasons a and b give ReasonFirst + a + ReasonNext + b; no reasons give an empty text, so
    // the status ends after the path.
    for (size_t i = 0; i < reasons.size(); ++i) text += UiText(i ? TextId::ReasonNext : TextId::ReasonFirst) + reasons[i];
    return text;
}

// For a load that failed; LoadProblemText serves one that succeeded although errors were logged on
// the way.
std::string LoadFailureText(const std::string& path, const std::vector<std::string>& messages) {
    return UiFormat(TextId::RtStatusLoadFailed, {path, ReasonSuffix(messages, path)});
}

std::string LoadProblemText(const std::string& path, const std::vector<std::string>& messages) {
    return UiFormat(TextId::RtStatusLoadIncomplete, {path, ReasonSuffix(messages, path)});
}

}  // namespace

// The order is the option index: position 0 is the eraser and position 4 the gesture option, as in
// the switch of OnOptionChange. Both must be changed together.
std::vector<std::string> RealtimeDialogController::OptionNames() {
    return {UiText(TextId::RtOptionEraser), UiText(TextId::RtOptionSegmentation), UiText(TextId::RtOptionPreSegmentation),
            UiText(TextId::RtOptionTouch), UiText(TextId::RtOptionGesture)};
}

std::string RealtimeDialogController::RecordQualityLabel(const std::string& name) {
    static const std::pair<const char*, TextId> kLabels[] = {
        {"VeryHigh", TextId::RtQualityVeryHigh}, {"High", TextId::RtQualityHigh}, {"Medium", TextId::RtQualityMedium},
        {"Low", TextId::RtQualityLow},           {"VeryLow", TextId::RtQualityVeryLow}};
    for (const auto& label : kLabels)
        if (name == label.first) return UiText(label.second);
    // A name outside the table is shown as it is.
    return name;
}

const char* RealtimeDialogController::PauseCaption() const {
    return UiText(mPlaying ? TextId::RtPause : TextId::RtStart);
}

const char* RealtimeDialogController::RecordCaption() const {
    return UiText(Recording() ? TextId::RtStopRecord : TextId::RtRecord);
}

// The numbers are what SetRecordQuality receives. Init sets "Medium" and 2 by hand, so that pair
// must stay in step with this table.
const std::vector<std::pair<std::string, int>>& RealtimeDialogController::RecordQualities() {
    static const std::vector<std::pair<std::string, int>> sQualities{
        {"VeryHigh", 0}, {"High", 1}, {"Medium", 2}, {"Low", 3}, {"VeryLow", 4}};
    return sQualities;
}

// Resets the layers, the quality and the memory measure. The option ticks, the play state and the
// source fields are not touched here.
void RealtimeDialogController::Init(LiveViewPort* view, RealtimeDialogHost* host) {
    mView = view;
    mHost = host;
    // Done before the loop below, where FillConfigCombo reads each layer's folders and suffixes
    // through DataManager.
    DataManager::EnsureIniFile();
    for (LayerState& layer : mLayers) layer = LayerState();
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) FillConfigCombo(layer);
    mQualityName = "Medium";
    if (mView) mView->SetRecordQuality(2);
    mMemory.Reset();
    // The view is black until a video or the camera opens: the line says what to open.
    SetStatus(UiText(TextId::RtNoSourceHint), false);
}

RealtimeSession RealtimeDialogController::Session() const {
    RealtimeSession session;
    session.video = mVideoPath;
    session.camera = mCameraOpen;
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) {
        const LayerState& state = mLayers[Index(layer)];
        // The current path alone does not prove that the layer shows something: OnClearLayer
        // leaves it set, and so does a failed load that ends without parts. A layer whose combo
        // holds a material list is skipped, because a path such as "3.json" has a meaning only
        // together with the list the view has read.
        if (state.current != kEmptyConfig && !state.parts.empty() && state.names.empty())
            session.configs[Index(layer)] = state.current;
    }
    return session;
}

// The camera wins over a video path when a session holds both.
void RealtimeDialogController::Resume(const RealtimeSession& session, bool reopenSource) {
    if (reopenSource) {
        if (session.camera)
            OnOpenCamera();
        else if (!session.video.empty())
            OpenVideoFile(session.video);
    }
    // Comes after the source, so that LoadConfig finds one open and does not end with the hint
    // that there is nothing to draw on.
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter})
        if (!session.configs[Index(layer)].empty()) SelectConfig(layer, session.configs[Index(layer)]);
}

// Scans the folders again and drops a material list's names. The row goes back to 0 while the
// current path stays, so a caller that wants the old row must look it up again, as OnReload does.
void RealtimeDialogController::FillConfigCombo(ConfigLayer layer) {
    LayerState& state = mLayers[Index(layer)];
    std::vector<std::string> directories;
    std::vector<std::string> suffixes;
    DataManager::ReadLayerConfiguration(layer, &directories, &suffixes);
    state.suffixes = EffectiveSuffixes(suffixes);
    state.paths = BuildConfigList(directories, state.suffixes);
    state.names.clear();
    state.selection = 0;
}

std::vector<std::string> RealtimeDialogController::ConfigComboTexts(ConfigLayer layer) const {
    const LayerState& state = mLayers[Index(layer)];
    // Non-empty names mean a material list; then names[i] is the text of paths[i], and both
    // vectors must keep the same length.
    return state.names.empty() ? ConfigDisplayNames(state.paths) : state.names;
}

// Returns whether the view took the configuration. On failure the state follows what the view
// still shows, which is read from its parts.
bool RealtimeDialogController::LoadConfig(ConfigLayer layer, const std::string& path) {
    LayerState& state = mLayers[Index(layer)];
    const std::string previous = state.current;
    state.current = path;
    bool loaded = false;
    // Created before the view is called, so that errors logged during the load can be given as the
    // reason in the status line.
    Log::ErrorCollector errors;
    const int memoryLayer = static_cast<int>(Index(layer));
    if (mView) {
        if (path == kEmptyConfig) {
            mView->ClearConfig(layer);
            mMemory.ClearLayer(memoryLayer);
            loaded = true;
        } else {
            // The memory has to be read before the view loads, or the effect's own memory would be
            // part of the starting point. With 300000 KB here and 340960 KB at the measure, no
            // video opened and no effect replaced, the growth is 40960 KB, shown as 40 M.
            mMemory.BeginLoad(memoryLayer, mResidentKB(), mView->OpenedVideoMemoryKB());
            loaded = mView->LoadConfig(layer, path);
            mMemory.LoadDone(memoryLayer, loaded);
        }
    }
    // Refilled after a failure too: an empty list then tells that the view shows nothing of the
    // layer, a filled one that it kept the earlier configuration.
    FillPartList(layer);
    if (loaded) {
        // The combo names what is loaded: its entry, else a new one for the file (a material
        // list has no "Empty" entry to add).
        auto at = std::find(state.paths.begin(), state.paths.end(), path);
        if (at == state.paths.end() && path != kEmptyConfig) {
            state.paths.push_back(path);
            // Keeps names and paths parallel: a list of three materials gets the file as row 3 in
            // both.
            if (!state.names.empty()) state.names.push_back(ConfigDisplayNames({path}).front());
            // push_back may have moved the elements, which makes the earlier iterator invalid.
            at = state.paths.end() - 1;
        }
        if (at != state.paths.end()) state.selection = static_cast<int>(at - state.paths.begin());
    }
    if (path == kEmptyConfig) return loaded;
    if (!loaded) {
        SetStatus(LoadFailureText(path, errors.Messages()), true);
        // The failed path stays current in this case, so OnReload tries the same file again.
        if (state.parts.empty()) {
            state.selection = 0;  // the view shows none of the layer
            mMemory.ClearLayer(memoryLayer);
        } else {
            state.current = previous;  // the view kept the previous configuration
        }
    } else if (!errors.Messages().empty()) {
        // The configuration counts as loaded, but the line is red and gives the reasons.
        SetStatus(LoadProblemText(path, errors.Messages()), true);
    } else if (mVideoPath.empty() && !mCameraOpen) {
        // Nothing to draw on yet: the view stays black until a source opens.
        SetStatus(UiFormat(TextId::RtLoadedNoSource, {path}), false);
    } else {
        SetStatus(UiFormat(TextId::RtStatusLoaded, {path}), false);
    }
    // Parts that draw through the person mask need segmentation. It is switched on through
    // OnOptionChange, so that the stored tick and the view agree. A successful load implies a
    // view, so mView needs no check here.
    if (loaded && !mOptions[kSegmentationOption]) {
        bool readsMask = false;
        for (const PartListEntry& part : mView->Parts(layer)) readsMask = readsMask || part.readsPersonMask;
        if (readsMask) {
            OnOptionChange(kSegmentationOption, true);
            // Appended to the line just set, with its error flag kept, so a red line about an
            // incomplete load stays red.
            SetStatus(mStatus + UiText(TextId::RtStatusSegmentationOn), mStatusError);
        }
    }
    return loaded;
}

void RealtimeDialogController::OnConfigComboChange(ConfigLayer layer, int index) {
    LayerState& state = mLayers[Index(layer)];
    if (index < 0 || static_cast<size_t>(index) >= state.paths.size()) return;
    const int previous = state.selection;
    state.selection = index;
    // The old row returns only when the old configuration is still shown. With no parts left,
    // LoadConfig has already chosen row 0 and that stands.
    if (!LoadConfig(layer, state.paths[static_cast<size_t>(index)]) && !state.parts.empty()) state.selection = previous;
}

bool RealtimeDialogController::SelectConfig(ConfigLayer layer, const std::string& path) {
    LayerState& state = mLayers[Index(layer)];
    for (size_t i = 0; i < state.paths.size(); ++i) {
        if (state.paths[i] == path) {
            OnConfigComboChange(layer, static_cast<int>(i));
            // OnConfigComboChange returns nothing, so the outcome is judged by the path and row it
            // leaves behind.
            return state.current == path && state.selection == static_cast<int>(i);
        }
    }
    // A path that is not listed is loaded directly; LoadConfig adds a row for it on success.
    return LoadConfig(layer, path);
}

void RealtimeDialogController::OnStartFromEnvironment() {
    const char* video = std::getenv("OV_START_VIDEO");
    const char* material = std::getenv("OV_START_MATERIAL");
    // The video comes first for the same reason as in Resume. These calls bypass OnOpenVideo and
    // OnConfigFileChosen, so the paths do not become the last used folders.
    if (video && *video) OpenVideoFile(video);
    if (material && *material) SelectConfig(ConfigLayer::Makeup, material);
}

bool RealtimeDialogController::OnConfigFileChosen(ConfigLayer layer, const std::string& path) {
    if (path.empty()) return false;
    const bool loaded = LoadConfig(layer, path);
    // Remembered even when the load failed, unlike in OnConfigPathMessage.
    DataManager::SetLastConfigDirectory(layer, GetPathDirectory(path));
    return loaded;
}

bool RealtimeDialogController::OnDropFiles(ConfigLayer layer, const std::vector<std::string>& files) {
    if (files.empty()) return false;
    // Of several dropped files only the last one counts.
    const std::string& path = files.back();
    std::string error;
    if (!CheckConfigFileSuffix(path, mLayers[Index(layer)].suffixes, &error)) {
        OV_LOGE("CQuibrelDlg::OnDropFiles(): %s", error.c_str());
        return false;
    }
    return OnConfigFileChosen(layer, path);
}

void RealtimeDialogController::OnReload(ConfigLayer layer) {
    LayerState& state = mLayers[Index(layer)];
    const std::string current = state.current;
    if (state.names.empty()) {  // a folder scan, not a json material list
        FillConfigCombo(layer);
        for (size_t i = 0; i < state.paths.size(); ++i)
            if (state.paths[i] == current) state.selection = static_cast<int>(i);
    }
    // If the scan no longer lists the file, row 0 stays chosen and the load is still tried. After
    // OnClearLayer this brings the cleared configuration back, since its path was kept.
    LoadConfig(layer, current);
}

void RealtimeDialogController::OnClearLayer(ConfigLayer layer) {
    mLayers[Index(layer)].selection = 0;
    if (mView) mView->ClearConfig(layer);
    mMemory.ClearLayer(static_cast<int>(Index(layer)));
    // Has to follow ClearConfig, because the list is read from the view.
    FillPartList(layer);
    SetStatus(std::string(), false);  // a red line about an earlier action goes
}

bool RealtimeDialogController::OnMaterialListChosen(const std::string& path) {
    if (path.empty() || !mView) return false;
    std::vector<std::string> names;
    Log::ErrorCollector errors;
    if (!mView->LoadMaterialList(path, &names) || names.empty()) {
        SetStatus(UiFormat(TextId::RtStatusListFailed, {path, ReasonSuffix(errors.Messages(), path)}), true);
        return false;
    }
    SetStatus(UiFormat(TextId::RtStatusListLoaded, {path, std::to_string(names.size())}), false);
    LayerState& state = mLayers[Index(ConfigLayer::Makeup)];
    state.paths.clear();
    // The view finds a material by its number: for the names {a, b} the paths are "0.json" and
    // "1.json", and choosing row 1 loads "1.json". Nothing is loaded yet; the layer keeps its
    // present effect until a row is chosen.
    for (size_t i = 0; i < names.size(); ++i) state.paths.push_back(std::to_string(i) + ".json");
    state.names = names;
    state.selection = 0;
    DataManager::SetLastMakeupJson(GetPathDirectory(path));
    return true;
}

bool RealtimeDialogController::OnConfigPathMessage(const std::string& received) {
    std::string path;
    std::string error;
    // A refused message goes to the log and leaves the status line alone; a failed load is
    // reported in that line by LoadConfig.
    if (!AcceptConfigPathMessage(received, mLayers[Index(ConfigLayer::Makeup)].suffixes, &path, &error)) {
        OV_LOGE("CQuibrelDlg::OnConfigPathMessage(): message refused: %s", error.c_str());
        return false;
    }
    // The settings learn the folder only from a configuration that loaded.
    if (!LoadConfig(ConfigLayer::Makeup, path)) return false;
    DataManager::SetLastConfigDirectory(ConfigLayer::Makeup, GetPathDirectory(path));
    return true;
}

std::string RealtimeDialogController::LastConfigDirectory(ConfigLayer layer) const {
    // The folder a file was last opened from; before any, the folder of the material the
    // layer shows (chosen in its list), else the layer's first listed folder.
    const std::string last = DataManager::GetLastConfigDirectory(layer);
    if (!last.empty()) return last;
    const LayerState& state = mLayers[Index(layer)];
    if (!state.current.empty() && state.current != kEmptyConfig) return GetPathDirectory(state.current);
    std::vector<std::string> directories;
    DataManager::ReadLayerConfiguration(layer, &directories, nullptr);
    return directories.empty() ? std::string() : directories.front();
}

void RealtimeDialogController::FillPartList(ConfigLayer layer) {
    std::vector<PartListItem>& items = mLayers[Index(layer)].parts;
    items.clear();
    if (!mView) return;
    // Row i is the view's part i. OnPartListChange and OnClearSelectAll pass the row on as the
    // part index, so the list must not be sorted or filtered.
    for (const PartListEntry& part : mView->Parts(layer)) items.push_back({PartTypeLabel(part.fields), part.visible});
}

void RealtimeDialogController::OnPartListChange(ConfigLayer layer, int index) {
    std::vector<PartListItem>& items = mLayers[Index(layer)].parts;
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
    PartListItem& item = items[static_cast<size_t>(index)];
    item.ticked = !item.ticked;
    if (mView) {
        mView->SetPartVisible(layer, index, item.ticked);
        mView->Redraw();
    }
}

void RealtimeDialogController::OnClearSelectAll(bool ticked) {
    std::vector<PartListItem>& items = mLayers[Index(ConfigLayer::Makeup)].parts;
    for (size_t i = 0; i < items.size(); ++i) {
        // The box means "clear": ticking it hides every makeup part, unticking it shows them all.
        items[i].ticked = !ticked;
        if (mView) mView->SetPartVisible(ConfigLayer::Makeup, static_cast<int>(i), !ticked);
    }
    if (mView) mView->Redraw();
}

void RealtimeDialogController::OnOptionChange(int index, bool ticked) {
    if (index < 0 || index >= kOptionCount) return;
    // Stored even without a view, since LoadConfig consults the ticks.
    mOptions[static_cast<size_t>(index)] = ticked;
    if (!mView) return;
    switch (index) {
        case 0: mView->SetEraser(ticked); break;
        case 1: mView->SetSegmentation(ticked); break;
        case 2: mView->SetPreprocessedSegmentation(ticked); break;
        case 3: mView->SetTouchMode(ticked); break;
        case 4: mView->SetHandTracking(ticked); break;
        default: break;
    }
}

void RealtimeDialogController::OnOpenVideo(const std::string& path) {
    if (path.empty()) return;
    OpenVideoFile(path);
    DataManager::SetLastVideoDirectory(GetPathDirectory(path));
}

bool RealtimeDialogController::OpenVideoFile(const std::string& path) {
    mCameraButtonEnabled = false;
    bool opened = false;
    if (mView) {
        Log::ErrorCollector errors;
        opened = mView->OpenVideo(path);
        if (opened) {
            // Set only on success, so after a failure Session still names the earlier source.
            // Video path and camera flag exclude each other; OnOpenCamera clears the path in the
            // same way.
            mVideoPath = path;
            mCameraOpen = false;
            char size[48];
            // Two ints take at most 11 characters each, so with the "x" and the NUL 24 bytes are
            // enough.
            std::snprintf(size, sizeof(size), "%dx%d", mView->FrameWidth(), mView->FrameHeight());
            mVideoTooltip = UiFormat(TextId::RtVideoTooltip, {path, size});
            SetStatus(UiFormat(TextId::RtStatusVideoOpened, {path}), false);
        } else {
            SetStatus(UiFormat(TextId::RtStatusVideoFailed, {path, ReasonSuffix(errors.Messages(), path)}), true);
        }
    }
    // The timer and the play state are set whether or not the video opened.
    StartFrameTimer();
    mPlaying = 1;
    return opened;
}

bool RealtimeDialogController::OnOpenCamera() {
    if (!mView) return false;
    Log::ErrorCollector errors;
    if (!mView->OpenCamera()) {
        // Nothing changed: the video button and dropping a video on the view keep working.
        SetStatus(UiFormat(TextId::RtStatusCameraFailed, {ReasonSuffix(errors.Messages())}), true);
        return false;
    }
    SetStatus(UiText(TextId::RtStatusCameraOpened), false);
    mCameraOpen = true;
    mVideoPath.clear();
    StartFrameTimer();
    mPlaying = 1;
    // While the camera is the source, a video can be neither chosen with the button nor dropped on
    // the view.
    mVideoButtonEnabled = false;
    mViewAcceptsDrops = false;
    mView->SetAcceptDrops(false);
    return true;
}

void RealtimeDialogController::OnPauseResume() {
    if (mPlaying) {
        // OnFrameTimer checks this flag, so a tick that arrives after the pause draws nothing.
        mFrameTimerOn = false;
    } else {
        StartFrameTimer();
    }
    mPlaying = !mPlaying;
}

void RealtimeDialogController::OnRestart() {
    // Nothing to restart without a source; the frame timer only runs again while playing.
    if (!mView || !mView->HasSource()) return;
    mFrameTimerOn = false;
    mView->RestartSource();
    // A paused source is rewound but stays paused.
    if (mPlaying) StartFrameTimer();
}

void RealtimeDialogController::OnFrameTimer() {
    if (mFrameTimerOn && mView) mView->UpdateFrame();
}

void RealtimeDialogController::OnMemoryTimer() {
    bool warn = false;
    // Without a view no frame counts as shown, so a pending measure does not advance.
    mMemory.Check(mResidentKB(), mView ? mView->OpenedVideoMemoryKB() : 0, mView && mView->HasShownFrame(), &warn);
    if (warn && mHost) mHost->ShowMemoryWarning();
}

bool RealtimeDialogController::OnMemoryWarningAnswer(bool removeLast) {
    if (!removeLast) return false;
    const int last = mMemory.LastLoadedLayer();
    if (last < 0) return false;
    // The monitor's layer number is the Index value passed in LoadConfig; casting it back works
    // only while Index equals the enum's value.
    OnClearLayer(static_cast<ConfigLayer>(last));
    return true;
}

void RealtimeDialogController::OnShowOriginal(bool ticked) {
    if (!mView) return;
    mView->SetShowOriginal(ticked);
    mView->Redraw();
}

void RealtimeDialogController::OnFeaturePoints(bool ticked) {
    if (!mView) return;
    mView->SetFeaturePoints(ticked);
    mView->Redraw();
}

void RealtimeDialogController::OnResetView() {
    if (!mView) return;
    mView->ResetView();
    mView->Redraw();
}

bool RealtimeDialogController::Recording() const { return mView && mView->IsRecording(); }

void RealtimeDialogController::OnRecord(const std::string& folder) {
    if (!mView) return;
    // Checked before the folder, so that stopping works with an empty one; an empty folder matters
    // only when a recording would start.
    if (mView->IsRecording()) {
        mView->StopRecord();
        SetStatus(UiFormat(TextId::RtStatusRecordDone, {mView->RecordFile()}), false);
        return;
    }
    if (folder.empty()) return;
    Log::ErrorCollector errors;
    if (mView->StartRecord(folder)) {
        SetStatus(UiFormat(TextId::RtStatusRecording, {mView->RecordFile()}), false);
    } else {
        SetStatus(UiFormat(TextId::RtStatusRecordFailed, {folder, ReasonSuffix(errors.Messages(), folder)}), true);
    }
}

// An unknown name changes neither the stored quality nor the view's.
void RealtimeDialogController::OnRecordQualityChange(const std::string& name) {
    for (const auto& quality : RecordQualities()) {
        if (quality.first == name) {
            mQualityName = name;
            if (mView) mView->SetRecordQuality(quality.second);
            return;
        }
    }
}

}  // namespace Orvix
