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
#include "shell/UiText.h"

namespace Orvix {
namespace {

// "第 L 行第 C 列" (English: "line L, column C") from "... line L, column C" in an engine
// message; empty without one.
std::string LineAndColumn(const std::string& message) {
    const size_t at = message.find("line ");
    int line = 0, column = 0;
    if (at == std::string::npos || std::sscanf(message.c_str() + at, "line %d, column %d", &line, &column) != 2)
        return std::string();
    return UiFormat(TextId::ReasonLineColumn, {std::to_string(line), std::to_string(column)});
}

// An engine error as the user reads it: without the name of the function that logged it
// ("CShowView::LoadMakeupConfig(): ") and without the file the message is about when the
// text around it names that file already; syntax errors with their line and column; the
// usual reasons in the dialog's language. A reason the tables do not know stays as the log
// wrote it, unless its language is not the dialog's (a Chinese log line in an English
// window): then the user is sent to the log.
std::string UserReason(std::string message, const std::string& file) {
    // The shader compiler's message: the shader file and the compiler's first line (its line
    // numbers are the file's). The loader's summary lines after it add nothing.
    static const std::string kCompile = "Could not compile shader ", kCode = "Error ret = ";
    if (message.compare(0, kCompile.size(), kCompile) == 0) {
        const size_t open = message.find(" ("), close = message.find("):\n");
        if (open != std::string::npos && close != std::string::npos && close > open) {
            const std::string compiler = message.substr(close + 3);
            return message.substr(open + 2, close - open - 2) + ": " + compiler.substr(0, compiler.find('\n'));
        }
    }
    if (message.compare(0, 14, "ERROR in load ") == 0) return std::string();
    if (message.compare(0, kCode.size(), kCode) == 0) {
        const size_t info = message.find("info:");
        if (info != std::string::npos) message.erase(0, info + 5);
        if (message.compare(0, 14, "ERROR in load ") == 0) return std::string();
    }
    const size_t call = message.find("(): ");
    if (call != std::string::npos && message.find(' ') > call) message.erase(0, call + 4);
    if (!file.empty() && message.compare(0, file.size() + 2, file + ": ") == 0) message.erase(0, file.size() + 2);
    // The capture's name of the device ("camera 0: ") is the log's; the text around the reason
    // says which source failed.
    int device = 0, consumed = 0;
    if (std::sscanf(message.c_str(), "camera %d: %n", &device, &consumed) == 1 && consumed > 0)
        message.erase(0, static_cast<size_t>(consumed));
    if (message == "Could not open camera") return UiText(TextId::ReasonNoCamera);
    if (!file.empty() && message == "Could not open " + file) return UiText(TextId::ReasonNotVideo);
    // Parser messages: where, in words (the parser's own wording is for the log).
    if (message.find("syntax error at line") != std::string::npos)
        return UiFormat(TextId::ReasonJsonSyntax, {LineAndColumn(message)});
    if (message.find("xml_parse_status") != std::string::npos) {
        const std::string where = LineAndColumn(message);
        return where.empty() ? UiText(TextId::ReasonXmlIncomplete) : UiFormat(TextId::ReasonXmlSyntax, {where});
    }
    static const std::pair<const char*, TextId> kWhole[] = {
        {"a still-image makeup list", TextId::ReasonStillImageList},
        {"the list holds no real-time material", TextId::ReasonNoRealtimeMaterial},
        {"the top level is not an array of objects", TextId::ReasonNotMakeupList},
        {"文件加载失败", TextId::ReasonCannotRead},
    };
    for (const auto& whole : kWhole)
        if (message.find(whole.first) != std::string::npos) return UiText(whole.second);
    static const std::pair<const char*, TextId> kReasons[] = {
        {"no such file", TextId::ReasonNoSuchFile},
        {"the material holds no effect part", TextId::ReasonNoEffectPart},
        {"not a readable property list", TextId::ReasonNotPropertyList},
        {"not a material file", TextId::ReasonNotMaterial},
        {"cannot be opened", TextId::ReasonCannotOpen},
        {"no camera could be opened", TextId::ReasonNoCamera},
        {"cannot be read", TextId::ReasonCannotRead},
    };
    for (const auto& reason : kReasons) {
        const size_t at = message.find(reason.first);
        if (at != std::string::npos) message.replace(at, std::strlen(reason.first), UiText(reason.second));
    }
    if (UiEnglish() && ContainsCjk(message)) return UiText(TextId::ReasonSeeLog);
    return message;
}

// ": " and the reasons (at most two different ones, the first errors logged), empty without any.
std::string ReasonSuffix(const std::vector<std::string>& messages, const std::string& file = std::string()) {
    std::vector<std::string> reasons;
    for (const std::string& message : messages) {
        std::string reason = UserReason(message, file);
        if (reason.empty() || std::find(reasons.begin(), reasons.end(), reason) != reasons.end()) continue;
        reasons.push_back(std::move(reason));
        if (reasons.size() == 2) break;
    }
    std::string text;
    for (size_t i = 0; i < reasons.size(); ++i) text += UiText(i ? TextId::ReasonNext : TextId::ReasonFirst) + reasons[i];
    return text;
}

std::string LoadFailureText(const std::string& path, const std::vector<std::string>& messages) {
    return UiFormat(TextId::RtStatusLoadFailed, {path, ReasonSuffix(messages, path)});
}

std::string LoadProblemText(const std::string& path, const std::vector<std::string>& messages) {
    return UiFormat(TextId::RtStatusLoadIncomplete, {path, ReasonSuffix(messages, path)});
}

}  // namespace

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
    return name;
}

