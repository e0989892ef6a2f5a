// The retouch of the photo beautification: skin refinement with the full-size smoothing,
// mouth tone and the blend with the retouch input; the skin smoothness estimate.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "nuvik/FaceTone.h"
#include "nuvik/PhotoAdjust.h"
#include "nuvik/SFDSP.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/algorithms/SkinRegionMasks.h"
#include "platform/Log.h"

namespace Orvix {

// Middle point of the skin curve by skin luma (shared with the working-size smoothing).
void SkinCurveMiddle(int luma, bool overseas, int& x, int& y) {
    struct Row {
        int upTo, overseasX, overseasY, homeX, homeY;
    };
    static const Row kRows[] = {{60, 128, 156, 128, 156},  {100, 128, 154, 128, 152}, {120, 128, 152, 128, 150},
                                {140, 128, 150, 128, 150}, {170, 128, 148, 128, 148}, {200, 130, 148, 128, 148},
                                {255, 130, 148, 128, 145}};
    // The first row whose limit is not below luma wins, so the rows must stay in ascending order.
    // Luma 110 takes the row for 120, giving 128, 152 overseas and 128, 150 otherwise. A luma
    // above 255 matches nothing and leaves x and y as the caller set them.
    for (const Row& r : kRows) {
        if (luma <= r.upTo) {
            x = overseas ? r.overseasX : r.homeX;
            y = overseas ? r.overseasY : r.homeY;
            return;
        }
    }
}

// Works in place on the photo with the masks and skin values left by BeautyWithPreProcess, so it
// has to run after it. faces is passed by value, so changes to it do not reach the caller.
void FaceBeautyMakeupV3_1::Retouch(uint8_t* pixels, int w, int h, StillImageFaceInfo faces) {
    const BeautyParams& params = faces.beautyParams;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    // Copy of the photo before any retouch step, needed for the final blend.
    const std::vector<uint8_t> input(pixels, pixels + bytes);
    if (params.skinLighten && faces.faceCount != 0) {
        const nuvik::OvRectI& box = faces.faces[0].faceBox;
        nuvik::CSkinlighten lighten;
        lighten.skinLighten(pixels, w, h, w * 4, box.x, box.y, box.x + box.width, box.y + box.height, 100);
    }
    // The parameter only switches the step on; the strength handed over is fixed at 0.5.
    if (params.darkCircles > 0.0001f) {
        for (int i = 0; i < std::min<int>(faces.faceCount, kStillImageMaxFaces); ++i) {
            const nuvik::OvRectI& box = faces.faces[i].faceBox;
            nuvik::CBlackEyeCleaner cleaner;
            cleaner.Run(pixels, w, h, w * 4, &faces.faces[i].densePoints[0][0], box.x, box.y, box.width, box.height,
                        0.5f);
        }
    }
    if (params.skinRefine) RefineSkin(pixels, w, h, &faces);
    const float v = params.retouchBlend;
    // Blends retouched value a with input value b through a table of all 65536 pairs. With v =
    // 0.5, a = 200 and b = 100 give 150. v = 1 would return the retouched photo, so the pass is
    // skipped. Results stay within a byte as long as v lies between 0 and 1.
    if (v != 1.0f) {
        std::vector<uint8_t> table(256 * 256);
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) table[a * 256 + b] = static_cast<uint8_t>(b * (1.0f - v) + a * v);
        }
        for (size_t i = 0; i < bytes; i += 4) {
            for (int c = 0; c < 3; ++c) pixels[i + c] = table[pixels[i + c] * 256 + input[i + c]];
        }
    }
    // Follows the blend, so the tone change applies in full whatever retouchBlend is.
    nuvik::AdjustTone(pixels, w, h, params.toneAdjust, true);
    if (faces.faceCount != 0 && params.noseRecoverHigh > 0) {
        const int high = std::min(params.noseRecoverHigh, 100);
        const int low = std::clamp(params.noseRecoverLow, -100, 0);
        // Five x, y pairs from the first face only; the order of kNose fixes the order in which
        // the landmarks are passed.
        double points[10];
        const int kNose[5] = {0, 15, 48, 50, 58};
        for (int i = 0; i < 5; ++i) {
            points[2 * i] = faces.faces[0].densePoints[kNose[i]][0];
            points[2 * i + 1] = faces.faces[0].densePoints[kNose[i]][1];
        }
        nuvik::CNoseRecover nose;
        nose.noseRecover(pixels, w, h, w * 4, points, low, high);
    }
    // Clearing the pointer matters as well as freeing: RefineSkin tests it on the resized path,
    // and the next BeautyWithPreProcess deletes it before storing a new mask.
    delete[] skinMaskFull;
    skinMaskFull = nullptr;
}

