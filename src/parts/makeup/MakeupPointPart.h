#pragma once
// MakeupPointPart: the 77 tracked landmarks of a face drawn as points in one colour, to
// show the tracking result ("Type" "PR", "PointRender"; base type code -1).
//
// Inputs:  the suit's render target (front texture = picture so far), the face's 77
//          landmarks in frame pixels.
// Output:  points 3 pixels wide in the colour drawn onto the back texture (which holds
//          the picture the suit laid there); nothing else is written.
// Keys (after the base part's):
//   "ORGBA"  "opacity, r, g, b, a" (0..255), padded with 1 to five values; the colour is
//            values 1..3 / 255 (default black); the opacity and alpha are not used
// Values that are not numbers are logged naming the material file.
// Example:
//   <key>Type</key><string>PR</string><key>ORGBA</key><string>100, 0, 255, 0, 255</string>
// A clone keeps the colour only: trigger, layer and sound settings start from the
// defaults. GL thread only.
#include <memory>

#include "engine/MakeupPart.h"

namespace Orvix {

class SVFilterPoint;

class MakeupPointPart : public MakeupPart {
public:
    MakeupPointPart();
    ~MakeupPointPart() override;

    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    const float* Colour() const { return mColour; }
    SVFilterPoint* Pass() const { return mPointFilter.get(); }

private:
    float mColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::unique_ptr<SVFilterPoint> mPointFilter;
};

}  // namespace Orvix
