// The working-size skin smoothing for photos above the working size, and its keep-detail
// mask.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "nuvik/PhotoAdjust.h"
#include "nuvik/SFDSP.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/algorithms/PhotoImageOps.h"
#include "photo/algorithms/SkinRegionMasks.h"

namespace Orvix {

// Declared here without a header, so the parameter types must stay the same as in the definition
// or the program no longer links.
void SkinCurveMiddle(int luma, bool overseas, int& x, int& y);

namespace {

// Leaves 128 as it is and pushes higher values towards 255: 160 becomes 185, and everything from
// 219 up is 255. BuildDetailMask uses it to make clear detail stand out before the skin mask is
// mixed in.
const uint8_t kDetailCurve[256] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  15,  16,
    17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,
    33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,
    49,  50,  51,  52,  53,  54,  55,  56,  57,  57,  58,  59,  60,  61,  62,  63,
    64,  64,  65,  66,  67,  68,  68,  69,  70,  71,  72,  72,  73,  74,  75,  76,
    76,  77,  78,  79,  80,  80,  81,  82,  83,  84,  85,  85,  86,  87,  88,  89,
    90,  91,  92,  93,  94,  95,  96,  96,  97,  99,  100, 101, 102, 103, 104, 105,
    106, 107, 108, 110, 111, 112, 113, 115, 116, 117, 119, 120, 122, 123, 124, 126,
    128, 129, 131, 132, 134, 135, 137, 139, 140, 142, 144, 146, 147, 149, 151, 153,
    155, 156, 158, 160, 162, 164, 166, 168, 169, 171, 173, 175, 177, 179, 181, 183,
    185, 187, 188, 190, 192, 194, 196, 198, 199, 201, 203, 205, 207, 208, 210, 212,
    213, 215, 217, 218, 220, 221, 223, 224, 226, 227, 229, 230, 232, 233, 234, 235,
    237, 238, 239, 240, 241, 242, 243, 244, 244, 245, 246, 247, 247, 248, 249, 249,
    250, 251, 251, 252, 252, 252, 253, 253, 254, 254, 254, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

// Very steep: a blurred range of 5 already gives 151, and 10 or more saturates.
uint8_t RangeTable(int v) {
    static const uint8_t kLow[10] = {0, 31, 63, 93, 123, 151, 177, 200, 222, 240};
    return v < 10 ? kLow[v] : 255;
}

// Differences of 0 and 1 count as nothing. The value passes 128 between 5 (127) and 6 (151), so
// BuildDetailMask treats a spot as dark from a difference of 6.
uint8_t DarkTable(int v) {
    static const uint8_t kLow[12] = {0, 0, 52, 78, 103, 127, 151, 172, 193, 211, 228, 242};
    return v < 12 ? kLow[v] : 255;
}

// The tuning of one smoothing style. The first three values drive the edge-preserving filter,
// blurCap limits the blur after it, and offset is the least share of the original that the keep
// mask retains. The detail blur has a radius for small and one for large working sizes, and the
// last two go to the final sharpening.
struct ScaledConstants {
    float spatial, range;
    int iterations, blurCap, offset, detailBlurSmall, detailBlurLarge;
    float overlayAlpha;
    int unsharpRadius;
    float unsharpAmount;
};

// The softest style needs both overseasStyle and softRetouch; softRetouch alone changes nothing
// and gets the last set. Within the softest style, skin of luma 110 or more keeps more of the
// original (48 instead of 36).
ScaledConstants Constants(const BeautyParams& p, int skinLuma) {
    if (p.overseasStyle && p.softRetouch) {
        return {15.0f, 40.0f, 3, 2, skinLuma >= 110 ? 48 : 36, 6, 10, 0.24f, 8, 1.4f};
    }
    if (p.overseasStyle) {
        return {10.0f, 30.0f, 2, 2, 36, 6, 10, 0.34f, p.fineDetail ? 15 : 30, p.fineDetail ? 3.0f : 5.0f};
    }
    return {14.0f, 44.0f, 3, 3, 36, 10, 16, 0.34f, 30, 5.0f};
}

}  // namespace

// The window is the pixel with its left, upper and upper-left neighbours, cut off at the border,
// so the first pixel has range 0. The output must not be the input buffer, as later pixels still
// read earlier ones.
void LocalRangeMap(const uint8_t* g, int w, int h, uint8_t* out) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int lo = 255, hi = 0;
            for (int yy = std::max(y - 1, 0); yy <= y; ++yy) {
                for (int xx = std::max(x - 1, 0); xx <= x; ++xx) {
                    const int v = g[static_cast<size_t>(yy) * w + xx];
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
            out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(hi - lo);
        }
    }
    // The radius follows the shorter side: 640 gives 8, and 960 or more gives 12.
    nuvik::SFDSP::BlurOneChannel(out, w, h, std::min(std::min(w, h) / 80, 12));
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) out[i] = RangeTable(out[i]);
}

