#pragma once
// The real-time dialog's live view: ShowViewWidget (the GL view) behind LiveViewPort.
//
// The dialog's frame timer drives the frames (UpdateFrame ticks the widget), so the widget's
// own timer is kept stopped. A file dropped on the view goes to the drop handler while the
// view accepts drops.
#include <string>

#include "app/qt/ViewPortWidget.h"

namespace Orvix {

class ShowViewWidget;

class ShowViewPort : public ViewPortWidget {
public:
    explicit ShowViewPort(QWidget* parent);

    QWidget* Widget() const override;
    ShowViewWidget* View() const { return mWidget; }
    void SetDropHandler(std::function<void(const std::string&)> handler) override;

    bool OpenVideo(const std::string& path) override;
    bool OpenCamera() override;
    bool HasSource() const override { return mHasSource; }
    void RestartSource() override;
    int FrameWidth() const override;
    int FrameHeight() const override;
    long long OpenedVideoMemoryKB() const override;
    bool HasShownFrame() const override;
    void UpdateFrame() override;
    void Redraw() override;
    bool LoadConfig(ConfigLayer layer, const std::string& path) override;
    void ClearConfig(ConfigLayer layer) override;
    std::vector<PartListEntry> Parts(ConfigLayer layer) const override;
    void SetPartVisible(ConfigLayer layer, int index, bool visible) override;
    bool LoadMaterialList(const std::string& path, std::vector<std::string>* names) override;
    bool StartRecord(const std::string& folder) override;
    std::string RecordFile() const override;
    void StopRecord() override;
    bool IsRecording() const override;
    void SetRecordQuality(int quality) override;
    void SetShowOriginal(bool on) override;
    void SetFeaturePoints(bool on) override;
    void SetSegmentation(bool on) override;
    void SetPreprocessedSegmentation(bool on) override;
    void SetTouchMode(bool on) override;
    void SetHandTracking(bool on) override;
    void SetEraser(bool on) override;
    void ResetView() override;
    void SetAcceptDrops(bool on) override;

private:
    void StopOwnTimer();

    ShowViewWidget* mWidget;
    std::function<void(const std::string&)> mDropHandler;
    bool mHasSource = false;
};

}  // namespace Orvix
