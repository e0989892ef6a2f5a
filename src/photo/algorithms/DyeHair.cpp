/*
 * Recolours hair by running a picture through a chain of masked steps: table dye, smoothing,
 * colour map, detail, contrast and a final blend back to the untouched picture. Run drives the
 * chain and works on private copies, while result gathers the outcome. The hair mask is turned
 * into several variants, each weighing its own steps, so the order in which they are derived
 * matters. FindSplitLine relies on the width and height that Run stores first. BlendColour gives a
 * pixel the hue of a colour layer at the pixel's own lightness.
 */
#include "photo/algorithms/DyeHair.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "nuvik/MaskFill.h"
#include "nuvik/PhotoAdjust.h"
#include "nuvik/SFDSP.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

using Bytes = std::vector<uint8_t>;

// The weights add up to 65536, so white gives exactly 255 after the shift.
int Luma(const uint8_t* p) { return static_cast<int>((19595u * p[0] + 38469u * p[1] + 7472u * p[2]) >> 16); }

void ScaleMask(Bytes& mask, int percent) {
    const float f = static_cast<float>(percent / 100.0);
    // Fractions are dropped and percentages above 100 saturate: 200 becomes 100 at 50 percent and
    // 255 at 150 percent.
    for (uint8_t& v : mask) v = static_cast<uint8_t>(std::clamp(static_cast<int>(v * f), 0, 255));
}

Bytes Scaled(const Bytes& mask, int percent) {
    Bytes out = mask;
    ScaleMask(out, percent);
    return out;
}

// destination = foreground x mask / 255 + background x (255 - mask) / 255, colour channels.
void MaskBlend(uint8_t* destination, const uint8_t* foreground, const uint8_t* background, const uint8_t* mask,
               size_t n) {
    // Adding 127 rounds the division by 255. Each byte is read before it is written, so
    // destination may be the same buffer as foreground or background, which Run relies on. Alpha
    // comes from the background.
    for (size_t i = 0; i < n; ++i) {
        const int m = mask[i];
        for (int c = 0; c < 3; ++c) {
            destination[4 * i + c] =
                static_cast<uint8_t>((foreground[4 * i + c] * m + background[4 * i + c] * (255 - m) + 127) / 255);
        }
        destination[4 * i + 3] = background[4 * i + 3];
    }
}

Bytes Resample(const uint8_t* src, int sw, int sh, int dw, int dh, int channels) {
    Bytes out(static_cast<size_t>(std::max(dw, 0)) * std::max(dh, 0) * channels);
    // A target size of zero or less gives an empty buffer and skips the sampler.
    if (!out.empty()) nuvik::SFDSP::BilinearReSample(src, sw, sh, out.data(), dw, dh, channels);
    return out;
}

// Edge-preserving smoothing of an RGBA image where the mask is set (radius in pixels).
void SurfaceBlur(Bytes& image, int w, int h, int radius, const Bytes& mask) {
    if (w <= 0 || h <= 0) return;
    cv::Mat rgba(h, w, CV_8UC4, image.data());
    cv::Mat rgb, smooth;
    // The bilateral filter takes one or three channels and cannot work in place, so the colour
    // goes through separate images. Alpha stays as it was in the wrapped buffer.
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    cv::bilateralFilter(rgb, smooth, 2 * radius + 1, 30.0, radius);
    for (int i = 0; i < w * h; ++i) {
        if (mask[i] == 0) continue;
        const cv::Vec3b s = smooth.at<cv::Vec3b>(i / w, i % w);
        for (int c = 0; c < 3; ++c) image[4 * i + c] = s[c];
    }
}

