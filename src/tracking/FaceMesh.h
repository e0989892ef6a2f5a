#pragma once
// FaceMesh: the 468-point face mesh (MediaPipe face_landmark, converted to ONNX) run
// with OpenCV DNN on a rotated square crop of the frame.
//
// Input:  an RGB image (CV_8UC3) and a crop: centre, side (pixels) and the face's roll
//         angle (radians, the eye line's angle in the image; the crop is turned upright).
//         The crop is warped to 192 x 192 and fed as RGB in [0, 1] (NHWC).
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

struct MeshResult {
    std::array<float, 2 * kMeshPointCount> points{};
    float presence = 0.0f;
};

class FaceMesh {
public:
    static constexpr int kInputSize = 192;

    bool Load(const std::string& path, const char* caller);
    bool IsLoaded() const { return mLoaded; }
    // False when the network is not loaded, the crop is degenerate or the run fails.
    bool Run(const cv::Mat& rgb, const FaceCrop& crop, MeshResult& result);

    // The crop that frames a mesh for the next frame: square around the points' bounding
    // box (1.5 x its longer side), rolled by the line between the outer eye corners.
    static FaceCrop CropFromMesh(const float* points);

private:
    cv::dnn::Net mNet;
    bool mLoaded = false;
    bool mRunErrorLogged = false;
    cv::Mat mCrop;
    cv::Mat mCropFloat;
    std::vector<cv::Mat> mOutputs;
};

}  // namespace Orvix
