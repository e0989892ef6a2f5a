/*
 * Gloss spots are looked for in a small copy of the mouth, so that the fixed pixel sizes for
 * erosion, blur and smallest spot mean the same at every photo size. LipGlossMap cuts the crop and
 * passes it to FitLipHighlightsToShortSide50, which scales grey and mask down or up, erodes the
 * mask, calls FindLipHighlights and scales the answer back. Failure travels back as false through
 * the same chain, and the cleared output map then stays clear. No state is kept between calls.
 */
#include "photo/algorithms/LipGlossHighlights.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <libyuv/scale.h>

#include "nuvik/RegionLabel.h"
#include "nuvik/SFDSP.h"

namespace Orvix {
namespace {

// Planes are packed without row padding, so each stride equals its width.
std::vector<uint8_t> Scale(const uint8_t* src, int sw, int sh, int dw, int dh, libyuv::FilterMode filter) {
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh);
    libyuv::ScalePlane(src, sw, sw, sh, out.data(), dw, dw, dh, filter);
    return out;
}

}  // namespace

// The long side keeps the aspect ratio, rounded down: 100 x 201 gives 50 x 100. Both sides must be
// positive, because the shorter one is the divisor, and neither result falls below 50.
void LipGlossWorkSize(int w, int h, int& ww, int& wh) {
    if (w <= h) {
        ww = 50;
        wh = static_cast<int>(static_cast<long>(h) * 50 / w);
    } else {
        wh = 50;
        ww = static_cast<int>(static_cast<long>(w) * 50 / h);
    }
}

// Works as a maximum filter on the inverted mask, first along rows and then along columns, which
// equals the full square at less cost. Windows are clipped at the image edge, so the edge itself
// does not erode: a bar 5 pixels wide shrinks to 1 inside the image, but to 3 when it touches the
// side.
void ErodeMask5x5(uint8_t* mask, int w, int h) {
    if (mask == nullptr || w <= 0 || h <= 0) return;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> tmp(n);
    for (size_t i = 0; i < n; ++i) mask[i] = static_cast<uint8_t>(255 - mask[i]);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t m = 0;
            for (int k = std::max(x - 2, 0); k <= std::min(x + 2, w - 1); ++k) m = std::max(m, mask[static_cast<size_t>(y) * w + k]);
            tmp[static_cast<size_t>(y) * w + x] = m;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t m = 0;
            for (int k = std::max(y - 2, 0); k <= std::min(y + 2, h - 1); ++k) m = std::max(m, tmp[static_cast<size_t>(k) * w + x]);
            mask[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(255 - m);
        }
    }
}

bool FindLipHighlights(const uint8_t* grey, const uint8_t* mask, int w, int h, float brightFraction,
                       float spotFraction, const uint8_t* texture, uint8_t* result) {
    if (grey == nullptr || mask == nullptr || texture == nullptr || result == nullptr || w <= 0 || h <= 0) return false;
    const size_t n = static_cast<size_t>(w) * h;
    long histogram[256] = {};
    long lips = 0;
    for (size_t i = 0; i < n; ++i) {
        if (mask[i] > 127) {
            ++histogram[grey[i]];
            ++lips;
        }
    }
    // Counted from the dark end: with 400 lip pixels and brightFraction 0.75, the threshold is the
    // first level at which 300 of them are that dark or darker. Ties at that level all count as
    // bright, so more than a quarter can pass.
    const long wanted = static_cast<long>(brightFraction * lips);
    int threshold = 255;
    long cumulative = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative += histogram[v];
        if (cumulative >= wanted) {
            threshold = v;
            break;
        }
    }
    std::memset(result, 0, n);
    for (size_t i = 0; i < n; ++i) {
        if (mask[i] > 127 && grey[i] >= threshold) result[i] = 255;
    }
    // Only labels and count are needed here, so the rectangles are freed at once.
    std::vector<int32_t> labels(n, -1);
    nuvik::OV_Rect* rects = nullptr;
    const int count = nuvik::BwLabel(result, labels.data(), w, h, &rects);
    nuvik::nuvikFree(rects);
    if (count <= 0) {
        std::memset(result, 0, n);
        return false;
    }
    std::vector<long> sizes(count, 0);
    for (int32_t l : labels) {
        if (l >= 0 && l < count) ++sizes[l];
    }
    const long limit = static_cast<long>(spotFraction * lips);
    std::vector<bool> kept(count, false);
    bool anyKept = false;
    for (int i = 0; i < count; ++i) {
        // Drops specks and also large bright areas, which are more likely pale lip than a
        // reflection. With 400 lip pixels and spotFraction 0.25, spots of 6 to 99 pixels stay.
        kept[i] = sizes[i] > 5 && sizes[i] < limit;
        anyKept = anyKept || kept[i];
    }
    std::memset(result, 0, n);
    if (!anyKept) return false;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (mask[i] != 0 && labels[i] >= 0 && kept[labels[i]]) {
            result[i] = 255;
            any = true;
        }
    }
    if (any) {
        // The blur comes before the texture, so it softens the spot edges without smearing the
        // texture's grain.
        nuvik::SFDSP::stackBlurOneChannel(result, w, h, 2);
        const std::vector<uint8_t> scaled =
            Scale(texture, kLipGlossTextureWidth, kLipGlossTextureHeight, w, h, libyuv::kFilterBilinear);
        for (size_t i = 0; i < n; ++i) {
            // The blurred spot acts as the texture's weight: 128 over a texture value of 100 gives
            // 12800 / 255, cut to 50.
            if (result[i] != 0) result[i] = static_cast<uint8_t>(scaled[i] * result[i] * (1.0f / 255.0f));
        }
    }
    return true;
}