// Stack blur of radius 1 (weights 1, 2, 1), rows then columns, edges repeated.
void StackBlur1(Bytes& image, int w, int h) {
    // The row pass writes to a second buffer so that each pixel sees unblurred neighbours. For 10,
    // 20, 40 the middle becomes (10 + 40 + 40 + 2) / 4 = 23.
    Bytes tmp(image.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, w - 1);
            for (int c = 0; c < 4; ++c) {
                const size_t row = static_cast<size_t>(y) * w;
                tmp[(row + x) * 4 + c] = static_cast<uint8_t>(
                    (image[(row + xl) * 4 + c] + 2 * image[(row + x) * 4 + c] + image[(row + xr) * 4 + c] + 2) / 4);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        const int yu = std::max(y - 1, 0), yd = std::min(y + 1, h - 1);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                image[(static_cast<size_t>(y) * w + x) * 4 + c] =
                    static_cast<uint8_t>((tmp[(static_cast<size_t>(yu) * w + x) * 4 + c] +
                                          2 * tmp[(static_cast<size_t>(y) * w + x) * 4 + c] +
                                          tmp[(static_cast<size_t>(yd) * w + x) * 4 + c] + 2) /
                                         4);
            }
        }
    }
}

// x of the line through a and b at the given y.
double LineX(float ax, float ay, float bx, float by, double y) {
    // A horizontal line has no single x for a height, so the first point's x stands in and the
    // division by zero is avoided.
    if (by == ay) return ax;
    return ax + (bx - ax) * (y - ay) / (by - ay);
}

// Lays the box-sized texture into a full-size layer, with texel (0, 0) at (left + 1, top + 2).
// Pixels outside it repeat the nearest edge texel, so the whole layer has a colour and the masks
// alone decide where it shows. Both texture sides must be at least 1.
void PlaceTexture(const Bytes& texture, int bw, int bh, int w, int h, int left, int top, Bytes& layer) {
    layer.assign(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y) {
        const int ty = std::clamp(y - top - 2, 0, bh - 1);
        for (int x = 0; x < w; ++x) {
            const int tx = std::clamp(x - left - 1, 0, bw - 1);
            const uint8_t* t = &texture[(static_cast<size_t>(ty) * bw + tx) * 4];
            uint8_t* l = &layer[(static_cast<size_t>(y) * w + x) * 4];
            l[0] = t[0];
            l[1] = t[1];
            l[2] = t[2];
        }
    }
}

}  // namespace

void DyeHair::SmoothingSize(int w, int h, int& sw, int& sh) {
    float s = 1.0f;
    // Once a side reaches 500 the height is brought to 500 and the width follows: 1000 x 2000
    // gives a scale of 4 and a size of 250 x 500.
    if (w >= 500 || h >= 500) s = static_cast<float>(h) / 500.0f;
    sw = static_cast<int>(static_cast<float>(w) / s);
    sh = static_cast<int>(static_cast<float>(h) / s);
}

void DyeHair::MaskBounds(const uint8_t* mask, int w, int h, int& top, int& bottom, int& left, int& right) {
    // These start values survive when no byte exceeds 10. The box width in Run then comes out as
    // -w - 1, and Run stops there.
    left = w;
    right = 0;
    bool first = true;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (mask[static_cast<size_t>(y) * w + x] <= 10) continue;
            if (first) {
                top = y;
                first = false;
            }
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
}

