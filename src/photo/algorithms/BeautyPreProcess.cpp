// The pre-process pipeline of the photo beautification: skin analysis at working size and
// the colour stages on the full photo.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "nuvik/MaskFill.h"
#include "nuvik/FaceRetouch.h"
#include "nuvik/FaceTone.h"
#include "nuvik/MathUtils.h"
#include "nuvik/PhotoAdjust.h"
#include "nuvik/PortraitHighlight.h"
#include "nuvik/SFDSP.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/algorithms/SkinRegionMasks.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

using nuvik::Vector2;

// T[a][b] = max(0, min(2a, 255) - floor(b / 2)).
int SkinTable(int a, int b) { return std::max(0, std::min(2 * a, 255) - b / 2); }

// Reads landmark k of one face as a point; k is not checked against the length of the array.
Vector2 Pt(const float (*d)[2], int k) { return Vector2(d[k][0], d[k][1]); }

}  // namespace

// Runs the stages in a fixed order on the photo itself. Skin analysis comes first, so masks, skin
// colour and luma are measured on the pixels before a warp or lookup table has changed them. The
// params reference points into the caller's faces, so the strength limits set below are written
// back to the caller.
void FaceBeautyMakeupV3_1::BeautyWithPreProcess(uint8_t* pixels, int w, int h, StillImageFaceInfo* faces) {
    BeautyParams& params = faces->beautyParams;
    ComputeWorkingSize(w, h);
    // When the photo has a separate working size, the landmarks are scaled with workScale and the
    // analysis reads a reduced copy. skinMask, skinMaskBlurred and the face masks then hold
    // workWidth x workHeight bytes, and must not be indexed with photo coordinates.
    if (resized) {
        StillImageFaceInfo* local = new StillImageFaceInfo();
        ScaleFaceInfo(local, faces, workScale);
        std::vector<uint8_t> copy(static_cast<size_t>(workWidth) * workHeight * 4);
        nuvik::SFDSP::BilinearReSample(pixels, w, h, copy.data(), workWidth, workHeight, 4);
        DetectSkinMask(copy.data(), workWidth, workHeight, local);
        // Photo-sized version of the blurred mask, needed by the stages that walk the full photo.
        // The member owns it until Retouch frees it and sets it to null.
        auto* full = new uint8_t[static_cast<size_t>(w) * h];
        nuvik::SFDSP::BilinearReSample(skinMaskBlurred, workWidth, workHeight, full, w, h, 1);
        delete[] skinMaskFull;
        skinMaskFull = full;
        if (params.faceAnalysis) {
            // Has to follow DetectSkinMask, which allocates and fills the face masks that are
            // carved here.
            BuildFaceMasks(local);
            EstimateFaceSkinLevels(copy.data(), workWidth, workHeight, local);
        }
        delete local;
    } else {
        DetectSkinMask(pixels, w, h, faces);
        if (params.faceAnalysis) {
            // BuildFaceMasks takes its dimensions from workWidth and workHeight, so on this path
            // they have to equal w and h.
            BuildFaceMasks(faces);
            EstimateFaceSkinLevels(pixels, w, h, faces);
        }
    }
    OV_LOGI("BeautyWithPreProcess #1");
    // faceCount may exceed the capacity of the face array, so the loops below run to this capped
    // count.
    const int count = std::min<int>(faces->faceCount, kStillImageMaxFaces);
    // One strength above the threshold is enough to call both warps for each face, so the other
    // may be called with zero. Strengths above 1 are cut to 1.
    if (params.thinFace > 0.000001f || params.bigEyes > 0.000001f) {
        params.thinFace = std::min(params.thinFace, 1.0f);
        params.bigEyes = std::min(params.bigEyes, 1.0f);
        for (int i = 0; i < count; ++i) {
            nuvik::CThinFace warp;
            warp.RunThinFace(&faces->faces[i].densePoints[0][0], pixels, w, h, params.thinFace);
            warp.RunBigEyes(&faces->faces[i].densePoints[0][0], pixels, w, h, params.bigEyes);
        }
    }
    OV_LOGI("BeautyWithPreProcess #2");
    OV_LOGI("BeautyWithPreProcess #3");
    if (params.flashLut) ApplyLutStage(pixels, w, h, "BeautyResource/flash.png");
    OV_LOGI("BeautyWithPreProcess #4");
    // The cleaner walks the mask with the photo's w and h, so a reduced analysis has to hand over
    // the enlarged mask. Without resizing the blurred mask already has that size.
    const uint8_t* fleckMask = resized ? skinMaskFull : skinMaskBlurred;
    if (params.fleckRemoval && count != 0 && fleckMask != nullptr) {
        // Landmarks may lie outside the photo, so the cleaner gets copies limited to 0..w - 1 and
        // 0..h - 1: with w = 1000, an x of -3 becomes 0 and 1004 becomes 999. The points in faces
        // stay as they are. The arrays entries point into the inner vectors, which must not be
        // resized before Run returns.
        std::vector<std::vector<float>> clamped(count, std::vector<float>(2 * 171));
        std::vector<const float*> arrays(count);
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 171; ++k) {
                clamped[i][2 * k] = std::clamp(faces->faces[i].densePoints[k][0], 0.0f, static_cast<float>(w - 1));
                clamped[i][2 * k + 1] = std::clamp(faces->faces[i].densePoints[k][1], 0.0f, static_cast<float>(h - 1));
            }
            arrays[i] = clamped[i].data();
        }
        nuvik::FaceFleckCleaner cleaner;
        cleaner.Run(pixels, w, h, fleckMask, arrays.data(), count, nullptr, params.fleckOption);
    }
    OV_LOGI("BeautyWithPreProcess #5");
    if (params.toneLut) ApplyLutStage(pixels, w, h, "BeautyResource/7+tone.png");
    OV_LOGI("BeautyWithPreProcess #6");
    if (faces->faceCount > 0 && params.teethWhiten > 0.000001f) {
        params.teethWhiten = std::min(params.teethWhiten, 1.0f);
        // The table is loaded once and shared by the faces; if loading fails the teeth stay
        // unchanged and the later stages still run.
        std::vector<uint8_t> lut;
        int lw = 0, lh = 0;
        if (LoadResource("BeautyResource/TeethWhiteLut.png", lut, lw, lh)) {
            nuvik::CTeethWhiteNew teeth;
            for (int i = 0; i < count; ++i) {
                teeth.Run(pixels, lut.data(), lw, w, h, &faces->faces[i].densePoints[0][0], params.teethWhiten);
            }
        }
    }
    OV_LOGI("BeautyWithPreProcess #7");
    if (params.brightEyes > 0.000001f) {
        for (int i = 0; i < count; ++i) {
            const StillImageFaceRecord& r = faces->faces[i];
            nuvik::COVBrightEye::Run(pixels, w, h, &r.densePoints[0][0], r.firstPupil[0], r.firstPupil[1],
                                     r.firstPupilRadius, r.secondPupil[0], r.secondPupil[1], r.secondPupilRadius,
                                     params.brightEyes);
        }
    }
    OV_LOGI("BeautyWithPreProcess #8");
    // Uses the unblurred mask, which is at working size, and brings it to photo size for both the
    // tune table and the highlight below.
    if (params.overseasStyle && skinMask != nullptr) {
        std::vector<uint8_t> fullMask(static_cast<size_t>(w) * h);
        nuvik::SFDSP::BilinearReSample(skinMask, workWidth, workHeight, fullMask.data(), w, h, 1);
        static const char* kTunes[3] = {"BeautyResource/skinBeautyTune1.png", "BeautyResource/skinBeautyTune2.png",
                                        "BeautyResource/skinBeautyTune3.png"};
        std::vector<uint8_t> lut;
        int lw = 0, lh = 0;
        // Table numbers are 1 to 3 and map to array entries 0 to 2; another value skips the
        // tuning, but the highlight can still run.
        if (params.skinTuneTable >= 1 && params.skinTuneTable <= 3 &&
            LoadResource(kTunes[params.skinTuneTable - 1], lut, lw, lh)) {
            const size_t bytes = static_cast<size_t>(w) * h * 4;
            // The lookup works on a copy so that the original colours remain available for the
            // strength blend.
            std::vector<uint8_t> copy(pixels, pixels + bytes);
            if (nuvik::SFDSP_Photo::OVLut3D(copy.data(), lut.data(), w, h, lw, lh, fullMask.data())) {
                const int a = std::clamp(params.skinTuneStrength, 0, 100);
                for (size_t i = 0; i < bytes; i += 4) {
                    for (int c = 0; c < 3; ++c) {
                        // Moves each colour channel a percent of the way to the tuned value,
                        // truncating toward zero: original 100, tuned 150 and a = 40 give 100 + 50
                        // * 40 / 100 = 120. The fourth byte of the pixel is left alone.
                        pixels[i + c] = static_cast<uint8_t>(pixels[i + c] + ((copy[i + c] - pixels[i + c]) * a) / 100);
                    }
                }
            }
        }
        if (count > 0 && params.faceHighlight) {
            // At most eight faces are highlighted (the first eight in detection order).
            nuvik::OV_FaceInfo records[nuvik::PortraitCosmeticsUtil::kMaxFaces];
            const int highlighted = std::min(count, nuvik::PortraitCosmeticsUtil::kMaxFaces);
            for (int i = 0; i < highlighted; ++i) {
                // The record's edges are inclusive, hence the - 1: y = 10 with height 5 gives top
                // 10 and bottom 14. The landmarks are borrowed from faces, not copied.
                const nuvik::OvRectI& box = faces->faces[i].faceBox;
                records[i].top = box.y;
                records[i].bottom = box.y + box.height - 1;
                records[i].left = box.x;
                records[i].right = box.x + box.width - 1;
                records[i].points = &faces->faces[i].densePoints[0][0];
                records[i].pointCount = kStillImageDensePoints;
            }
            int pw = w, ph = h;
            // Fits the processing size into 800 x 800 with the aspect ratio kept, by dividing both
            // sides by the larger factor. 1600 x 1200 has factors 2 and 1.5 and becomes 800 x 600;
            // 600 x 1200 becomes 400 x 800. Smaller photos keep their size.
            if (w > 800 || h > 800) {
                const float sx = w / 800.0f, sy = h / 800.0f;
                if (sx > sy) {
                    pw = 800;
                    ph = static_cast<int>(h / sx);
                } else {
                    pw = static_cast<int>(w / sy);
                    ph = 800;
                }
            }
            nuvik::PortraitCosmeticsUtil::HighlightFace(pixels, w, h, pw, ph, highlighted, records, fullMask.data(),
                                                        skinLuma);
        }
    }
    OV_LOGI("BeautyWithPreProcess #9");
}

