#pragma once
// FaceAnimatedDrawable: a drawable whose face region takes in a tracked face.
// Kind 3 shows a still image (prepared like Drawable2D), kind 4 a frame sequence
// (prepared and stepped like AnimatedDrawable2D).
//
// Inputs: the image or sequence; a face-point file (FacePointFile.h) with the material's
// 171 face points as fractions of the drawable's rectangle; a mask image (white: the
// tracked face is fused in, black: the frame stays), drawn over the drawable's rectangle;
// the mesh alpha (0..1, default 0.48), how far the material's face shape moves toward the
// tracked face's shape.
//
// RenderToFBO(face, buffer, program), after the drawable was drawn into the buffer's
// front texture (the back texture holding the frame without it), for one tracked face
// without the no-face marker:
//   1. the mask is drawn with the drawable's placement into a 480 x 480 work texture
//      cleared to white;
//   2. the front texture (frame with the drawable) is copied into the warped-output
//      texture (made at the face image size), then the back texture into the front;
//   3. the face points are placed into the drawable's frame rectangle;
//   4.-6. the face model's CFaceFuseMesh (inner table) is built from the placed points
//      (material side), the tracked face's first 171 dense points (user side) and the
//      mesh alpha, so it lies on the drawable's face with a shape between the two; the
//      face-fuse pass draws it into the back texture over the front texture (source 0,
//      sampled where the mesh lands, (p + 1) / 2 of its positions), bringing in the
//      warped output at the tracked face's points (source 1) weighed by the mask at the
//      material's points (source 2) and the pass's own blend (0.2 after Initialize).
//
// Example dictionary: Type "FaceAnimatedDrawable", Background "face/anim.png",
// VideoType 2, VideoInfo "1,1,24,24", FacePointPath "face/points.bin",
// MaskPath "face/mask.png", MeshAlphaBlend 0.6.
#include <memory>
#include <string>

#include "drawables/AnimatedDrawable2D.h"
#include "drawables/FacePointFile.h"
#include "face/FaceFuseMesh.h"

namespace Orvix {

class DoubleBuffer;
class Face;
class SVFilterFaceFuse;

class FaceAnimatedDrawable : public AnimatedDrawable2D {
public:
    static constexpr int kWorkSize = 480;
    static constexpr float kDefaultMeshAlpha = 0.48f;

    explicit FaceAnimatedDrawable(int32_t kind = kDrawableFaceAnimated);
    ~FaceAnimatedDrawable() override;

    std::unique_ptr<Drawable2D> Clone() const override;
    void ResetTexture() override;
    void Prepare() override;
    void Render(CGLProgram* program) override;
    void Update(float elapsedMs) override;

    // The face warp for one tracked face (see above); program is the drawable's program.
    void RenderToFBO(const Face& face, DoubleBuffer& buffer, CGLProgram* program);

    void SetFacePointPath(const std::string& path) { mFacePointPath = path; }
    const std::string& FacePointPath() const { return mFacePointPath; }
    void SetMaskPath(const std::string& path) { mMaskPath = path; }
    const std::string& MaskPath() const { return mMaskPath; }
    void SetMeshAlpha(float alpha) { mMeshAlpha = alpha; }
    float MeshAlpha() const { return mMeshAlpha; }
    const FacePointArray& FacePoints() const { return mFacePoints; }
    const FacePointArray& PlacedFacePoints() const { return mPlacedPoints; }
    GLuint WorkTexture() const { return mWorkTexture; }
    GLuint WarpTexture() const { return mWarpTexture; }

private:
    FaceAnimatedDrawable(const FaceAnimatedDrawable& other);
    void DeleteFaceTextures();

    FacePointArray mFacePoints{};
    FacePointArray mPlacedPoints{};
    std::string mFacePointPath;
    GLuint mWarpTexture = 0;  // owned
    int mWarpWidth = 0;
    int mWarpHeight = 0;
    std::unique_ptr<SVFilterFaceFuse> mFuse;
    std::unique_ptr<CFaceFuseMesh> mMesh;
    float mMeshAlpha = kDefaultMeshAlpha;
    GLuint mMaskTexture = 0;  // owned
    GLuint mWorkTexture = 0;  // owned, kWorkSize x kWorkSize
    std::string mMaskPath;
};

}  // namespace Orvix
