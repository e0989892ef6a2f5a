/*
 * Draws a still image or an image sequence and then fuses it onto a tracked face. The kind decides
 * which base class does the loading, updating and drawing. Prepare comes first, as it makes the
 * work texture, loads the mask and reads the face points that RenderToFBO depends on. RenderToFBO
 * works on a front and back texture pair: it saves the front as the material, restores the front
 * from the back and draws the fused mesh into the back.
 */
#include "drawables/FaceAnimatedDrawable.h"

#include <vector>

#include "face/Face.h"
#include "face/InterFacePoint.h"
#include "filters/SVFilterFaceFuse.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/DoubleBuffer.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"

namespace Orvix {

// RenderToFBO sizes its arrays by the mesh's constant and fills them from the file's points, so
// differing counts would write past their end.
static_assert(kFacePointCount == CFaceFuseMesh::kFacePointCount, "face-point files hold the fuse mesh's face points");

FaceAnimatedDrawable::FaceAnimatedDrawable(int32_t kind) { mKind = kind; }

// Copies settings and points. The textures, fuse filter and mesh are left out of the list, so the
// copy makes its own in Prepare and RenderToFBO. The kind comes over with the base class.
FaceAnimatedDrawable::FaceAnimatedDrawable(const FaceAnimatedDrawable& other)
    : AnimatedDrawable2D(other),
      mFacePoints(other.mFacePoints),
      mPlacedPoints(other.mPlacedPoints),
      mFacePointPath(other.mFacePointPath),
      mMeshAlpha(other.mMeshAlpha),
      mMaskPath(other.mMaskPath) {}

FaceAnimatedDrawable::~FaceAnimatedDrawable() { DeleteFaceTextures(); }

void FaceAnimatedDrawable::DeleteFaceTextures() {
    GLuint* owned[3] = {&mWarpTexture, &mMaskTexture, &mWorkTexture};
    for (GLuint* texture : owned) {
        // Each name is cleared after deletion, so calling this again, as ResetTexture followed by
        // the destructor does, deletes nothing twice.
        if (*texture != 0) glDeleteTextures(1, texture);
        *texture = 0;
    }
    mWarpWidth = mWarpHeight = 0;
}

std::unique_ptr<Drawable2D> FaceAnimatedDrawable::Clone() const {
    std::unique_ptr<Drawable2D> copy(new FaceAnimatedDrawable(*this));
    copy->ResetTexture();
    return copy;
}

void FaceAnimatedDrawable::ResetTexture() {
    // The base class drops the drawable's own image; the three face textures are known to this
    // class alone.
    AnimatedDrawable2D::ResetTexture();
    DeleteFaceTextures();
}

void FaceAnimatedDrawable::Prepare() {
    if (mKind == kDrawableFaceImage) {
        // Names the base directly to pass over the sequence loading of the class in between.
        Drawable2D::Prepare();
    } else {
        AnimatedDrawable2D::Prepare();
    }
    // The zero tests let Prepare run again without leaking textures. The face points, in contrast,
    // are read again on each call.
    if (mWorkTexture == 0) mWorkTexture = CreateTexture(kWorkSize, kWorkSize);
    if (mMaskTexture == 0 && !mMaskPath.empty()) mMaskTexture = LoadTextureFromFile(mMaskPath, false);
    if (!mFacePointPath.empty()) {
        FacePointFile::Read(mFacePointPath, &mFacePoints);
    } else {
        OV_LOGE("FaceAnimatedDrawable: %s: no face-point file", mImagePath.c_str());
    }
}

void FaceAnimatedDrawable::Render(CGLProgram* program) {
    if (mKind == kDrawableFaceImage) {
        Drawable2D::Render(program);
    } else {
        AnimatedDrawable2D::Render(program);
    }
}

void FaceAnimatedDrawable::Update(float elapsedMs) {
    // A still image has no frame to advance, so elapsed time is ignored for it.
    if (mKind == kDrawableFaceAnimated) AnimatedDrawable2D::Update(elapsedMs);
}

// On entry the front must hold the frame with the drawable already on it, and the back the frame
// without it. Without a face both stay untouched.
void FaceAnimatedDrawable::RenderToFBO(const Face& face, DoubleBuffer& buffer, CGLProgram* program) {
    if (face.NoFace()) return;
    const int faceWidth = face.ImageWidth();
    const int faceHeight = face.ImageHeight();
    if (faceWidth < 1 || faceHeight < 1 || buffer.FrameBuffer() == 0 || mWorkTexture == 0) {
        OV_LOGE("FaceAnimatedDrawable::RenderToFBO(): %s: not prepared or no frame", mImagePath.c_str());
        return;
    }

    // 1. The mask over the drawable's rectangle, in a white work texture.
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.FrameBuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mWorkTexture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("FaceAnimatedDrawable : bind fbo fail");
    }
    glViewport(0, 0, kWorkSize, kWorkSize);
    // White is what remains outside the mask, and over the whole texture when no mask is loaded,
    // since DrawQuad then returns at once. The clear colour is set back to black so that later
    // clears are not white.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // DrawQuad does not refresh the geometry itself, and step 3 needs the current rectangle too.
    // The matrix is relative to the frame, so a drawable on the frame's left half covers the left
    // half of the square work texture.
    UpdateTransform();
    DrawQuad(program, mMaskTexture, mTransform.GLMatrix());

