/*
 * Runs the pre-process and retouch stages over one RGBA photo in place, keeps a copy of the pixels
 * after each, and then measures a skin colour per face. Helpers load lookup-table images and apply
 * them, choose a working size of at most 800 pixels a side, and scale face geometry to match it.
 * The copies and masks are raw arrays owned by the object. Colour sampling comes last because it
 * reads the retouched pixels, while its skin test reads skinMask at the working size.
 */
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "nuvik/MathUtils.h"
#include "nuvik/PhotoAdjust.h"

namespace Orvix {
namespace {

constexpr int kWorkLimit = 800;

// The caller owns the returned array and must release it with delete[], which Replace does once
// the array is stored in a field.
uint8_t* Copy(const uint8_t* src, size_t n) {
    auto* out = new uint8_t[n];
    std::memcpy(out, src, n);
    return out;
}

// Frees the old array and takes ownership of the new one; null just clears the field. The value
// must not be the array already held, or the field would point to freed memory.
void Replace(uint8_t*& field, uint8_t* value) {
    delete[] field;
    field = value;
}

}  // namespace

// These colours are more than placeholders: SampleFaceSkinColours leaves them standing for a face
// where it finds no pixel to measure.
FaceBeautyMakeupV3_1::FaceBeautyMakeupV3_1() {
    std::fill(std::begin(faceSkinLevel), std::end(faceSkinLevel), 70);
    std::fill(std::begin(faceSkinR), std::end(faceSkinR), 195);
    std::fill(std::begin(faceSkinG), std::end(faceSkinG), 144);
    std::fill(std::begin(faceSkinB), std::end(faceSkinB), 121);
}

// Whatever fills these fields must allocate with new[]. Null fields are fine, so an object that
// never ran can be destroyed.
FaceBeautyMakeupV3_1::~FaceBeautyMakeupV3_1() {
    for (uint8_t*& m : faceMasks) Replace(m, nullptr);
    Replace(skinMaskFull, nullptr);
    Replace(skinMaskBlurred, nullptr);
    Replace(skinMask, nullptr);
    Replace(preProcessed, nullptr);
    Replace(retouched, nullptr);
}

std::string FaceBeautyMakeupV3_1::ResourcePath(const char* name) const {
    return (mResourceRoot.empty() ? std::string(".") : mResourceRoot) + "/" + name;
}

bool FaceBeautyMakeupV3_1::LoadResource(const char* name, std::vector<uint8_t>& rgba, int& w, int& h) const {
    const cv::Mat bgr = cv::imread(ResourcePath(name), cv::IMREAD_COLOR);
    if (bgr.empty()) return false;
    cv::Mat out;
    // IMREAD_COLOR yields three channels, so any alpha in the file is dropped and the table gets
    // alpha 255. The converted image is freshly allocated without row padding, which lets the copy
    // below take it as one block.
    cv::cvtColor(bgr, out, cv::COLOR_BGR2RGBA);
    w = out.cols;
    h = out.rows;
    rgba.assign(out.data, out.data + out.total() * 4);
    return true;
}

void FaceBeautyMakeupV3_1::ApplyLutStage(uint8_t* pixels, int w, int h, const char* name, const uint8_t* mask) const {
    std::vector<uint8_t> lut;
    int lw = 0, lh = 0;
    if (!LoadResource(name, lut, lw, lh)) return;
    nuvik::SFDSP_Photo::OVLut3D(pixels, lut.data(), w, h, lw, lh, mask);
}

// Fits the longer side to 800 and never enlarges. 1600 x 1200 has sx = 2 and sy = 1.5, so the
// scale is 0.5 and the size 800 x 600. The limiting side is set to 800 directly, which keeps
// rounding from missing it by one.
void FaceBeautyMakeupV3_1::ComputeWorkingSize(int w, int h) {
    if (w <= kWorkLimit && h <= kWorkLimit) {
        workWidth = w;
        workHeight = h;
        workScale = 1.0f;
        resized = false;
        return;
    }
    const float sx = static_cast<float>(w) / kWorkLimit, sy = static_cast<float>(h) / kWorkLimit;
    if (sx > sy) {
        workScale = 1.0f / sx;
        workWidth = kWorkLimit;
        workHeight = static_cast<int>(workScale * h);
    } else {
        workScale = 1.0f / sy;
        workWidth = static_cast<int>(workScale * w);
        workHeight = kWorkLimit;
    }
    resized = true;
}

void FaceBeautyMakeupV3_1::ScaleFaceInfo(StillImageFaceInfo* destination, const StillImageFaceInfo* source,
                                         float scale) {
    if (destination == nullptr || source == nullptr) return;
    *destination = *source;
    // Covers every record slot, not just the first faceCount. Fields not named in this loop keep
    // their copied values, and box values are truncated to whole pixels.
    for (int i = 0; i < kStillImageMaxFaces; ++i) {
        StillImageFaceRecord& r = destination->faces[i];
        for (float& v : r.firstPupil) v *= scale;
        for (float& v : r.secondPupil) v *= scale;
        r.firstPupilRadius *= scale;
        r.secondPupilRadius *= scale;
        r.faceBox = nuvik::OvRectI(static_cast<int>(r.faceBox.x * scale), static_cast<int>(r.faceBox.y * scale),
                                   static_cast<int>(r.faceBox.width * scale), static_cast<int>(r.faceBox.height * scale));
        for (int k = 0; k < 171; ++k) {
            r.densePoints[k][0] *= scale;
            r.densePoints[k][1] *= scale;
        }
    }
}

// Returns false only for unusable arguments; a photo without faces still passes through both
// stages and returns true. Each copy must be taken before the next stage overwrites the buffer.
bool FaceBeautyMakeupV3_1::Run(uint8_t* pixels, int w, int h, StillImageFaceInfo* faces) {
    if (pixels == nullptr || w <= 0 || h <= 0 || faces == nullptr) return false;
    width = w;
    height = h;
    workWidth = w;
    workHeight = h;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    BeautyWithPreProcess(pixels, w, h, faces);
    Replace(preProcessed, Copy(pixels, bytes));
    Retouch(pixels, w, h, *faces);
    Replace(retouched, Copy(pixels, bytes));
    if (faces->faceCount != 0) SampleFaceSkinColours(pixels, faces);
    return true;
}

// Averages the pixels whose coordinates fall inside the triangle, looking only at its bounding box
// cut to the image. If none falls inside, out is left as it was and the result is still true, so
// callers must fill out with a fallback first. With one channel, all four outputs hold the same
// mean.
bool TriangleMean(const uint8_t* image, int w, int h, const float* a, const float* b, const float* c, uint8_t out[4],
                  int channels) {
    if (a == nullptr || b == nullptr || c == nullptr || image == nullptr || out == nullptr) return false;
    const nuvik::Vector2 tri[3] = {{a[0], a[1]}, {b[0], b[1]}, {c[0], c[1]}};
    const float xmin = std::min({a[0], b[0], c[0]}), xmax = std::max({a[0], b[0], c[0]});
    const float ymin = std::min({a[1], b[1], c[1]}), ymax = std::max({a[1], b[1], c[1]});
    long sums[4] = {0, 0, 0, 0};
    long count = 0;
    const int x0 = std::max(static_cast<int>(xmin), 0), x1 = std::min(static_cast<int>(xmax) + 1, w - 1);
    const int y0 = std::max(static_cast<int>(ymin), 0), y1 = std::min(static_cast<int>(ymax) + 1, h - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!nuvik::CMathUtils::InsidePolygon(tri, 3, static_cast<float>(x), static_cast<float>(y))) continue;
            ++count;
            const size_t i = static_cast<size_t>(y) * w + x;
            if (channels == 4) {
                for (int k = 0; k < 4; ++k) sums[k] += image[4 * i + k];
            } else {
                for (int k = 0; k < 4; ++k) sums[k] += image[i];
            }
        }
    }
    if (count > 0) {
        for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(sums[k] / count);
    }
    return true;
}

