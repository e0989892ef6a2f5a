/*
 * Passes a degree to the composite and on to its final stage.
 */
#include "filters/CRealTimeMeiYanRender.h"

namespace Orvix {

void CRealTimeMeiYanRender::SetDegreeWithCurves(float degree) {
    SetDegree(degree);
    if (mFinal.Degree() != degree) {
        // Stored first, because UpdateCurveTextures takes no argument for the degree.
        mFinal.SetDegree(degree);
        mFinal.UpdateCurveTextures();
    }
}

}  // namespace Orvix