// Produces the skin masks and the mean skin colour for the later stages. The mask comes from the
// face detector if that succeeds, otherwise from a colour rule centred on the mean skin colour;
// the mean itself is measured in both cases. r stays -1 without faces, which selects the colour
// rule.
void FaceBeautyMakeupV3_1::DetectSkinMask(const uint8_t* pixels, int w, int h, const StillImageFaceInfo* faces) {
    const size_t n = static_cast<size_t>(w) * h;
    const int count = std::min<int>(faces->faceCount, kStillImageMaxFaces);
    int r = -1;
    if (count > 0) {
        delete[] faceMasks[0];
        // The parentheses zero the buffer, so the detector starts from an empty mask.
        faceMasks[0] = new uint8_t[n]();
        const float* points[kStillImageMaxFaces];
        for (int i = 0; i < count; ++i) points[i] = &faces->faces[i].densePoints[0][0];
        r = nuvik::CFaceMaskDetector::RunRGBA(pixels, faceMasks[0], w, h, points, count);
        if (r >= 0) {
            // Each further face gets its own copy because BuildFaceMasks later cuts different
            // areas out of each one.
            for (int i = 1; i < count; ++i) {
                delete[] faceMasks[i];
                faceMasks[i] = new uint8_t[n];
                std::memcpy(faceMasks[i], faceMasks[0], n);
            }
        }
    }
    // Mean luma over the image this routine works on.
    float sr = 0, sg = 0, sb = 0;
    for (size_t i = 0; i < n; ++i) {
        sr += pixels[4 * i];
        sg += pixels[4 * i + 1];
        sb += pixels[4 * i + 2];
    }
    const int L = static_cast<int>((0.59f * sg + 0.30f * sr + 0.11f * sb) / static_cast<float>(n));
    int x0 = 0, y0 = 0, x1 = w, y1 = h, t = 0;
    if (count == 0) {
        // Threshold a pixel must reach to count as a skin candidate. Without a face it depends on
        // mean luma: L = 100 gives 170, L = 80 gives 150 and L = 50 gives 50. With a face the
        // search is limited to the first face's box and the mean luma itself is used.
        t = L >= 90 ? 170 : (L >= 65 ? L + 70 : L);
    } else {
        t = L;
        const nuvik::OvRectI& box = faces->faces[0].faceBox;
        // Limiting both corners to the image keeps the loop below inside the pixel buffer; a box
        // wholly outside gives an empty range and so no candidates.
        x0 = std::clamp(box.x, 0, w);
        y0 = std::clamp(box.y, 0, h);
        x1 = std::clamp(box.x + box.width, 0, w);
        y1 = std::clamp(box.y + box.height, 0, h);
    }
    unsigned long sums[3] = {0, 0, 0}, candidates = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
            // Rates the pixel by red and blue alone. Red 120 and blue 100 give 240 - 50 = 190,
            // which passes a threshold of 170; red 80 and blue 60 give 160 - 30 = 130 and do not.
            if (SkinTable(p[0], p[2]) < t) continue;
            for (int c = 0; c < 3; ++c) sums[c] += p[c];
            ++candidates;
        }
    }
    // These values stand when no pixel qualifies, which also avoids a division by zero. Otherwise
    // each channel is a mean rounded to nearest: a sum of 301 over 2 pixels gives 302 / 2 = 151.
    uint8_t m[3] = {160, 130, 126};
    if (candidates > 0) {
        for (int c = 0; c < 3; ++c) m[c] = static_cast<uint8_t>((sums[c] + candidates / 2) / candidates);
    }
    delete[] skinMask;
    skinMask = new uint8_t[n];
    if (r >= 0) {
        std::memcpy(skinMask, faceMasks[0], n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            // Red is shifted so that the mean lands on 128, and only blue above its mean counts
            // against the pixel. A pixel at the mean gives c = 255 and b = 0, so the mask is 255.
            // Red 60 below and blue 10 above give 136 - 5 = 131, stored as 161. Scores under 90
            // become 0 and those over 160 become 255.
            const int a = std::clamp(pixels[4 * i] - m[0] + 128, 0, 255);
            const int c = std::min(2 * a, 255);
            const int b = std::max(pixels[4 * i + 2] - m[2], 0);
            const int v = std::max(0, c - b / 2);
            skinMask[i] = static_cast<uint8_t>(v > 160 ? 255 : (v < 90 ? 0 : v + 30));
        }
    }
    delete[] skinMaskBlurred;
    // Kept as a second buffer, since later stages need the hard mask as well as the soft one. The
    // blur grows with the short side: 7 below 200, 10 below 500, else 14.
    skinMaskBlurred = new uint8_t[n];
    std::memcpy(skinMaskBlurred, skinMask, n);
    const int shortSide = std::min(w, h);
    nuvik::SFDSP::BlurOneChannel(skinMaskBlurred, w, h, shortSide < 200 ? 7 : (shortSide < 500 ? 10 : 14));
    std::memcpy(skinColour, m, 3);
    // Later picks the skin curve and decides whether the mouth tone runs. The fallback colour 160,
    // 130, 126 gives 48 + 78 + 12.6, stored as 138.
    skinLuma = static_cast<uint8_t>(0.3f * m[0] + 0.6f * m[1] + 0.1f * m[2]);
}

