#pragma once
// OVSegmentCPU: person segmentation of a frame (MediaPipe selfie segmentation, 256 x 256,
// converted to ONNX) run with OpenCV DNN.
//
// Init(network, weights): the first path is the ONNX network (kModel under the
// repository); the second is not needed by ONNX networks (null or any path). A missing or
// unreadable network is logged as "OVSegmentCPU::Init(): <file>: <reason>" and Init
// returns false; the object then reports sizes 0 and Forward fails.
// Forward(rgba, width, height, mask): the frame (RGBA rows of width x 4 bytes) is
// stretched to the network input (RGB in [0, 1]); the mask is OutputWidth x OutputHeight
// RGBA pixels, each channel the person probability x 255 (so red and alpha both carry
// it), covering the whole frame stretched the same way. Returns false and leaves the
// mask untouched when nothing is loaded, the arguments are bad or the run fails.
// Single-threaded.
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

class OVSegmentCPU {
public:
    static constexpr const char* kModel = "models/selfie_segmentation.onnx";
    static constexpr int kNetworkSize = 256;

    bool Init(const char* networkPath, const char* weightsPath);
    bool IsReady() const { return mReady; }

    int InputWidth() const { return mReady ? kNetworkSize : 0; }
    int InputHeight() const { return mReady ? kNetworkSize : 0; }
    int OutputWidth() const { return mReady ? kNetworkSize : 0; }
    int OutputHeight() const { return mReady ? kNetworkSize : 0; }

    bool Forward(const uint8_t* rgba, int width, int height, uint8_t* maskRgba);

private:
    cv::dnn::Net mNet;
    bool mReady = false;
    bool mRunErrorLogged = false;
    cv::Mat mRgb;
    cv::Mat mInput;
    cv::Mat mInputFloat;
    std::vector<cv::Mat> mOutputs;
};
