#pragma once
// MakeupStrokePart ("Stroke", type code 16): outlines around the person of the
// segmentation mask, all layers composed over the frame in one pass.
//
// Inputs:  the suit's double buffer (first texture: the picture so far) and the
//          installed segmentation state (SegmentationState): nothing is drawn unless it
//          is usable (processing object, live input mask, mask size >= 1, live mask).
// Output:  the second texture; the suit lays it on the first inside the part's quad,
//          which covers the render rectangle.
// Per frame: the distance to the person's edge is built from the processed mask at the
//          mask's resolution (MaskDistanceField; kept while the mask's serial and the
//          frame's aspect stay), then SVFilterStrokeField draws the layers over the
//          frame, each where the distance is below its width (a fraction of the frame's
//          shorter side, the same reach across and up and down), layer 0 next to the
//          person, and the person back on top. The layers' edges are as soft as the
//          processed mask's edge (EdgeWidth). No per-layer pass: the cost depends neither
//          on the widths nor on the frame's size beyond the one frame pass, which copies
//          the frame and draws only the tiles where the widest layer can show
//          (MaskDistanceField::BandRegions). Up to three layers, the mask and the layers'
//          coverages come in one texture made with the field (SetFieldCoverage).
// Timing:  untriggered the layers play their Before timelines on beforeTime, after the
//          trigger fired their After timelines on afterTime (StrokeKeyFrames.h);
//          ResetTrigger puts both times to 0 and rewinds the videos, without touching the
//          trigger state. Setting the trigger word does not show or hide the part.
// Keys:    StrokeConfigRecord.h. Ease curves: Bezier curves by id, the first table entry
//          of an id wins; 2, 3, 4 points give the line, quadratic and cubic, other
//          counts the general curve. An ease id without a curve is logged and x is used.
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "engine/MakeupPart.h"
#include "parts/stroke/CStrokeConfig1.h"
#include "parts/stroke/StrokeConfigRecord.h"

namespace Orvix {

class Bezier;
class MaskDistanceField;
class SVFilterStrokeField;

class MakeupStrokePart : public MakeupPart {
public:
    MakeupStrokePart();
    ~MakeupStrokePart() override;

    // A copy holds the configuration and the clocks only; Prepare makes its own pass,
    // layers and curves, so there are no shared handles to forget.
    void ClearRuntimeHandles() override {}
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsSegmentationMask() const override { return true; }
    bool NeedsMaskDistanceField() const override { return true; }
    // Makes the stroke pass, one CStrokeConfig1 per record and the ease curves.
    void Prepare() override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void ResetTrigger() override;
    void SetTrigger(uint32_t word) override;

    // y of the curve of that id at x (tolerance 0.001); x for an id without a curve
    // (logged "MakeupStrokePart::GetEaseFunctionValue: Ease function id %d is not found!").
    float GetEaseFunctionValue(int32_t id, float x) const;

    const std::vector<StrokeConfigRecord>& Records() const { return mRecords; }
    const std::vector<EaseCurveEntry>& EaseEntries() const { return mEaseEntries; }
    int ConfigCount() const { return mConfigCount; }
    CStrokeConfig1* Config(int i) const { return i >= 0 && i < mConfigCount ? mConfigs[i].get() : nullptr; }
    const Bezier* EaseCurve(int32_t id) const;
    float BeforeTimeMs() const { return mBeforeTimeMs; }
    float AfterTimeMs() const { return mAfterTimeMs; }
    SVFilterStrokeField* StrokePass() const { return mStrokePass.get(); }
    // Up to three layers: the mask and the layers' coverages come in one texture made
    // with the distance field (MaskDistanceField::UpdateCoverage), so the frame pass reads
    // one texture for them (on by default; off: the pass's own road).
    void SetFieldCoverage(bool on) { mFieldCoverage = on; }
    bool FieldCoverage() const { return mFieldCoverage; }
    // Layers that are all colours are laid over black with the distance field at the
    // mask's size (MaskDistanceField::UpdateComposite) and the frame pass only lays that
    // texture on the frame (on by default; off: the roads above).
    void SetFieldComposite(bool on) { mFieldComposite = on; }
    bool FieldComposite() const { return mFieldComposite; }
    // The distance to the person's edge of the last frame drawn (null before Prepare).
    const MaskDistanceField* DistanceField() const { return mField.get(); }

    // Half width of the layers' soft edge for a frame of w x h, in units of its shorter
    // side: the processed mask's edge (its last blur, over the chain's square work size)
    // measured in the frame's pixels, averaged over the two directions.
    static float EdgeWidth(int width, int height);

    // Builds the curve of an ease entry by its point count (null for no points).
    static std::unique_ptr<Bezier> BuildEaseCurve(const EaseCurveEntry& entry);

    // Configuration, clocks and base fields; no runtime object (Clone prepares it).
    MakeupStrokePart(const MakeupStrokePart& other);
    MakeupStrokePart& operator=(const MakeupStrokePart&) = delete;

private:
    void ReleaseRuntime();

    std::unique_ptr<SVFilterStrokeField> mStrokePass;
    std::unique_ptr<MaskDistanceField> mField;
    std::vector<float> mRanges;  // the layers' widths of this frame, for the pass
    bool mFieldCoverage = true;
    bool mFieldComposite = true;
    std::vector<float> mColors;  // the drawn layers' colours of this frame (r, g, b, a each)
    std::vector<StrokeConfigRecord> mRecords;
    std::vector<std::unique_ptr<CStrokeConfig1>> mConfigs;
    std::vector<const StrokeLayer*> mLayerPointers;  // into mConfigs, for the pass
    int mConfigCount = 0;
    std::vector<EaseCurveEntry> mEaseEntries;
    std::map<int32_t, std::unique_ptr<Bezier>> mEaseCurves;
    float mBeforeTimeMs = 0.0f;
    float mAfterTimeMs = 0.0f;
    std::string mConfigFile;
};

}  // namespace Orvix