const char* RealtimeDialogController::PauseCaption() const {
    return UiText(mPlaying ? TextId::RtPause : TextId::RtStart);
}

const char* RealtimeDialogController::RecordCaption() const {
    return UiText(Recording() ? TextId::RtStopRecord : TextId::RtRecord);
}

const std::vector<std::pair<std::string, int>>& RealtimeDialogController::RecordQualities() {
    static const std::vector<std::pair<std::string, int>> sQualities{
        {"VeryHigh", 0}, {"High", 1}, {"Medium", 2}, {"Low", 3}, {"VeryLow", 4}};
    return sQualities;
}

void RealtimeDialogController::Init(LiveViewPort* view, RealtimeDialogHost* host) {
    mView = view;
    mHost = host;
    DataManager::EnsureIniFile();
    for (LayerState& layer : mLayers) layer = LayerState();
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) FillConfigCombo(layer);
    mQualityName = "Medium";
    if (mView) mView->SetRecordQuality(2);
    mMemory.Reset();
    SetStatus(std::string(), false);
}

RealtimeSession RealtimeDialogController::Session() const {
    RealtimeSession session;
    session.video = mVideoPath;
    session.camera = mCameraOpen;
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter}) {
        const LayerState& state = mLayers[Index(layer)];
        if (state.current != kEmptyConfig && !state.parts.empty() && state.names.empty())
            session.configs[Index(layer)] = state.current;
    }
    return session;
}

void RealtimeDialogController::Resume(const RealtimeSession& session, bool reopenSource) {
    if (reopenSource) {
        if (session.camera)
            OnOpenCamera();
        else if (!session.video.empty())
            OpenVideoFile(session.video);
    }
    for (ConfigLayer layer : {ConfigLayer::Makeup, ConfigLayer::Fabby, ConfigLayer::Filter})
        if (!session.configs[Index(layer)].empty()) SelectConfig(layer, session.configs[Index(layer)]);
}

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
    return state.names.empty() ? ConfigDisplayNames(state.paths) : state.names;
}