    // 2. The frame with the drawable becomes the material; the front gets the back again.
    if (mWarpTexture == 0 || mWarpWidth != faceWidth || mWarpHeight != faceHeight) {
        // A texture of the old frame size cannot be reused, so it is released before its name is
        // overwritten.
        if (mWarpTexture != 0) glDeleteTextures(1, &mWarpTexture);
        mWarpTexture = CreateTexture(faceWidth, faceHeight);
        mWarpWidth = faceWidth;
        mWarpHeight = faceHeight;
    }
    // The order matters: the second copy overwrites the front, so the front must be saved first.
    buffer.DrawArrays(buffer.FrontTexture(), mWarpTexture);
    buffer.DrawArrays(buffer.BackTexture(), buffer.FrontTexture());

    // 3. The face points in frame pixels.
    const std::array<float, 4>& rect = mFrameRect;
    for (size_t j = 0; j < mFacePoints.size(); ++j) {
        // The file's points are fractions of the drawable's rectangle: 0.5 in a rectangle 200 wide
        // starting at 100 lands on pixel 200.
        mPlacedPoints[j].x = mFacePoints[j].x * rect[2] + rect[0];
        mPlacedPoints[j].y = mFacePoints[j].y * rect[3] + rect[1];
    }

    // 4. The pass draws into the back texture over the front.
    if (!mFuse) {
        // Made on first use, when the GL context is current, and kept for later frames.
        mFuse.reset(new SVFilterFaceFuse());
        mFuse->Initialize();
    }
    mFuse->SetTargetFrameBuffer(buffer.FrameBuffer());
    mFuse->SetTargetTexture(buffer.BackTexture());
    mFuse->BindSource(buffer.FrontTexture(), faceWidth, faceHeight, 0);

    // 5. The fused mesh: the material's face (the placed points) moved toward the tracked
    // face's shape by the mesh alpha, in clip coordinates of the frame.
    const CInterFacePoint* dense = face.DenseFace();
    // Stays null when the face has no dense points. The zeros filled in below merely keep the
    // array initialised, and the mesh is then given a null pointer.
    const FacePoint* densePoints = dense ? dense->GetFacePoints(face.Index()) : nullptr;
    float placed[2 * CFaceFuseMesh::kFacePointCount];
    float tracked[2 * CFaceFuseMesh::kFacePointCount];
    for (size_t j = 0; j < mPlacedPoints.size(); ++j) {
        placed[2 * j] = mPlacedPoints[j].x;
        placed[2 * j + 1] = mPlacedPoints[j].y;
        tracked[2 * j] = densePoints ? densePoints[j].x : 0.0f;
        tracked[2 * j + 1] = densePoints ? densePoints[j].y : 0.0f;
    }
    if (!mMesh) mMesh.reset(new CFaceFuseMesh(false));
    if (!mMesh->CalcFaceFuseMesh(placed, faceWidth, faceHeight, densePoints ? tracked : nullptr,
                                 faceWidth, faceHeight, mMeshAlpha)) {
        // The front has already been restored from the back by now, so a failed mesh leaves the
        // frame without the drawable.
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        return;
    }

    // 6. Where the mesh lands: the frame under it (source 0) at the same place, the frame
    // with the drawable (source 1) at the tracked face's points, the mask (source 2) at the
    // material's points.
    const float* positions = mMesh->Positions();
    float underneath[2 * CFaceFuseMesh::kVertexCount];
    // Converts clip coordinates to texture coordinates, for example -0.5 to 0.25, so each vertex
    // samples the frame exactly where it is drawn.
    for (int k = 0; k < 2 * CFaceFuseMesh::kVertexCount; ++k) underneath[k] = (positions[k] + 1.0f) * 0.5f;
    mFuse->BindSource(mWarpTexture, faceWidth, faceHeight, 1);
    mFuse->BindSource(mWorkTexture, kWorkSize, kWorkSize, 2);
    // After the positions, the coordinate sets follow the order of sources 0, 1 and 2 bound above;
    // swapping two would sample a picture at another one's points.
    mFuse->FilterFuse(positions, underneath, mMesh->UserTexCoords(), mMesh->MaterialTexCoords(),
                      mMesh->Indices(), mMesh->IndexCount());
}

}  // namespace Orvix
