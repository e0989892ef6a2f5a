/*
 * Fills the beautification parameters with one of two presets; it starts from a fresh
 * BeautyParams, so fields not set here get their member defaults.
 */
#include "photo/algorithms/StillImageFaceInfo.h"

namespace Orvix {

void SetBeautyDefaults(BeautyParams* params, bool preset) {
    if (params == nullptr) return;
    BeautyParams p;
    p.thinFace = preset ? 0.2f : 0.5f;
    p.bigEyes = preset ? 0.2f : 0.5f;
    p.noseRecoverLow = preset ? 0 : -25;
    p.noseRecoverHigh = preset ? 0 : 45;
    p.overseasStyle = preset;
    p.selectiveColour = !preset;
    p.faceHighlight = !preset;
    p.faceAnalysis = true;
    *params = p;
}

}  // namespace Orvix
