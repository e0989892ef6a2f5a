#pragma once
// Stands in for the live view where the GL view is not part of the build: a plain black
// widget; every view operation fails with a logged reason, switches are kept and ignored.
#include <QWidget>

#include "app/qt/ViewPortWidget.h"

namespace Orvix {

class PlaceholderViewPort : public ViewPortWidget {
public:
    explicit PlaceholderViewPort(QWidget* parent);
    QWidget* Widget() const override { return mWidget; }

    bool OpenVideo(const std::string& path) override;
    bool OpenCamera() override;
    bool HasSource() const override { return false; }
    void RestartSource() override {}
    int FrameWidth() const override { return 0; }
    int FrameHeight() const override { return 0; }
    void UpdateFrame() override {}
    void Redraw() override;
    bool LoadConfig(ConfigLayer layer, const std::string& path) override;
    void ClearConfig(ConfigLayer) override {}
    std::vector<PartListEntry> Parts(ConfigLayer) const override { return {}; }
    void SetPartVisible(ConfigLayer, int, bool) override {}
    bool StartRecord(const std::string& folder) override;
    void StopRecord() override {}
    bool IsRecording() const override { return false; }
    void SetRecordQuality(int) override {}
    void SetShowOriginal(bool) override {}
    void SetFeaturePoints(bool) override {}
    void SetSegmentation(bool) override {}
    void SetPreprocessedSegmentation(bool) override {}
    void SetTouchMode(bool) override {}
    void SetHandTracking(bool) override {}
    void SetEraser(bool) override {}
    void ResetDeviceRotation() override {}
    void SetAcceptDrops(bool on) override;

private:
    QWidget* mWidget;
};

}  // namespace Orvix
