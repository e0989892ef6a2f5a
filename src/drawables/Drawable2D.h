#pragma once
// Drawable2D: a screen-space image drawn as one textured quad, the base of the 2D
// drawables (labels, frame sequences, face-anchored sequences, moving sprites).
//
// Placement: two geometry blocks, portrait and landscape; a view with height <= width
// uses the landscape block. For a view (X, Y, W, H) inside a frame FW x FH and a texture
// TW x TH:
//   width  = size.w pixels (size unit 0), W x size.w (unit 1), else TW x height / TH;
//   height = size.h pixels (unit 0), H x size.h (unit 1), else TH x width / TW;
//   position in pixels (position unit 0) or as fractions of W, H (any other unit);
//   the anchor (0..1 of the image; 0.5, 0.5 the centre) lands on the position.
// Pixel rows count from the frame's row 0 (the top row of a picture as loaded), so the
// anchor (0, 0) puts the image's top-left corner on the position. The degree turns the
// image inside its rectangle (its texture coordinates), not the rectangle.
//
// Drawing: Render(program) with a program of pool type 2 ("OVFilter_BaseTexture":
// "vPosition", "vUV", "mvpMatrix", "materialMap") into the bound frame buffer, viewport
// (0, 0, FW, FH). Blending is the caller's GL state. Nothing is drawn without a texture.
//
// Lifecycle: made by ReadDrawable2D (or directly), SetViewport before each render,
// Prepare once on the GL thread, then Update and Render every frame. Clone gives a copy
// with no GL texture of its own yet (Prepare it). The destructor deletes the textures
// the object created.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "drawables/Transform2D.h"

namespace Orvix {

class CGLProgram;

// One geometry block (portrait or landscape).
struct DrawablePlacement {
    float anchor[2] = {0.0f, 0.0f};
    float size[2] = {1.0f, 1.0f};
    float position[2] = {0.0f, 0.0f};
    int32_t sizeUnit[2] = {1, 1};
    int32_t positionUnit = 1;
    float degree = 0.0f;
};

enum DrawableKind : int32_t {
    kDrawableImage = 0,
    kDrawableLabel = 1,
    kDrawableAnimated = 2,
    kDrawableFaceImage = 3,
    kDrawableFaceAnimated = 4,
    kDrawableMotion = 5,
};

class Drawable2D {
public:
    static constexpr int kPortrait = 0;
    static constexpr int kLandscape = 1;

    Drawable2D() = default;
    virtual ~Drawable2D();
    Drawable2D& operator=(const Drawable2D&) = delete;

    // A copy of the same class with every setting; its texture is not shared (0).
    virtual std::unique_ptr<Drawable2D> Clone() const;
    // Drops the object's texture (GL names are never shared with a copy) and sets the
    // texture size to 1 x 1.
    virtual void ResetTexture();
    // Loads the image file into a texture when none is loaded and the path is set.
    virtual void Prepare();
    virtual void Render(CGLProgram* program);
    virtual void Update(float elapsedMs);

    // Stores the values that changed by more than 0.0001 and marks the geometry dirty.
    void SetViewport(float frameWidth, float frameHeight, float viewX, float viewY,
                     float viewWidth, float viewHeight);
    // Recomputes the placement when the geometry is dirty.
    void UpdateTransform();

    void SetImagePath(const std::string& path) { mImagePath = path; }
    const std::string& ImagePath() const { return mImagePath; }
    void SetPlacement(int which, const DrawablePlacement& placement);
    const DrawablePlacement& Placement(int which) const { return mPlacements[which == kPortrait ? 0 : 1]; }
    bool PlacementsSet() const { return mPlacementsSet; }
    void SetKind(int32_t kind) { mKind = kind; }
    int32_t Kind() const { return mKind; }
    void SetShowMode(uint16_t mode) { mShowMode = mode; }
    uint16_t ShowMode() const { return mShowMode; }

    GLuint Texture() const { return mTexture; }
    int TextureWidth() const { return mTextureWidth; }
    int TextureHeight() const { return mTextureHeight; }
    // x, y, width, height in frame pixels and in view pixels.
    const std::array<float, 4>& FrameRect() const { return mFrameRect; }
    const std::array<float, 4>& ViewRect() const { return mViewRect; }
    const Transform2D& Transform() const { return mTransform; }
    const std::array<float, 8>& TexCoords() const { return mTexCoords; }
    bool GeometryDirty() const { return mGeometryDirty; }

protected:
    Drawable2D(const Drawable2D& other);
    // Draws texture as the placed quad with the given matrix (program current, unit 0).
    void DrawQuad(CGLProgram* program, GLuint texture, const float* glMatrix) const;
    // Adopts a texture made elsewhere as this object's own (deleted with it).
    void SetOwnTexture(GLuint texture, int width, int height);
    bool ViewIsPortrait() const { return mViewSize[1] > mViewSize[0]; }

    std::string mImagePath;
    GLuint mTexture = 0;  // owned
    int mTextureWidth = 1;
    int mTextureHeight = 1;
    DrawablePlacement mPlacements[2];
    bool mPlacementsSet = false;
    std::array<float, 8> mPositions{{-1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, -1.0f}};
    std::array<float, 8> mTexCoords{{0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f}};
    std::array<float, 4> mFrameRect{};
    std::array<float, 4> mViewRect{};
    Transform2D mTransform;
    int32_t mKind = kDrawableImage;
    uint16_t mShowMode = 1;
    float mFrameSize[2] = {0.0f, 0.0f};
    float mViewOrigin[2] = {0.0f, 0.0f};
    float mViewSize[2] = {0.0f, 0.0f};
    bool mGeometryDirty = true;
};

}  // namespace Orvix
