/*
 * Links parts into numbered groups so that an event on one part can show, hide or restart others.
 * Attach ties this object to its part and enters it in a group map shared by all instances.
 * ApplyChainState sets the part and its own group, then uses the chain table to restart the linked
 * groups through OnEvent. The map holds raw pointers, so an object must leave its group before it
 * dies.
 */
#include "parts/generic/MakeupChainPart.h"

#include <cmath>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/ValueListParser.h"
#include "engine/MakeupPart.h"
#include "engine/SuitFace.h"

namespace Orvix {

MakeupChainPart::GroupMap& MakeupChainPart::Groups() {
    static GroupMap sGroups;
    return sGroups;
}

MakeupChainPart::~MakeupChainPart() {
    LeaveGroup();
    mChainOwner = nullptr;
}

void MakeupChainPart::Attach(MakeupPart* owner) {
    if (!owner) return;
    mChainOwner = owner;
    // A negative id means no group: such a part still follows its own events but cannot be reached
    // through a chain.
    if (mPartId >= 0) Groups()[mPartId].insert(this);
    owner->SetVisible(mInitialState);
}

void MakeupChainPart::LeaveGroup() {
    if (mPartId < 0) return;
    auto it = Groups().find(mPartId);
    if (it != Groups().end()) it->second.erase(this);
}

void MakeupChainPart::OnEvent(int64_t value) {
    if (!mChainOwner) return;
    // The reset comes first so that the visibility taken from the event has the last word. An even
    // value shows the part, an odd one hides it.
    mChainOwner->ResetTrigger();
    mChainOwner->SetVisible((value & 1) == 0);
}

void MakeupChainPart::ApplyChainState(int64_t value) {
    if (!mChainOwner) return;
    mChainOwner->SetVisible((value & 16) != 0);
    ApplyStateToGroup(value);
}

// Bit 16 decides the own group, while the whole value is the table key and is passed on. Value 17
// shows the own group but hides the linked ones, because their OnEvent tests the lowest bit. A
// part without a group returns before its table is read.
void MakeupChainPart::ApplyStateToGroup(int64_t value) {
    const bool show = (value & 16) != 0;
    GroupMap& groups = Groups();
    if (mPartId < 0) return;
    auto own = groups.find(mPartId);
    if (own == groups.end()) return;
    for (MakeupChainPart* member : own->second)
        if (member->mChainOwner) member->mChainOwner->SetVisible(show);
    auto entry = mChainTable.find(value);
    if (entry == mChainTable.end()) return;
    for (int64_t g : entry->second) {
        auto group = groups.find(g);
        if (group == groups.end()) continue;
        // A copy: restarting a part never changes membership, but stay safe if it did.
        const std::vector<MakeupChainPart*> members(group->second.begin(), group->second.end());
        for (MakeupChainPart* member : members) member->OnEvent(value);
    }
}

void MakeupChainPart::Reset() {
    mElapsedMs = 0.0f;
    if (mChainOwner) mChainOwner->SetVisible(mInitialState);
}

void MakeupChainPart::RegisterTriggers(SuitFace* face) {
    if (!face || !mChainOwner) return;
    // Table keys double as event words, so keys of zero or less get no binding. Unregistering
    // walks the same table, which must not change in between or bindings would be left behind.
    for (const auto& entry : mChainTable)
        if (entry.first > 0) face->AddBinding(static_cast<uint32_t>(entry.first), mChainOwner);
}

void MakeupChainPart::UnregisterTriggers(SuitFace* face) {
    if (!face || !mChainOwner) return;
    for (const auto& entry : mChainTable)
        if (entry.first > 0) face->RemoveBinding(static_cast<uint32_t>(entry.first), mChainOwner);
}

bool MakeupChainPart::CountChainClock(float dtMs, float framePeriodMs) {
    // A negative clock never runs out. With a clock of 10 and 40 ms frames, 399 ms is still 9
    // frames and returns true; 400 ms returns false.
    if (mClock < 0) return true;
    mElapsedMs += dtMs;
    const double frames = framePeriodMs > 0.0f ? std::floor(mElapsedMs / framePeriodMs) : 0.0;
    return frames < static_cast<double>(mClock);
}

void MakeupChainPart::AddChainEntry(int64_t key, std::vector<int64_t> groups) {
    // A repeated key replaces the earlier group list.
    mChainTable[key] = std::move(groups);
}

void MakeupChainPart::ReadChainConfig(const OVPugiDict& dict) {
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "PartID") {
            mPartId = static_cast<int64_t>(value.ToInt());
        } else if (key == "TriggerChain") {
            const OVPugiArray* array = value.ToArray();
            if (!array) continue;
            for (int i = 0; i < array->Count(); ++i) {
                const OVPugiDict* element = array->At(i);
                if (!element) continue;
                std::vector<int64_t> numbers;
                ParseInt64List(element->GetValue(), &numbers);
                // The first number is the event value and the rest are groups, so "16,3,5" links
                // value 16 to groups 3 and 5. A lone number has no target and is skipped.
                if (numbers.size() < 2) continue;
                AddChainEntry(numbers[0], std::vector<int64_t>(numbers.begin() + 1, numbers.end()));
            }
        } else if (key == "ChainInitState") {
            mInitialState = value.ToBool();
        } else if (key == "Clock") {
            mClock = value.ToInt64();
        } else if (key == "NeedFace") {
            mNeedFace = value.ToBool();
        }
    }
}

}  // namespace Orvix
