/*
 * Reads camera 0 and converts each picture into a member matrix, whose data pointer ReadFrame
 * returns; the next ReadFrame or Close ends its validity. Open records the size the device
 * reports, and each converted frame then replaces it. OpenCV exceptions while opening or reading
 * are logged and become failure results.
 */
#include "capture/VideoCaptureOpenCV.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/Log.h"

namespace Orvix {

VideoCaptureOpenCV::VideoCaptureOpenCV() : mCapture(std::make_shared<cv::VideoCapture>()) {}

VideoCaptureOpenCV::~VideoCaptureOpenCV() { Close(); }

int VideoCaptureOpenCV::Open(const char* /*path*/) {
    bool opened = false;
    try {
        opened = mCapture->open(0, cv::CAP_V4L2);  // cameras on Linux are V4L2 devices
    } catch (const cv::Exception& e) {
        OV_LOGE("VideoCaptureOpenCV::Open(): camera 0: %s", e.what());
        opened = false;
    }
    if (!opened) {
        OV_LOGE("VideoCaptureOpenCV::Open(): camera 0: no camera could be opened");
        mWidth = mHeight = 0;
        return 0;
    }
    mWidth = static_cast<int>(mCapture->get(cv::CAP_PROP_FRAME_WIDTH));
    mHeight = static_cast<int>(mCapture->get(cv::CAP_PROP_FRAME_HEIGHT));
    return 1;
}

// A camera has no start to return to, so this only reports whether it is open.
int VideoCaptureOpenCV::Restart() { return mCapture->isOpened() ? 1 : 0; }

int VideoCaptureOpenCV::GetWidth() { return mWidth; }

int VideoCaptureOpenCV::GetHeight() { return mHeight; }

bool VideoCaptureOpenCV::MirrorToRgba(const cv::Mat& bgr, cv::Mat& rgba) {
    // Only 8-bit three-channel pictures are converted; for others the output is emptied so that no
    // earlier picture remains in it.
    if (bgr.empty() || bgr.type() != CV_8UC3) {
        rgba.release();
        return false;
    }
    cv::Mat mirrored;
    // Flip code 1 reverses the columns: in a 640-pixel row, column 0 moves to 639.
    cv::flip(bgr, mirrored, 1);
    if (mirrored.empty()) {
        rgba.release();
        return false;
    }
    cv::cvtColor(mirrored, rgba, cv::COLOR_BGR2RGBA, 4);
    // Callers read rows of width x 4 bytes back to back, so padding between rows is not
    // acceptable.
    return !rgba.empty() && rgba.isContinuous();
}

const uint8_t* VideoCaptureOpenCV::ReadFrame() {
    if (!mCapture->isOpened()) return nullptr;
    cv::Mat frame;
    try {
        if (!mCapture->read(frame)) return nullptr;
    } catch (const cv::Exception& e) {
        OV_LOGE("VideoCaptureOpenCV::ReadFrame(): camera 0: %s", e.what());
        return nullptr;
    }
    if (!MirrorToRgba(frame, mFrame)) return nullptr;
    mWidth = mFrame.cols;
    mHeight = mFrame.rows;
    return mFrame.data;
}

int VideoCaptureOpenCV::Close() {
    mCapture->release();
    mFrame.release();
    return mCapture->isOpened() ? 0 : 1;
}

}  // namespace Orvix
