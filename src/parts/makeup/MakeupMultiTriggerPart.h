#pragma once
// MakeupMultiTriggerPart: an animated part with a list of sequences that shows the next
// one on every trigger event, in order, wrapping at the end ("Type" "Triggers",
// "MultiTrigger"; type code 20).
//
// Only one list steps: the loop ("circle") list when it has entries, else the once list;
// the other kind of sequence stays the one the animated part's own keys configured.
// Prepare shows the first entry; every frame in which a trigger event arrived (the event
// flag is set when Update runs) moves to the next. An empty path keeps the previous
// sequence for that step, but the index still advances; a path without an info group
// at its position gets an empty info list.
// Keys: the animated part's (see parts/generic/MakeupAnnimatedPart.h), then
//   "VideoCirclePaths", "VideoOncePaths"  paths separated by ',' or ';', each resolved
//                                         against the material folder
//   "VideoCircleInfos", "VideoOnceInfos"  one int list per path: groups separated by ';',
//                                         values by ','
// Example:
//   <key>Type</key><string>MultiTrigger</string><key>VideoType</key><string>2</string>
//   <key>VideoCirclePaths</key><string>a.png;b.png;c.png</string>
//   <key>VideoCircleInfos</key><string>1,4,1,4;1,4,1,4;1,2,1,2</string>
// GL thread only.
#include <memory>
#include <string>
#include <vector>

#include "parts/generic/MakeupAnnimatedPart.h"

namespace Orvix {

class MakeupMultiTriggerPart : public MakeupAnnimatedPart {
public:
    MakeupMultiTriggerPart();
    ~MakeupMultiTriggerPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;

    virtual void AddCirclePath(const std::string& path) { mCirclePaths.push_back(path); }
    virtual void AddCircleInfo(const std::vector<int32_t>& info) { mCircleInfos.push_back(info); }
    virtual void AddOncePath(const std::string& path) { mOncePaths.push_back(path); }
    virtual void AddOnceInfo(const std::vector<int32_t>& info) { mOnceInfos.push_back(info); }
    virtual void SelectNextSequence();

    int32_t SequenceIndex() const { return mSequenceIndex; }
    const std::vector<std::string>& CirclePaths() const { return mCirclePaths; }
    const std::vector<std::vector<int32_t>>& CircleInfos() const { return mCircleInfos; }
    const std::vector<std::string>& OncePaths() const { return mOncePaths; }
    const std::vector<std::vector<int32_t>>& OnceInfos() const { return mOnceInfos; }

protected:
    MakeupMultiTriggerPart(const MakeupMultiTriggerPart&) = default;

private:
    int32_t mSequenceIndex = 0;
    std::vector<std::string> mCirclePaths;
    std::vector<std::vector<int32_t>> mCircleInfos;
    std::vector<std::string> mOncePaths;
    std::vector<std::vector<int32_t>> mOnceInfos;
};

}  // namespace Orvix