bool FitLipHighlightsToShortSide50(const uint8_t* grey, const uint8_t* mask, int w, int h, float brightFraction,
                                   float spotFraction, const uint8_t* texture, uint8_t* result) {
    if (grey == nullptr || mask == nullptr || result == nullptr || w <= 0 || h <= 0) return false;
    int ww = 0, wh = 0;
    LipGlossWorkSize(w, h, ww, wh);
    const std::vector<uint8_t> g = Scale(grey, w, h, ww, wh, libyuv::kFilterBilinear);
    // This filter interpolates along rows only, unlike the one used for the grey plane.
    std::vector<uint8_t> m = Scale(mask, w, h, ww, wh, libyuv::kFilterLinear);
    // Takes two pixels off the lip edge, keeping bright skin or teeth at the rim out of the
    // histogram.
    ErodeMask5x5(m.data(), ww, wh);
    std::vector<uint8_t> small(static_cast<size_t>(ww) * wh);
    if (!FindLipHighlights(g.data(), m.data(), ww, wh, brightFraction, spotFraction, texture, small.data())) return false;
    libyuv::ScalePlane(small.data(), ww, ww, wh, result, w, w, h, libyuv::kFilterBilinear);
    return true;
}

bool LipGlossMap(const uint8_t* grey, const uint8_t* mask, uint8_t* out, int W, int H, float brightFraction,
                 float spotFraction, const uint8_t* texture) {
    if (grey == nullptr || mask == nullptr || out == nullptr || texture == nullptr || W <= 0 || H <= 0) return false;
    std::memset(out, 0, static_cast<size_t>(W) * H);
    // Starting at the last row and column keeps the crop at least 1 x 1 even when the mask is
    // empty.
    int top = H - 1, left = W - 1;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (mask[static_cast<size_t>(y) * W + x] == 0) continue;
            top = std::min(top, y);
            left = std::min(left, x);
        }
    }
    // Only the top and left are tightened; the mask is not cut at its last row or column, so the
    // working scale also depends on where the mouth lies in the image.
    const int cw = W - left, ch = H - top;
    std::vector<uint8_t> g(static_cast<size_t>(cw) * ch), m(g.size()), result(g.size());
    for (int y = 0; y < ch; ++y) {
        std::memcpy(&g[static_cast<size_t>(y) * cw], grey + static_cast<size_t>(top + y) * W + left, cw);
        std::memcpy(&m[static_cast<size_t>(y) * cw], mask + static_cast<size_t>(top + y) * W + left, cw);
    }
    if (!FitLipHighlightsToShortSide50(g.data(), m.data(), cw, ch, brightFraction, spotFraction, texture, result.data())) {
        return false;
    }
    for (int y = 0; y < ch; ++y) {
        std::memcpy(out + static_cast<size_t>(top + y) * W + left, &result[static_cast<size_t>(y) * cw], cw);
    }
    return true;
}

}  // namespace Orvix
