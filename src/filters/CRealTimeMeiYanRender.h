#pragma once
// CRealTimeMeiYanRender: the real-time beautify composite of FBType 0. Blur stage COVFilterGaussianBlur
// (blur scale 1.0), final stage COVFilterBeautifyFace2; the road of BeautifyComposite.h.
//
// Degree: SetDegreeWithCurves sets the composite's degree and keeps the final stage's
// degree equal to it, rebuilding the curve textures only when the value changes.
#include "filters/BeautifyComposite.h"
#include "filters/COVFilterGaussianBlur.h"
#include "filters/COVFilterBeautifyFace2.h"

namespace Orvix {

class CRealTimeMeiYanRender : public BeautifyComposite<COVFilterGaussianBlur, COVFilterBeautifyFace2> {
public:
    void SetDegreeWithCurves(float degree);
};

}  // namespace Orvix
