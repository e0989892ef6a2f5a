/*
 * Paints the eyebrows out of an RGBA photo by working at two sizes. A reduced copy is inpainted
 * and blended through a blurred brow mask, then enlarged and laid over the full-size photo through
 * one round mask per brow. The landmarks exist at both sizes as well: the small set draws the
 * polygons, the full set places the round masks, and both pass through the same adjustment first.
 * The order of the blends matters, because the brow mask is blurred again between them.
 */
#include "photo/algorithms/EraseEyebrows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "face/FaceFeatureMask.h"
#include "nuvik/IntelligentFill.h"
#include "nuvik/MaskFill.h"
#include "nuvik/SFDSP.h"
#include "photo/algorithms/PhotoImageOps.h"

namespace Orvix {
namespace {

constexpr int kPoints = 171;
using Points = std::vector<float>;

float& X(Points& p, int k) { return p[2 * k]; }
float& Y(Points& p, int k) { return p[2 * k + 1]; }
// f is the share of the way from v to a: 0 keeps v and 1 lands on a. With v = 10, a = 20 and f =
// 0.7 the result is 17.
void Toward(float& v, float a, float f) { v = v - f * (v - a); }

// Works in place, so the order of the lines counts: later ones read points that were already
// moved.
void AdjustPoints(Points& p) {
    if (X(p, 20) > X(p, 84)) Toward(X(p, 20), X(p, 84), 0.7f);
    Toward(X(p, 21), X(p, 83), 0.4f);
    Toward(Y(p, 21), Y(p, 82), 0.2f);
    Toward(Y(p, 22), Y(p, 82), 0.2f);
    Toward(Y(p, 23), Y(p, 108), 0.2f);
    Toward(Y(p, 24), Y(p, 109), 0.2f);
    Toward(X(p, 24), X(p, 40), 0.5f);
    Toward(X(p, 25), X(p, 40), 0.5f);
    Toward(Y(p, 26), Y(p, 0), 0.5f);
    Toward(Y(p, 27), Y(p, 1), 0.3f);
    Toward(Y(p, 28), Y(p, 2), 0.3f);
    Toward(Y(p, 29), Y(p, 5), 0.3f);
    // Point 25 has already gone halfway to 40, so this adds a quarter of their first gap: 100 and
    // 120 become 110 and 120, an offset of 5.
    X(p, 29) = X(p, 5) + 0.5f * (X(p, 40) - X(p, 25));
    X(p, 23) = (X(p, 22) + X(p, 24)) * 0.5f;
    X(p, 28) = (X(p, 27) + X(p, 29)) * 0.5f;
    // Takes the new 28 but the old 26, which is replaced only afterwards.
    X(p, 27) = (X(p, 26) + X(p, 28)) * 0.5f;
    Toward(X(p, 30), X(p, 40), 0.5f);
    X(p, 26) = (X(p, 0) + X(p, 20)) * 0.5f;
    X(p, 36) = X(p, 10) - 0.5f * (X(p, 30) - X(p, 40));
    if (X(p, 88) > X(p, 35)) Toward(X(p, 35), X(p, 88), 0.7f);
    Toward(X(p, 34), X(p, 87), 0.2f);
    Toward(Y(p, 34), Y(p, 86), 0.2f);
    Toward(Y(p, 33), Y(p, 112), 0.2f);
    Toward(Y(p, 32), Y(p, 112), 0.2f);
    Toward(Y(p, 31), Y(p, 111), 0.2f);
    Toward(X(p, 31), X(p, 40), 0.5f);
    Toward(Y(p, 36), Y(p, 10), 0.3f);
    Toward(Y(p, 37), Y(p, 13), 0.3f);
    Toward(Y(p, 38), Y(p, 14), 0.3f);
    Toward(Y(p, 39), Y(p, 15), 0.5f);
    X(p, 32) = (X(p, 33) + X(p, 31)) * 0.5f;
    X(p, 37) = (X(p, 38) + X(p, 36)) * 0.5f;
    X(p, 39) = (X(p, 15) + X(p, 35)) * 0.5f;
}

// Takes six points forwards and the other four backwards, so that they form one closed loop.
// FillMask is told the count of ten separately.
std::vector<nuvik::Vector2> BrowPolygon(Points& p, int first) {
    static const int kOrder[10] = {0, 1, 2, 3, 4, 5, 9, 8, 7, 6};
    std::vector<nuvik::Vector2> poly;
    for (int k : kOrder) poly.emplace_back(X(p, first + k), Y(p, first + k));
    return poly;
}

std::vector<uint8_t> RoundMask(Points& p, int first, int w, int h) {
    const int cx = static_cast<int>((X(p, first) + X(p, first + 5)) * 0.5f);
    const int cy = static_cast<int>((Y(p, first + 5) + Y(p, first)) * 0.5f);
    // The full horizontal span is the radius, not half of it. With r0 = 40 the fade is 20 pixels
    // wide: distance 50 gives 127, and 60 or more gives 0.
    const int r0 = static_cast<int>(X(p, first + 5) - X(p, first));
    const int fade = r0 / 2;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float d = std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy));
            float v = 255.0f;
            if (d > r0) v = fade > 0 ? 255.0f - std::min((d - r0) / fade * 255.0f, 255.0f) : 0.0f;
            mask[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
        }
    }
    return mask;
}

}  // namespace

