#pragma once
// OVSegmentCPU: person segmentation of a frame (MediaPipe selfie segmentation converted to
// ONNX) run with OpenCV DNN. Two networks: the general one (256 x 256 in and out) and, when
// loaded, a landscape one (256 x 144 in and out, about half the work) for frames at least
// 4:3 wide.
//
// Init(network, weights): the first path is the general ONNX network (kModel under the
// repository); the second is not needed by ONNX networks (null or any path). A missing or
// unreadable network is logged as "OVSegmentCPU::Init(): <file>: <reason>" and Init
// returns false; the object then reports sizes 0 and Forward fails.
// InitLandscape(network): the landscape network (kLandscapeModel). Optional: when it is
// missing or unreadable one warning names the file and the reason, InitLandscape returns
// false and every frame goes to the general network.
// Which network a frame goes to: the landscape one when it is loaded and width / height
// >= 4 / 3 (UsesLandscape). A 4:3 frame is stretched by the same factor (4/3) into the
// 16:9 input as into the square one, so from 4:3 on the landscape input distorts the frame
// no more than the square input does, and a 16:9 frame not at all.
// Forward(rgba, width, height, mask): the frame (RGBA rows of width x 4 bytes) is
// stretched to the chosen network's input (RGB in [0, 1], averaged by area:
// ShrinkByArea); the mask is OutputWidthFor(width, height) x OutputHeightFor(width,
// height) RGBA pixels, each channel the person probability x 255 (so red and alpha both
// carry it), covering the whole frame stretched the same way. Returns false and leaves
// the mask untouched when nothing is loaded, the arguments are bad or the run fails.
// Single-threaded.
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

class OVSegmentCPU {
public:
    static constexpr const char* kModel = "models/selfie_segmentation.onnx";
    static constexpr const char* kLandscapeModel = "models/selfie_segmentation_landscape.onnx";
    static constexpr int kNetworkSize = 256;
    static constexpr int kLandscapeWidth = 256;
    static constexpr int kLandscapeHeight = 144;

    bool Init(const char* networkPath, const char* weightsPath);
    bool InitLandscape(const char* networkPath);
    bool IsReady() const { return mReady; }
    bool HasLandscape() const { return mReady && mLandscapeReady; }

    // The general network's sizes (0 when not ready).
    int InputWidth() const { return mReady ? kNetworkSize : 0; }
    int InputHeight() const { return mReady ? kNetworkSize : 0; }
    int OutputWidth() const { return mReady ? kNetworkSize : 0; }
    int OutputHeight() const { return mReady ? kNetworkSize : 0; }

    // True when a frame of width x height goes to the landscape network.
    bool UsesLandscape(int width, int height) const;
    // The size of the mask Forward writes for a frame of width x height (0 when not ready).
    int OutputWidthFor(int width, int height) const;
    int OutputHeightFor(int width, int height) const;

    bool Forward(const uint8_t* rgba, int width, int height, uint8_t* maskRgba);

private:
    cv::dnn::Net mNet;
    cv::dnn::Net mLandscapeNet;
    bool mReady = false;
    bool mLandscapeReady = false;
    bool mRunErrorLogged = false;
    cv::Mat mHalves[2];
    cv::Mat mInput;
    cv::Mat mInputFloat;
    std::vector<cv::Mat> mOutputs;
};
