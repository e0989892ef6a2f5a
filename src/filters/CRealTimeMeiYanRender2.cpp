/*
 * Hands the composite's current degree to the mask stage as its opacity.
 */
#include "filters/CRealTimeMeiYanRender2.h"

namespace Orvix {

void CRealTimeMeiYanRender2::PrepareFinalStage() { mFinal.SetFilterOpacity(mDegree); }

}  // namespace Orvix