bool RealtimeDialogController::LoadConfig(ConfigLayer layer, const std::string& path) {
    LayerState& state = mLayers[Index(layer)];
    const std::string previous = state.current;
    state.current = path;
    bool loaded = false;
    Log::ErrorCollector errors;
    const int memoryLayer = static_cast<int>(Index(layer));
    if (mView) {
        if (path == kEmptyConfig) {
            mView->ClearConfig(layer);
            mMemory.ClearLayer(memoryLayer);
            loaded = true;
        } else {
            mMemory.BeginLoad(memoryLayer, mResidentKB(), mView->OpenedVideoMemoryKB());
            loaded = mView->LoadConfig(layer, path);
            mMemory.LoadDone(memoryLayer, loaded);
        }
    }
    FillPartList(layer);
    if (loaded) {
        // The combo names what is loaded: its entry, else a new one for the file (a material
        // list has no "Empty" entry to add).
        auto at = std::find(state.paths.begin(), state.paths.end(), path);
        if (at == state.paths.end() && path != kEmptyConfig) {
            state.paths.push_back(path);
            if (!state.names.empty()) state.names.push_back(ConfigDisplayNames({path}).front());
            at = state.paths.end() - 1;
        }
        if (at != state.paths.end()) state.selection = static_cast<int>(at - state.paths.begin());
    }
    if (path == kEmptyConfig) return loaded;
    if (!loaded) {
        SetStatus(LoadFailureText(path, errors.Messages()), true);
        if (state.parts.empty()) {
            state.selection = 0;  // the view shows none of the layer
            mMemory.ClearLayer(memoryLayer);
        } else {
            state.current = previous;  // the view kept the previous configuration
        }
    } else if (!errors.Messages().empty()) {
        SetStatus(LoadProblemText(path, errors.Messages()), true);
    } else {
        SetStatus(UiFormat(TextId::RtStatusLoaded, {path}), false);
    }
    if (loaded && !mOptions[kSegmentationOption]) {
        bool readsMask = false;
        for (const PartListEntry& part : mView->Parts(layer)) readsMask = readsMask || part.readsPersonMask;
        if (readsMask) {
            OnOptionChange(kSegmentationOption, true);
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
    if (!LoadConfig(layer, state.paths[static_cast<size_t>(index)]) && !state.parts.empty()) state.selection = previous;
}

bool RealtimeDialogController::SelectConfig(ConfigLayer layer, const std::string& path) {
    LayerState& state = mLayers[Index(layer)];
    for (size_t i = 0; i < state.paths.size(); ++i) {
        if (state.paths[i] == path) {
            OnConfigComboChange(layer, static_cast<int>(i));
            return state.current == path && state.selection == static_cast<int>(i);
        }
    }
    return LoadConfig(layer, path);
}

void RealtimeDialogController::OnStartFromEnvironment() {
    const char* video = std::getenv("OV_START_VIDEO");
    const char* material = std::getenv("OV_START_MATERIAL");
    if (video && *video) OpenVideoFile(video);
    if (material && *material) SelectConfig(ConfigLayer::Makeup, material);
}

bool RealtimeDialogController::OnConfigFileChosen(ConfigLayer layer, const std::string& path) {
    if (path.empty()) return false;
    const bool loaded = LoadConfig(layer, path);
    DataManager::SetLastConfigDirectory(layer, GetPathDirectory(path));
    return loaded;
}

bool RealtimeDialogController::OnDropFiles(ConfigLayer layer, const std::vector<std::string>& files) {
    if (files.empty()) return false;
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
    LoadConfig(layer, current);
}

void RealtimeDialogController::OnClearLayer(ConfigLayer layer) {
    mLayers[Index(layer)].selection = 0;
    if (mView) mView->ClearConfig(layer);
    mMemory.ClearLayer(static_cast<int>(Index(layer)));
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
    for (size_t i = 0; i < names.size(); ++i) state.paths.push_back(std::to_string(i) + ".json");
    state.names = names;
    state.selection = 0;
    DataManager::SetLastMakeupJson(GetPathDirectory(path));
    return true;
}

bool RealtimeDialogController::OnConfigPathMessage(const std::string& received) {
    std::string path;
    std::string error;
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
    return DataManager::GetLastConfigDirectory(layer);
}

void RealtimeDialogController::FillPartList(ConfigLayer layer) {
    std::vector<PartListItem>& items = mLayers[Index(layer)].parts;
    items.clear();
    if (!mView) return;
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
        items[i].ticked = !ticked;
        if (mView) mView->SetPartVisible(ConfigLayer::Makeup, static_cast<int>(i), !ticked);
    }
    if (mView) mView->Redraw();
}

void RealtimeDialogController::OnOptionChange(int index, bool ticked) {
    if (index < 0 || index >= kOptionCount) return;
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
            mVideoPath = path;
            mCameraOpen = false;
            char size[48];
            std::snprintf(size, sizeof(size), "%dx%d", mView->FrameWidth(), mView->FrameHeight());
            mVideoTooltip = UiFormat(TextId::RtVideoTooltip, {path, size});
            SetStatus(UiFormat(TextId::RtStatusVideoOpened, {path}), false);
        } else {
            SetStatus(UiFormat(TextId::RtStatusVideoFailed, {path, ReasonSuffix(errors.Messages(), path)}), true);
        }
    }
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
    mVideoButtonEnabled = false;
    mViewAcceptsDrops = false;
    mView->SetAcceptDrops(false);
    return true;
}

void RealtimeDialogController::OnPauseResume() {
    if (mPlaying) {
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
    if (mPlaying) StartFrameTimer();
}

void RealtimeDialogController::OnFrameTimer() {
    if (mFrameTimerOn && mView) mView->UpdateFrame();
}

void RealtimeDialogController::OnMemoryTimer() {
    bool warn = false;
    mMemory.Check(mResidentKB(), mView ? mView->OpenedVideoMemoryKB() : 0, mView && mView->HasShownFrame(), &warn);
    if (warn && mHost) mHost->ShowMemoryWarning();
}

bool RealtimeDialogController::OnMemoryWarningAnswer(bool removeLast) {
    if (!removeLast) return false;
    const int last = mMemory.LastLoadedLayer();
    if (last < 0) return false;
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
