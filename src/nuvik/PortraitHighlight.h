#pragma once
// Face highlight of the image library: soft light on the forehead, the nose bridge and the
// cheekbones of each face, inside the skin mask.
#include <cstdint>

namespace nuvik {

// One face: its box (rows top..bottom, columns left..right, inclusive) and dense points.
struct OV_FaceInfo {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    const float* points = nullptr;  // pointCount pairs of floats, photo pixels
    int pointCount = 0;
};

class PortraitCosmeticsUtil {
public:
    static constexpr int kMaxFaces = 8;
    // Lightens the highlight zones of the first min(faceCount, 8) faces by up to 12 % of
    // the way to white, weighted by mask / 255 (photo size); darker skin (skinLuma below
    // 128) gets proportionally less. The zones are found at the processing size and are
    // soft ellipses. Faces with fewer than 171 points are skipped.
    static void HighlightFace(uint8_t* pixels, int width, int height, int processWidth, int processHeight,
                              int faceCount, const OV_FaceInfo* faces, const uint8_t* mask, int skinLuma);
};

}  // namespace nuvik
