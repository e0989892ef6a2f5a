#pragma once
// FaceMesh: the 468-point face mesh (MediaPipe face_landmark, converted to ONNX) run
// with OpenCV DNN on a rotated square crop of the frame.
//
// Input:  an 8-bit image of 3 or 4 channels (RGB(A); BGR(A) after SetBlueFirst(true)) and
//         a crop: centre, side (pixels) and the face's roll angle (radians, the eye line's
//         angle in the image; the crop is turned upright). Only the crop is read: it is
//         warped to 192 x 192 and fed as RGB in [0, 1] (NHWC).
// Output: 468 points (x, y in image pixels) and the face presence (0 to 1).
// Network: "conv2d_21" [1,1,1,1404] = 468 x (x, y, z) in crop pixels; "conv2d_31" the
//         presence logit.
#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace Orvix {

constexpr int kMeshPointCount = 468;

struct FaceCrop {
    cv::Point2f centre;
    float side = 0.0f;
    float angle = 0.0f;  // radians
};

// Image -> crop: turns by -angle about the crop's centre and scales its side to size.
cv::Matx23d CropTransform(const FaceCrop& crop, int size);

struct MeshResult {
    std::array<float, 2 * kMeshPointCount> points{};
    float presence = 0.0f;
};

class FaceMesh {
public:
    static constexpr int kInputSize = 192;

    // False when the file does not load (logged "<caller>: <file>: ..." unless caller is null).
    bool Load(const std::string& path, const char* caller);
    bool IsLoaded() const { return mLoaded; }
    void SetBlueFirst(bool blueFirst) { mBlueFirst = blueFirst; }
    // False when the network is not loaded, the crop is degenerate or the run fails.
    bool Run(const cv::Mat& rgb, const FaceCrop& crop, MeshResult& result);

    // The crop that frames a mesh for the next frame: rolled by the line between the outer
    // eye corners, square around the points' bounds in that rolled frame (1.5 x the
    // longer side).
    static FaceCrop CropFromMesh(const float* points);

    // True when the points have the shape of an upright face in the frame of the crop they
    // were fitted in: finite, eyes side by side above the nose tip above the mouth above
    // the chin, and plausible proportions between the eye distance, the eye-to-mouth
    // distance and the face's size. A mesh that stands sideways or upside down in its
    // crop, or is squashed, fails. (On an upside-down face the network still gives an
    // upright, face-shaped mesh; FaceFinder's detector check catches that.)
    static bool HasFaceShape(const float* points, const FaceCrop& crop);

private:
    cv::dnn::Net mNet;
    bool mLoaded = false;
    bool mRunErrorLogged = false;
    bool mBlueFirst = false;
    cv::Mat mCrop;
    cv::Mat mCropRgb;
    cv::Mat mCropFloat;
    std::vector<cv::Mat> mOutputs;
};

}  // namespace Orvix
