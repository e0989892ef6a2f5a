#include "tracking/OVSegmentCPU.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"
#include "tracking/DnnUtils.h"

namespace {
const char* const kOutputName = "activation_10";
}

bool OVSegmentCPU::Init(const char* networkPath, const char* /*weightsPath*/) {
    mReady = false;
    mRunErrorLogged = false;
    if (!Orvix::LoadOnnxNetwork(networkPath != nullptr ? networkPath : "", "OVSegmentCPU::Init()", mNet)) {
        return false;
    }
    const std::vector<std::string> names = mNet.getUnconnectedOutLayersNames();
    if (std::find(names.begin(), names.end(), kOutputName) == names.end()) {
        OV_LOGE("OVSegmentCPU::Init(): %s: not the person segmentation network (no output \"%s\")", networkPath,
                kOutputName);
        return false;
    }
    mReady = true;
    return true;
}

bool OVSegmentCPU::Forward(const uint8_t* rgba, int width, int height, uint8_t* maskRgba) {
    if (!mReady || rgba == nullptr || maskRgba == nullptr || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384) {
        return false;
    }
    const cv::Mat frame(height, width, CV_8UC4, const_cast<uint8_t*>(rgba));
    cv::cvtColor(frame, mRgb, cv::COLOR_RGBA2RGB);
    cv::resize(mRgb, mInput, cv::Size(kNetworkSize, kNetworkSize), 0, 0, cv::INTER_AREA);
    mInput.convertTo(mInputFloat, CV_32FC3, 1.0 / 255.0);
    if (!Orvix::RunNetwork(mNet, Orvix::NhwcBlob(mInputFloat), {kOutputName}, mOutputs,
                           mRunErrorLogged ? nullptr : "OVSegmentCPU::Forward()")) {
        mRunErrorLogged = true;
        return false;
    }
    const cv::Mat& out = mOutputs[0];
    if (out.total() != static_cast<size_t>(kNetworkSize) * kNetworkSize) return false;
    const float* p = out.ptr<float>();
    for (int i = 0; i < kNetworkSize * kNetworkSize; ++i) {
        const float v = std::isfinite(p[i]) ? std::min(std::max(p[i], 0.0f), 1.0f) : 0.0f;
        const uint8_t b = static_cast<uint8_t>(std::lround(v * 255.0f));
        maskRgba[4 * i] = b;
        maskRgba[4 * i + 1] = b;
        maskRgba[4 * i + 2] = b;
        maskRgba[4 * i + 3] = b;
    }
    return true;
}
