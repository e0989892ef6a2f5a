/*
 * Stands in for the real view by answering from public fields and keeping a trace of the requests.
 * The outcome fields, such as videoOpens, loads and partsOnLoad, must be set before the call they
 * steer. Opens, loads, clears and recording steps append text to one shared list, so their
 * relative order can be checked; frame updates and redraws are only counted, and on/off settings
 * keep just their last value. Part lists are held per layer and change through loads, clears and
 * visibility calls.
 */
#pragma once
// A live view that records what the dialog asks of it.
#include <map>
#include <string>
#include <vector>

#include "app/controllers/LiveViewPort.h"
#include "platform/Log.h"

namespace Orvix::Test {

class FakeLiveView : public LiveViewPort {
public:
    bool OpenVideo(const std::string& path) override {
        calls.push_back("OpenVideo " + path);
        // A failed open keeps an earlier source: with hasSource true and videoOpens false, the
        // result is true || false, so true.
        hasSource = hasSource || videoOpens;
        return videoOpens;
    }
    bool OpenCamera() override {
        calls.push_back("OpenCamera");
        if (!cameraOpens && !cameraFailure.empty()) OV_LOGE("%s", cameraFailure.c_str());
        hasSource = hasSource || cameraOpens;
        return cameraOpens;
    }
    bool HasSource() const override { return hasSource; }
    void RestartSource() override { calls.push_back("RestartSource"); }
    int FrameWidth() const override { return 640; }
    int FrameHeight() const override { return 480; }
    long long OpenedVideoMemoryKB() const override { return videoKB; }
    bool HasShownFrame() const override { return frameShown; }
    void UpdateFrame() override { ++frames; }
    void Redraw() override { ++redraws; }
    bool LoadConfig(ConfigLayer layer, const std::string& path) override {
        // The layer appears as its enum number, so a layer of value 0 with path "a.plist" is
        // recorded as "Load 0 a.plist".
        calls.push_back("Load " + std::to_string(static_cast<int>(layer)) + " " + path);
        // Logged before loads is looked at, so a load that succeeds can still report errors.
        if (!failure.empty()) OV_LOGE("FakeLiveView::LoadConfig(): %s: %s", path.c_str(), failure.c_str());
        for (const std::string& line : logged) OV_LOGE("%s", line.c_str());
        if (!loads) {
            if (clearsOnFailure) parts[layer].clear();
            return false;
        }
        // Assigning a copy means hiding a part later leaves partsOnLoad as it was, and the next
        // load brings the original visibility back.
        parts[layer] = partsOnLoad;
        return true;
    }
    void ClearConfig(ConfigLayer layer) override {
        calls.push_back("Clear " + std::to_string(static_cast<int>(layer)));
        parts[layer].clear();
    }
    std::vector<PartListEntry> Parts(ConfigLayer layer) const override {
        // Uses find because operator[] would insert and so cannot be called in a const method; a
        // layer never loaded gives an empty list.
        auto it = parts.find(layer);
        return it == parts.end() ? std::vector<PartListEntry>{} : it->second;
    }
    void SetPartVisible(ConfigLayer layer, int index, bool visible) override {
        // at() throws std::out_of_range for a bad index, including a negative one, which the cast
        // turns into a huge value.
        parts[layer].at(static_cast<size_t>(index)).visible = visible;
    }
    bool LoadMaterialList(const std::string& path, std::vector<std::string>* names) override {
        calls.push_back("LoadMaterialList " + path);
        // An empty materialNames stands for a list that fails to load; *names is then left
        // untouched.
        if (materialNames.empty()) return false;
        *names = materialNames;
        return true;
    }
    bool StartRecord(const std::string& folder) override {
        calls.push_back("StartRecord " + folder);
        recording = true;
        return true;
    }
    std::string RecordFile() const override { return recordFile; }
    void StopRecord() override {
        calls.push_back("StopRecord");
        recording = false;
    }
    bool IsRecording() const override { return recording; }
    void SetRecordQuality(int q) override { quality = q; }
    void SetShowOriginal(bool on) override { switches["original"] = on; }
    void SetFeaturePoints(bool on) override { switches["points"] = on; }
    void SetSegmentation(bool on) override { switches["segmentation"] = on; }
    void SetPreprocessedSegmentation(bool on) override { switches["preprocessed"] = on; }
    void SetTouchMode(bool on) override { switches["touch"] = on; }
    void SetHandTracking(bool on) override { switches["hands"] = on; }
    void SetEraser(bool on) override { switches["eraser"] = on; }
    void ResetView() override { calls.push_back("ResetView"); }
    void SetAcceptDrops(bool on) override { switches["drops"] = on; }

    bool videoOpens = true;
    bool cameraOpens = true;
    std::string cameraFailure;     // logged as an error by a failing camera open
    bool clearsOnFailure = false;  // a failed load leaves the layer empty (else as it was)
    std::string failure;           // logged as an error by every load
    std::vector<std::string> logged;  // error lines logged as they are by every load
    bool frameShown = false;
    std::string recordFile;
    bool loads = true;
    bool hasSource = false;
    bool recording = false;
    int quality = -1;
    long long videoKB = 0;
    int frames = 0;
    int redraws = 0;
    std::vector<PartListEntry> partsOnLoad;
    std::vector<std::string> materialNames;
    std::map<ConfigLayer, std::vector<PartListEntry>> parts;
    // A key exists only once its setter has run, which tells "never set" from "set to off";
    // reading with operator[] would add it as false.
    std::map<std::string, bool> switches;
    std::vector<std::string> calls;
};

}  // namespace Orvix::Test
