#pragma once
// Where the live view finds the files it opens at creation.
//
// The view names its files as the material packages of the desktop tool do ("Model/...",
// "BGSkyBox/mask_00000.png", "MakeUpMaterial/SmallPartPlist/..."); they are looked up
// under two roots:
//   modelRoot     the tracking networks fetched by scripts/fetch: the face detector and
//                 mesh (face_detection_front_128x128.onnx, face_landmark.onnx), the person
//                 segmentation (selfie_segmentation.onnx, and for landscape frames
//                 selfie_segmentation_landscape.onnx, without which they use the first)
//                 and the hand tracker's two networks (palm_detection_lite.onnx,
//                 hand_landmark_lite.onnx);
//   resourceRoot  the resource images and part lists ("BGSkyBox/mask_00000.png",
//                 "MakeUpMaterial/SmallPartPlist/MakeUpPart/...").
// A missing file is logged with its full path and the feature it serves stays off.
// faceScript, when set, makes the face tracker play that face script
// (tracking/ScriptedFaceTracker.h) instead of running the networks.
#include <string>

namespace Orvix {

struct LiveViewOptions {
    std::string modelRoot;
    std::string resourceRoot;
    std::string faceScript;

    // modelRoot = <source tree>/models, resourceRoot = <source tree>/resources, or the
    // folders named by $OV_MODEL_ROOT and $OV_RESOURCE_ROOT when set.
    static LiveViewOptions Defaults();
};

}  // namespace Orvix
