#pragma once
// CRealTimeMeiYanRender2: the real-time beautify composite of FBType 2. Blur stage
// COVFilterGaussian2 (bilateral at 640 x 360, distance normalisation 2.746), final stage
// COVFilterGaussian2Mask; the road of BeautifyComposite.h. Every run copies the degree
// into the skin-mask stage's filter opacity.
#include "filters/BeautifyComposite.h"
#include "filters/COVFilterGaussian2.h"
#include "filters/COVFilterGaussian2Mask.h"

namespace Orvix {

class CRealTimeMeiYanRender2 : public BeautifyComposite<COVFilterGaussian2, COVFilterGaussian2Mask> {
protected:
    void PrepareFinalStage() override;
};

}  // namespace Orvix
