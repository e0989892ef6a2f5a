#pragma once
// Pictures the face tests make from the fetched media: a clip frame, scaled and pasted
// portraits,
// rotated copies with the matrix that maps a point of the original into the copy, and
// the comparison of landmarks mapped back against an upright result.
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "media/CVideoDecoder.h"
#include "tracking/TrackingMedia.h"

namespace Orvix::Test {

// Frame `index` of the talking-head clip as RGBA (empty when the clip is missing).
inline cv::Mat ClipFrame(int index) {
    CVideoDecoder decoder;
    if (decoder.Open(RepoPath(kClip).c_str()) != 0) return {};
    const uint8_t* p = nullptr;
    for (int i = 0; i <= index; ++i) p = decoder.ReadFrame();
    if (p == nullptr) return {};
    return cv::Mat(decoder.OutputHeight(), decoder.OutputWidth(), CV_8UC4, const_cast<uint8_t*>(p)).clone();
}

// Width of the face box the detectors give for the portrait (512 x 512): the size a face
// fraction of a picture is measured with.
constexpr float kPortraitFaceBox = 200.0f;

// A copy of the picture turned counter-clockwise by degrees about its centre on a canvas
// large enough to hold all of it (0 outside), and toTurned, the matrix that maps a point
// of the original into the copy. Multiples of 90 degrees are exact pixel turns.
inline cv::Mat Turned(const cv::Mat& picture, int degrees, cv::Matx23d& toTurned) {
    const double w = picture.cols, h = picture.rows;
    cv::Mat out;
    switch (((degrees % 360) + 360) % 360) {
        case 0:
            toTurned = cv::Matx23d(1, 0, 0, 0, 1, 0);
            return picture.clone();
        case 90:  // counter-clockwise: x' = y, y' = w - 1 - x
            cv::rotate(picture, out, cv::ROTATE_90_COUNTERCLOCKWISE);
            toTurned = cv::Matx23d(0, 1, 0, -1, 0, w - 1);
            return out;
        case 180:
            cv::rotate(picture, out, cv::ROTATE_180);
            toTurned = cv::Matx23d(-1, 0, w - 1, 0, -1, h - 1);
            return out;
        case 270:  // clockwise: x' = h - 1 - y, y' = x
            cv::rotate(picture, out, cv::ROTATE_90_CLOCKWISE);
            toTurned = cv::Matx23d(0, -1, h - 1, 1, 0, 0);
            return out;
        default:
            break;
    }
    const double side = std::ceil(std::hypot(w, h));
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(w / 2), static_cast<float>(h / 2)), degrees, 1.0);
    m.at<double>(0, 2) += (side - w) / 2;
    m.at<double>(1, 2) += (side - h) / 2;
    toTurned = cv::Matx23d(m.ptr<double>());
    cv::warpAffine(picture, out, m, cv::Size(static_cast<int>(side), static_cast<int>(side)), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 255));
    return out;
}

// Clockwise turn of the picture in the tracker's orientation terms for a counter-clockwise
// turn by degrees (0 for turns that are not quarter turns).
inline int OrientationOf(int degrees) {
    const int d = ((degrees % 360) + 360) % 360;
    return d % 90 == 0 ? (360 - d) % 360 : 0;
}

// Points (x, y pairs) of the turned picture mapped back into the original.
inline std::vector<float> MapBack(const float* points, int count, const cv::Matx23d& toTurned) {
    cv::Matx23d back;
    cv::invertAffineTransform(toTurned, back);
    std::vector<float> out(2 * static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double x = points[2 * k], y = points[2 * k + 1];
        out[2 * k] = static_cast<float>(back(0, 0) * x + back(0, 1) * y + back(0, 2));
        out[2 * k + 1] = static_cast<float>(back(1, 0) * x + back(1, 1) * y + back(1, 2));
    }
    return out;
}

// Mean distance between two sets of 77 landmarks over the upright set's eye distance
// (eye centres: the means of points 4-8 and 13-17).
inline float MeanErrorOverEyeDistance(const float* upright, const float* other) {
    const auto eye = [&](int first) {
        cv::Point2f c(0, 0);
        for (int k = first; k < first + 5; ++k) c += cv::Point2f(upright[2 * k], upright[2 * k + 1]);
        return c * 0.2f;
    };
    const float eyes = static_cast<float>(cv::norm(eye(4) - eye(13)));
    double sum = 0.0;
    for (int k = 0; k < 69; ++k) sum += std::hypot(upright[2 * k] - other[2 * k], upright[2 * k + 1] - other[2 * k + 1]);
    return static_cast<float>(sum / 69.0) / eyes;
}

// The picture scaled so its face box is fraction x the canvas's long side, pasted with its
// top left at (x, y) into a canvas of the given colour. Returns the pasted rectangle.
inline cv::Rect PasteFace(cv::Mat& canvas, const cv::Mat& portrait, float fraction, int x, int y) {
    const float scale = fraction * static_cast<float>(std::max(canvas.cols, canvas.rows)) / kPortraitFaceBox;
    const int w = std::max(8, static_cast<int>(std::lround(portrait.cols * scale)));
    const int h = std::max(8, static_cast<int>(std::lround(portrait.rows * scale)));
    cv::Mat scaled;
    cv::resize(portrait, scaled, cv::Size(w, h), 0, 0, scale < 1.0f ? cv::INTER_AREA : cv::INTER_LINEAR);
    const cv::Rect at = cv::Rect(x, y, w, h) & cv::Rect(0, 0, canvas.cols, canvas.rows);
    scaled(cv::Rect(0, 0, at.width, at.height)).copyTo(canvas(at));
    return at;
}

}  // namespace Orvix::Test
