#pragma once
// CSolvaneMeiyan: the real-time beautify composite of FBType 1. Blur stage COVFilterGaussianBlur
// (blur scale 1.0), final stage COVFilterBeautifyFaceMakeup; the road of BeautifyComposite.h.
//
// Degree: SetDegreeWithCurves sets the composite's degree and keeps the final stage's
// degree equal to it, rebuilding the curve textures only when the value changes.
#include "filters/BeautifyComposite.h"
#include "filters/COVFilterGaussianBlur.h"
#include "filters/COVFilterBeautifyFaceMakeup.h"

namespace Orvix {

class CSolvaneMeiyan : public BeautifyComposite<COVFilterGaussianBlur, COVFilterBeautifyFaceMakeup> {
public:
    void SetDegreeWithCurves(float degree);
};

}  // namespace Orvix
