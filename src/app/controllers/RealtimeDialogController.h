#pragma once
// The logic of the real-time dialog, free of any GUI toolkit.
//
// The dialog window binds its widgets to this class: button clicks and list changes call the
// On... operations; after each call the window reads the state back (combo entries and the
// selected entry, part lists with their ticks, captions, enabled buttons, whether the frame
// timer runs, the memory label). The live view is reached through LiveViewPort. Settings go
// through DataManager (the settings file in the working directory).
//
// Three layers (makeup, background "Fabby", insert filter) each have a list of configuration
// paths (entry 0 "Empty"), a current path ("Empty" at start) and a part list. Loading "Empty"
// clears the layer in the view; any other path loads it; either way the part list is refilled.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/controllers/LiveViewPort.h"
#include "app/controllers/MemoryMonitor.h"

namespace Orvix {

class RealtimeDialogHost {
public:
    virtual ~RealtimeDialogHost() = default;
    // The loaded effects together went over 100 MB (title "内存严重警告"): a box that keeps
    // them or removes the last loaded one, its answer given to OnMemoryWarningAnswer.
    virtual void ShowMemoryWarning() = 0;
};

// What the dialog shows: its source and each layer's loaded configuration, taken up again by
// the dialog when it opens again or by a dialog made anew (in another language).
struct RealtimeSession {
    std::string video;  // the clip that plays, empty for none
    bool camera = false;
    std::array<std::string, 3> configs;  // per layer, empty when the layer shows nothing
};

struct PartListItem {
    std::string label;
    bool ticked = false;
};

class RealtimeDialogController {
public:
    static constexpr int kFrameIntervalMs = 40;
    static constexpr int kMemoryIntervalMs = 1000;
    static constexpr int kOptionCount = 5;
    static constexpr int kSegmentationOption = 1;  // "实时抠图"

    // Option list entries in the user interface's language: "橡皮擦", "实时抠图", "预处理抠图",
    // "鼠标触摸", "手势" (eraser, live segmentation, pre-processed segmentation, mouse touch,
    // hand gestures).
    static std::vector<std::string> OptionNames();
    // Record qualities by name (the key), in the combo's order: VeryHigh 0 ... VeryLow 4.
    static const std::vector<std::pair<std::string, int>>& RecordQualities();
    // What the combo shows for a quality name, in the user interface's language.
    static std::string RecordQualityLabel(const std::string& name);

    RealtimeDialogController() = default;

    // Sets up everything of the dialog's start: settings file, the three configuration combos,
    // option list, record quality "Medium", memory baseline. The view may be null (nothing is
    // shown then), the host too.
    void Init(LiveViewPort* view, RealtimeDialogHost* host);

    // What the dialog shows now (a material list's numbered entries are not carried).
    RealtimeSession Session() const;
    // Loads the session's configurations again and, with reopenSource, opens its clip or
    // camera first (the view of a dialog made anew has none).
    void Resume(const RealtimeSession& session, bool reopenSource);

    // --- configuration layers
    void FillConfigCombo(ConfigLayer layer);
    const std::vector<std::string>& ConfigPaths(ConfigLayer layer) const { return mLayers[Index(layer)].paths; }
    std::vector<std::string> ConfigComboTexts(ConfigLayer layer) const;
    int ConfigComboSelection(ConfigLayer layer) const { return mLayers[Index(layer)].selection; }
    const std::string& CurrentConfig(ConfigLayer layer) const { return mLayers[Index(layer)].current; }
    const std::vector<std::string>& Suffixes(ConfigLayer layer) const { return mLayers[Index(layer)].suffixes; }

    // Loads (or with "Empty" clears) the layer and refills its part list. A configuration with a
    // part that reads the person mask ticks 实时抠图 (segmentation) when it is not ticked, and
    // the status line says so; the user may untick it again. False when the view
    // refused the file or there is no view. A failure, or a load that logged errors (a missing
    // image), is told on the status line naming the file and the reason. After a failure the
    // combo names what the view shows: the previous configuration when the view kept it,
    // "Empty" when it shows none. A configuration that loaded is the combo's selection: its
    // entry, or a new entry at the end of the list for a file the list does not hold (chosen
    // with "读配置文件", dropped, sent by another process), so that "Empty" is always there
    // to choose away from it.
    bool LoadConfig(ConfigLayer layer, const std::string& path);
    // Loads path into the layer with its combo entry selected when the list holds it.
    bool SelectConfig(ConfigLayer layer, const std::string& path);
    // What the program starts with when the environment asks for it: OV_START_VIDEO opens that
    // video, OV_START_MATERIAL loads that makeup configuration (scripts/run --gui sets both, so
    // that a new user first sees the sample clip with a sample material). Unset: nothing.
    void OnStartFromEnvironment();
    // A combo selection; an index outside the list does nothing.
    void OnConfigComboChange(ConfigLayer layer, int index);
    // A file chosen in the layer's file dialog: load it and remember its folder.
    bool OnConfigFileChosen(ConfigLayer layer, const std::string& path);
    // Files dropped on a layer's part list: the last one is loaded when its suffix is one of
    // the layer's; other files are refused with a logged error naming them.
    bool OnDropFiles(ConfigLayer layer, const std::vector<std::string>& files);
    // "刷新配置": scans the layer's folders again (the settings may have changed) and loads the
    // current path again.
    void OnReload(ConfigLayer layer);
    // "清空" of the Fabby and filter layers: combo to "Empty", layer cleared, current path kept.
    void OnClearLayer(ConfigLayer layer);
    // "载入美妆配置": a json material list. The makeup paths become "0.json", "1.json", ... (one
    // per material, "Empty" gone) shown by the materials' names, entry 0 selected and nothing
    // loaded; the list's folder is kept as "LastMakeupJson". False (combo unchanged) when the
    // view reads no material from the file.
    bool OnMaterialListChosen(const std::string& path);
    // A message sent by another process (the bytes received, ConfigPathMessage.h): a refused
    // message is logged with the reason; an accepted path is loaded as the makeup configuration
    // and, only when it loaded, its folder is kept in the settings.
    bool OnConfigPathMessage(const std::string& received);
    // The folder a file dialog of the layer opens in.
    std::string LastConfigDirectory(ConfigLayer layer) const;

