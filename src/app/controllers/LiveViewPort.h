#pragma once
// What the real-time dialog asks of its live view. The GUI binds it to the GL view; tests use a
// recording fake. Paths are UTF-8.
#include <string>
#include <vector>

#include "app/controllers/PartTypeLabel.h"
#include "shell/DataManager.h"

namespace Orvix {

using ConfigLayer = DataManager::Layer;

struct PartListEntry {
    PartLabelFields fields;
    bool visible = true;
    // The part draws through the person mask (background blur, figure background, stroke).
    bool readsPersonMask = false;
};

class LiveViewPort {
public:
    virtual ~LiveViewPort() = default;

    virtual bool OpenVideo(const std::string& path) = 0;
    virtual bool OpenCamera() = 0;
    virtual bool HasSource() const = 0;
    // Restarts the open source from its beginning (videos); nothing without a source.
    virtual void RestartSource() = 0;
    virtual int FrameWidth() const = 0;
    virtual int FrameHeight() const = 0;
    // The growth of resident memory (KB) over every successful video open of the process.
    virtual long long OpenedVideoMemoryKB() const = 0;
    // Whether the view has painted a frame of a source yet.
    virtual bool HasShownFrame() const = 0;
    // One frame of the frame timer.
    virtual void UpdateFrame() = 0;
    virtual void Redraw() = 0;

    // The makeup layer also takes material lists (".ovdata", and "<n>.json" for material n of
    // the list LoadMaterialList read).
    virtual bool LoadConfig(ConfigLayer layer, const std::string& path) = 0;
    virtual void ClearConfig(ConfigLayer layer) = 0;
    // The parts of the layer's loaded configuration in list order.
    virtual std::vector<PartListEntry> Parts(ConfigLayer layer) const = 0;
    virtual void SetPartVisible(ConfigLayer layer, int index, bool visible) = 0;
    // Reads a json material list; the names of its materials in list order. False (logged with
    // the file) when it cannot be read or holds no material.
    virtual bool LoadMaterialList(const std::string& path, std::vector<std::string>* names) = 0;

    // Starts recording into a new file of the folder (an earlier recording is never replaced).
    virtual bool StartRecord(const std::string& folder) = 0;
    // The file being (or last) recorded.
    virtual std::string RecordFile() const = 0;
    virtual void StopRecord() = 0;
    virtual bool IsRecording() const = 0;
    virtual void SetRecordQuality(int quality) = 0;

    virtual void SetShowOriginal(bool on) = 0;
    virtual void SetFeaturePoints(bool on) = 0;
    virtual void SetSegmentation(bool on) = 0;
    virtual void SetPreprocessedSegmentation(bool on) = 0;
    virtual void SetTouchMode(bool on) = 0;
    virtual void SetHandTracking(bool on) = 0;
    virtual void SetEraser(bool on) = 0;
    // "重置视图": the simulated device rotation, zoom and pan back to their start.
    virtual void ResetView() = 0;
    // Whether a video dropped on the view is opened.
    virtual void SetAcceptDrops(bool on) = 0;
};

}  // namespace Orvix