// Only darker areas register, since brighter ones are clamped to 0. With a fine average of 100 and
// a coarse one of 106, the difference of 6 gives 151.
void DarkSpotMap(const uint8_t* g, int w, int h, uint8_t* out) {
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> fine(g, g + n), coarse(g, g + n);
    nuvik::SFDSP::BlurOneChannel(fine.data(), w, h, 5);
    nuvik::SFDSP::BlurOneChannel(coarse.data(), w, h, 12);
    for (size_t i = 0; i < n; ++i) out[i] = DarkTable(std::max(coarse[i] - fine[i], 0));
}

bool BuildDetailMask(const uint8_t* g, int w, int h, uint8_t* o, const uint8_t* m, int t) {
    const size_t n = static_cast<size_t>(w) * h;
    LocalRangeMap(g, w, h, o);
    std::vector<uint8_t> d(n);
    DarkSpotMap(g, w, h, d.data());
    // Ordinary pixels are halved and stay at 127 or below, while dark spots are lifted to at least
    // 90, so spots are kept more strongly than edges of equal range.
    for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>(d[i] < 128 ? o[i] >> 1 : (o[i] + 180) >> 1);
    nuvik::SFDSP::BlurOneChannel(o, w, h, 6);
    for (size_t i = 0; i < n; ++i) {
        o[i] = kDetailCurve[o[i]];
        // Mixes in the inverted skin mask: a value of 60 becomes 30 on full skin and 157 off it.
        // Values from 200 up skip this, so strong edges survive even on skin. The result stays
        // within 0 to 227.
        if (o[i] < 200) o[i] = static_cast<uint8_t>((o[i] - m[i] + 255) >> 1);
    }
    nuvik::SFDSP::BlurOneChannel(o, w, h, 7);
    // Added after the last blur, so no later step can pull the mask below t; the sum is capped
    // before the cast so that it cannot wrap round.
    for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>(std::min(o[i] + t, 255));
    return true;
}

