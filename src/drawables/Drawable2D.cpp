/*
 * Places one image inside a view and draws it as a textured quad. Changes to placement, viewport
 * or texture size set a dirty flag; Render calls UpdateTransform, which turns the stored values
 * into rectangles, a matrix and texture coordinates and then clears the flag. Drawing needs both a
 * texture, normally from Prepare, and a frame size from SetViewport. Loading, drawing and deleting
 * textures need the GL context to be current.
 */
#include "drawables/Drawable2D.h"

#include <cmath>

#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {

bool Differs(float a, float b) { return std::fabs(a - b) > 0.0001f; }

}  // namespace

// The texture name is left at 0 because two objects deleting the same name would break each other.
// The size goes back to 1 x 1 with it, and the dirty flag makes the copy compute its geometry
// again once it has its own texture.
Drawable2D::Drawable2D(const Drawable2D& other)
    : mImagePath(other.mImagePath),
      mTexture(0),
      mTextureWidth(1),
      mTextureHeight(1),
      mPlacementsSet(other.mPlacementsSet),
      mPositions(other.mPositions),
      mTexCoords(other.mTexCoords),
      mFrameRect(other.mFrameRect),
      mViewRect(other.mViewRect),
      mTransform(other.mTransform),
      mKind(other.mKind),
      mShowMode(other.mShowMode),
      mGeometryDirty(true) {
    mPlacements[0] = other.mPlacements[0];
    mPlacements[1] = other.mPlacements[1];
    for (int i = 0; i < 2; ++i) {
        mFrameSize[i] = other.mFrameSize[i];
        mViewOrigin[i] = other.mViewOrigin[i];
        mViewSize[i] = other.mViewSize[i];
    }
}

Drawable2D::~Drawable2D() {
    if (mTexture != 0) glDeleteTextures(1, &mTexture);
}

std::unique_ptr<Drawable2D> Drawable2D::Clone() const {
    std::unique_ptr<Drawable2D> copy(new Drawable2D(*this));
    // A virtual call, so a derived copy also drops the resources its own class holds.
    copy->ResetTexture();
    return copy;
}

void Drawable2D::ResetTexture() {
    // A copy never holds the original's GL names, so what is here is this object's own.
    if (mTexture != 0) glDeleteTextures(1, &mTexture);
    mTexture = 0;
    mTextureWidth = 1;
    mTextureHeight = 1;
    mGeometryDirty = true;
}

void Drawable2D::SetOwnTexture(GLuint texture, int width, int height) {
    // Adopting the name already held must not delete it, hence the second test.
    if (mTexture != 0 && mTexture != texture) glDeleteTextures(1, &mTexture);
    mTexture = texture;
    const int w = texture != 0 && width > 0 ? width : 1;
    const int h = texture != 0 && height > 0 ? height : 1;
    // A size derived from the texture's aspect ratio depends on these values, so a new texture of
    // the same size needs no new geometry.
    if (w != mTextureWidth || h != mTextureHeight) mGeometryDirty = true;
    mTextureWidth = w;
    mTextureHeight = h;
}

void Drawable2D::Prepare() {
    // Repeated calls are cheap once a texture exists. After a failed load the name is still 0, so
    // the next call tries again.
    if (mTexture != 0 || mImagePath.empty()) return;
    int width = 0, height = 0;
    const GLuint texture = LoadTextureFromFile(mImagePath, &width, &height, false);
    if (texture != 0) SetOwnTexture(texture, width, height);
}

void Drawable2D::Update(float /*elapsedMs*/) {}

void Drawable2D::SetPlacement(int which, const DrawablePlacement& placement) {
    mPlacements[which == kPortrait ? 0 : 1] = placement;
    mPlacementsSet = true;
    mGeometryDirty = true;
}

void Drawable2D::SetViewport(float frameWidth, float frameHeight, float viewX, float viewY,
                             float viewWidth, float viewHeight) {
    const float incoming[6] = {frameWidth, frameHeight, viewX, viewY, viewWidth, viewHeight};
    float* stored[6] = {&mFrameSize[0], &mFrameSize[1], &mViewOrigin[0], &mViewOrigin[1],
                        &mViewSize[0], &mViewSize[1]};
    for (int i = 0; i < 6; ++i) {
        // The comparison is with the stored value, not the last one passed in, so a slow drift of
        // tiny steps still registers once it adds up to more than 0.0001.
        if (Differs(*stored[i], incoming[i])) {
            *stored[i] = incoming[i];
            mGeometryDirty = true;
        }
    }
}

