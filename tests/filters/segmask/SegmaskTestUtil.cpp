/*
 * Builds test pictures on the CPU, works out what the GPU passes ought to produce, and measures
 * how far a result is from that. Masks are held as planes of doubles and turned into RGBA bytes
 * for upload; the red channel read back becomes a plane again for comparison. The sampling and
 * blur code follows GL's rules for texel centres and edge clamping, so its numbers can be set
 * against a rendered texture. The fixture at the end owns the GL names the tests create and the
 * program pool, and releases them after each test.
 */
#include "SegmaskTestUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Orvix::Test {

double Plane::clamped(int x, int y) const {
    // The plane must be at least 1x1: std::clamp needs its lower bound not above its upper one,
    // and an empty plane would give 0 and -1.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return at(x, y);
}

double Plane::Nearest(double u, double vv) const {
    // With width 4, u = 0.5 picks column 2, while u = 1.0 gives 4 and is clamped to column 3.
    return clamped(static_cast<int>(std::floor(u * width)), static_cast<int>(std::floor(vv * height)));
}

double Plane::Bilinear(double u, double vv) const {
    // Texel i has its centre at (i + 0.5) / width, so taking off 0.5 makes x whole at centres.
    // With width 4, u = 0.5 gives x = 1.5: an even mix of columns 1 and 2.
    const double x = u * width - 0.5, y = vv * height - 0.5;
    // floor, not a plain cast, keeps fx within 0..1 left of the first centre. For u = 0, x is
    // -0.5, x0 is -1 and fx 0.5; both taps clamp to column 0. A cast would give x0 = 0 and a
    // negative weight.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double top = clamped(x0, y0) * (1 - fx) + clamped(x0 + 1, y0) * fx;
    const double bottom = clamped(x0, y0 + 1) * (1 - fx) + clamped(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

Plane Plane::Rounded() const {
    Plane out = *this;
    for (double& x : out.v) x = std::round(std::clamp(x, 0.0, 255.0));
    return out;
}

Plane Disc(int w, int h, double cx, double cy, double r, double ramp) {
    Plane p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            double value;
            if (ramp <= 0.0) {
                value = d <= r ? 255.0 : 0.0;
            } else {
                // The ramp is centred on the radius: r = 8 and ramp = 4 give 255 up to d = 6, 128
                // at d = 8 and 0 from d = 10.
                value = std::clamp((r + ramp / 2 - d) / ramp, 0.0, 1.0) * 255.0;
            }
            p.at(x, y) = std::round(value);
        }
    }
    return p;
}

Rgba GreyRgba(const Plane& p) {
    Rgba out(p.v.size() * 4);
    for (size_t i = 0; i < p.v.size(); ++i) {
        const auto value = static_cast<uint8_t>(std::lround(std::clamp(p.v[i], 0.0, 255.0)));
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = value;
        out[i * 4 + 3] = 255;
    }
    return out;
}

Plane RedPlane(const Rgba& rgba, int w, int h) {
    Plane p(w, h);
    // The plane's size drives the loop, so rgba must hold at least w * h * 4 bytes.
    for (size_t i = 0; i < p.v.size(); ++i) p.v[i] = rgba[i * 4];
    return p;
}

Rgba PatternRgba(int w, int h, int seed) {
    Rgba out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>((x * 37 + y * 11 + seed * 53) % 256);
            p[1] = static_cast<uint8_t>((x * 5 + y * 29 + seed * 17) % 256);
            p[2] = static_cast<uint8_t>((x * 19 + y * 3 + 40 + seed * 7) % 256);
            // For seeds of zero or more alpha stays in 128..255, so no pixel is fully transparent.
            // x = 1, y = 2, seed = 4 gives 128 + 17 = 145.
            p[3] = static_cast<uint8_t>(128 + (x * 3 + y * 5 + seed) % 128);
        }
    }
    return out;
}

int TextureWidth(GLuint texture) {
    GLint width = 0;
    // The texture stays bound on the active unit afterwards.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width;
}

GLuint BoundTexture(int unit) {
    // The binding query answers for the active unit only, hence the switch. Unit 0 is active on
    // return, whichever was before.
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(GL_TEXTURE0);
    return static_cast<GLuint>(name);
}

Diff Compare(const Plane& got, const Plane& want, double tolerance) {
    Diff d;
    // Only the samples both planes hold are compared, so equal sizes are for the caller to ensure.
    for (size_t i = 0; i < got.v.size() && i < want.v.size(); ++i) {
        const double e = std::fabs(got.v[i] - want.v[i]);
        d.worst = std::max(d.worst, e);
        if (e > tolerance) ++d.over;
    }
    return d;
}

