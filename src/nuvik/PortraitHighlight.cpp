/*
 * Brightens parts of each face by painting soft ellipses into one shared zone map at the
 * processing size, blurring the map, and then blending the full-size photo toward white by zone,
 * skin mask and skin brightness. The map is finished for all faces before any pixel changes, so
 * overlapping faces are not lightened twice.
 */
#include "nuvik/PortraitHighlight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nuvik/SFDSP.h"

namespace nuvik {

void PortraitCosmeticsUtil::HighlightFace(uint8_t* pixels, int w, int h, int pw, int ph, int faceCount,
                                          const OV_FaceInfo* faces, const uint8_t* mask, int skinLuma) {
    if (pixels == nullptr || faces == nullptr || mask == nullptr || w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return;
    // Face boxes and points arrive in photo pixels; these factors take them to the processing
    // size, and later take photo pixels to zone cells.
    const float sx = static_cast<float>(pw) / w, sy = static_cast<float>(ph) / h;
    std::vector<uint8_t> zone(static_cast<size_t>(pw) * ph, 0);
    const int count = std::min(faceCount, kMaxFaces);
    for (int f = 0; f < count; ++f) {
        const OV_FaceInfo& face = faces[f];
        // The highest point index used below is 170, hence at least 171 points.
        if (face.points == nullptr || face.pointCount < 171) continue;
        const auto P = [&](int k, int c) { return face.points[2 * k + c] * (c == 0 ? sx : sy); };
        const float faceW = std::max(1.0f, (face.right - face.left) * sx);
        // Ellipses: centre x, y, radii.
        const float eyeY = (P(169, 1) + P(170, 1)) / 2, browY = (P(22, 1) + P(32, 1)) / 2;
        const float midX = (P(169, 0) + P(170, 0)) / 2;
        // Offsets and radii follow the face width, with y pointing down. For a width of 200 the
        // forehead ellipse sits 24 above the brows with radii 44 and 16.
        const float zones[4][4] = {
            {midX, browY - 0.12f * faceW, 0.22f * faceW, 0.08f * faceW},                          // forehead
            {(midX + P(48, 0)) / 2, (eyeY + P(48, 1)) / 2, 0.05f * faceW, 0.16f * faceW},         // bridge
            {P(169, 0), eyeY + 0.16f * faceW, 0.09f * faceW, 0.05f * faceW},                      // cheekbones
            {P(170, 0), eyeY + 0.16f * faceW, 0.09f * faceW, 0.05f * faceW},
        };
        for (const auto& z : zones) {
            // Ellipses thinner than a pixel are dropped: a face 15 wide keeps its forehead (3.3 by
            // 1.2) but loses the bridge and cheekbones (radius 0.75).
            if (z[2] < 1.0f || z[3] < 1.0f) continue;
            // The box is cut to the map; an ellipse wholly outside leaves an empty range.
            const int x0 = std::max(static_cast<int>(z[0] - z[2]), 0), x1 = std::min(static_cast<int>(z[0] + z[2]) + 1, pw - 1);
            const int y0 = std::max(static_cast<int>(z[1] - z[3]), 0), y1 = std::min(static_cast<int>(z[1] + z[3]) + 1, ph - 1);
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const float ex = (x - z[0]) / z[2], ey = (y - z[1]) / z[3], e2 = ex * ex + ey * ey;
                    if (e2 >= 1.0f) continue;
                    uint8_t& v = zone[static_cast<size_t>(y) * pw + x];
                    // Falls from 255 at the centre to about 191 halfway out and 0 at the rim.
                    // Taking the maximum keeps overlapping zones from adding up.
                    v = std::max<uint8_t>(v, static_cast<uint8_t>(255.0f * (1.0f - e2)));
                }
            }
        }
    }
    SFDSP::BlurOneChannel(zone.data(), pw, ph, std::max(1, std::min(pw, ph) / 100));
    // A skinLuma of 64 halves the strength to 0.06, and values from 128 up give the full 0.12.
    const float strength = 0.12f * std::clamp(skinLuma / 128.0f, 0.0f, 1.0f);
    for (int y = 0; y < h; ++y) {
        const int zy = std::min(static_cast<int>(y * sy), ph - 1);
        for (int x = 0; x < w; ++x) {
            const int zx = std::min(static_cast<int>(x * sx), pw - 1);
            const int zv = zone[static_cast<size_t>(zy) * pw + zx];
            if (zv == 0) continue;
            const size_t i = static_cast<size_t>(y) * w + x;
            // With strength 0.12 and both zone and mask at 255, a channel of 155 moves 12 % of the
            // 100 left to white and becomes 167.
            const float a = strength * zv / 255.0f * mask[i] / 255.0f;
            for (int c = 0; c < 3; ++c) {
                uint8_t& p = pixels[4 * i + c];
                p = static_cast<uint8_t>(std::clamp(p + a * (255 - p) + 0.5f, 0.0f, 255.0f));
            }
        }
    }
}

}  // namespace nuvik