// Applies contrast first, then smoothing, then the mouth tone, so the smoothing already sees the
// adjusted contrast.
bool FaceBeautyMakeupV3_1::RefineSkin(uint8_t* pixels, int w, int h, StillImageFaceInfo* faces) {
    if (faces->beautyParams.autoContrast) {
        nuvik::CAutoContrast contrast;
        if (faces->faceCount > 0) {
            const nuvik::OvRectI& b = faces->faces[0].faceBox;
            const nuvik::OvRectF box(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                                     static_cast<float>(b.height));
            contrast.Run(pixels, w, h, w * 4, 1, &box);
        } else {
            contrast.Run(pixels, w, h, w * 4, 0, nullptr);
        }
    }
    // The resized path needs the mask at both sizes and skips smoothing if one is missing.
    // Otherwise the blurred mask already matches the photo and serves directly.
    if (resized) {
        if (skinMaskBlurred != nullptr && skinMaskFull != nullptr) {
            SmoothSkinScaled(pixels, w, h, workWidth, workHeight, workScale, faces);
        }
    } else if (skinMaskBlurred != nullptr) {
        SmoothSkinFull(pixels, w, h, faces, skinMaskBlurred);
    }
    const BeautyParams& params = faces->beautyParams;
    // Mouth tone is left out for a mean skin luma of 75 or less.
    if (params.mouthTone > 0.000001f && skinLuma > 75) {
        for (int i = 0; i < std::min<int>(faces->faceCount, kStillImageMaxFaces); ++i) {
            ApplyMouthTone(pixels, w, h, &faces->faces[i].densePoints[0][0], params.mouthTone);
        }
    }
    return true;
}

// Smooths the skin at photo size: blemish maps, a curve weighted by them, an edge-preserving
// filter blended in by the skin mask, then detail, colour and sharpening. m needs one byte per
// photo pixel.
bool FaceBeautyMakeupV3_1::SmoothSkinFull(uint8_t* pixels, int w, int h, StillImageFaceInfo* faces,
                                          const uint8_t* m) {
    std::vector<uint8_t> overlay;
    int ow = 0, oh = 0;
    // The lookup below assumes 256 x 256 entries of four bytes, so another size must be refused.
    // This return comes before the first write to pixels.
    if (!LoadResource("Overlay/PSOverlay.png", overlay, ow, oh) || ow != 256 || oh != 256) {
        OV_LOGE("FaceBeautify file miss!");
        return false;
    }
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> g(n), a(n), b(n);
    // First channel of the overlay entry in row u, column v.
    const auto O = [&](int u, int v) { return overlay[(static_cast<size_t>(u) * 256 + v) * 4]; };
    for (size_t i = 0; i < n; ++i) g[i] = O(pixels[4 * i + 1], pixels[4 * i + 2]);
    BuildBlemishMaps(g.data(), w, h, m, a.data(), b.data(), 10);
    const BeautyParams& params = faces->beautyParams;
    // Has to read b here, since b is blurred further down.
    if (params.faceAnalysis) EstimateSmoothLevel(b.data(), m, w, h, faces);
    uint8_t curve[256];
    int cx = 128, cy = 150;
    SkinCurveMiddle(skinLuma, params.overseasStyle, cx, cy);
    nuvik::SFDSP_Photo::GeneCurveMiddle(curve, cx, cy);
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            uint8_t& p = pixels[4 * i + c];
            // Moves the channel toward the curve in proportion to a: p = 100, curve 120 and a = 51
            // give 100 + 20 * 51 / 255 = 104. Where a is 0 the pixel is unchanged.
            p = static_cast<uint8_t>(p + ((curve[p] - p) * a[i]) / 255);
        }
    }
    std::vector<uint8_t> copy(pixels, pixels + 4 * n);
    nuvik::CDomainTransform::RecursiveFiltering(copy.data(), w, h, w * 4, 16.0f, 50.0f, 3);
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Filtered pixels count where m is high, the unfiltered ones where it is low. The
            // weights add up to 255 while the shift divides by 256, so 200 in both inputs comes
            // out as 199.
            pixels[4 * i + c] = static_cast<uint8_t>((copy[4 * i + c] * m[i] + pixels[4 * i + c] * (255 - m[i])) >> 8);
        }
    }
    nuvik::SFDSP::BlurOneChannel(b.data(), w, h, std::min(w, h) >= 600 ? 12 : 8);
    BlendOverlayDetail(pixels, w, h, b.data(), m, 0.34f, overlay);
    if (params.selectiveColour) {
        AdjustSkinSelectiveColour(pixels, w, h, m, skinColour[0], skinColour[1], skinColour[2]);
        ApplyBrightCurve(pixels, w, h, m);
    }
    // Sharpens last, over the whole photo and not just the skin.
    nuvik::CUnsharpMask::Run(pixels, w, h, w * 4, 16, 4.0f, 0);
    return true;
}

