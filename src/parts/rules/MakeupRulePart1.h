#pragma once
// MakeupRulePart1 ("MPR1", type code 14): a static part whose material is a video. Until
// its Trigger word fires it loops the "interval" video; the trigger picks one of the
// "random" videos at random (the pick holds until ResetTrigger), loops it instead and
// plays the part's sound effect. Frames are placed like a static part's material.
//
// Keys (after the static part's): "IntervalPath" (path), "IntervalInfo" (int list),
//   "IntervalTime" (ms a frame of the interval video; 0 or less holds frame 0),
//   "VideoType" (decoder kind), "VideoFPS" (1..59, frame rate of the random videos;
//   others logged, 24 kept), "RandVideos" (array of dicts "RandVideoPaths" path,
//   "RandVideoInfo" int list).
// Example:
//   <dict><key>Type</key><string>MPR1</string><key>VideoType</key><string>2</string>
//   <key>IntervalPath</key><string>idle.png</string><key>IntervalTime</key><string>83</string>
//   <key>RandVideos</key><array><dict><key>RandVideoPaths</key><string>a.png</string>
//   </dict></array><key>Trigger</key><string>655360</string><key>LocateMethod</key>
//   <string>11</string><key>FilterType</key><string>0</string></dict>
// A trigger with no random videos is ignored; a missing decoder or one without frames
// shows nothing. Decoders come from the movie pool (shared between equal records).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "parts/generic/MakeupStaticPart.h"

namespace Orvix {

class MVideoDecoder;

class MakeupRulePart1 : public MakeupStaticPart {
public:
    using RandomFn = std::function<int()>;

    MakeupRulePart1();
    ~MakeupRulePart1() override;

    // Frame of a looping video after clockMs at frameTimeMs a frame; -1 without frames,
    // 0 for a frame time of 0 or less.
    static int64_t FrameIndex(float clockMs, float frameTimeMs, int64_t frameCount);

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    // The pick's random source draws from the part's own stream.
    void SetRandomStream(uint32_t stream) override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;

    bool SetVideoFPS(int fps);
    void SetRandom(RandomFn random) { mRandom = std::move(random); }

    int32_t VideoType() const { return mVideoType; }
    float RandFrameTimeMs() const { return mRandFrameTimeMs; }
    const std::string& IntervalPath() const { return mIntervalPath; }
    const std::vector<int32_t>& IntervalInfo() const { return mIntervalInfo; }
    float IntervalFrameTimeMs() const { return mIntervalFrameTimeMs; }
    const std::vector<std::string>& RandVideoPaths() const { return mRandVideoPaths; }
    const std::vector<std::vector<int32_t>>& RandVideoInfos() const { return mRandVideoInfos; }
    float IntervalClockMs() const { return mIntervalClockMs; }
    float RandClockMs() const { return mRandClockMs; }
    int32_t Chosen() const { return mChosen; }
    MVideoDecoder* IntervalDecoder() const { return mIntervalDecoder; }
    const std::vector<MVideoDecoder*>& RandDecoders() const { return mRandDecoders; }
    // Frame shown by the last Update (-1: none).
    int64_t ShownFrame() const { return mShownFrame; }

private:
    MakeupRulePart1(const MakeupRulePart1&) = default;
    MVideoDecoder* LoadVideo(const std::string& path, const std::vector<int32_t>& info);
    void ReleaseDecoders();

    int32_t mVideoType = 0;
    float mRandFrameTimeMs = 41.666668f;
    std::string mIntervalPath;
    std::vector<int32_t> mIntervalInfo;
    MVideoDecoder* mIntervalDecoder = nullptr;  // lent by the movie pool
    float mIntervalFrameTimeMs = 0.0f;
    std::vector<std::string> mRandVideoPaths;
    std::vector<std::vector<int32_t>> mRandVideoInfos;
    std::vector<MVideoDecoder*> mRandDecoders;  // lent by the movie pool
    float mIntervalClockMs = 0.0f;
    float mRandClockMs = 0.0f;
    int32_t mChosen = 0;
    int64_t mShownFrame = -1;
    RandomFn mRandom;
};

}  // namespace Orvix
