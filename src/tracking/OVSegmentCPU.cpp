/*
 * Turns an RGBA frame into a grey RGBA mask of person probability. Init has to succeed before
 * anything runs, because the landscape network counts only while the general one is ready;
 * InitLandscape may be called before or after it. Forward picks a network by the frame's shape,
 * shrinks and normalises the frame into reused member buffers, runs the network and converts its
 * floats to bytes. The size queries and Forward share UsesLandscape, so a mask sized with
 * OutputWidthFor and OutputHeightFor matches what Forward writes.
 */
#include "tracking/OVSegmentCPU.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"
#include "tracking/DnnUtils.h"

namespace {
const char* const kOutputName = "activation_10";
// The landscape network's output is named for the background but holds the person
// probability, like the general one's.
const char* const kLandscapeOutputName = "segment_back";

bool HasOutput(const cv::dnn::Net& net, const char* name) {
    const std::vector<std::string> names = net.getUnconnectedOutLayersNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

bool OVSegmentCPU::Init(const char* networkPath, const char* /*weightsPath*/) {
    mReady = false;
    mRunErrorLogged = false;
    if (!Orvix::LoadOnnxNetwork(networkPath != nullptr ? networkPath : "", "OVSegmentCPU::Init()", mNet)) {
        return false;
    }
    if (!HasOutput(mNet, kOutputName)) {
        OV_LOGE("OVSegmentCPU::Init(): %s: not the person segmentation network (no output \"%s\")", networkPath,
                kOutputName);
        return false;
    }
    mReady = true;
    return true;
}

bool OVSegmentCPU::InitLandscape(const char* networkPath) {
    mLandscapeReady = false;
    const std::string path = networkPath != nullptr ? networkPath : "";
    std::string reason;
    if (!Orvix::LoadOnnxNetwork(path, mLandscapeNet, &reason)) {
        OV_LOGW("OVSegmentCPU::InitLandscape(): %s: %s; landscape frames use the general network", path.c_str(),
                reason.c_str());
        return false;
    }
    if (!HasOutput(mLandscapeNet, kLandscapeOutputName)) {
        OV_LOGW("OVSegmentCPU::InitLandscape(): %s: not the landscape person segmentation network (no output "
                "\"%s\"); landscape frames use the general network",
                path.c_str(), kLandscapeOutputName);
        // Drops the network with the wrong output. mLandscapeReady is still false here, so frames
        // keep going to the general network.
        mLandscapeNet = cv::dnn::Net();
        return false;
    }
    mLandscapeReady = true;
    return true;
}

bool OVSegmentCPU::UsesLandscape(int width, int height) const {
    // Cross-multiplied integers compare the ratio without rounding: 640 x 480 gives 1920 >= 1920
    // and passes, 640 x 481 gives 1920 >= 1924 and does not. The 64-bit products keep large sizes
    // from overflowing.
    return HasLandscape() && width > 0 && height > 0 &&
           static_cast<int64_t>(width) * 3 >= static_cast<int64_t>(height) * 4;
}

int OVSegmentCPU::OutputWidthFor(int width, int height) const {
    if (!mReady) return 0;
    return UsesLandscape(width, height) ? kLandscapeWidth : kNetworkSize;
}

int OVSegmentCPU::OutputHeightFor(int width, int height) const {
    if (!mReady) return 0;
    return UsesLandscape(width, height) ? kLandscapeHeight : kNetworkSize;
}

bool OVSegmentCPU::Forward(const uint8_t* rgba, int width, int height, uint8_t* maskRgba) {
    if (!mReady || rgba == nullptr || maskRgba == nullptr || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384) {
        return false;
    }
    const bool landscape = UsesLandscape(width, height);
    const int outW = OutputWidthFor(width, height), outH = OutputHeightFor(width, height);
    // Wraps the caller's pixels without a copy, so the rows must follow each other without
    // padding.
    const cv::Mat frame(height, width, CV_8UC4, const_cast<uint8_t*>(rgba));
    Orvix::ShrinkRgbaToRgb(frame, mInput, cv::Size(outW, outH), mHalves);
    mInput.convertTo(mInputFloat, CV_32FC3, 1.0 / 255.0);
    if (!Orvix::RunNetwork(landscape ? mLandscapeNet : mNet, Orvix::NhwcBlob(mInputFloat),
                           {landscape ? kLandscapeOutputName : kOutputName}, mOutputs,
                           mRunErrorLogged ? nullptr : "OVSegmentCPU::Forward()")) {
        // Later runs pass a null caller instead of the name until Init clears the flag;
        // InitLandscape leaves it set.
        mRunErrorLogged = true;
        return false;
    }
    const cv::Mat& out = mOutputs[0];
    const int count = outW * outH;
    // Checked before the first mask write, so an unexpected output size is not read past its end
    // and leaves no half-written mask. A landscape frame needs 256 x 144 = 36864 values.
    if (out.total() != static_cast<size_t>(count)) return false;
    const float* p = out.ptr<float>();
    for (int i = 0; i < count; ++i) {
        // NaN and both infinities become 0, the rest is clamped, so the rounded value fits a byte:
        // 0.5 gives 127.5, which lround takes to 128.
        const float v = std::isfinite(p[i]) ? std::min(std::max(p[i], 0.0f), 1.0f) : 0.0f;
        const uint8_t b = static_cast<uint8_t>(std::lround(v * 255.0f));
        maskRgba[4 * i] = b;
        maskRgba[4 * i + 1] = b;
        maskRgba[4 * i + 2] = b;
        maskRgba[4 * i + 3] = b;
    }
    return true;
}
