#pragma once
// CStrokeConfig1: one outline layer of the stroke part at run time. It is the stroke
// pass's StrokeLayer (material texture, colour) plus what the layer needs to produce them
// every frame: its current width, its configuration record and the decoders of its video
// materials.
//
// Construction (CreateFilter): width and colour from the record; a still material
// ("Path", IsDynamicMaterial off) is loaded into the material texture; with
// IsDynamicMaterial the four video materials (BeforeOnce, BeforeCircle,
// AfterOnce, AfterCircle) whose path is set are opened through the movie pool (not
// shared, looping). A "VideoFPS" of 0 or less is logged and 24 is used.
//
// Update(phase, t): plays the colour, width and material of the timeline (rules in
// StrokeKeyFrames.h) for the parts of the layer that are dynamic. Without a sequence for
// the time the material becomes a 1 x 1 transparent texture.
//
// Owns its material texture and its decoders (given back to the pool).
// GL thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "filters/StrokeLayer.h"
#include "parts/stroke/StrokeConfigRecord.h"
#include "parts/stroke/StrokeKeyFrames.h"

namespace Orvix {

class MVideoDecoder;
class MakeupStrokePart;

class CStrokeConfig1 : public StrokeLayer {
public:
    enum DecoderSlot { kBeforeOnce = 0, kBeforeCircle = 1, kAfterOnce = 2, kAfterCircle = 3, kSlotCount = 4 };

    CStrokeConfig1(const StrokeConfigRecord& record, const MakeupStrokePart* owner);
    virtual ~CStrokeConfig1();
    CStrokeConfig1(const CStrokeConfig1&) = delete;
    CStrokeConfig1& operator=(const CStrokeConfig1&) = delete;

    virtual void CreateFilter(const StrokeConfigRecord& record);

    // Colour, width and material of the timeline at t ms (each only when dynamic).
    void Update(StrokePhase phase, float t);
    void UpdateColor(StrokePhase phase, float t);
    void UpdateRange(StrokePhase phase, float t);
    void UpdateMaterial(StrokePhase phase, float t);
    // Rewinds every decoder.
    void ResetDecoders();

    float Range() const { return mRange; }
    int MaterialWidth() const { return mMaterialWidth; }
    int MaterialHeight() const { return mMaterialHeight; }
    const StrokeConfigRecord& Record() const { return mRecord; }
    MVideoDecoder* Decoder(int slot) const { return slot >= 0 && slot < kSlotCount ? mDecoders[slot] : nullptr; }

    // First (across) and second (up and down) reach of a width in texture coordinates for
    // a target of w x h: along the shorter side the range, along the other range x short
    // / long, so the outline is range x the shorter side wide in pixels both ways.
    static void SwellSteps(float range, int width, int height, float* first, float* second);

private:
    void OpenVideoMaterials();
    void ShowTransparent();
    static StrokeSequenceTiming Timing(const MVideoDecoder* decoder);

    float mRange = 0.0f;
    int mMaterialWidth = 0;
    int mMaterialHeight = 0;
    const MakeupStrokePart* mOwner = nullptr;
    StrokeConfigRecord mRecord;
    std::array<MVideoDecoder*, kSlotCount> mDecoders{};  // from the movie pool
};

}  // namespace Orvix
