#pragma once
// TeethSegmenter: the soft teeth mask of one face's mouth.
//
// Use: construct, copy the face's first 171 dense points into `points`,
// BuildMouthRegions(W, H, ...) for the mouth box (lips 50..79 with a 10-pixel margin,
// clipped) and three polygon masks of the opening (inner, middle, final), then
// Segment(box pixels, box width, box height, mask): a first estimate from a teeth-colour
// table in the I-Q plane, seeds from colour statistics, and a two-class Gaussian mixture
// on (I x Q, red-green saturation) gives the mask 0..255 inside the final region. With
// fewer than 40 seeds the colour-table estimate stays; a box below 20 pixels in both
// directions leaves the mask untouched. Byte values D, S and the threshold saturate.
#include <cstdint>

namespace Orvix {

class TeethSegmenter {
public:
    static constexpr int kPointCount = 171;

    TeethSegmenter();
    ~TeethSegmenter();
    TeethSegmenter(const TeethSegmenter&) = delete;
    TeethSegmenter& operator=(const TeethSegmenter&) = delete;

    void BuildMouthRegions(int unused0, int width, int height, int* left, int* top, int* right, int* bottom,
                           int* boxWidth, int* boxHeight, int unused1);
    void Segment(const uint8_t* pixels, int width, int height, uint8_t* mask, int unused);

    float points[kPointCount][2] = {};

    // Region masks of the box (null until built).
    const uint8_t* InnerRegion() const { return mInner; }
    const uint8_t* MiddleRegion() const { return mMiddle; }
    const uint8_t* FinalRegion() const { return mFinal; }

private:
    uint8_t* mFinal = nullptr;
    uint8_t* mInner = nullptr;
    uint8_t* mLabels = nullptr;
    uint8_t* mPosterior = nullptr;
    int mBoxHeight = 0;
    int mBoxWidth = 0;
    int mPixelCount = 0;
    float* mFeatures = nullptr;
    uint8_t* mMiddle = nullptr;
    float mNormal[256];
};

uint8_t* TeethColourMask(const uint8_t* pixels, const uint8_t* region, int width, int height);
bool PointInPolygon(const float* points, int n, float x, float y);
float* CatmullRomCurve(const float* points, int n, float tension);
uint8_t* FillPolygonMask(int width, int height, int n, const float* points);

}  // namespace Orvix
