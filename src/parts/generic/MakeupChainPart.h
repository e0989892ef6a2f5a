#pragma once
// MakeupChainPart: the trigger chain shared by the chain part kinds (a mixin beside the
// part class; the owner is the part it belongs to).
//
// Chain parts are grouped by "PartID" through one process-wide group map (GL thread only,
// no lock). An event that reaches a chain part shows (bit 4 of the word set) or hides
// (clear) the part and its whole group; the "TriggerChain" entry whose key equals the
// word names further groups, whose parts are restarted and shown (bit 0 clear) or hidden
// (bit 0 set). "Clock" limits the play time in frames (negative: no limit); when it has
// run out, every update hides the group and applies the entry of key 0.
// Keys: "PartID" int, "TriggerChain" array of "key, group, group, ..." texts (fewer than
//   2 numbers skipped; a repeated key replaces the earlier list), "ChainInitState" bool
//   (visibility after attach and reset), "Clock" int64 (-1), "NeedFace" bool.
// Example:
//   <key>PartID</key><string>1</string>
//   <key>TriggerChain</key><array><string>655376, 2</string></array>
//
// ChainPartBase<Part> below joins the mixin to a part kind: the chain kinds derive from it.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/MakeupPart.h"
#include "engine/MakeupSuit.h"

namespace Orvix {

class OVPugiDict;
class SuitFace;

class MakeupChainPart {
public:
    using GroupMap = std::map<int64_t, std::set<MakeupChainPart*>>;

    MakeupChainPart() = default;
    virtual ~MakeupChainPart();

    // Joins the group of the part id (0 or more) and sets the owner's visibility to the
    // initial state. A null owner does nothing.
    virtual void Attach(MakeupPart* owner);
    // Chain event from another part: the owner restarts, then shows (bit 0 clear) or
    // hides (bit 0 set).
    virtual void OnEvent(int64_t value);
    // Shows or hides the owner and its group by bit 4, then the chain step of the value.
    virtual void ApplyChainState(int64_t value);
    void ApplyStateToGroup(int64_t value);
    virtual void Reset();
    virtual void RegisterTriggers(SuitFace* face);
    virtual void UnregisterTriggers(SuitFace* face);
    // True while the part may go on playing; counts dtMs.
    virtual bool UpdateChainClock(float dtMs) = 0;
    virtual bool NeedFace() const { return mNeedFace; }
    virtual void AddChainEntry(int64_t key, std::vector<int64_t> groups);
    void LeaveGroup();

    // Reads the chain keys of a part's dictionary.
    void ReadChainConfig(const OVPugiDict& dict);

    // The process-wide group map.
    static GroupMap& Groups();

    int64_t PartId() const { return mPartId; }
    void SetPartId(int64_t id) { mPartId = id; }
    MakeupPart* ChainOwner() const { return mChainOwner; }
    const std::map<int64_t, std::vector<int64_t>>& ChainTable() const { return mChainTable; }
    bool InitialState() const { return mInitialState; }
    void SetInitialState(bool shown) { mInitialState = shown; }
    int64_t Clock() const { return mClock; }
    void SetClock(int64_t frames) { mClock = frames; }
    float ElapsedMs() const { return mElapsedMs; }
    void SetNeedFace(bool need) { mNeedFace = need; }

protected:
    MakeupChainPart(const MakeupChainPart&) = default;
    MakeupChainPart& operator=(const MakeupChainPart&) = default;

    // The clock step of UpdateChainClock for frames of framePeriodMs (0 or less: no
    // frame ever completes): counts dtMs, true while the frames played are below the clock.
    bool CountChainClock(float dtMs, float framePeriodMs);

    int64_t mPartId = -1;
    MakeupPart* mChainOwner = nullptr;
    std::map<int64_t, std::vector<int64_t>> mChainTable;
    bool mInitialState = false;
    int64_t mClock = -1;
    float mElapsedMs = 0.0f;
    bool mNeedFace = false;
};

// A part kind with a trigger chain: Part followed by the mixin, with the part operations
// the chain changes. While the owner suit is paused the part neither counts its clock nor
// reacts to events, and only then stops its sound (a part outside a suit is never
// paused). A hidden part ignores its own events. Update counts the clock and runs Part's
// update while the clock allows, else hides the group and applies the entry of key 0.
// ResetTrigger restarts Part, the visibility (initial state) and the clock. Prepare
// attaches the part (joins its group). The kind names its clock's frame period.
template <typename Part>
class ChainPartBase : public Part, public MakeupChainPart {
public:
    ~ChainPartBase() override {
        LeaveGroup();
        mChainOwner = nullptr;
    }

    void ClearRuntimeHandles() override {
        Part::ClearRuntimeHandles();
        mChainOwner = nullptr;
    }
    bool ReadConfig(const OVPugiDict& dict) override {
        Part::ReadConfig(dict);
        ReadChainConfig(dict);
        return true;
    }
    void Prepare() override {
        Part::Prepare();
        Attach(this);
    }
    void Update(float dtMs) override {
        if (OwnerPaused()) return;
        if (UpdateChainClock(dtMs)) Part::Update(dtMs);
        else ApplyChainState(0);
    }
    void OnEvent(uint32_t word) override {
        if (OwnerPaused() || !this->IsVisible()) return;
        Part::OnEvent(word);
        ApplyChainState(static_cast<int64_t>(static_cast<int32_t>(word)));
    }
    void RegisterTriggers(SuitFace* face) override {
        Part::RegisterTriggers(face);
        MakeupChainPart::RegisterTriggers(face);
    }
    void UnregisterTriggers(SuitFace* face) override {
        Part::UnregisterTriggers(face);
        MakeupChainPart::UnregisterTriggers(face);
    }
    void StopSound() override {
        if (OwnerPaused()) Part::StopSound();
    }
    void ResetTrigger() override {
        Part::ResetTrigger();
        this->SetVisible(mInitialState);
        mElapsedMs = 0.0f;
    }
    bool UpdateChainClock(float dtMs) override { return CountChainClock(dtMs, ChainFramePeriodMs()); }

protected:
    ChainPartBase() = default;
    ChainPartBase(const ChainPartBase&) = default;

    // The frame period (ms) of the clock: the animation's frame time.
    virtual float ChainFramePeriodMs() const = 0;
    bool OwnerPaused() const { return this->mOwner && this->mOwner->IsPaused(); }

private:
    // The chain event (int64) stays the mixin's; the part's own events take a word.
    using MakeupChainPart::OnEvent;
};

}  // namespace Orvix