// Carves the detector's mask separately for each face, in place: other faces go first, then skin
// not belonging to this face, then the features inside it. Needs the masks of DetectSkinMask at
// the working size and landmarks in the same coordinates.
void FaceBeautyMakeupV3_1::BuildFaceMasks(const StillImageFaceInfo* faces) {
    const int W = workWidth, H = workHeight;
    const int count = std::min<int>(faces->faceCount, kStillImageMaxFaces);
    for (int i = 0; i < count; ++i) {
        uint8_t* mask = faceMasks[i];
        if (mask == nullptr) continue;  // the detector failed: only the first face has a buffer
        // Other faces cut out, grown from their centre and reaching down to the neck.
        for (int j = 0; j < count; ++j) {
            if (j == i) continue;
            const auto& q = faces->faces[j].densePoints;
            static const int kOrder[28] = {107, 88, 87, 86, 85, 80, 81, 82, 83, 84, 89, 90, 91, 92,
                                           93,  94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106};
            const Vector2 c = Pt(q, 41);
            // Twice the way from landmark 41 to landmark 98. Points from the eleventh on are moved
            // by it after the 1.2 scaling, which stretches the outline downwards. With landmark 41
            // at y = 100 and 98 at y = 150, the shift is 100 and landmark 98 lands at 100 + 60 +
            // 100 = 260.
            const Vector2 shift(2 * (q[98][0] - c.x), 2 * (q[98][1] - c.y));
            Vector2 poly[28];
            for (int k = 0; k < 28; ++k) {
                poly[k] = Vector2(c.x + 1.2f * (q[kOrder[k]][0] - c.x), c.y + 1.2f * (q[kOrder[k]][1] - c.y));
                if (k >= 10) {
                    poly[k].x += shift.x;
                    poly[k].y += shift.y;
                }
            }
            nuvik::CMathUtils::FillRect5(mask, W, H, poly, 28, 0);
        }
        const auto& p = faces->faces[i].densePoints;
        // Only needed with several faces, where skin of another person can remain in the mask. A
        // polygon is laid around this face and its neck, and GrowRegions uses it to clear skin
        // connected to it from outside.
        if (count > 1) {
            const Vector2 c = Pt(p, 41);
            const auto s = [&](int k, float f) { return Vector2(c.x + f * (p[k][0] - c.x), c.y + f * (p[k][1] - c.y)); };
            const Vector2 A = s(98, 1.1f), P84 = s(84, 1.1f), P88 = s(88, 1.1f), P80 = s(80, 1.2f), P82 = s(82, 1.2f),
                          P86 = s(86, 1.2f);
            const Vector2 d(P84.x - P88.x, P84.y - P88.y);
            // D and E extend the line from P80 through A beyond the chin, by one and by one and a
            // half times its length. With P80 at y = 100 and A at y = 300, D lies at 500 and E at
            // 600. d, taken across the face, then gives the half widths at these heights.
            const Vector2 D(2 * A.x - P80.x, 2 * A.y - P80.y);
            const Vector2 E(A.x + 1.5f * (A.x - P80.x), A.y + 1.5f * (A.y - P80.y));
            const auto add = [](Vector2 a, Vector2 b, float f) { return Vector2(a.x + f * b.x, a.y + f * b.y); };
            std::vector<Vector2> poly;
            // Adds a corner on the bottom edge only if the polygon's lower corner lies above it;
            // otherwise the polygon already reaches the border. The opposite side has the same
            // test further down.
            if (H > E.y + 1.5f * d.y) poly.emplace_back(E.x + 1.5f * d.x, static_cast<float>(H));
            for (const Vector2& v : {add(E, d, 1.5f), add(D, d, 1.5f), add(A, d, 0.75f), P84, P82, P80, P86, P88,
                                     add(A, d, -0.75f), add(D, d, -1.5f), add(E, d, -1.5f)}) {
                poly.push_back(v);
            }
            if (H > E.y - 1.5f * d.y) poly.emplace_back(E.x - 1.5f * d.x, static_cast<float>(H));
            // The first call passes no output and only returns the number of points, which sizes
            // the buffer for the second. A count of zero or less leaves the mask as it is.
            const int n = nuvik::CMathUtils::SmoothLines2(poly.data(), static_cast<int>(poly.size()), 0.5f, 8, nullptr);
            if (n > 0) {
                std::vector<Vector2> smooth(n);
                nuvik::CMathUtils::SmoothLines2(poly.data(), static_cast<int>(poly.size()), 0.5f, 8, smooth.data());
                std::vector<uint8_t> copy(mask, mask + static_cast<size_t>(W) * H);
                // Zeros the polygon in the copy only. The mask keeps its skin there, so
                // GrowRegions can tell inside from outside by comparing the two.
                nuvik::CMathUtils::FillRect6(copy.data(), W, H, smooth.data(), n, 0);
                GrowRegions(copy.data(), mask, W, H);
            }
        }
        // Landmarks 0 to 39 form four groups of ten. Each group's convex hull is cleared, so the
        // fill gets only the n hull corners.
        for (int g = 0; g < 4; ++g) {
            Vector2 group[10], hull[10];
            for (int k = 0; k < 10; ++k) group[k] = Pt(p, 10 * g + k);
            const int n = nuvik::CMathUtils::CalcConvexHull(group, 10, hull);
            nuvik::CMathUtils::FillRect5(mask, W, H, hull, n, 0);
        }
        Vector2 lips[16];
        int k = 0;
        // Landmarks 50 to 58 run forwards and 79 to 73 backwards, so the 9 + 7 points form one
        // closed outline of 16.
        for (int v = 50; v <= 58; ++v) lips[k++] = Pt(p, v);
        for (int v = 79; v >= 73; --v) lips[k++] = Pt(p, v);
        nuvik::OVMaskFillUtil::FillMask(mask, W, H, lips, 16, nuvik::kPolygonOutline, 0, -1);
        // Comes last so that the edges of all the cuts above are softened too.
        nuvik::SFDSP::BlurOneChannel(mask, W, H, 15);
    }
}

