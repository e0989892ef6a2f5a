#pragma once
// Placement of an overlay material on the photo by its "Operation" (GL-free).
//
// rect = the part's "Rectangle" (x, y, width rw, height rh); W x H the photo; m = min(W, H);
// base size qw = rw / 1000 x m, qh = rh / rw x qw.
//   0: at (x / 1000 x W, y / 1500 x H), qw x qh      1-6: qw x qh in a corner or centred
//      (1 top left, 2 top right, 3 bottom left, 4 bottom right, 5 top centre, 6 bottom
//      centre)                                        7: the whole photo
//   8: the whole photo, the material turned a quarter turn when W > H
//   9: fitted inside, centred    10: filling, centred (may leave the photo)
//   11, 12: width-based fit, turned in landscape; with locate method 11 a result taller
//      than W, with 12 one shorter than W, is refitted to the height
//   other: qw x qh at the origin
// A degenerate rectangle (rw, or the integer sizes that ops 9 and 10 divide by, 0; not
// finite) places nothing: false.
#include <string>

namespace Orvix {

struct OverlayPlacement {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool turned = false;
    // The 6 vertices (two triangles) in pixels and their material coordinates.
    void Quad(float positions[12], float materialCoords[12]) const;
};

bool PlaceOverlay(const float rect[4], int operation, int locateMethod, int photoWidth,
                  int photoHeight, OverlayPlacement* out);

// The watermark image of a language: the two letters before a four-character extension
// become "zh" (language 0) or "en" (1). False for a path of fewer than six characters.
bool WatermarkPath(const std::string& path, int language, std::string* out);

}  // namespace Orvix