void FaceBeautyMakeupV3_1::SampleFaceSkinColours(const uint8_t* pixels, const StillImageFaceInfo* faces) {
    static const int kTriangles[5][3] = {{210, 211, 205}, {30, 40, 211}, {38, 39, 14}, {134, 135, 138}, {118, 119, 115}};
    const int count = std::min<int>(faces->faceCount, kStillImageMaxFaces);
    // Maps photo coordinates to the working size, where skinMask lives; the colour itself is read
    // from the full photo with unscaled points.
    const float s = width > 0 ? static_cast<float>(workWidth) / static_cast<float>(width) : 1.0f;
    for (int i = 0; i < count; ++i) {
        const auto& p = faces->faces[i].densePoints;
        long sums[3] = {0, 0, 0};
        int counter = 0;
        for (const auto& t : kTriangles) {
            if (skinMask == nullptr) continue;
            float a[2] = {p[t[0]][0] * s, p[t[0]][1] * s}, b[2] = {p[t[1]][0] * s, p[t[1]][1] * s},
                  c[2] = {p[t[2]][0] * s, p[t[2]][1] * s};
            uint8_t m[4] = {0, 0, 0, 0};
            TriangleMean(skinMask, workWidth, workHeight, a, b, c, m, 1);
            // A triangle counts only if its mean mask value is above 200, which leaves out areas
            // mostly off the skin. An empty triangle keeps m at 0 and is dropped here as well.
            if (m[0] <= 200) continue;
            uint8_t rgba[4] = {0, 0, 0, 0};
            TriangleMean(pixels, width, height, p[t[0]], p[t[1]], p[t[2]], rgba, 4);
            for (int k = 0; k < 3; ++k) sums[k] += rgba[k];
            ++counter;
        }
        if (counter > 0) {
            // The triangle means count equally, whatever their areas: reds of 200, 190 and 198
            // give 588 / 3 = 196.
            faceSkinR[i] = static_cast<uint8_t>(sums[0] / counter);
            faceSkinG[i] = static_cast<uint8_t>(sums[1] / counter);
            faceSkinB[i] = static_cast<uint8_t>(sums[2] / counter);
        } else {
            // Reached when no triangle passed or there is no skin mask. One triangle is then
            // measured without the mask test, and starting from the stored colour keeps that
            // colour if the triangle holds no pixels.
            uint8_t rgba[4] = {faceSkinR[i], faceSkinG[i], faceSkinB[i], 0};
            TriangleMean(pixels, width, height, p[210], p[205], p[211], rgba, 4);
            faceSkinR[i] = rgba[0];
            faceSkinG[i] = rgba[1];
            faceSkinB[i] = rgba[2];
        }
    }
}

}  // namespace Orvix