    // --- status line: the last failure (or success) told to the user, in the dialog's language
    const std::string& StatusText() const { return mStatus; }
    bool StatusIsError() const { return mStatusError; }

    // --- part lists
    void FillPartList(ConfigLayer layer);
    const std::vector<PartListItem>& PartList(ConfigLayer layer) const { return mLayers[Index(layer)].parts; }
    // A selection in a part list: invert that entry's tick and the part's visibility.
    void OnPartListChange(ConfigLayer layer, int index);
    // "清空/全选": ticked unticks and hides every makeup part, unticked ticks and shows them.
    void OnClearSelectAll(bool ticked);

    // --- option list
    const std::array<bool, kOptionCount>& Options() const { return mOptions; }
    // The entry's box was clicked to the given state; an index outside the list does nothing.
    void OnOptionChange(int index, bool ticked);

    // --- sources and timers
    void OnOpenVideo(const std::string& path);  // from the file dialog: also keeps the folder
    bool OpenVideoFile(const std::string& path);  // also a video dropped on the view
    // A camera that does not open is told on the status line; videos can still be opened.
    bool OnOpenCamera();
    void OnPauseResume();
    void OnRestart();
    void OnFrameTimer();
    void OnMemoryTimer();
    // The memory warning's answer: keep the effects, or remove (clear) the layer loaded
    // last. True when a layer was cleared.
    bool OnMemoryWarningAnswer(bool removeLast);
    bool FrameTimerRunning() const { return mFrameTimerOn; }
    bool Playing() const { return mPlaying != 0; }
    // "暂停" (pause) while playing, else "开始" (start), in the user interface's language.
    const char* PauseCaption() const;
    bool VideoButtonEnabled() const { return mVideoButtonEnabled; }
    bool CameraButtonEnabled() const { return mCameraButtonEnabled; }
    bool ViewAcceptsDrops() const { return mViewAcceptsDrops; }
    const std::string& VideoTooltip() const { return mVideoTooltip; }

    // --- view switches
    void OnShowOriginal(bool ticked);
    void OnFeaturePoints(bool ticked);
    void OnResetView();

    // --- recording
    bool Recording() const;
    // "结束" (stop) while recording, else "录制" (record), in the user interface's language.
    const char* RecordCaption() const;
    // While recording: stop. Otherwise start into the folder (empty: nothing happens).
    void OnRecord(const std::string& folder);
    void OnRecordQualityChange(const std::string& name);
    const std::string& RecordQualityName() const { return mQualityName; }

    // --- memory label
    std::string MemoryLabel() const { return mMemory.LabelText(); }
    // Red only over the effects' limit (MemoryMonitor::kLimitMB).
    bool MemoryLabelRed() const { return mMemory.OverLimit(); }
    MemoryMonitor& Memory() { return mMemory; }
    // Where the resident memory is read (ResidentMemoryKB; tests give their own).
    void SetMemoryReader(std::function<long long()> reader) { mResidentKB = std::move(reader); }

private:
    struct LayerState {
        std::vector<std::string> paths{"Empty"};
        std::vector<std::string> names;  // combo texts of a material list (else from the paths)
        std::vector<std::string> suffixes;
        std::string current{"Empty"};
        int selection = 0;
        std::vector<PartListItem> parts;
    };
    static size_t Index(ConfigLayer layer) { return static_cast<size_t>(layer); }
    void SetStatus(const std::string& text, bool error) {
        mStatus = text;
        mStatusError = error;
    }
    void StartFrameTimer() { mFrameTimerOn = true; }

    LiveViewPort* mView = nullptr;
    RealtimeDialogHost* mHost = nullptr;
    std::array<LayerState, 3> mLayers;
    std::array<bool, kOptionCount> mOptions{{false, false, true, false, false}};
    int mPlaying = 1;
    bool mFrameTimerOn = false;
    bool mVideoButtonEnabled = true;
    bool mCameraButtonEnabled = true;
    bool mViewAcceptsDrops = true;
    std::string mVideoTooltip;
    std::string mVideoPath;
    bool mCameraOpen = false;
    std::string mQualityName{"Medium"};
    MemoryMonitor mMemory;
    std::function<long long()> mResidentKB = [] { return ResidentMemoryKB(); };
    std::string mStatus;
    bool mStatusError = false;
};

}  // namespace Orvix
