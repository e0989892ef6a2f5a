#pragma once
// ClassifyPhotoHair: the hair mask of a photo from what the project has, without a hair
// network: the person mask of the segmentation network, the face landmarks and a colour
// model of hair against skin and background.
//
//   1. Person mask: the selfie segmentation network (models/selfie_segmentation.onnx under
//      the model root) over the whole photo, stretched back to its size.
//   2. Per face (106 landmarks): the face polygon is the jaw contour (points 0..32) closed
//      by an arc over the forehead whose top lies 0.45 x the brow-to-chin height above the
//      brows (the "forehead line"); the head region is an ellipse round the face (1.7 x its
//      half width, from 1.1 face heights above the brows down to 0.4 below the chin).
//      Candidates: person pixels of the head region outside every face polygon and
//      outside the neck (the middle 1.6 half widths below the jaw).
//   3. Seeds: hair = candidates in the band of 0.3 face heights above the forehead line
//      and beside the temples; not hair = the inner face (the face polygon shrunk to 70 %).
//   4. Colour model: a two-class Gaussian mixture (nuvik::GMM) over (luma, red - blue)
//      trained on the seeds; a candidate is hair where its hair probability is at least
//      one half. The mask is opened, closed and feathered (5 pixels).
// Returns a w x h one-channel mask (255 hair) the caller owns; null, logged with the
// reason (naming the network file when it does not load), when there is no face, no
// network or no hair seed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvix {

struct HairClassification {
    std::unique_ptr<uint8_t[]> mask;  // w x h, 255 hair
    std::vector<uint8_t> person;      // w x h, the person mask used (255 person)
    std::vector<uint8_t> face;        // w x h, 255 inside a face polygon
};

// landmarks: faceCount blocks of 212 floats (106 x, y pairs, photo pixels). modelRoot: the
// folder holding "models/" (empty: the working directory).
HairClassification ClassifyPhotoHair(const uint8_t* rgba, int width, int height, const float* landmarks,
                                     int faceCount, const std::string& modelRoot);

// The face polygon of one face (see above), photo pixels, as x, y pairs.
std::vector<float> HairFacePolygon(const float* landmarks106);

// Where the hair of face `face` can be: its head region (the ellipse of step 2), less the
// pixels that lie more centrally in another face's head region (in units of each ellipse),
// so that neighbours' regions never overlap. A w x h mask, 255 inside; empty for a face
// outside 0 .. faceCount - 1.
std::vector<uint8_t> HairRegionOfFace(const float* landmarks, int faceCount, int face, int width, int height);

}  // namespace Orvix
