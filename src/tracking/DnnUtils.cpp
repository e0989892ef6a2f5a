#include "tracking/DnnUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"
#include "tracking/DepthwiseConvLayer.h"

namespace Orvix {

bool LoadOnnxNetwork(const std::string& path, cv::dnn::Net& net, std::string* reason) {
    const auto fail = [reason](const std::string& why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail("network file missing (run scripts/fetch)");
    RegisterDepthwiseConvLayer();  // the converted networks' larger depthwise convolutions
    try {
        net = cv::dnn::readNetFromONNX(path);
    } catch (const cv::Exception& e) {
        return fail(std::string("not a network OpenCV can read: ") + e.what());
    }
    if (net.empty()) return fail("empty network");
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return true;
}

bool LoadOnnxNetwork(const std::string& path, const char* caller, cv::dnn::Net& net) {
    std::string reason;
    if (LoadOnnxNetwork(path, net, &reason)) return true;
    if (caller != nullptr) OV_LOGE("%s: %s: %s", caller, path.c_str(), reason.c_str());
    return false;
}

cv::Mat NhwcBlob(const cv::Mat& image) {
    const int sizes[4] = {1, image.rows, image.cols, 3};
    return cv::Mat(4, sizes, CV_32F, const_cast<uchar*>(image.data));
}

bool RunNetwork(cv::dnn::Net& net, const cv::Mat& blob, const std::vector<std::string>& outputs,
                std::vector<cv::Mat>& results, const char* caller) {
    try {
        net.setInput(blob);
        net.forward(results, outputs);
    } catch (const cv::Exception& e) {
        if (caller != nullptr) OV_LOGE("%s: network run failed: %s", caller, e.what());
        return false;
    }
    return results.size() == outputs.size();
}

namespace {

// The source texels one axis of an area shrink averages for each output texel: texels
// [first, first + count) with their weights (overlap with the output texel's span over the
// span's length), as OpenCV's area resize takes them.
struct AreaTaps {
    std::vector<int> first, count;
    std::vector<float> weights;  // count[i] weights per output texel, in order
};

void ComputeAreaTaps(int source, int target, AreaTaps& taps) {
    taps.first.assign(static_cast<size_t>(target), 0);
    taps.count.assign(static_cast<size_t>(target), 0);
    taps.weights.clear();
    const double scale = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        const double from = i * scale, to = from + scale;
        const double span = std::min(scale, source - from);
        int whole0 = static_cast<int>(std::ceil(from)), whole1 = static_cast<int>(std::floor(to));
        whole1 = std::min(whole1, source - 1);
        whole0 = std::min(whole0, whole1);
        int first = whole0, count = 0;
        if (whole0 - from > 1e-3) {  // the part of the texel before the first whole one
            first = whole0 - 1;
            taps.weights.push_back(static_cast<float>((whole0 - from) / span));
            ++count;
        }
        for (int s = whole0; s < whole1; ++s, ++count) taps.weights.push_back(static_cast<float>(1.0 / span));
        if (to - whole1 > 1e-3) {  // the part of the texel after the last whole one
            taps.weights.push_back(static_cast<float>(std::min(std::min(to - whole1, 1.0), span) / span));
            ++count;
        }
        taps.first[static_cast<size_t>(i)] = first;
        taps.count[static_cast<size_t>(i)] = count;
    }
}

// One output row from the rows' weighted sum: the columns' weighted sums, rounded.
template <int kChannels>
void SumColumns(const float* sums, const AreaTaps& columns, uint8_t* target) {
    const float* weight = columns.weights.data();
    for (size_t ox = 0; ox < columns.first.size(); ++ox) {
        float value[kChannels] = {};
        const float* sum = sums + static_cast<size_t>(columns.first[ox]) * kChannels;
        for (int k = 0; k < columns.count[ox]; ++k, sum += kChannels) {
            const float w = *weight++;
            for (int c = 0; c < kChannels; ++c) value[c] += w * sum[c];
        }
        for (int c = 0; c < kChannels; ++c) target[ox * kChannels + c] = cv::saturate_cast<uint8_t>(value[c]);
    }
}

}  // namespace

void AreaShrink(const cv::Mat& in, cv::Mat& out, const cv::Size& size) {
    const int channels = in.channels();
    if (in.depth() != CV_8U || channels > 4 || size.width <= 0 || size.height <= 0 || size.width > in.cols ||
        size.height > in.rows || in.empty()) {
        cv::resize(in, out, size, 0, 0, cv::INTER_AREA);
        return;
    }
    AreaTaps columns, rows;
    ComputeAreaTaps(in.cols, size.width, columns);
    ComputeAreaTaps(in.rows, size.height, rows);
    // Written in place unless the output shares the input's pixels.
    cv::Mat separate;
    cv::Mat& result = out.data == in.data ? separate : out;
    result.create(size, in.type());
    const int rowValues = in.cols * channels;
    std::vector<float> sums(static_cast<size_t>(rowValues));
    const float* rowWeight = rows.weights.data();
    for (int oy = 0; oy < size.height; ++oy) {
        // The rows' weighted sum, every value of the row at once.
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int k = 0; k < rows.count[static_cast<size_t>(oy)]; ++k) {
            const uint8_t* row = in.ptr<uint8_t>(rows.first[static_cast<size_t>(oy)] + k);
            const float w = *rowWeight++;
            float* sum = sums.data();
            for (int i = 0; i < rowValues; ++i) sum[i] += w * static_cast<float>(row[i]);
        }
        uint8_t* target = result.ptr<uint8_t>(oy);
        switch (channels) {
            case 1: SumColumns<1>(sums.data(), columns, target); break;
            case 2: SumColumns<2>(sums.data(), columns, target); break;
            case 3: SumColumns<3>(sums.data(), columns, target); break;
            default: SumColumns<4>(sums.data(), columns, target); break;
        }
    }
    if (!separate.empty()) out = separate;
}