void Drawable2D::UpdateTransform() {
    if (!mGeometryDirty) return;
    const float W = mViewSize[0], H = mViewSize[1];
    const float X = mViewOrigin[0], Y = mViewOrigin[1];
    const float FW = mFrameSize[0], FH = mFrameSize[1];
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes, before the divisions below.
    if (!(FW > 0.0f) || !(FH > 0.0f)) return;  // no frame yet: stays dirty, draws nothing
    const float TW = float(mTextureWidth > 0 ? mTextureWidth : 1);
    const float TH = float(mTextureHeight > 0 ? mTextureHeight : 1);
    const DrawablePlacement& p = mPlacements[H <= W ? 1 : 0];

    float width = 0.0f;
    bool widthDerived = false;
    if (p.sizeUnit[0] == 0) {
        width = p.size[0];
    } else if (p.sizeUnit[0] == 1) {
        width = W * p.size[0];
    } else {
        widthDerived = true;
    }
    float height = 0.0f;
    if (p.sizeUnit[1] == 0) {
        height = p.size[1];
    } else if (p.sizeUnit[1] == 1) {
        height = H * p.size[1];
    } else if (!widthDerived) {
        // Keeps the texture's aspect ratio: a 200 x 100 texture with width 50 gets height 100 * 50
        // / 200 = 25.
        height = TH * width / TW;
    } else {
        // Both derived: no size to derive from; the texture's own size.
        width = TW;
        height = TH;
        widthDerived = false;
    }
    // Has to wait until the height is known, as the width follows from it here.
    if (widthDerived) width = TW * height / TH;

    float x = p.position[0], y = p.position[1];
    if (p.positionUnit != 0) {
        x = W * p.position[0];
        y = H * p.position[1];
    }
    // Finds the rectangle's centre from the anchor. With position 30, width 100 and anchor 0, the
    // centre is 30 + 50 = 80 and the left edge is 30; with anchor 1 the centre is -20 and the
    // right edge is 30.
    const float cx = x - (p.anchor[0] - 0.5f) * width;
    const float cy = y - (p.anchor[1] - 0.5f) * height;
    mViewRect = {cx - width / 2.0f, cy - height / 2.0f, width, height};
    mFrameRect = {mViewRect[0] + X, mViewRect[1] + Y, width, height};

    mTransform.SetPosition(nuvik::Vector3((X + cx) * 2.0f / FW - 1.0f, (Y + cy) * 2.0f / FH - 1.0f, 1.0f));
    // The quad's corners run from -1 to 1, which is the full frame, so the scale is simply the
    // share of the frame covered: 250 of 1000 pixels gives 0.25.
    mTransform.SetScale(nuvik::Vector3(width / FW, height / FH, 1.0f));

    nuvik::Matrix4 rotation;
    rotation.rotate(p.degree, 0.0f, 0.0f, -1.0f);
    rotation.transpose();
    for (int v = 0; v < 4; ++v) {
        // Turns each corner about the image's centre and maps -1..1 to 0..1. At 45 degrees a
        // corner can reach (1.414 + 1) / 2, about 1.21, so the coordinates may leave the texture.
        const nuvik::Vector3 turned =
            rotation * nuvik::Vector3(mPositions[size_t(2 * v)], mPositions[size_t(2 * v + 1)], 0.0f);
        mTexCoords[size_t(2 * v)] = (turned.x + 1.0f) / 2.0f;
        mTexCoords[size_t(2 * v + 1)] = (turned.y + 1.0f) / 2.0f;
    }
    mGeometryDirty = false;
}

void Drawable2D::DrawQuad(CGLProgram* program, GLuint texture, const float* glMatrix) const {
    if (!program || program->Program() == 0 || texture == 0) return;
    // With no buffer bound, the attribute pointers below are read as addresses in client memory; a
    // buffer left bound would make GL take them as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniform1i("materialMap", 0);
    program->SetUniformMatrix4fv("mvpMatrix", glMatrix);
    program->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, mPositions.data());
    program->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, mTexCoords.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->DisableVertexAttribArray("vPosition");
    program->DisableVertexAttribArray("vUV");
}

void Drawable2D::Render(CGLProgram* program) {
    UpdateTransform();
    glViewport(0, 0, static_cast<GLsizei>(mFrameSize[0]), static_cast<GLsizei>(mFrameSize[1]));
    // A flag still set after UpdateTransform means there is no usable frame size, so the matrix
    // would be stale.
    if (mTexture == 0 || mGeometryDirty) return;
    DrawQuad(program, mTexture, mTransform.GLMatrix());
}

}  // namespace Orvix
