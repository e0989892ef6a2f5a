#pragma once
// Helpers of the segmentation-mask tests: single-channel pictures (float 0..255), RGBA
// textures made and read with plain GL, synthetic masks, CPU sampling as GL samples
// (nearest or bilinear, clamp to edge), and a fixture with an installed program pool.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/GLProgramPool.h"
#include "support/GLTest.h"
#include "support/TestTextures.h"  // MakeTexture, ReadTexture

namespace Orvix::Test {

using Rgba = std::vector<uint8_t>;

// One channel, row 0 first, values 0..255 (not rounded).
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<double> v;
    Plane() = default;
    Plane(int w, int h, double fill = 0.0) : width(w), height(h), v(static_cast<size_t>(w) * h, fill) {}
    double& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
    double at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
    // Clamped to the edge.
    double clamped(int x, int y) const;
    // GL-style sampling at texture coordinates (u, v).
    double Nearest(double u, double vv) const;
    double Bilinear(double u, double vv) const;
    // Every value rounded to a byte as a unorm8 target stores it.
    Plane Rounded() const;
};

// A disc of radius r (pixels) centred at (cx, cy): 255 inside, 0 outside, with a linear
// ramp of the given width across the edge (0 = hard edge). Pixel centres are tested.
Plane Disc(int w, int h, double cx, double cy, double r, double ramp = 0.0);

// Grey RGBA (r = g = b = value, a = 255) from a plane.
Rgba GreyRgba(const Plane& p);
// The red channel of RGBA rows as a plane.
Plane RedPlane(const Rgba& rgba, int w, int h);
// An RGBA pattern in which every pixel and channel differ.
Rgba PatternRgba(int w, int h, int seed);

// Width of level 0 of a texture.
int TextureWidth(GLuint texture);
// The texture bound to GL_TEXTURE_2D on a unit.
GLuint BoundTexture(int unit);

// Largest difference and the number of samples differing by more than tolerance.
struct Diff {
    double worst = 0.0;
    size_t over = 0;
};
Diff Compare(const Plane& got, const Plane& want, double tolerance);
int MaxRgbaDifference(const Rgba& a, const Rgba& b);

// Reference of the mask blur: vertical taps (step one texel of the source size at the
// output rows) then horizontal, weights exp(-k^2 / (2 s^2)), s = max(r, 1) / 2; the
// vertical result is rounded to bytes (it is stored in an 8-bit texture). The source is
// sampled bilinearly at the output's pixel centres when sizes differ.
Plane BlurReference(const Plane& source, int outW, int outH, int radius);

class SegmaskGLTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;
    GLuint Texture(const Rgba& rgba, int w, int h, bool linear = false);
    GLuint Framebuffer();
    std::unique_ptr<CGLProgramPool> mPool;
    std::vector<GLuint> mTextures;
    std::vector<GLuint> mFramebuffers;
};

// Outline layers over a frame with the person on top, as the stroke passes draw them:
// layer n fills pixel p with its colour (or its material picture's pixel, when it has one)
// by coverage(n, p) (0..1) times the fill's alpha, from the last layer to the first; then
// the frame shows through the person mask. Layer: members material (RGBA, empty for a
// colour layer) and color[4].
template <typename Layer, typename Coverage>
Rgba LayeredOutlines(const Rgba& frame, const Plane& person, const std::vector<Layer>& layers, Coverage coverage) {
    Rgba out(frame.size());
    for (size_t p = 0; p < person.v.size(); ++p) {
        double c[3] = {frame[p * 4] / 255.0, frame[p * 4 + 1] / 255.0, frame[p * 4 + 2] / 255.0};
        for (size_t n = layers.size(); n-- > 0;) {
            const Layer& l = layers[n];
            double fill[4];
            for (int k = 0; k < 4; ++k)
                fill[k] = l.material.empty() ? double(l.color[k]) : l.material[p * 4 + k] / 255.0;
            const double w = coverage(n, p) * fill[3];
            for (int k = 0; k < 3; ++k) c[k] += (fill[k] - c[k]) * w;
        }
        const double m = person.v[p] / 255.0;
        for (int k = 0; k < 3; ++k) {
            const double f = frame[p * 4 + k] / 255.0;
            out[p * 4 + k] = static_cast<uint8_t>(std::lround((c[k] + (f - c[k]) * m) * 255.0));
        }
        out[p * 4 + 3] = frame[p * 4 + 3];
    }
    return out;
}

}  // namespace Orvix::Test
