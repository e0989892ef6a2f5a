#pragma once
// Our stand-in for the still-image part of the maker's face library: a face detector and a
// 106-point landmark aligner behind opaque handles, built on the tracker's networks
// (BlazeFace detectors and the 468-point face mesh, mapped to the 106-point layout with the
// reference table MeshToLandmarks106).
//
//  - Pixels are 4 bytes a pixel in blue, green, red, alpha order (3 channels: blue,
//    green, red), rows without padding.
//  - FaceDetectorLoadModel / FaceAlignerLoadModel take the network file (ONNX); a null
//    path does nothing. The detector searches with the face tracker's road (FaceFinder:
//    whole picture, full-range tiles, other orientations when none is found, mesh shape
//    check), so it needs the mesh too: FaceDetectorLoadNetworks after the detector's
//    file gives the full-range detector (may be missing: small faces are then not found)
//    and the mesh. Its rectangles are the fitted meshes' bounds, best face first, at most
//    kStillMaxFaces. The two detector options are kept but have no effect.
//  - FaceAlignerAlign aligns each given box (crop of 1.5 x its longer side, upright or, when
//    that gives no face-shaped mesh, turned in eighths of a turn; then again from the
//    mesh's own crop until its roll settles). With a detector given
//    (FaceAlignerLoadDetector) a fit counts only when the detector finds the face upright
//    in the mesh's own crop, so a face is never aligned upside down. Its score per face is 1 - face presence (1 when no face-shaped
//    mesh was found): a face scoring above 0.5 is doubtful.
//  - FaceAlignerUseDetector links a detector (null unlinks; the caller keeps the detector
//    alive while linked): a box that is one of the rectangles of the detector's last search
//    of the same pixels starts from that face's fitted mesh (already found upright) and is
//    fitted once more from the mesh's own crop; the faces are aligned side by side on the
//    detector's two workers when it loaded the aligner's networks.
//  - The aligner reads its own networks when it first aligns without a linked detector
//    that loaded them (a file that does not load is reported then).
//  - Loaded networks are kept for the process: a handle destroyed (or loading again) gives
//    its networks back and the next handle that loads the same files (same size and time)
//    takes them instead of reading them again; two live handles never share a network.
//  - Every call on a null handle does nothing and returns 0 / null.
#include <cstdint>

namespace Orvix {

struct StillFaceDetectorObject;
struct StillFaceAlignerObject;
using StillFaceDetectorHandle = StillFaceDetectorObject*;
using StillFaceAlignerHandle = StillFaceAlignerObject*;

// One 8-byte score entry of the aligner: the score, then a word kept 0.
struct StillFaceScore {
    float score = 0.0f;
    float reserved = 0.0f;
};

constexpr int kStillMaxFaces = 10;

StillFaceDetectorHandle FaceDetectorCreate();
void FaceDetectorLoadModel(StillFaceDetectorHandle handle, const char* path);
void FaceDetectorLoadNetworks(StillFaceDetectorHandle handle, const char* fullRangePath, const char* meshPath);
void FaceDetectorSetOption1(StillFaceDetectorHandle handle, int value);
void FaceDetectorSetOption2(StillFaceDetectorHandle handle, int value);
void FaceDetectorDetect(StillFaceDetectorHandle handle, const uint8_t* pixels, int width, int height);
int FaceDetectorGetFaceCount(StillFaceDetectorHandle handle);
void FaceDetectorGetFaceRects(StillFaceDetectorHandle handle, float* rects, int n);
void FaceDetectorDestroy(StillFaceDetectorHandle handle);

StillFaceAlignerHandle FaceAlignerCreate();
void FaceAlignerLoadModel(StillFaceAlignerHandle handle, const char* path);
void FaceAlignerLoadDetector(StillFaceAlignerHandle handle, const char* path);
void FaceAlignerUseDetector(StillFaceAlignerHandle handle, StillFaceDetectorHandle detector);
void FaceAlignerAlign(StillFaceAlignerHandle handle, const uint8_t* pixels, int width, int height, int n,
                      const float* rects, int channels);
int FaceAlignerGetPointCount(StillFaceAlignerHandle handle);
void FaceAlignerGetLandmarks(StillFaceAlignerHandle handle, float* points, int count);
const StillFaceScore* FaceAlignerGetFaceScores(StillFaceAlignerHandle handle);
void FaceAlignerDestroy(StillFaceAlignerHandle handle);

}  // namespace Orvix
