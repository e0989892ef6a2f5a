#pragma once
// BackgroundLayer: lays a background behind the person over the picture that is already in
// a target, instead of a pass that reads the picture, the background and the mask at
// every pixel to write their mix. The caller first copies the picture into the target (a
// texel copy); the layer (g x k, k), with background g and k = (1 - mask) x strength, is
// then blended over it with the factors (1, 1 - source alpha):
//   colour = g x k + picture x (1 - k) = mix(picture, g, k);
//   alpha  = k + picture alpha x (1 - k) (the background counts as opaque).
//
// Two roads:
//  - a background that is smooth at the mask's scale (a blurred frame): MakeLayer draws
//    the layer once at the mask's size, the mask read at its own texels; LayOver lays that
//    small texture over the whole target: one linearly filtered read per target pixel;
//  - a sharp picture (an image behind the person): LayPictureOver draws the layer per
//    target pixel over a quad, the picture sampled through texture coordinates or, when
//    ScalePicture has drawn it at the target's size (kept while nothing changes), read at
//    each pixel's own texel. LayPersonOver is the other way round: over a target that holds
//    the picture, the frame (read at each pixel's texel) through the mask, k = mask.
// Each road takes pixel rectangles (x0, y0, x1, y1, 4 ints each, as MaskTiles gives them)
// to draw in instead of the whole target or quad: the pixels drawn get what the whole
// draw gives them, the others keep what the target holds (MakeLayer: nothing laid, 0).
//
// Programs: its own, built on first use from "OVFilter_FabbyMix.vs" and
// "OVFilter_BackgroundLayer.fs" with the defines of the road. Each draw ends with blending
// off, the blend factors and equation as it found them and the view's frame buffer bound.
// Failures (a program that does not build, a target that cannot be bound) are logged and
// return 0 / false. GL thread only; destroy with the context current.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/GLObjects.h"

namespace Orvix {

class CGLProgram;

class BackgroundLayer {
public:
    // How a draw meets the target: replaces it, as a premultiplied layer (1, 1 - source
    // alpha), or at a constant strength (picture x strength + target x (1 - strength)).
    enum Blend { kNoBlend, kPremultiplied, kStrength };

    static constexpr const char* kVertexShader = "OVFilter_FabbyMix.vs";
    static constexpr const char* kFragmentShader = "OVFilter_BackgroundLayer.fs";

    BackgroundLayer();
    ~BackgroundLayer();
    BackgroundLayer(const BackgroundLayer&) = delete;
    BackgroundLayer& operator=(const BackgroundLayer&) = delete;

    // The layer of `background` (sampled linearly, 0..1 over the layer) under the person
    // mask, at the mask's size. Returns the layer texture (owned: linear, clamped) or 0.
    // With rects (pixels of the layer) it is drawn there only, the rest cleared to 0.
    GLuint MakeLayer(GLuint background, GLuint mask, int maskWidth, int maskHeight, float strength,
                     const std::vector<int>* rects = nullptr);
    // Lays a premultiplied texture over the whole target texture (width x height), or
    // inside rects, drawn through `framebuffer`.
    bool LayOver(GLuint layer, GLuint framebuffer, GLuint target, int width, int height,
                 const std::vector<int>* rects = nullptr);

    // `background` (sampled linearly, 0..1 over the target) blended at the strength over the
    // target inside rects, all four channels: for an opaque background, what MakeLayer and
    // LayOver give where the mask is 0, without a layer.
    bool LayFadedOver(GLuint background, float strength, GLuint framebuffer, GLuint target, int width, int height,
                      const std::vector<int>& rects);

    // `picture` drawn over the quad (4 corners in pixels of a width x height picture,
    // strip order) with the picture's texture coordinates, into a texture of that size
    // (owned). Kept without a draw while picture, serial (the caller's number for the
    // picture's contents), size and quad stay. Returns the texture or 0.
    GLuint ScalePicture(GLuint picture, uint64_t serial, int width, int height, const float corners[8],
                        const float pictureUV[8]);
    // Drops the scaled picture (the next ScalePicture draws it again).
    void ForgetScaledPicture();
    // The layer of `picture` under the mask drawn over the quad of the target: corners in
    // target pixels (strip order), the mask's and the picture's texture coordinates per
    // corner. With pictureAtTexels the picture has the target's size and is read at each
    // pixel's texel (pictureUV unused). With rects (inside the quad) only there, the
    // texture coordinates following the quad's.
    bool LayPictureOver(GLuint picture, bool pictureAtTexels, GLuint mask, GLuint framebuffer, GLuint target,
                        int width, int height, const float corners[8], const float maskUV[8],
                        const float pictureUV[8], const std::vector<int>* rects = nullptr);
    // The frame (the target's size, read at each pixel's texel) under the person mask
    // (stretched over the target), k = mask, laid over the target inside rects.
    bool LayPersonOver(GLuint frame, GLuint mask, GLuint framebuffer, GLuint target, int width, int height,
                       const std::vector<int>& rects);

    GLuint LayerTexture() const { return mLayer.get(); }
    GLuint ScaledPictureTexture() const { return mScaled.get(); }
    // Draws of the scaled picture so far.
    uint64_t ScaleDraws() const { return mScaleDraws; }

private:
    enum Road { kMaskTexels, kPicture, kPictureTexels, kPersonTexels, kPlain, kRoadCount };
    // Vertices of a draw: a strip of 4 (the whole quad) or triangles of rectangles.
    struct Vertices {
        std::vector<float> positions, maskUV, pictureUV;
        GLenum mode = GL_TRIANGLE_STRIP;
        // The quad's 4 corners with both sets of texture coordinates.
        void Quad(const float corners[8], const float maskUV[8], const float pictureUV[8]);
        // Two triangles per rectangle; texture coordinates by the quad's affine mapping
        // (its corners 0 and 3 opposite).
        void Rects(const std::vector<int>& rects, const float corners[8], const float maskUV[8],
                   const float pictureUV[8]);
        int Count() const { return static_cast<int>(positions.size() / 2); }
    };
    CGLProgram* Program(Road road);
    bool OwnTarget(ScopedTexture* texture, int* width, int* height, int w, int h);
    bool Draw(Road road, GLuint framebuffer, GLuint target, int width, int height, const Vertices& vertices,
              GLuint background, GLuint mask, float strength, Blend blend, bool clear = false);
    Vertices mVertices;  // reused

    std::array<std::unique_ptr<CGLProgram>, kRoadCount> mPrograms;
    ScopedFramebuffer mFramebuffer;
    ScopedTexture mLayer;
    int mLayerWidth = 0;
    int mLayerHeight = 0;
    ScopedTexture mScaled;
    int mScaledWidth = 0;
    int mScaledHeight = 0;
    GLuint mScaledFrom = 0;
    uint64_t mScaledSerial = 0;
    std::array<float, 16> mScaledQuad{};
    bool mScaledValid = false;
    uint64_t mScaleDraws = 0;
};

}  // namespace Orvix
