#pragma once
// Per-photo face data of the still-image tool: the beautification parameters and up to ten
// face records (box, pupils, dense face), filled by the view after detection and read by
// the photo beautification.
#include <cstdint>

#include "nuvik/OvRectI.h"

namespace Orvix {

constexpr int kStillImageMaxFaces = 10;
constexpr int kStillImageDensePoints = 310;

// Switches and strengths of the photo beautification; the member defaults are the first
// preset (SetBeautyDefaults with preset false).
struct BeautyParams {
    float thinFace = 0.5f;
    float bigEyes = 0.5f;
    float teethWhiten = 0.3f;
    float brightEyes = 0.2f;
    float toneAdjust = 0.5f;
    float mouthTone = 0.8f;
    float darkCircles = 0.3f;
    float retouchBlend = 0.7f;
    int32_t skinTuneTable = 0;
    int32_t skinTuneStrength = 50;
    int32_t noseRecoverLow = -25;
    int32_t noseRecoverHigh = 45;
    bool overseasStyle = false;
    bool autoContrast = true;
    bool flashLut = false;
    bool fleckRemoval = true;
    bool fleckOption = false;
    bool skinLighten = false;
    bool skinRefine = true;
    bool selectiveColour = true;
    bool faceHighlight = true;
    bool toneLut = true;
    bool softRetouch = true;
    bool fineDetail = true;
    bool faceAnalysis = true;
};

// Writes every field of one of the two presets (false: home style, true: overseas style).
void SetBeautyDefaults(BeautyParams* params, bool preset);

struct StillImageFaceRecord {
    nuvik::OvRectI faceBox;
    float firstPupil[2] = {0.0f, 0.0f};
    float firstPupilRadius = 0.0f;
    float secondPupil[2] = {0.0f, 0.0f};
    float secondPupilRadius = 0.0f;
    float densePoints[kStillImageDensePoints][2] = {};
};

struct StillImageFaceInfo {
    BeautyParams beautyParams;
    StillImageFaceRecord faces[kStillImageMaxFaces];
    int32_t faceCount = 0;
};

}  // namespace Orvix
