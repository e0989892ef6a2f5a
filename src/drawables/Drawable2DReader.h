#pragma once
// ReadDrawable2D: builds one 2D drawable from its material dictionary.
//
// "Type" chooses the class (exact, case-sensitive): "Drawable2D" (kind 0), "Label" (1),
// "AnimatedDrawable2D" (2), "FaceDrawable" (FaceAnimatedDrawable with a still image, 3),
// "FaceAnimatedDrawable" (4), "MotionDrawable" (5). Then the class keys and the keys of
// every drawable:
//   Label:    "TextRegion" "%f,%f,%f,%f" (numbers missing keep the default region),
//             "Text", "TextShowMode" (1 portrait, 2 landscape, 3 both)
//   sequence: "VideoFPS" (> 0; else logged and 24 kept), "VideoType", "VideoInfo" list
//   face:     "MaskPath", "FacePointPath" (paths), "MeshAlphaBlend"
//   motion:   "MotionType" (0 key frames, 1 speeds), "TranslationSpeed" and "ScaleSpeed"
//             "%f,%f,%f" (absolute values), "TranslationKeyFrames" and "ScaleKeyFrames"
//             (arrays of "time,x,y,z" texts), "LoopCount"
//   all:      "AnchorPoint", "Position", "Size" "%f,%f"; "SizeUnit" "%d,%d";
//             "PositionUnit"; "Degree"; the same with a trailing "L" for landscape
//             views (each defaults to its portrait value); "Background" (path);
//             "ShowMode".
// In the "%f"/"%d" texts, numbers from the first unreadable one on are 0.
//
// Returns null after logging "Drawable2D must has a type key" or "invalid drawable2d
// type" (with the material file). Malformed keys (a key-frame list that is not an
// array) are logged and skipped; the drawable is still made.
#include <memory>

#include "drawables/Drawable2D.h"

namespace Orvix {

class OVPugiDict;

std::unique_ptr<Drawable2D> ReadDrawable2D(const OVPugiDict& dict);

}  // namespace Orvix