// The height alone sets the scale, whichever side reached 700. 1400 x 2100 gives scale 3 and, with
// fractions dropped, 466 x 700.
void EyebrowEraseSize(int width, int height, float& scale, int& sw, int& sh) {
    scale = 1.0f;
    if (width >= 700 || height >= 700) scale = static_cast<float>(height / 700.0);
    sw = static_cast<int>(static_cast<float>(width) / scale);
    sh = static_cast<int>(static_cast<float>(height) / scale);
}

void EraseEyebrows(const uint8_t* source, uint8_t* result, int width, int height, const float* points) {
    if (source == nullptr || result == nullptr || points == nullptr || width <= 0 || height <= 0) return;
    float s = 1.0f;
    int sw = 0, sh = 0;
    EyebrowEraseSize(width, height, s, sw, sh);
    Points small(points, points + 2 * kPoints), full(small);
    for (float& v : small) v /= s;
    const size_t n = static_cast<size_t>(width) * height;
    // The copy comes first so that the return below still leaves a complete image, as for a 1 x
    // 1400 photo, whose reduced width is 0.
    std::memcpy(result, source, 4 * n);
    if (sw <= 0 || sh <= 0) return;
    const size_t sn = static_cast<size_t>(sw) * sh;
    std::vector<uint8_t> smallImage = PhotoOps::Resample(source, width, height, sw, sh, 4);
    std::vector<uint8_t> blended = smallImage;
    AdjustPoints(small);
    AdjustPoints(full);

    std::vector<uint8_t> brow(sn, 0);
    const auto first = BrowPolygon(small, 20), second = BrowPolygon(small, 30);
    nuvik::OVMaskFillUtil::FillMask(brow.data(), sw, sh, first.data(), 10, nuvik::kPolygonOutline, 255, 0);
    nuvik::OVMaskFillUtil::FillMask(brow.data(), sw, sh, second.data(), 10, nuvik::kPolygonOutline, 255, -1);

    std::vector<uint8_t> fill(sn, 255);
    FillEyebrowPolygons(small.data(), sw, sh, fill.data());
    const int k = Y(small, 8) > Y(small, 17) ? 8 : 17;
    const int kx = std::clamp(static_cast<int>(X(small, k)), 0, sw - 1);
    const int ky = std::clamp(static_cast<int>(Y(small, k)), 0, sh - 1);
    // Resets the rest of this row and all rows below it, so nothing past the lower of points 8 and
    // 17 is inpainted. The clamps keep the start inside the buffer when that point lies off the
    // image.
    std::fill(fill.begin() + static_cast<long>(static_cast<size_t>(ky) * sw + kx), fill.end(), 255);
    // Until here 255 meant untouched; now the pixels changed by the polygons are 255 and the
    // others 0.
    for (uint8_t& v : fill) v = v == 255 ? 0 : 255;

    const std::vector<uint8_t> round1 = RoundMask(full, 20, width, height), round2 = RoundMask(full, 30, width, height);

    nuvik::IntelligentFill inpaint;
    inpaint.Run(smallImage.data(), sw, sh, fill.data(), 8.0f);
    for (size_t i = 0; i < sn; ++i) smallImage[4 * i + 3] = 255;

    nuvik::SFDSP::stackBlurOneChannel(brow.data(), sw, sh, 15);
    PhotoOps::MaskBlend(blended.data(), smallImage.data(), blended.data(), brow.data(), sn);
    // Keeps a sharp copy, so that the blur of the next step shows only where the brow mask lets it
    // through.
    std::vector<uint8_t> soft = blended;
    PhotoOps::StackBlurRgba(blended.data(), sw, sh, 20);
    nuvik::SFDSP::stackBlurOneChannel(brow.data(), sw, sh, 10);
    PhotoOps::MaskBlend(soft.data(), blended.data(), soft.data(), brow.data(), sn);

    const std::vector<uint8_t> back = PhotoOps::Resample(soft.data(), sw, sh, width, height, 4);
    PhotoOps::MaskBlend(result, back.data(), result, round1.data(), n);
    PhotoOps::MaskBlend(result, back.data(), result, round2.data(), n);
}

}  // namespace Orvix
