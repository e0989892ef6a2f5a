#pragma once
// MakeupFaceliftPart (type code 4): asks the suit to reshape faces. It draws nothing
// itself; the suit's face-lift road hands its reshape type id and parameters, per selected
// face, to the suit's CGLFaceLiftPreview.
//
// Keys (after the base keys; numbers are read by their leading number and list values
// item by item, items separated by ',', ';' or blanks; text left out is logged, see
// ReshapeKeyReader.h):
//   "FacemeshType"       int     reshape type id (-1: none)
//   "FacemeshParameters" floats  the type's parameters (element 0 the strength)
//   "LiftControlType"    int     lift-control channel 0..7 of the suit that drives
//                                chosen parameters (-1: none; others count as disabled)
//   "ControlPosition"    ints    parameter indices the channel overrides
//   "ControlRange"       floats  (c0, c1) per controlled entry (default 0, 1)
//   "ValueRange"         floats  (out0, out1) per controlled entry (default 0, 1)
//   "Power"              floats  exponent per controlled entry (default 1)
//   "Scale"              floats  multipliers of the 25 pull weights of type 2199
//                                (1 or 25 values; none: the built-in table)
//   "Degree"             percent stored x 0.01 (kept per channel; no renderer reads it)
// Example:
//   <key>Type</key><string>FACELIFT</string>
//   <key>FacemeshType</key><string>1104</string>
//   <key>FacemeshParameters</key><string>1.0</string>
//
// Prepare derives the parameters handed to the renderer from the configured ones (type
// 2199 with 51 values: pull weights 1..25 scaled), so preparing again never compounds.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/MakeupPart.h"

namespace Orvix {

class MakeupFaceliftPart : public MakeupPart {
public:
    static constexpr int kChannelCount = 8;

    MakeupFaceliftPart();
    ~MakeupFaceliftPart() override;

    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    // Hidden: the degree table is cleared; visible: Prepare again.
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget*, SuitFace*) override {}

    // The parameters for one frame with lift control: a copy of the prepared parameters
    // with the controlled entries mapped from the channel value x.
    std::vector<float> MapLiftControl(float x) const;

    int32_t LiftControlType() const { return mLiftControlType; }
    float Degree() const { return mDegree; }
    const float* DegreeTable() const { return mDegreeTable; }
    int32_t FacemeshType() const { return mFacemeshType; }
    const std::vector<float>& FacemeshParameters() const { return mFacemeshParameters; }
    const std::vector<float>& ConfiguredParameters() const { return mConfiguredParameters; }
    const std::vector<int32_t>& ControlPosition() const { return mControlPosition; }
    const std::vector<float>& ValueRange() const { return mValueRange; }
    const std::vector<float>& ControlRange() const { return mControlRange; }
    const std::vector<float>& Scale() const { return mScale; }
    const std::vector<float>& Power() const { return mPower; }

    // The built-in pull-weight multipliers of type 2199 (25 values).
    static const float* DefaultPullWeightScale();

private:
    int32_t mLiftControlType = -1;
    float mDegree = 0.0f;
    float mDegreeTable[kChannelCount] = {};
    int32_t mFacemeshType = -1;
    std::vector<float> mFacemeshParameters;    // handed to the renderer
    std::vector<float> mConfiguredParameters;  // as the material gives them
    std::vector<int32_t> mControlPosition;
    std::vector<float> mValueRange;
    std::vector<float> mControlRange;
    std::vector<float> mScale;
    std::vector<float> mPower;
};

}  // namespace Orvix