// Flood fill over four neighbours. Seeds are taken from mask, but growth follows copy, and each
// region receives the copy value at its seed: 0 for a seed inside the cleared polygon, the
// original value outside. Seeds are tried row by row, so the first one to reach a region settles
// its value.
void FaceBeautyMakeupV3_1::GrowRegions(const uint8_t* copy, uint8_t* mask, int W, int H) {
    if (copy == nullptr || mask == nullptr || W <= 0 || H <= 0) return;
    const size_t n = static_cast<size_t>(W) * H;
    std::vector<uint8_t> visited(n, 0);
    std::vector<std::pair<int, int>> queue;
    // A pixel is queued at most once because visited is shared by all seeds, so n entries suffice
    // and the total work stays linear in the image size.
    queue.reserve(n);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t seed = static_cast<size_t>(y) * W + x;
            // Starting takes 240 but joining only more than 210: a pixel of 220 can be absorbed by
            // a region yet never starts one, and one of 200 stops the growth.
            if (mask[seed] < 240 || visited[seed]) continue;
            visited[seed] = 1;
            const uint8_t value = copy[seed];
            queue.clear();
            queue.emplace_back(y, x);
            for (size_t head = 0; head < queue.size(); ++head) {
                const auto [qy, qx] = queue[head];
                static const int kSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
                for (const auto& s : kSteps) {
                    const int ny = qy + s[0], nx = qx + s[1];
                    if (ny < 0 || nx < 0 || ny >= H || nx >= W) continue;
                    const size_t i = static_cast<size_t>(ny) * W + nx;
                    if (visited[i] || copy[i] <= 210) continue;
                    visited[i] = 1;
                    queue.emplace_back(ny, nx);
                    mask[i] = value;
                }
            }
        }
    }
}