// The start is the hair pixel best aligned with the direction from the middle of points 169 and
// 170 to point 48. The end is the hair edge pixel farthest from the line through 169 and 170. Both
// stay 0 when nothing qualifies. The width and height members must already match the mask.
void DyeHair::FindSplitLine(const uint8_t* mask, const float* p, int& sx, int& sy, int& ex, int& ey) const {
    sx = sy = ex = ey = 0;
    const auto P = [p](int k, int c) { return p[2 * k + c]; };
    const int mx = static_cast<int>(P(169, 0) + 0.5 * (P(170, 0) - P(169, 0)));
    const int my = static_cast<int>(P(169, 1) + 0.5 * (P(170, 1) - P(169, 1)));
    const int dx = static_cast<int>(P(48, 0) - mx), dy = static_cast<int>(P(48, 1) - my);
    const float ux = P(170, 0) - P(169, 0), uy = P(170, 1) - P(169, 1);
    const float ulen = std::hypot(ux, uy);
    long bestDist = 0;
    float bestAngle = 100000000.0f;
    // The search ends above point 110, or at the bottom of the picture if that comes first.
    const int rows = std::min(static_cast<int>(P(110, 1)), height);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const int m = mask[static_cast<size_t>(y) * width + x];
            if (m > 100 && y == 0) {
                // Hair reaches the top edge: the line through P80 and P110.
                sx = static_cast<int>(LineX(P(80, 0), P(80, 1), P(110, 0), P(110, 1), 0.0));
                sy = 0;
                ex = static_cast<int>(LineX(P(80, 0), P(80, 1), P(110, 0), P(110, 1), height));
                ey = static_cast<int>(P(80, 1));
                return;
            }
            if (m > 128) {
                // Steps a tenth of the way towards point 41: from x = 100 with the point at 200
                // the probe is at 110. A hair pixel whose probe falls outside the hair lies on the
                // edge facing that point.
                const int qx = std::clamp(static_cast<int>(0.1 * P(41, 0) + 0.9 * x), 0, width - 1);
                const int qy = std::clamp(static_cast<int>(0.1 * P(41, 1) + 0.9 * y), 0, height - 1);
                if (mask[static_cast<size_t>(qy) * width + qx] < 128 && ulen > 0.0f) {
                    const float exf = x - P(169, 0), eyf = y - P(169, 1);
                    const float along = (exf * ux + eyf * uy) / ulen;
                    // Squared length minus squared projection is the squared distance from the
                    // line, by Pythagoras.
                    const long dist = static_cast<long>(exf * exf + eyf * eyf - along * along);
                    if (dist > bestDist) {
                        bestDist = dist;
                        ex = x;
                        ey = y;
                    }
                }
            }
            if (m > 0) {
                // The cross product c squared over n grows with the squared sine of the angle to
                // the wanted direction, so the smallest value is the best aligned. The pixel at
                // the midpoint itself has n = 0 and no direction.
                const long c = static_cast<long>(dy) * (x - mx) - static_cast<long>(dx) * (y - my);
                const long n = static_cast<long>(x - mx) * (x - mx) + static_cast<long>(y - my) * (y - my);
                if (n == 0) continue;
                // The cast to long drops the fraction, so values below 1 tie at 0 and the first
                // such pixel in scan order wins.
                const float a = static_cast<float>(static_cast<long>(static_cast<float>(c) / static_cast<float>(n) * static_cast<float>(c)));
                if (a < bestAngle) {
                    bestAngle = a;
                    sx = x;
                    sy = y;
                }
            }
        }
    }
    const int p80x = static_cast<int>(P(80, 0)), p80y = static_cast<int>(P(80, 1));
    const int p48x = static_cast<int>(P(48, 0)), p48y = static_cast<int>(P(48, 1));
    if (p48y != p80y) {
        // Shifts the start by 30 percent of the end's offset from the line through points 80 and
        // 48. With sx = 100, ex = 150 and xl = 130 it moves to 106. Equal heights would divide by
        // zero, so the shift is skipped then.
        const int xl = static_cast<int>(p80x + static_cast<float>(p48x - p80x) / static_cast<float>(p48y - p80y) *
                                                   static_cast<float>(ey - p80y));
        sx = static_cast<int>(sx + 0.3 * (ex - xl));
    }
}

