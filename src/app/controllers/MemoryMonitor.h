#pragma once
// The real-time dialog's memory label: how much memory the loaded effects take.
//
// What it measures: the growth of the process's resident memory over each layer's load
// (makeup, background, filter): the resident memory just before the layer's configuration
// loads against the resident memory at the second timer tick after the load (a second or
// more of frames drawn with it, by when the effect's pictures, textures and buffers are made;
// later when the view has not drawn a frame yet). That growth (less what videos opened in
// between took, never below zero) is the layer's effect memory; it stays as measured until
// the layer loads again or is cleared. What the rest of the program does afterwards
// (trackers and decoders warming up, caches) is not the effect's, so the label does not
// creep while the view plays.
//
// Each layer is charged its own growth only:
//  - Another layer that loads while a layer's measure is pending ends that measure: the
//    growth up to the other load's start is the pending layer's, what comes after is the
//    other's. Two layers loaded within one measuring window are never both charged the
//    same growth; together they read what the two loads took.
//  - A layer loaded over an effect it held frees that effect during the load, so the
//    growth it shows is the new effect less the old one: the old one's measure is added
//    back, and the same material reads the same whether it replaces an effect or not.
//  - The resident memory is read with the allocator's free pages handed back first
//    (ResidentMemoryKB), so pages an earlier effect freed and the allocator kept do not
//    hide the next load's growth.
//
// The limit: 100 MB for the loaded effects together (kLimitMB), the budget of one material
// on the phones the materials are made for. The warning box says what is measured: the
// loaded effects together over 100 MB. Only over it is the label red; crossing it shows the
// warning box once, and again only after the value fell below 60 MB (kRearmMB). The box
// keeps the effects or removes the last loaded one (LastLoadedLayer).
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
// Resident memory of this process in KB from /proc/self/status, read after the allocator
// handed its free pages back to the system (malloc_trim); -1 when it cannot be read.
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
    // The layer whose effect was loaded last among those that hold one; -1 for none.
    int LastLoadedLayer() const;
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
        long long replacedKB = 0;    // the effect the pending load freed, added to its growth
        int ticks = 0;               // timer ticks since the pending load
        unsigned long long order = 0;  // when it was loaded (larger: later)
    };
    // The growth of layer l from its start to a resident memory and videos' memory (less
    // than zero when the load freed more than it took).
    static long long Growth(const Layer& l, long long residentKB, long long videoKB);
    std::array<Layer, kLayerCount> mLayers{};
    unsigned long long mLoads = 0;
    bool mWarned = false;
};

}  // namespace Orvix
