#include "app/controllers/MemoryMonitor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <malloc.h>

#include "shell/UiText.h"

namespace Orvix {

long long ResidentMemoryKBFromStatus(const std::string& statusText) {
    std::istringstream in(statusText);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmRSS:") != 0) continue;
        const char* text = line.c_str() + 6;
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (end == text || value < 0) return -1;
        while (*end == ' ' || *end == '\t') ++end;
        if (std::string(end).compare(0, 2, "kB") != 0) return -1;
        return value;
    }
    return -1;
}

long long ResidentMemoryKB() {
    // Pages the allocator keeps after an effect freed them count in the resident memory
    // until they are reused: handed back first, the reading is what is in use.
    malloc_trim(0);
    std::ifstream in("/proc/self/status");
    if (!in) return -1;
    std::ostringstream text;
    text << in.rdbuf();
    return ResidentMemoryKBFromStatus(text.str());
}

void MemoryMonitor::BeginLoad(int layer, long long residentKB, long long videoKB) {
    if (layer < 0 || layer >= kLayerCount) return;
    Layer& l = mLayers[static_cast<size_t>(layer)];
    l.startedKB = residentKB < 0 ? -1 : residentKB;
    l.startedVideoKB = videoKB;
}

long long MemoryMonitor::Growth(const Layer& l, long long residentKB, long long videoKB) {
    return residentKB - l.startKB - std::max(0LL, videoKB - l.startVideoKB);
}

void MemoryMonitor::LoadDone(int layer, bool loaded) {
    if (layer < 0 || layer >= kLayerCount || !loaded) return;
    Layer& l = mLayers[static_cast<size_t>(layer)];
    const bool measurable = l.startedKB >= 0;
    if (measurable) {
        // Another layer's pending measure ends where this load started: what came before is
        // its own, what comes after is this load's.
        for (Layer& other : mLayers) {
            if (&other == &l || !other.pending) continue;
            other.pending = false;
            other.effectKB = std::max(0LL, Growth(other, l.startedKB, l.startedVideoKB) + other.replacedKB);
        }
    }
    // The effect this layer held is freed by the load: its growth shows the new effect less
    // that one, which is added back at the measure.
    // A pending measure of the layer counts what its effect took up to this load.
    const long long replaced =
        l.pending && measurable ? std::max(0LL, Growth(l, l.startedKB, l.startedVideoKB) + l.replacedKB) : l.effectKB;
    l.loaded = true;
    l.pending = measurable;
    l.startKB = l.startedKB;
    l.startVideoKB = l.startedVideoKB;
    l.replacedKB = replaced;
    l.effectKB = 0;
    l.ticks = 0;
    l.order = ++mLoads;
}

void MemoryMonitor::ClearLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount) return;
    mLayers[static_cast<size_t>(layer)] = Layer();
}

int MemoryMonitor::Check(long long residentKB, long long videoKB, bool frameShown, bool* warn) {
    if (warn) *warn = false;
    if (residentKB >= 0 && frameShown) {
        for (Layer& l : mLayers) {
            if (!l.pending || ++l.ticks < 2) continue;
            l.pending = false;
            l.effectKB = std::max(0LL, Growth(l, residentKB, videoKB) + l.replacedKB);
        }
    }
    const int mb = EffectMB();
    if (mb < kRearmMB) mWarned = false;
    if (mb > kLimitMB && !mWarned) {
        mWarned = true;
        if (warn) *warn = true;
    }
    return mb;
}

bool MemoryMonitor::Monitoring() const {
    return std::any_of(mLayers.begin(), mLayers.end(), [](const Layer& l) { return l.loaded; });
}

int MemoryMonitor::LastLoadedLayer() const {
    int last = -1;
    for (int i = 0; i < kLayerCount; ++i) {
        const Layer& l = mLayers[static_cast<size_t>(i)];
        if (l.loaded && (last < 0 || l.order > mLayers[static_cast<size_t>(last)].order)) last = i;
    }
    return last;
}

int MemoryMonitor::EffectMB() const {
    long long kb = 0;
    for (const Layer& l : mLayers) kb += l.effectKB;
    return static_cast<int>(kb / 1024);
}

std::string MemoryMonitor::LabelText() const {
    if (!Monitoring()) return UiText(TextId::MemoryNoEffect);
    const int mb = EffectMB();
    if (mb < 1) return UiText(TextId::MemoryUnder1M);
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d M", mb);
    return buffer;
}

}  // namespace Orvix