// The weights add up to 100, so L is the base lightness times 100. The layer's channels are
// ranked, and its spreads d (largest minus smallest) and m (middle minus smallest) are placed at
// the height that gives back L.
void DyeHair::BlendColour(uint8_t* base, const uint8_t* layer, int pixelCount) {
    lumaWeights[0] = 30;
    lumaWeights[1] = 59;
    lumaWeights[2] = 11;
    const int* k = lumaWeights;
    for (int i = 0; i < pixelCount; ++i) {
        uint8_t* b = base + 4 * i;
        const uint8_t* c = layer + 4 * i;
        int mx = 0, mid = 1, mn = 2;
        if (c[0] < c[1]) {
            mx = 1;
            mid = 0;
        }
        if (c[mx] < c[2]) std::swap(mx, mn);
        if (c[mid] < c[mn]) std::swap(mid, mn);
        const int L = 30 * b[0] + 59 * b[1] + 11 * b[2];
        const int d = c[mx] - c[mn], m = c[mid] - c[mn];
        // A grey layer has no hue and would make d a zero divisor below, so the pixel becomes grey
        // at its own lightness.
        if (d == 0) {
            b[0] = b[1] = b[2] = static_cast<uint8_t>((L + 50) / 100);
            continue;
        }
        int vmax = 0, vmid = 0, vmin = 0;
        const int r = L - k[mx] * d - k[mid] * m;
        if (r >= 0) {
            // A base of grey 100 and a layer of (200, 100, 50) give L = 10000, d = 150, m = 50 and
            // r = 2550. The lowest channel is then 26 and the pixel (176, 76, 26).
            int low = (r + 50) / 100;
            vmax = d + low;
            vmid = m + low;
            vmin = low;
            if (vmax > 255) {
                // Too bright for the full spread: the largest channel is held at 255, and the
                // lowest is solved so that lightness and the ratio m / d survive. The same layer
                // on grey 230 would reach 306 and instead gives (255, 222, 205).
                const int T = k[mn] * d + (d - m) * k[mid];
                const int S = k[mid] * m + k[mx] * d;
                low = T != 0 ? (d * L - 255 * S + T / 2) / T : 0;
                if (low >= 1) {
                    vmax = 255;
                    vmid = ((d - m) * low + 255 * m + d / 2) / d;
                    vmin = low;
                } else {
                    vmax = vmid = vmin = 0;
                }
            }
        } else {
            // Too dark for the full spread: the lowest channel is held at 1 and the largest is
            // solved instead. The same layer on grey 50 gives (100, 34, 1). S cannot be 0 because
            // d is positive here, and an X of 0 or less leaves the pixel black.
            const int S = k[mid] * m + k[mx] * d;
            const int X = ((L - k[mn]) * d + (m - d) * k[mid] + S / 2) / S;
            if (X > 0) {
                vmax = X;
                vmid = ((X - 1) * m + d / 2) / d + 1;
                vmin = 1;
            }
        }
        b[mx] = static_cast<uint8_t>(vmax);
        b[mid] = static_cast<uint8_t>(vmid);
        b[mn] = static_cast<uint8_t>(vmin);
    }
}

