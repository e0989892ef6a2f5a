#pragma once
// StillImageFaceDetector: faces and 106 landmarks of one photo for the still-image tool.
//
// Road for one photo (the view keeps the object as a local):
//   Init() -> Detect(bgra, w, h) -> RefineEyeCentres(bgra, w, h) -> read the results
//   -> Release() (or destruction).
//  - Detect: up to 10 faces from the face library's detector (faces down to about 3 % of
//    the picture's long side, any roll, pictures turned by a quarter or half turn; a
//    large photo is scaled down before each search pass, never converted whole), 106
//    landmarks each from its aligner; faces scoring above 0.5 (doubtful alignment) are dropped, kept faces stay in
//    detector order; then the two brow pairs (35, 40) and (44, 48) get the mean of their
//    lengths. Returns 1 after a run, -1 for null pixels or a size below 1.
//  - RefineEyeCentres: for each face and each eye (outline 51/53/55/57, centre 59; outline
//    61/63/65/67, centre 69) searches the pupil in a grey crop of the eye's box and, when
//    located, moves the centre landmark onto it and stores its radius. An eye whose pupil
//    is not located keeps its aligned centre and gets half its height as radius. False for
//    null pixels or a size below 1.
// Pixels are 4 bytes a pixel in blue, green, red, alpha order, rows without padding.
// Networks: kDetectorModel, kFullRangeModel and kAlignerModel under the model root (SetModelRoot; default
// the working directory; a root holding "models/" or the networks' folder itself, see
// PhotoModelFiles.h). A network that does not load shows only as no faces: MissingNetworks
// names the files that are not there.
#include <string>
#include <vector>

#include "photo/algorithms/StillFaceLibrary.h"

namespace Orvix {

class StillImageFaceDetector {
public:
    static constexpr int kMaxFaces = 10;
    static constexpr int kPointCount = 106;
    static constexpr float kDropScore = 0.5f;
    static constexpr const char* kDetectorModel = "models/face_detection_front_128x128.onnx";
    static constexpr const char* kAlignerModel = "models/face_landmark.onnx";
    static constexpr const char* kFullRangeModel = "models/face_detection_full_range.onnx";

    StillImageFaceDetector();
    ~StillImageFaceDetector();
    StillImageFaceDetector(const StillImageFaceDetector&) = delete;
    StillImageFaceDetector& operator=(const StillImageFaceDetector&) = delete;

    // Folder that holds "models/" (or the networks' folder); empty for the working directory.
    void SetModelRoot(const std::string& root) { mModelRoot = root; }
    // The detector and aligner files missing under a model root (full paths), none when both
    // are there.
    static std::vector<std::string> MissingNetworks(const std::string& root);

    void Init();
    int Detect(const uint8_t* pixels, int width, int height);
    bool RefineEyeCentres(const uint8_t* pixels, int width, int height);
    void EqualizeLandmarkPairs();
    void Release();

    int FaceCount() const { return mFaceCount; }
    const float* FaceBox(int face) const { return mBoxes[face]; }
    const float* Landmarks(int face) const { return mLandmarks[face]; }
    float* Landmarks(int face) { return mLandmarks[face]; }
    float FirstEyeRadius(int face) const { return mFirstEyeRadius[face]; }
    float SecondEyeRadius(int face) const { return mSecondEyeRadius[face]; }

    // For tests of the post-processing: replaces the results of a detection.
    void SetFaces(int count, const float* boxes, const float* landmarks);

private:
    std::string ModelPath(const char* relative) const;

    StillFaceDetectorHandle* mDetectorCell = nullptr;
    StillFaceAlignerHandle* mAlignerCell = nullptr;
    float mBoxes[kMaxFaces][4] = {};
    int mFaceCount = 0;
    float mLandmarks[kMaxFaces][kPointCount * 2] = {};
    float mFirstEyeRadius[kMaxFaces] = {};
    float mSecondEyeRadius[kMaxFaces] = {};
    std::string mModelRoot;
};

}  // namespace Orvix
