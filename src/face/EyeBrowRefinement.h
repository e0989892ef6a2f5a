#pragma once
// Eye and brow refinement of the dense face for 106-point faces (still-image tool, face
// reshaping): replacing the brow shape of the reference and re-interpolating the current
// face, undoing it, reading a face's landmarks, and refining the pupils from the photo.
//
// Contract:
//  - ApplyEyebrowShape(dense, shape): shape = 20 (x, y) points in the 1000 x 1500 reference
//    frame, in the order of dense rows 20..39. The process-wide work reference takes the
//    brows (and the brow landmarks that follow them); the current face is re-interpolated
//    as a 106-point face, keeps its rectangle and stays current. The new shape holds for
//    every later interpolation until ResetEyebrowShape or the next Run. False (nothing
//    changed) for a null shape; the tables change even without a current face.
//  - ResetEyebrowShape(dense): the reference brows and 106 landmarks back, then the
//    current face re-interpolated as above.
//  - GetFacePoints(dense, face, count): the slot's stored landmarks, count 77 or 106 by
//    the slot's model kind (0 for another kind); null and count 0 for a face outside 0..4.
//  - RefineEyes(dense, rgba, width, height, locate): for each of the first FaceCount()
//    slots, searches the left pupil (landmarks 51..59) and, when found, the right one
//    (61..69) in grey crops around the eye; a found pupil replaces landmark 59 or 69 and
//    the slot's pupil radius. Dense points are not recomputed. Nothing happens for null
//    pixels, a size below 1 or no locator.
#include <cstdint>
#include <functional>

#include "face/InterFacePoint.h"

namespace Orvix {

// Finds a pupil in an 8-bit grey crop (rows of width bytes): eye width and height in crop
// pixels, the detector's pupil as a hint relative to the crop; writes the centre (crop
// coordinates) and the radius and returns true when found.
using PupilLocator = std::function<bool(const uint8_t* grey, int width, int height, float eyeWidth,
                                        float eyeHeight, float& centreX, float& centreY,
                                        int& radius, float hintX, float hintY)>;

bool ApplyEyebrowShape(CInterFacePoint& dense, const float* shape);
void ResetEyebrowShape(CInterFacePoint& dense);
const float* GetFacePoints(CInterFacePoint& dense, int face, int& count);
void RefineEyes(CInterFacePoint& dense, const uint8_t* rgba, int width, int height,
                const PupilLocator& locate);

// The crop RefineEyes searches for an eye: the bounding box of the five landmarks
// (clamped to the image) grown by 5 pixels, and by 10 more above and below when flatter
// than 0.35; edges inclusive. False when the box is empty.
bool EyeSearchBox(const float* landmarks, const int eye[5], int width, int height, int& left,
                  int& top, int& right, int& bottom);

}  // namespace Orvix
