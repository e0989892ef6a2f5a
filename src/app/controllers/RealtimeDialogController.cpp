#include "app/controllers/RealtimeDialogController.h"

#include <cstdio>

#include "app/controllers/ConfigList.h"
#include "app/controllers/ConfigPathMessage.h"
#include "platform/Log.h"
#include "shell/PathHelpers.h"

namespace Orvix {

const std::vector<std::string>& RealtimeDialogController::OptionNames() {
    static const std::vector<std::string> sNames{"橡皮擦", "实时抠图", "预处理抠图", "鼠标触摸", "手势"};
    return sNames;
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
    mMemory.Start(ResidentMemoryKB());
    mVideoKBAtInit = mView ? mView->OpenedVideoMemoryKB() : 0;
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
    state.current = path;
    bool loaded = false;
    if (mView) {
        if (path == kEmptyConfig) {
            mView->ClearConfig(layer);
            loaded = true;
        } else {
            loaded = mView->LoadConfig(layer, path);
            if (loaded) mMemory.SetMonitoring(true);
        }
    }
    FillPartList(layer);
    return loaded;
}

void RealtimeDialogController::OnConfigComboChange(ConfigLayer layer, int index) {
    LayerState& state = mLayers[Index(layer)];
    if (index < 0 || static_cast<size_t>(index) >= state.paths.size()) return;
    state.selection = index;
    LoadConfig(layer, state.paths[static_cast<size_t>(index)]);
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

void RealtimeDialogController::OnReload(ConfigLayer layer) { LoadConfig(layer, CurrentConfig(layer)); }

void RealtimeDialogController::OnClearLayer(ConfigLayer layer) {
    mLayers[Index(layer)].selection = 0;
    if (mView) mView->ClearConfig(layer);
    FillPartList(layer);
}

bool RealtimeDialogController::OnMaterialListChosen(const std::string& path) {
    if (path.empty() || !mView) return false;
    std::vector<std::string> names;
    if (!mView->LoadMaterialList(path, &names) || names.empty()) return false;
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
        opened = mView->OpenVideo(path);
        if (opened) {
            char size[48];
            std::snprintf(size, sizeof(size), "%dx%d", mView->FrameWidth(), mView->FrameHeight());
            mVideoTooltip = std::string("Solvane real-time makeup: ") + path + ", Size: " + size;
        }
    }
    StartFrameTimer();
    mPlaying = 1;
    return opened;
}

void RealtimeDialogController::OnOpenCamera() {
    if (mView) mView->OpenCamera();
    StartFrameTimer();
    mPlaying = 1;
    mVideoButtonEnabled = false;
    mViewAcceptsDrops = false;
    if (mView) mView->SetAcceptDrops(false);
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
    if (mView) mMemory.SetVideoKB(mView->OpenedVideoMemoryKB() - mVideoKBAtInit);
    mMemory.Check(ResidentMemoryKB(), &warn);
    if (warn && mHost) mHost->ShowMemoryWarning();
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
        return;
    }
    if (folder.empty()) return;
    mView->StartRecord(folder);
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
