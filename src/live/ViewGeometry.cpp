/*
 * Computes where the frame lies in the window and converts points between the two. FitDisplayRect
 * gives the unzoomed rectangle that touch mapping uses, while ComputeFitTransform adds zoom and
 * pan and fills the transform that WindowToPaintPoint reads.
 */
#include "live/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace Orvix {

DisplayRect FitDisplayRect(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
    DisplayRect r;
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return r;
    double w = windowWidth;
    // Tries the full window width first. A 1920x1080 frame in an 800x400 window gives h = 450, too
    // tall, so w becomes 711, h 400 and x 44.
    double h = static_cast<double>(windowWidth) / frameWidth * frameHeight;
    if (h > windowHeight) {
        w = windowWidth * (windowHeight / h);
        h = windowHeight;
    }
    r.width = static_cast<int>(w);
    r.height = static_cast<int>(h);
    r.x = (windowWidth - r.width) / 2;
    r.y = (windowHeight - r.height) / 2;
    return r;
}

bool ComputeFitTransform(PaintTransform* out, float frameW, float frameH, float dispW, float dispH,
                         float viewW, float viewH, float panX, float panY, float zoom) {
    // Written as !(v > 0) so that NaN is refused too.
    if (out == nullptr || !(frameW > 0) || !(frameH > 0) || !(viewW > 0) || !(viewH > 0) ||
        !(dispW > 0) || !(dispH > 0) || !(zoom > 0))
        return false;
    // Zooming keeps the picture centred in the view; the pan is added afterwards, unscaled, in
    // window pixels.
    out->left = viewW / 2 - dispW / 2 * zoom + panX;
    out->top = viewH / 2 - dispH / 2 * zoom + panY;
    out->framePerWindowX = frameW / (zoom * dispW);
    out->framePerWindowY = frameH / (zoom * dispH);
    out->windowPerFrameX = (zoom * dispW) / frameW;
    out->windowPerFrameY = (zoom * dispH) / frameH;
    out->frameWidth = frameW;
    out->frameHeight = frameH;
    out->viewWidth = viewW;
    out->viewHeight = viewH;
    return true;
}

// Points on the bars are not clamped and can come out negative or beyond the frame.
void WindowToTouchPoint(const DisplayRect& display, int frameWidth, int frameHeight, float x, float y,
                        float* fx, float* fy) {
    *fx = 0.0f;
    *fy = 0.0f;
    if (display.width <= 0 || display.height <= 0) return;
    *fx = std::trunc((x - display.x) / display.width * frameWidth);
    *fy = std::trunc((y - display.y) / display.height * frameHeight);
}

// With top 0, 2 frame pixels per window pixel and a frame height of 800, y = 95 gives 800 - 100 *
// 2 = 600.
void WindowToPaintPoint(const PaintTransform& t, float x, float y, float* fx, float* fy) {
    *fx = (x - t.left) * t.framePerWindowX;
    *fy = t.frameHeight - (y + 5.0f - t.top) * t.framePerWindowY;
}

float FeaturePointScale(int displayWidth, float zoom, int frameWidth) {
    if (frameWidth <= 0) return 1.0f;
    // A 1920-pixel frame shown 640 wide gives 1/3 and a factor of 6; at zoom 2 the factor is 3.
    const float v = displayWidth * zoom / frameWidth;
    if (v == 0.0f) return 1.0f;
    return std::max(1.0f, 2.0f / std::fabs(v));
}

}  // namespace Orvix