// The four bounds are computed and handed back when keepBounds is 0, and read as given otherwise.
// A null lutImage, eraseMap or colourMap skips its step. Both picture buffers must hold 4 * w * h
// bytes.
void DyeHair::Run(uint8_t* source, uint8_t* result, const uint8_t* lutImage, const float* facePoints, int w, int h,
                  const uint8_t* hairMask, int dyeStrength, int colourStrength, int contrastStrength, int* top,
                  int* bottom, int* left, int* right, const uint8_t* colourMap, const uint8_t* secondColourMap,
                  const uint8_t* eraseMap, float* splitLine, int keepSplitLine, int keepBounds) {
    if (hairMask == nullptr) return;
    if (source == nullptr || result == nullptr || facePoints == nullptr || w <= 0 || h <= 0 || top == nullptr ||
        bottom == nullptr || left == nullptr || right == nullptr) {
        return;
    }
    int sw = 0, sh = 0;
    SmoothingSize(w, h, sw, sh);
    // FindSplitLine takes the picture size from these members, so they are set before it is
    // called.
    width = w;
    height = h;
    const size_t n = static_cast<size_t>(w) * h;
    Bytes dyed(source, source + 4 * n), base = dyed, mask(hairMask, hairMask + n);
    // The picture as it came and the hair mask as given: the softened steps below reach
    // past the mask's edge, the last step takes the dye back to the hair.
    const Bytes original = dyed, hair = mask;
    Bytes erase(200 * 200, 0);
    if (eraseMap != nullptr) {
        // The erase map is 200 x 200 with four bytes per pixel, of which the first is used.
        for (size_t i = 0; i < erase.size(); ++i) erase[i] = eraseMap[4 * i];
    }
    int sx = 0, sy = 0, ex = 0, ey = 0;
    // The line and the bounds are taken from the mask before it is blurred below, since blurring
    // would spread the hair's edge.
    FindSplitLine(mask.data(), facePoints, sx, sy, ex, ey);
    if (keepBounds == 0) MaskBounds(mask.data(), w, h, *top, *bottom, *left, *right);
    // Copied ahead of the box checks, so that leaving early still hands back the unchanged
    // picture.
    std::memcpy(result, source, 4 * n);
    if ((*top == 0 && *bottom == 0) || (*left == 0 && *right == 0)) return;
    Bytes box(n, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (*top < y && y < *bottom - 1 && *left < x && x < *right) box[static_cast<size_t>(y) * w + x] = 255;
        }
    }
    const int bw = *right - *left - 1, bh = *bottom - *top - 1;
    if (bw <= 0 || bh <= 0) return;

    nuvik::SFDSP::BlurOneChannel(mask.data(), w, h, static_cast<int>(h / 90.0));
    if (lutImage != nullptr) nuvik::SFDSP_Photo::OVLut3D(dyed.data(), lutImage, w, h, 512, 512);
    // Both variants are taken before the erase map and dyeStrength change the mask. Erasing
    // therefore weakens the table dye but not the smoothing, colour map or contrast.
    const Bytes half = Scaled(mask, 50);
    const Bytes colourMask = Scaled(mask, colourStrength);
    if (eraseMap != nullptr) {
        const Bytes small = Resample(erase.data(), 200, 200, bw, bh, 1);
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            // k moves on by one for each box pixel, walking the erase map resized to the box. Past
            // its end nothing is subtracted.
            const int e = k < small.size() ? small[k] : 0;
            mask[i] = static_cast<uint8_t>(std::max(mask[i] - e, 0));
            if (box[i] == 255) ++k;
        }
    }
    ScaleMask(mask, dyeStrength);
    MaskBlend(base.data(), dyed.data(), source, mask.data(), n);

    // Smoothing runs on the resized picture, which bounds the cost of the filter for large photos.
    // It is mixed back through the half mask, whose peak is 127, so at most about half of it
    // shows.
    Bytes smallImage = Resample(base.data(), w, h, sw, sh, 4);
    const Bytes smallMask = Resample(half.data(), w, h, sw, sh, 1);
    SurfaceBlur(smallImage, sw, sh, 10, smallMask);
    const Bytes smoothed = Resample(smallImage.data(), sw, sh, w, h, 4);
    MaskBlend(base.data(), smoothed.data(), base.data(), half.data(), n);
    std::memcpy(result, base.data(), 4 * n);

    if (colourMap != nullptr) {
        Bytes layer;
        if (secondColourMap == nullptr) {
            const Bytes texture = Resample(colourMap, 200, 200, bw, bh, 4);
            PlaceTexture(texture, bw, bh, w, h, *left, *top, layer);
            BlendColour(base.data(), layer.data(), w * h);
            MaskBlend(result, base.data(), result, colourMask.data(), n);
        } else {
            // BlendColour overwrites its base, so the second colour needs its own copy from before
            // the first one is applied.
            Bytes base2 = base;
            if (keepSplitLine == 0 && splitLine != nullptr) {
                splitLine[0] = static_cast<float>(sx);
                splitLine[1] = static_cast<float>(sy);
                splitLine[2] = static_cast<float>(ex);
                splitLine[3] = static_cast<float>(ey);
            }
            const Bytes first = Resample(colourMap, 200, 200, bw, bh, 4);
            const Bytes second = Resample(secondColourMap, 200, 200, bw, bh, 4);
            const float* p = facePoints;
            // Indices 160 and 220 are points 80 and 110. The line through them is followed to the
            // top and bottom edges of the picture.
            const int x0 = static_cast<int>(LineX(p[160], p[161], p[220], p[221], 0.0));
            const int x1 = static_cast<int>(LineX(p[160], p[161], p[220], p[221], h));
            std::vector<nuvik::Vector2> poly = {{0.0f, 0.0f}};
            // An end x of 0 counts as no line found. The division then goes through point 40,
            // stored at indices 80 and 81.
            if (splitLine == nullptr || splitLine[2] == 0.0f) {
                poly.emplace_back(static_cast<float>(x0), 0.0f);
                poly.emplace_back(p[80], p[81]);
            } else {
                poly.emplace_back(splitLine[0], splitLine[1]);
                poly.emplace_back(splitLine[2], splitLine[3]);
            }
            poly.emplace_back(static_cast<float>(x1), static_cast<float>(h));
            poly.emplace_back(0.0f, static_cast<float>(h));
            Bytes polygon(n, 0);
            nuvik::OVMaskFillUtil::FillMask(polygon.data(), w, h, poly.data(), 5, nuvik::kPolygonPlain, 255, 0);
            // Blurring the polygon's edge turns the border between the two colours into a gradual
            // change.
            nuvik::SFDSP::BlurOneChannel(polygon.data(), w, h, static_cast<int>(h / 20.0));
            Bytes leftPart(n), rightPart(n);
            for (size_t i = 0; i < n; ++i) {
                // The two parts add up to the colour mask at each pixel: a mask of 200 with a
                // polygon value of 150 gives 50 on the right and 150 on the left.
                rightPart[i] = static_cast<uint8_t>(std::clamp(colourMask[i] - polygon[i], 0, 255));
                leftPart[i] = static_cast<uint8_t>(colourMask[i] - rightPart[i]);
            }
            PlaceTexture(first, bw, bh, w, h, *left, *top, layer);
            BlendColour(base.data(), layer.data(), w * h);
            MaskBlend(result, base.data(), result, leftPart.data(), n);
            PlaceTexture(second, bw, bh, w, h, *left, *top, layer);
            BlendColour(base2.data(), layer.data(), w * h);
            MaskBlend(result, base2.data(), result, rightPart.data(), n);
        }
    }

    // Fine texture: the detail layer of the source, added back inside the hair.
    Bytes blurred(source, source + 4 * n);
    StackBlur1(blurred, w, h);
    // From here on source holds its difference from the blur, centred on 128. Its first pixels
    // survive in the copy named original, which the last blend needs.
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            source[4 * i + c] = static_cast<uint8_t>(std::clamp(source[4 * i + c] + 128 - blurred[4 * i + c], 0, 255));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (half[i] == 0) continue;
        for (int c = 0; c < 3; ++c) {
            // Doubles the detail as it is added: source 110 over blur 100 is stored as 138, which
            // adds 21 to the result.
            result[4 * i + c] = static_cast<uint8_t>(std::clamp(2 * source[4 * i + c] - 255 + result[4 * i + c], 0, 255));
        }
    }

    // Contrast between highlights and shadows.
    Bytes work(result, result + 4 * n);
    // The mean lightness r over the hair sets the contrast curve. With no hair pixel it stays 0,
    // and the contrast mask is then zero everywhere.
    long sum = 0, count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (half[i] == 0) continue;
        sum += Luma(&work[4 * i]);
        ++count;
    }
    int r = 0;
    if (count == 0) {
        OV_LOGE("nFlag == Zero");
    } else {
        r = static_cast<int>(sum / count);
    }
    const double k = 30.0 / 100.0 + 1.0;
    uint8_t up[256], down[256];
    for (int i = 0; i < 256; ++i) {
        // With k = 1.3 and r = 100 the bright curve takes 100 to 130 but 50 to 32, while the other
        // takes 100 to 76. An r of 0 cannot be a divisor, so that table is filled with zeros.
        up[i] = r == 0 ? 0 : static_cast<uint8_t>(std::clamp(static_cast<long>(i / static_cast<double>(r) * (i * k)), 0L, 255L));
        down[i] = static_cast<uint8_t>(std::clamp(static_cast<long>(i / k), 0L, 255L));
    }
    for (size_t i = 0; i < n; ++i) {
        // Brightness is judged on the table-dyed picture, before smoothing and colouring, so those
        // steps do not alter which pixels count as highlights.
        const bool bright = Luma(&dyed[4 * i]) > 0.8 * r && half[i] >= 51;
        for (int c = 0; c < 3; ++c) work[4 * i + c] = bright ? up[work[4 * i + c]] : down[work[4 * i + c]];
    }
    // The half mask peaks at 127, so a contrastStrength of 100 triples it to 381, which saturates
    // at 255.
    const Bytes contrastMask = Scaled(half, 3 * contrastStrength);
    MaskBlend(result, work.data(), result, contrastMask.data(), n);

    // The dye stays on the hair: weighed by the given mask, so skin, ears and sky next to
    // the hair keep their pixels and a soft mask edge keeps its softness.
    MaskBlend(result, result, original.data(), hair.data(), n);
}

}  // namespace Orvix