void ShrinkByArea(const cv::Mat& in, cv::Mat& out, const cv::Size& size, cv::Mat (&work)[2]) {
    const cv::Mat* picture = &in;
    int next = 0;
    // Whole factors have OpenCV's own fast, exact road; a last step of at least 2 keeps
    // the boxes close to those of one resize.
    const bool wholeFactors = size.width > 0 && size.height > 0 && in.cols % size.width == 0 &&
                              in.rows % size.height == 0;
    while (!wholeFactors && picture->cols >= 4 * size.width && picture->rows >= 4 * size.height) {
        cv::resize(*picture, work[next], cv::Size(picture->cols / 2, picture->rows / 2), 0, 0, cv::INTER_AREA);
        picture = &work[next];
        next ^= 1;
    }
    if (wholeFactors) cv::resize(*picture, out, size, 0, 0, cv::INTER_AREA);
    else AreaShrink(*picture, out, size);
}

namespace {

// The means of kx x ky blocks of an RGBA picture as RGB, sum x (1 / area) rounded to
// nearest (half to even), as OpenCV's area resize rounds whole factors other than 2. The
// block rows are summed per column first (Sum holds ky bytes).
template <typename Sum>
void BlockMeans(const cv::Mat& rgba, int kx, int ky, cv::Mat& rgb) {
    const int outW = rgba.cols / kx, outH = rgba.rows / ky;
    rgb.create(outH, outW, CV_8UC3);
    const float scale = 1.0f / static_cast<float>(kx * ky);
    const int rowValues = outW * kx * 4;
    std::vector<Sum> columns(static_cast<size_t>(rowValues));
    for (int oy = 0; oy < outH; ++oy) {
        std::fill(columns.begin(), columns.end(), Sum{0});
        for (int r = 0; r < ky; ++r) {
            const uint8_t* row = rgba.ptr<uint8_t>(oy * ky + r);
            Sum* sums = columns.data();
            for (int i = 0; i < rowValues; ++i) sums[i] = static_cast<Sum>(sums[i] + row[i]);
        }
        uint8_t* out = rgb.ptr<uint8_t>(oy);
        const Sum* block = columns.data();
        for (int ox = 0; ox < outW; ++ox, block += kx * 4)
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int x = 0; x < kx; ++x) sum += block[x * 4 + c];
                out[ox * 3 + c] = static_cast<uint8_t>(std::min(std::lrint(static_cast<float>(sum) * scale), 255L));
            }
    }
}

void BlockMeansRgbaToRgb(const cv::Mat& rgba, int kx, int ky, cv::Mat& rgb) {
    // Column sums of up to 257 rows of bytes fit 16 bits.
    if (ky <= 257) BlockMeans<uint16_t>(rgba, kx, ky, rgb);
    else BlockMeans<uint32_t>(rgba, kx, ky, rgb);
}

}  // namespace

void ShrinkRgbaToRgb(const cv::Mat& rgba, cv::Mat& rgb, const cv::Size& size, cv::Mat (&work)[2]) {
    if (rgba.type() == CV_8UC4 && size.width > 0 && size.height > 0) {
        const bool whole = rgba.cols % size.width == 0 && rgba.rows % size.height == 0;
        const bool byTwo = whole && rgba.cols == 2 * size.width && rgba.rows == 2 * size.height;
        if (whole && !byTwo) {
            BlockMeansRgbaToRgb(rgba, rgba.cols / size.width, rgba.rows / size.height, rgb);
            return;
        }
        // Halved first: the whole factor 2, or ShrinkByArea's own first halving.
        if (byTwo || (rgba.cols % 2 == 0 && rgba.rows % 2 == 0 && rgba.cols >= 4 * size.width &&
                      rgba.rows >= 4 * size.height)) {
            // OpenCV's exact 2 x 2 averages of the four channels, then the colour conversion of
            // a quarter of the pixels: what converting first and halving gives.
            cv::resize(rgba, work[0], cv::Size(rgba.cols / 2, rgba.rows / 2), 0, 0, cv::INTER_AREA);
            cv::cvtColor(work[0], byTwo ? rgb : work[1], cv::COLOR_RGBA2RGB);
            if (!byTwo) ShrinkByArea(work[1], rgb, size, work);  // halves go on in work[0], work[1] read first
            return;
        }
    }
    cv::Mat converted;
    cv::cvtColor(rgba, converted, cv::COLOR_RGBA2RGB);
    ShrinkByArea(converted, rgb, size, work);
}

}  // namespace Orvix
