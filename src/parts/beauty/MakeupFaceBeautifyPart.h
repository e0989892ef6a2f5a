#pragma once
// MakeupFaceBeautifyPart (type code 5; keywords "FB", "FACEBEAUTIFY", "FaceBeautify"):
// carries the settings of the whole-frame skin beautify and draws nothing itself. The
// suit's beautify road (BeautifyRoad.h) runs the composite of kind FBType with the
// strength Degree for it.
//
// Keys (after the base part's): "Degree" float, stored as value x 0.01 (80 gives 0.8;
// default 0), "FBType" int (0, 1 or 2 choose a composite; default 0).
// The part sorts before every other part: its Layer is -1 unless a "Layer" key says
// otherwise.
#include "engine/MakeupPart.h"

namespace Orvix {

class MakeupFaceBeautifyPart : public MakeupPart {
public:
    MakeupFaceBeautifyPart();
    ~MakeupFaceBeautifyPart() override;

    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    bool ReadConfig(const OVPugiDict& dict) override;

    float Degree() const { return mDegree; }
    void SetDegree(float degree) { mDegree = degree; }
    int32_t FBType() const { return mFBType; }
    void SetFBType(int32_t type) { mFBType = type; }

private:
    float mDegree = 0.0f;
    int32_t mFBType = 0;
};

}  // namespace Orvix