// Turns the mean luma under each face's mouth mask into a level from 30 to 100. A face whose mask
// cannot be built keeps its previous level.
void FaceBeautyMakeupV3_1::EstimateFaceSkinLevels(const uint8_t* pixels, int W, int H, const StillImageFaceInfo* faces) {
    static const int S[8] = {82, 85, 95, 105, 115, 120, 135, 140};
    static const int V[8] = {35, 40, 55, 65, 75, 85, 95, 100};
    const int count = std::min<int>(faces->faceCount, kStillImageMaxFaces);
    for (int i = 0; i < count; ++i) {
        int x0, y0, x1, y1, bw, bh;
        uint8_t* mask = BuildMouthMask(&faces->faces[i].densePoints[0][0], &x0, &y0, &x1, &y1, &bw, &bh, W, H);
        if (mask == nullptr) continue;
        unsigned long sums[3] = {0, 0, 0}, n = 0;
        for (int y = 0; y < bh; ++y) {
            for (int x = 0; x < bw; ++x) {
                if (mask[static_cast<size_t>(y) * bw + x] != 255) continue;
                // The mask covers only the box at x0, y0, so its coordinates are offset to reach
                // the image. Just the pixels at full value 255 are averaged.
                const uint8_t* p = pixels + (static_cast<size_t>(y0 + y) * W + x0 + x) * 4;
                for (int c = 0; c < 3; ++c) sums[c] += p[c];
                ++n;
            }
        }
        delete[] mask;
        // Avoids dividing by zero; the sums are then 0 too, so the face ends up at level 30.
        if (n == 0) n = 1;
        const int mR = static_cast<uint8_t>(sums[0] / n), mG = static_cast<uint8_t>(sums[1] / n),
                  mB = static_cast<uint8_t>(sums[2] / n);
        const int Y = (299 * mR + 587 * mG + 114 * mB + 500) / 1000;
        if (Y < 82) {
            faceSkinLevel[i] = 30;
        } else if (Y >= 140) {
            faceSkinLevel[i] = 100;
        } else {
            // Interpolates linearly between neighbouring entries of S and V. Y = 90 lies between
            // 85 and 95, so the level is 5 / 10 * 15 + 40 = 47.5, stored as 47. The intervals join
            // without gaps, so each Y from 82 to 139 finds one.
            for (int k = 1; k < 8; ++k) {
                if (S[k - 1] <= Y && Y < S[k]) {
                    faceSkinLevel[i] = static_cast<int>(static_cast<float>(Y - S[k - 1]) / static_cast<float>(S[k] - S[k - 1]) *
                                                            static_cast<float>(V[k] - V[k - 1]) +
                                                        static_cast<float>(V[k - 1]));
                    break;
                }
            }
        }
    }
}

}  // namespace Orvix
