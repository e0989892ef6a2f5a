#pragma once
// VideoCaptureOpenCV: the camera frame source (V4L2 device 0 through OpenCV's capture).
// Frames are mirrored left to right and converted from BGR to RGBA; the pixels live in a member
// matrix until the next ReadFrame. Open: 1 opened, 0 failure (logged; the caller goes on).
// ReadFrame: null when the camera delivers nothing. Width and height are those of the last
// frame delivered (the opened size before the first frame), so a caller that compares them
// after each read sees a change of the camera's size.
#include <memory>

#include <opencv2/core.hpp>

#include "capture/VideoCaptureMapper.h"

namespace cv {
class VideoCapture;
}

namespace Orvix {

class VideoCaptureOpenCV : public VideoCaptureMapper {
public:
    static constexpr float kFrameIntervalSeconds = 0.041f;

    VideoCaptureOpenCV();
    ~VideoCaptureOpenCV() override;

    int Open(const char* path) override;  // the path is ignored: camera 0
    int Restart() override;
    int GetWidth() override;
    int GetHeight() override;
    const uint8_t* ReadFrame() override;
    float GetFrameInterval() override { return kFrameIntervalSeconds; }
    double GetFrameTime() override { return 0.0; }
    int Close() override;

    // Mirrors a BGR frame left to right into RGBA; false (rgba emptied) for an empty frame.
    static bool MirrorToRgba(const cv::Mat& bgr, cv::Mat& rgba);

private:
    std::shared_ptr<cv::VideoCapture> mCapture;
    cv::Mat mFrame;
    int mWidth = 0;
    int mHeight = 0;
};

}  // namespace Orvix