void FaceBeautyMakeupV3_1::BlendOverlayDetail(uint8_t* pixels, int w, int h, const uint8_t* detail,
                                              const uint8_t* skin, float alpha,
                                              const std::vector<uint8_t>& overlay) const {
    const float s = std::min(alpha, 1.0f);
    float G[256];
    G[0] = 0.0f;
    // G[i] is i * s, so the formula below equals v + s * (o - v): with s = 0.5, v = 100 and o =
    // 150 give 125.
    for (int i = 1; i < 256; ++i) G[i] = G[i - 1] + s;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // Pixels with a skin value of 100 or less are left untouched.
        if (skin[i] <= 100) continue;
        for (int c = 0; c < 3; ++c) {
            const int v = pixels[4 * i + c];
            const int o = overlay[(static_cast<size_t>(v) * 256 + detail[i]) * 4];
            pixels[4 * i + c] = static_cast<uint8_t>(std::clamp(static_cast<int>(v - G[v] + G[o]), 0, 255));
        }
    }
}

void FaceBeautyMakeupV3_1::AdjustSkinSelectiveColour(uint8_t* pixels, int w, int h, const uint8_t* mask, uint8_t R,
                                                     uint8_t G, uint8_t B) {
    // The correction follows how far red leads the stronger of the other channels, capped at 10,
    // and can be negative. Colour 220, 150, 140 gives 20, capped to 10, then 7 after the 0.75
    // factor, so y1 = -1 and y2 = -3. Colour 160, 130, 126 gives -20, then -15, so y1 = 3 and y2 =
    // 7.
    int k = std::min(R - std::max(G, B) - 50, 10);
    if (R - G > 12 && R > B) k = static_cast<int>(k * 0.75f);
    const int y1 = -(k / 5), y2 = -(k / 2);
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> copy(pixels, pixels + 4 * n);
    nuvik::CSelectiveColor colour;
    colour.Init();
    colour.SetSelectiveColor(0, k, y1, y1, 0);
    colour.SetSelectiveColor(1, k, y1, y2, 0);
    colour.Execute(copy.data(), w, h, nullptr);
    for (size_t i = 0; i < n; ++i) {
        // Skipping zero mask values keeps those pixels exact, since the blend divides by 256 and
        // could alter them.
        if (mask[i] == 0) continue;
        for (int c = 0; c < 3; ++c) {
            pixels[4 * i + c] =
                static_cast<uint8_t>((pixels[4 * i + c] * (255 - mask[i]) + copy[4 * i + c] * mask[i] + 128) >> 8);
        }
    }
}

