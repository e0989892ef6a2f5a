/*
 * Works out where an overlay lands on a photo, turns that into vertices, and picks the language
 * variant of an image path. PlaceOverlay builds its result in a local and copies it out just
 * before returning true, so the caller's placement is untouched on false. Quad then expands a
 * finished placement into two triangles.
 */
#include "photo/render/OverlayPlacement.h"

#include <algorithm>
#include <cmath>

namespace Orvix {

void OverlayPlacement::Quad(float p[12], float m[12]) const {
    const float x0 = x, y0 = y, x1 = x + width, y1 = y + height;
    const float pos[12] = {x0, y1, x1, y1, x0, y0, x1, y1, x0, y0, x1, y0};
    static const float kPlain[12] = {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // A quarter turn: u runs from the bottom edge to the top and v from left to right, in the same
    // vertex order as pos.
    static const float kTurned[12] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1};
    std::copy(pos, pos + 12, p);
    std::copy(turned ? kTurned : kPlain, (turned ? kTurned : kPlain) + 12, m);
}

bool PlaceOverlay(const float rect[4], int op, int locateMethod, int W, int H,
                  OverlayPlacement* out) {
    if (!out || W < 1 || H < 1) return false;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(rect[i])) return false;
    const float rw = rect[2], rh = rect[3];
    OverlayPlacement p;
    const float m = static_cast<float>(std::min(W, H));
    const bool sized = rw != 0.0f;
    // With a 500 x 250 rectangle on a 1500 x 2000 photo, m is 1500, so qw is 750 and qh 375. A
    // zero rw skips the division.
    const float qw = rw / 1000.0f * m, qh = sized ? rh / rw * qw : 0.0f;
    p.width = qw;
    p.height = qh;
    switch (op) {
    case 0: p.x = rect[0] / 1000.0f * W; p.y = rect[1] / 1500.0f * H; break;
    case 1: break;
    case 2: p.x = W - qw; break;
    case 3: p.y = H - qh; break;
    case 4: p.x = W - qw; p.y = H - qh; break;
    case 5: p.x = (W - qw) * 0.5f; break;
    case 6: p.x = (W - qw) * 0.5f; p.y = H - qh; break;
    case 7:
    case 8:
        p.width = float(W);
        p.height = float(H);
        p.turned = op == 8 && W > H;
        *out = p;
        return true;
    case 9:
    case 10: {
        const int iw = static_cast<int>(rw), ih = static_cast<int>(rh);
        // Checked after the cast, since a size such as 0.5 becomes 0 and is a divisor below.
        if (iw == 0 || ih == 0) return false;
        int hh = static_cast<int>(static_cast<double>(W) / iw * ih);
        int ww = W;
        if (op == 9) {
            if (hh > H) {
                ww = static_cast<int>(static_cast<double>(H) / hh * W);
                hh = H;
            }
            p.x = float((W - ww) / 2);
            p.y = float((H - hh) / 2);
        } else if (hh >= H) {
            p.x = 0.0f;
            p.y = float((H - hh) / 2);
        } else {
            ww = static_cast<int>(static_cast<double>(H) / hh * W);
            hh = H;
            p.x = float((W - ww) / 2);
            p.y = 0.0f;
        }
        p.width = float(ww);
        p.height = float(hh);
        *out = p;
        return true;
    }
    case 11:
    case 12: {
        p.turned = W > H;
        const float a = p.turned ? rh : rw, b = p.turned ? rw : rh;
        if (a == 0.0f || b == 0.0f) return false;
        float ww = float(W), hh = float(W) / a * b;
        // A 400 x 200 rectangle on a 1000 x 1500 photo gives hh = 500; method 12 refits it to 3000
        // x 1500.
        if ((locateMethod == 11 && hh > W) || (locateMethod == 12 && hh < W)) {
            ww = H / hh * ww;
            hh = float(H);
        }
        p.width = ww;
        p.height = hh;
        p.x = (W - ww) * 0.5f;
        p.y = (H - hh) * 0.5f;
        *out = p;
        return true;
    }
    default:
        break;
    }
    // Reached by operations 0 to 6 and unknown ones, whose size comes from rw.
    if (!sized) return false;
    *out = p;
    return true;
}

bool WatermarkPath(const std::string& path, int language, std::string* out) {
    if (!out || path.size() < 6) return false;
    *out = path;
    // Values other than 1 give "zh". In "brand_en.png" the letters sit at 6 and 7 of 12.
    const char* letters = language == 1 ? "en" : "zh";
    (*out)[path.size() - 6] = letters[0];
    (*out)[path.size() - 5] = letters[1];
    return true;
}

}  // namespace Orvix
