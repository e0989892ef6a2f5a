#pragma once
// Window and frame geometry of the live view: the frame fitted into the window, the
// zoom-and-pan transform of painting and 3D painting, the touch mapping and the size of
// the feature-point marks. Plain arithmetic, no GL.
namespace Orvix {

// The frame fitted into the window (integer pixels of the window, origin top left).
struct DisplayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The frame as large as the window allows with its aspect kept, centred: bars above and
// below a frame wider than the window's aspect, left and right otherwise. An empty frame
// or window gives an empty rectangle.
DisplayRect FitDisplayRect(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

// Filled by ComputeFitTransform: where the zoomed and panned picture lies in the window
// and the scale factors between window and frame pixels.
struct PaintTransform {
    float left = 0.0f;
    float top = 0.0f;
    float framePerWindowX = 0.0f;
    float framePerWindowY = 0.0f;
    float windowPerFrameX = 0.0f;
    float windowPerFrameY = 0.0f;
    float frameWidth = 0.0f;
    float frameHeight = 0.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
};

// False, with out untouched, when any size or the zoom is not above 0.
bool ComputeFitTransform(PaintTransform* out, float frameW, float frameH, float dispW, float dispH,
                         float viewW, float viewH, float panX, float panY, float zoom);

// A window point in frame pixels for touch events: relative to the display rectangle,
// truncated; zoom and pan are ignored. (0, 0) for an empty display rectangle.
void WindowToTouchPoint(const DisplayRect& display, int frameWidth, int frameHeight, float x, float y,
                        float* fx, float* fy);

// The frame point of a right-button (3D painting) press: x runs with the window, y is
// flipped (frame rows counted from the bottom) with the 5-pixel cursor offset.
void WindowToPaintPoint(const PaintTransform& t, float x, float y, float* fx, float* fy);

// Size factor of the feature-point marks: 2 / (screen pixels per frame pixel), at least 1;
// 1 when the picture has no size yet.
float FeaturePointScale(int displayWidth, float zoom, int frameWidth);

}  // namespace Orvix