int MaxRgbaDifference(const Rgba& a, const Rgba& b) {
    // 256 is above any byte difference, so a size mismatch, such as an empty read-back, exceeds
    // every byte tolerance.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

Plane BlurReference(const Plane& source, int outW, int outH, int radius) {
    const int r = std::clamp(radius, 0, 16);
    // The max keeps s at 0.5 for radius 0, where the single weight is 1. Radius 4 gives s = 2 and
    // weights exp(-k^2 / 8).
    const double s = std::max(double(r), 1.0) / 2.0;
    std::vector<double> weights;
    double total = 0;
    for (int k = -r; k <= r; ++k) {
        weights.push_back(std::exp(-double(k * k) / (2 * s * s)));
        total += weights.back();
    }
    // Weights that sum to 1 leave a flat picture's level unchanged.
    for (double& w : weights) w /= total;
    const auto clampIndex = [](int i, int n) { return static_cast<size_t>(std::clamp(i, 0, n - 1)); };

    // Bilinear sampling is separable: resample the rows to the output width first (at
    // the output's pixel centres), then interpolate between rows at each vertical tap.
    Plane columns(outW, source.height);
    for (int x = 0; x < outW; ++x) {
        // Equal widths give sx = x and a plain copy. From 8 columns to 4, x = 1 gives sx = 2.5,
        // half each of columns 2 and 3.
        const double sx = (x + 0.5) / outW * source.width - 0.5;
        const int x0 = static_cast<int>(std::floor(sx));
        const double fx = sx - x0;
        const size_t a = clampIndex(x0, source.width), b = clampIndex(x0 + 1, source.width);
        for (int y = 0; y < source.height; ++y) {
            const double* row = &source.v[static_cast<size_t>(y) * source.width];
            columns.at(x, y) = row[a] * (1 - fx) + row[b] * fx;
        }
    }
    Plane vertical(outW, outH);
    for (int y = 0; y < outH; ++y) {
        double* out = &vertical.v[static_cast<size_t>(y) * outW];
        for (int k = -r; k <= r; ++k) {
            const double w = weights[static_cast<size_t>(k + r)];
            // k counts output rows, so one tap moves source.height / outH source rows.
            const double sy = (y + 0.5 + k) / outH * source.height - 0.5;
            const int y0 = static_cast<int>(std::floor(sy));
            const double fy = sy - y0;
            const double* r0 = &columns.v[clampIndex(y0, source.height) * outW];
            const double* r1 = &columns.v[clampIndex(y0 + 1, source.height) * outW];
            for (int x = 0; x < outW; ++x) out[x] += w * (r0[x] * (1 - fy) + r1[x] * fy);
        }
    }
    // Rounding has to come before the horizontal taps read these values; the final result is left
    // unrounded.
    vertical = vertical.Rounded();
    Plane out(outW, outH);
    std::vector<size_t> taps;
    // The clamped columns are the same for every row, so they are listed once, n per output
    // column. With r = 1 and outW = 4, column 0 reads 0, 0, 1 and column 3 reads 2, 3, 3.
    for (int x = 0; x < outW; ++x)
        for (int k = -r; k <= r; ++k) taps.push_back(clampIndex(x + k, outW));
    const size_t n = static_cast<size_t>(2 * r + 1);
    for (int y = 0; y < outH; ++y) {
        const double* in = &vertical.v[static_cast<size_t>(y) * outW];
        double* o = &out.v[static_cast<size_t>(y) * outW];
        for (int x = 0; x < outW; ++x) {
            double sum = 0;
            const size_t* t = &taps[static_cast<size_t>(x) * n];
            for (size_t k = 0; k < n; ++k) sum += weights[k] * in[t[k]];
            o[x] = sum;
        }
    }
    return out;
}

void SegmaskGLTest::SetUp() {
    GLTest::SetUp();
    mPool = std::make_unique<CGLProgramPool>();
    // The pool is installed by raw pointer; mPool remains the owner.
    CGLProgramPool::SetProgramPool(mPool.get());
}

void SegmaskGLTest::TearDown() {
    // Deleting GL names needs a current context, so this is done before the base class tears down.
    for (GLuint t : mTextures) glDeleteTextures(1, &t);
    for (GLuint f : mFramebuffers) glDeleteFramebuffers(1, &f);
    mTextures.clear();
    mFramebuffers.clear();
    mPool.reset();
    GLTest::TearDown();
}

GLuint SegmaskGLTest::Texture(const Rgba& rgba, int w, int h, bool linear) {
    // The fixture owns the name until TearDown, so callers need not delete it.
    mTextures.push_back(MakeTexture(rgba, w, h, linear));
    return mTextures.back();
}

GLuint SegmaskGLTest::Framebuffer() {
    GLuint framebuffer = 0;
    // This only reserves a name; the framebuffer object comes into being when the caller first
    // binds it.
    glGenFramebuffers(1, &framebuffer);
    mFramebuffers.push_back(framebuffer);
    return framebuffer;
}

}  // namespace Orvix::Test
