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
//    each pixel's own texel.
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

#include "render/GLObjects.h"

namespace Orvix {

class CGLProgram;

class BackgroundLayer {
public:
    static constexpr const char* kVertexShader = "OVFilter_FabbyMix.vs";
    static constexpr const char* kFragmentShader = "OVFilter_BackgroundLayer.fs";

    BackgroundLayer();
    ~BackgroundLayer();
    BackgroundLayer(const BackgroundLayer&) = delete;
    BackgroundLayer& operator=(const BackgroundLayer&) = delete;

    // The layer of `background` (sampled linearly, 0..1 over the layer) under the person
    // mask, at the mask's size. Returns the layer texture (owned: linear, clamped) or 0.
    GLuint MakeLayer(GLuint background, GLuint mask, int maskWidth, int maskHeight, float strength);
    // Lays a premultiplied texture over the whole target texture (width x height), drawn
    // through `framebuffer`.
    bool LayOver(GLuint layer, GLuint framebuffer, GLuint target, int width, int height);

    // `picture` drawn over the quad (4 corners in pixels of a width x height picture,
    // strip order) with the picture's texture coordinates, into a texture of that size
    // (owned). Kept without a draw while picture, serial (the caller's number for the
    // picture's contents), size and quad stay. Returns the texture or 0.
    GLuint ScalePicture(GLuint picture, uint64_t serial, int width, int height, const float corners[8],
                        const float pictureUV[8]);
    // Drops the scaled picture (the next ScalePicture draws it again).
    void ForgetScaledPicture();
    // The layer of `picture` under the mask drawn over the quad of the target: corners in
    // target pixels, the mask's and the picture's texture coordinates per corner. With
    // pictureAtTexels the picture has the target's size and is read at each pixel's texel
    // (pictureUV unused).
    bool LayPictureOver(GLuint picture, bool pictureAtTexels, GLuint mask, GLuint framebuffer, GLuint target,
                        int width, int height, const float corners[8], const float maskUV[8],
                        const float pictureUV[8]);

    GLuint LayerTexture() const { return mLayer.get(); }
    GLuint ScaledPictureTexture() const { return mScaled.get(); }
    // Draws of the scaled picture so far.
    uint64_t ScaleDraws() const { return mScaleDraws; }

private:
    enum Road { kMaskTexels, kPicture, kPictureTexels, kPlain, kRoadCount };
    CGLProgram* Program(Road road);
    bool OwnTarget(ScopedTexture* texture, int* width, int* height, int w, int h);
    bool Draw(Road road, GLuint framebuffer, GLuint target, int width, int height, const float* positions,
              const float* maskUV, const float* pictureUV, GLuint background, GLuint mask, float strength,
              bool blend);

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
