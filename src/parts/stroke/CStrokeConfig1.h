#pragma once
// CStrokeConfig1: one outline layer of the stroke part at run time. It is the stroke
// pass's StrokeLayer (swollen mask, material texture, colour) plus what the layer needs
// to produce them every frame: its swell pass, its current width, its configuration
// record and the decoders of its video materials.
//
// Construction (CreateFilter): width and colour from the record; a still material
// ("Path", IsDynamicMaterial off) is loaded into the material texture; the swell pass is
// made; with IsDynamicMaterial the four video materials (BeforeOnce, BeforeCircle,
// AfterOnce, AfterCircle) whose path is set are opened through the movie pool (not
// shared, looping). A "VideoFPS" of 0 or less is logged and 24 is used.
//
// Update(phase, t): plays the colour, width and material of the timeline (rules in
// StrokeKeyFrames.h) for the parts of the layer that are dynamic. Without a sequence for
// the time the material becomes a 1 x 1 transparent texture.
//
// Owns its swell pass, its material texture and its decoders (given back to the pool).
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
class SVFilterFabbySwell;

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

    // Swells the mask (480 x 480) by the layer's width for a target of w x h; the result
    // is swellTexture (0 when the pass failed). maskSerial numbers the mask's contents
    // (a new number whenever its pixels change): with the mask, its serial, its size and
    // the layer's steps those of the last successful run, that run's result is kept
    // instead of drawn again. Serial 0 swells on every call.
    void Swell(GLuint maskTexture, int maskWidth, int maskHeight, int targetWidth, int targetHeight,
               uint64_t maskSerial = 0);
    // Swell passes drawn so far (calls that reused the last result not counted).
    uint64_t SwellRuns() const { return mSwellRuns; }

    float Range() const { return mRange; }
    int MaterialWidth() const { return mMaterialWidth; }
    int MaterialHeight() const { return mMaterialHeight; }
    const StrokeConfigRecord& Record() const { return mRecord; }
    MVideoDecoder* Decoder(int slot) const { return slot >= 0 && slot < kSlotCount ? mDecoders[slot] : nullptr; }
    SVFilterFabbySwell* SwellPass() const { return mSwellPass.get(); }

    // First (across) and second (up and down) swell steps in texture coordinates for a
    // target of w x h: the step along the shorter side is the range, the other range x
    // short / long, so the outline is range x the shorter side wide in pixels both ways.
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
    std::unique_ptr<SVFilterFabbySwell> mSwellPass;
    // What the last successful swell was drawn from (see Swell).
    struct SwellKey {
        GLuint mask = 0;
        int width = 0;
        int height = 0;
        uint64_t serial = 0;
        float first = 0.0f;
        float second = 0.0f;
        bool operator==(const SwellKey& o) const {
            return mask == o.mask && width == o.width && height == o.height && serial == o.serial &&
                   first == o.first && second == o.second;
        }
    };
    SwellKey mSwellKey;
    uint64_t mSwellRuns = 0;
    std::array<MVideoDecoder*, kSlotCount> mDecoders{};  // from the movie pool
};

}  // namespace Orvix