// Brightens the photo at full size, smooths a reduced copy, then blends that copy back under the
// keep mask, so the costly filters run on Ws x Hs pixels only. skinMaskBlurred is read at the
// working size. Each false return comes before the first write to pixels, so a failure leaves the
// photo unchanged.
bool FaceBeautyMakeupV3_1::SmoothSkinScaled(uint8_t* pixels, int W, int H, int Ws, int Hs, float scale,
                                            StillImageFaceInfo* faces) {
    if (pixels == nullptr || W <= 0 || H <= 0 || Ws <= 0 || Hs <= 0 || skinMaskBlurred == nullptr) return false;
    const BeautyParams& params = faces->beautyParams;
    const ScaledConstants k = Constants(params, skinLuma);
    const uint8_t* m = skinMaskBlurred;
    auto local = std::make_unique<StillImageFaceInfo>();
    ScaleFaceInfo(local.get(), faces, scale);
    std::vector<uint8_t> small = PhotoOps::Resample(pixels, W, H, Ws, Hs, 4);
    std::vector<uint8_t> overlay;
    int ow = 0, oh = 0;
    if (!LoadResource("Overlay/PSOverlay.png", overlay, ow, oh) || ow != 256 || oh != 256) return false;
    // Looks up row u and column v of the 256 x 256 picture and reads the first of its four bytes,
    // so the picture serves as a table of two byte values.
    const auto O = [&](int u, int v) { return overlay[(static_cast<size_t>(u) * 256 + v) * 4]; };
    const size_t ns = static_cast<size_t>(Ws) * Hs;
    std::vector<uint8_t> g(ns), a(ns), b(ns);
    // The first grey plane is the table's answer for green and blue, not the luma; the blemish
    // maps are built on it, and g is refilled with the luma further down.
    for (size_t i = 0; i < ns; ++i) g[i] = O(small[4 * i + 1], small[4 * i + 2]);
    BuildBlemishMaps(g.data(), Ws, Hs, m, a.data(), b.data(), params.fineDetail ? 10 : 20);
    // Must run before b is blurred below, because it gets the unblurred detail.
    if (params.faceAnalysis) EstimateSmoothLevel(b.data(), m, Ws, Hs, local.get());

    uint8_t curve[256];
    int cx = 128, cy = 150;
    SkinCurveMiddle(skinLuma, params.overseasStyle, cx, cy);
    nuvik::SFDSP_Photo::GeneCurveMiddle(curve, cx, cy);
    {
        // The weight is enlarged to the photo's size so that the curve acts on the full-size
        // pixels and their fine structure is not lost.
        const std::vector<uint8_t> weight = PhotoOps::Resample(a.data(), Ws, Hs, W, H, 1);
        for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i) {
            for (int c = 0; c < 3; ++c) {
                uint8_t& p = pixels[4 * i + c];
                // The 127 rounds a rise to the nearest step: from 100 towards 120 at weight 128
                // the change is 2687 / 255 = 10, giving 110.
                p = static_cast<uint8_t>(p + ((curve[p] - p) * weight[i] + 127) / 255);
            }
        }
    }
    // Resampled again because the curve has changed the photo; smoothing the first copy would
    // bring the old tones back in the blend.
    small = PhotoOps::Resample(pixels, W, H, Ws, Hs, 4);
    for (size_t i = 0; i < ns; ++i) {
        // The weights add up to 1024, so the shift by 10 keeps white at 255. This must be taken
        // before the filter below, as the detail mask needs the edges the filter softens.
        g[i] = static_cast<uint8_t>((306 * small[4 * i] + 601 * small[4 * i + 1] + 117 * small[4 * i + 2]) >> 10);
    }
    nuvik::CDomainTransform::RecursiveFiltering(small.data(), Ws, Hs, Ws * 4, k.spatial, k.range, k.iterations);
    // The radius is at least 1 and at most blurCap: a shorter side of 900 asks for 3, which the
    // overseas styles cut to 2.
    PhotoOps::StackBlurRgba(small.data(), Ws, Hs, std::max(1, std::min(std::min(Ws, Hs) / 300, k.blurCap)));
    std::vector<uint8_t> keep(ns);
    BuildDetailMask(g.data(), Ws, Hs, keep.data(), m, k.offset);
    nuvik::SFDSP::BlurOneChannel(b.data(), Ws, Hs, std::min(Ws, Hs) < 600 ? k.detailBlurSmall : k.detailBlurLarge);
    // G[i] is i times overlayAlpha, so the overlay step below needs no multiplication per pixel.
    float G[256];
    G[0] = 0.0f;
    for (int i = 1; i < 256; ++i) G[i] = G[i - 1] + k.overlayAlpha;
    int A[256], B[256];
    for (int i = 0; i < 256; ++i) {
        // Each pair A and B adds up to 65536, so a pixel whose smoothed and original values agree
        // passes through unchanged. B is the original's share: kv = 128 gives 32891 against 32645
        // for the smoothed copy.
        B[i] = static_cast<int>(static_cast<long>(i) * 65526 / 255);
        A[i] = 65536 - B[i];
    }

    const float stepY = static_cast<float>(Hs) / static_cast<float>(H), stepX = static_cast<float>(Ws) / static_cast<float>(W);
    float fy = 0.0f;
    for (int y = 0; y < H; ++y, fy += stepY) {
        // Both rows are held inside the small image, since the last photo rows have no row below
        // them and the summed steps may drift slightly. The columns are treated the same way.
        const int y0 = std::min(static_cast<int>(fy), Hs - 1);
        const int y1 = std::min(y0 + 1, Hs - 1);
        const float dy = fy - y0;
        float fx = 0.0f;
        for (int x = 0; x < W; ++x, fx += stepX) {
            const int x0 = std::min(static_cast<int>(fx), Ws - 1);
            const int x1 = std::min(x0 + 1, Ws - 1);
            const float dx = fx - x0;
            // Interpolates down the left and right columns, then across. Stride and channel let it
            // read both the one-byte planes and the four-byte small image.
            const auto bilinear = [&](const uint8_t* plane, int stride, int channel) {
                const auto at = [&](int yy, int xx) {
                    return static_cast<float>(plane[(static_cast<size_t>(yy) * Ws + xx) * stride + channel]);
                };
                const float e = at(y0, x0) + dy * (at(y1, x0) - at(y0, x0));
                const float r = at(y0, x1) + dy * (at(y1, x1) - at(y0, x1));
                return static_cast<int>((r - e) * dx + e);
            };
            uint8_t* p = pixels + (static_cast<size_t>(y) * W + x) * 4;
            const int kv = std::clamp(bilinear(keep.data(), 1, 0), 0, 255);
            for (int c = 0; c < 3; ++c) {
                const long s = std::clamp(bilinear(small.data(), 4, c), 0, 255);
                p[c] = static_cast<uint8_t>((s * A[kv] + static_cast<long>(p[c]) * B[kv]) >> 16);
            }
            // The overlay touches skin only, and works on the value just blended above, so the two
            // steps cannot change places.
            if (bilinear(m, 1, 0) > 100) {
                const int d = std::clamp(bilinear(b.data(), 1, 0), 0, 255);
                for (int c = 0; c < 3; ++c) {
                    // Equals p + overlayAlpha * (O - p), a partial move towards the overlay
                    // result: from 100 towards 120 at 0.34 gives 106.
                    p[c] = static_cast<uint8_t>(std::clamp(static_cast<int>(p[c] - G[p[c]] + G[O(p[c], d)]), 0, 255));
                }
            }
        }
    }
    // Uses the full-size mask, since it works on the photo itself; without that mask the colour
    // step and the bright curve are both skipped.
    if (params.selectiveColour && skinMaskFull != nullptr) {
        nuvik::CSelectiveColor colour;
        colour.Init();
        colour.SetSelectiveColor(0, -5, 5, 5, 0);
        colour.SetSelectiveColor(1, 5, -5, -5, 0);
        colour.SetSelectiveColor(7, -10, -6, -10, 0);
        colour.Execute(pixels, W, H, skinMaskFull);
        ApplyBrightCurve(pixels, W, H, skinMaskFull);
    }
    // Sharpens last and without a mask, so it acts on the blended result across the whole photo,
    // not just on the skin.
    nuvik::CUnsharpMask::Run(pixels, W, H, W * 4, k.unsharpRadius, k.unsharpAmount, 0);
    return true;
}

}  // namespace Orvix