void FaceBeautyMakeupV3_1::ApplyMouthTone(uint8_t* pixels, int w, int h, const float* dense, float strength) const {
    const float s = std::clamp(strength, 0.0f, 1.0f);
    std::vector<uint8_t> lut;
    int lw = 0, lh = 0;
    // Loading comes before the mask is allocated, so this return has nothing to free.
    if (!LoadResource("BeautyResource/mouthzr.png", lut, lw, lh)) return;
    int x0, y0, x1, y1, bw, bh;
    uint8_t* mask = BuildMouthMask(dense, &x0, &y0, &x1, &y1, &bw, &bh, w, h);
    if (mask == nullptr) return;
    // Softens the mask so that the toned area fades out at its edge.
    nuvik::SFDSP::BlurOneChannel(mask, bw, bh, 20);
    std::vector<uint8_t> A(static_cast<size_t>(bw) * bh * 4), B;
    for (int y = 0; y < bh; ++y) {
        std::memcpy(&A[static_cast<size_t>(y) * bw * 4], pixels + (static_cast<size_t>(y0 + y) * w + x0) * 4,
                    static_cast<size_t>(bw) * 4);
    }
    // B keeps the original colours of the box while the lookup table rewrites A.
    B = A;
    nuvik::SFDSP_Photo::OVLut3D(A.data(), lut.data(), bw, bh, lw, lh);
    for (size_t i = 0; i < static_cast<size_t>(bw) * bh; ++i) {
        // Mask and strength together form the weight. Mask 255 with s = 0.4 gives a = 102, so
        // original 100 and toned 150 become (100 * 153 + 150 * 102) / 255 = 120.
        const float a = mask[i] * s;
        for (int c = 0; c < 3; ++c) {
            A[4 * i + c] = static_cast<uint8_t>((B[4 * i + c] * (255.0f - a) + A[4 * i + c] * a) / 255.0f);
        }
    }
    for (int y = 0; y < bh; ++y) {
        std::memcpy(pixels + (static_cast<size_t>(y0 + y) * w + x0) * 4, &A[static_cast<size_t>(y) * bw * 4],
                    static_cast<size_t>(bw) * 4);
    }
    // BuildMouthMask hands over the buffer, so it is freed here once the box is written back.
    delete[] mask;
}

void FaceBeautyMakeupV3_1::EstimateSmoothLevel(const uint8_t* detail, const uint8_t* skin, int W, int H,
                                               const StillImageFaceInfo* faces) {
    // Set before the first check, so each early return leaves a suggestion of 100 and a current
    // level of 0.
    suggestLevel = 100;
    currentLevel = 0;
    if (faces->faceCount == 0 || detail == nullptr || skin == nullptr) return;
    // BuildFaceRegionMask is given a copy, because the caller still uses the skin mask for
    // blending.
    std::vector<uint8_t> region(skin, skin + static_cast<size_t>(W) * H);
    BuildFaceRegionMask(&faces->faces[0].densePoints[0][0], region.data(), W, H);
    const nuvik::OvRectI& box = faces->faces[0].faceBox;
    const int x0 = std::max(std::min(box.x, W - 1), 0), y0 = std::max(std::min(box.y, H - 1), 0);
    int bw = box.width, bh = box.height;
    // Trims the box at the right and bottom edges so the row copies stay inside the maps; what
    // remains must exceed 20 pixels both ways.
    if (x0 + bw > W) bw = W - x0;
    if (y0 + bh > H) bh = H - y0;
    if (bw <= 20 || bh <= 20) return;
    std::vector<uint8_t> D(static_cast<size_t>(bw) * bh), R(D.size());
    for (int y = 0; y < bh; ++y) {
        std::memcpy(&D[static_cast<size_t>(y) * bw], detail + static_cast<size_t>(y0 + y) * W + x0, bw);
        std::memcpy(&R[static_cast<size_t>(y) * bw], &region[static_cast<size_t>(y0 + y) * W + x0], bw);
    }
    // Height of the same box scaled to 160 pixels wide: 320 x 400 gives 200. A very flat box such
    // as 4000 x 24 gives 0.96, cut to 0, and cannot be scored.
    const int sh = static_cast<int>(160.0f / static_cast<float>(bw) * static_cast<float>(bh));
    if (sh == 0) return;
    const int s1 = SmoothnessScore(D.data(), R.data(), bw, bh);
    OV_LOGI("calc value1 = %d", s1);
    std::vector<uint8_t> D2(static_cast<size_t>(160) * sh), R2(D2.size());
    nuvik::SFDSP::BilinearReSample(D.data(), bw, bh, D2.data(), 160, sh, 1);
    nuvik::SFDSP::BilinearReSample(R.data(), bw, bh, R2.data(), 160, sh, 1);
    const int s2 = SmoothnessScore(D2.data(), R2.data(), 160, sh);
    OV_LOGI("calc value2 = %d", s2);
    // Averages the scores at original and reduced size, rounding down: 70 and 61 give 65. Up to 55
    // the suggestion is the full 100; above that SuggestLevel derives it.
    const int c = (s1 + s2) >> 1;
    currentLevel = c;
    suggestLevel = c <= 55 ? 100 : SuggestLevel(c);
    OV_LOGI("CurrentLevel : %d , SuggestLevel :%d", currentLevel, suggestLevel);
}

}  // namespace Orvix
