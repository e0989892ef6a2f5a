/*
 * Fills marked pixels from their surroundings: the mask becomes a hole map, OpenCV inpaints an RGB
 * copy, and only hole pixels are copied back.
 */
#include "nuvik/IntelligentFill.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

namespace nuvik {

bool IntelligentFill::Run(uint8_t* rgba, int width, int height, const uint8_t* mask, float radius) {
    if (rgba == nullptr || mask == nullptr || width <= 0 || height <= 0 || !(radius > 0.0f)) return false;
    cv::Mat image(height, width, CV_8UC4, rgba);
    // Only mask value 255 marks a hole; 254 is kept. The mask is read, never written.
    const cv::Mat holes = cv::Mat(height, width, CV_8UC1, const_cast<uint8_t*>(mask)) == 255;
    if (cv::countNonZero(holes) == 0) return true;
    cv::Mat rgb, filled;
    // The inpainting takes no four-channel image, so alpha is dropped here.
    cv::cvtColor(image, rgb, cv::COLOR_RGBA2RGB);
    cv::inpaint(rgb, holes, filled, radius, cv::INPAINT_TELEA);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!holes.at<uint8_t>(y, x)) continue;
            const cv::Vec3b v = filled.at<cv::Vec3b>(y, x);
            uint8_t* p = image.ptr<uint8_t>(y) + 4 * x;
            p[0] = v[0];
            p[1] = v[1];
            p[2] = v[2];
        }
    }
    return true;
}

}  // namespace nuvik
