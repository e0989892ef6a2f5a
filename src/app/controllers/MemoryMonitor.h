#pragma once
// The real-time dialog's memory label: how much memory the loaded effects take.
//
// What it measures: the growth of the process's resident memory over each layer's load
// (makeup, background, filter): the resident memory just before the layer's configuration
// loads against the resident memory at the second timer tick after the load (a second or
// more of frames drawn with it, by when the effect's pictures, textures and buffers are made;
// later when the view has not drawn a frame yet). That growth (less
// what videos opened in between took, never below zero) is the layer's effect memory; it
// stays as measured until the layer loads again or is cleared. What the rest of the program
// does afterwards (trackers and decoders warming up, caches, the allocator keeping freed
// pages) is not the effect's, so the label does not creep while the view plays.
//
// The limit: 100 MB for the loaded effects together (kLimitMB), the budget of one material
// on the phones the materials are made for, which the warning box names ("单个效果超过100M").
// Only over it is the label red; crossing it shows the warning box once, and again only
// after the value fell below 60 MB (kRearmMB).
//
// The label reads "无效果" while no layer holds a loaded effect, "%d M" from 1 MB on, else
// "低于1M".
//
//   monitor.BeginLoad(layer, ResidentMemoryKB(), videoKB);  // just before the load
//   monitor.LoadDone(layer, loaded);
//   monitor.Check(ResidentMemoryKB(), videoKB, view.HasShownFrame(), &warn);  // every second
#include <array>
#include <string>

namespace Orvix {

// Resident memory in KB from the text of /proc/<pid>/status ("VmRSS:  1234 kB"); -1 when the
// line is missing or malformed.
long long ResidentMemoryKBFromStatus(const std::string& statusText);
// Resident memory of this process in KB from /proc/self/status; -1 when it cannot be read.
long long ResidentMemoryKB();

class MemoryMonitor {
public:
    static constexpr int kLayerCount = 3;
    static constexpr int kLimitMB = 100;
    static constexpr int kRearmMB = 60;

    // Nothing loaded, nothing measured.
    void Reset() { *this = MemoryMonitor(); }
    // The layer's configuration is about to load: the memory now is its starting point.
    void BeginLoad(int layer, long long residentKB, long long videoKB);
    // The load ended: a loaded layer is measured at the next tick after a drawn frame; a
    // failed one keeps what it held before (the view kept its previous configuration).
    void LoadDone(int layer, bool loaded);
    // The layer shows nothing any more.
    void ClearLayer(int layer);

    // One timer tick with the memory now; frameShown: the view has drawn a frame (of a
    // source). A pending load is measured at its second tick with a drawn frame. Returns the effects' MB; *warn is set when the
    // warning box is to be shown.
    int Check(long long residentKB, long long videoKB, bool frameShown, bool* warn);

    // A layer holds a loaded effect (measured or about to be).
    bool Monitoring() const;
    int EffectMB() const;
    bool OverLimit() const { return EffectMB() > kLimitMB; }
    std::string LabelText() const;

private:
    struct Layer {
        bool loaded = false;
        bool pending = false;
        long long startKB = 0;       // resident memory before the load
        long long startVideoKB = 0;  // the videos' memory then
        long long startedKB = 0;     // the pending load's start, until it is measured
        long long startedVideoKB = 0;
        long long effectKB = 0;
        int ticks = 0;               // timer ticks since the pending load
    };
    std::array<Layer, kLayerCount> mLayers{};
    bool mWarned = false;
};

}  // namespace Orvix
