#pragma once
// Synthetic photos for the renderer tests: reference faces (106 landmarks) on a
// gradient photo, a beautification stand-in, static parts from key/value texts and
// independent geometry (point in polygon, distance to a polygon) for region checks.
#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "face/InterFacePoint.h"
#include "parts/generic/MakeupStaticPart.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "render/GLProgramPool.h"
#include "support/GLTest.h"

namespace Orvix::Test {

using Pixels = std::vector<uint8_t>;
using Keys = std::vector<std::pair<std::string, std::string>>;

// r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = 96, a = 255 (row y = photo row y).
Pixels GradientPhoto(int width, int height);
std::array<uint8_t, 4> At(const Pixels& image, int width, int x, int y);

// Beautification data with masks of the photo size, all 255.
class FakeBeauty : public MakeupBeautySource {
public:
    FakeBeauty(int width, int height);
    int WorkWidth() const override { return mWidth; }
    int WorkHeight() const override { return mHeight; }
    const uint8_t* SkinMask() const override { return mMask.data(); }
    const uint8_t* BlurredSkinMask() const override { return mMask.data(); }
    const uint8_t* FaceSkinMask(int) const override { return mMask.data(); }
    uint8_t* WorkingImage() override { return mImage.data(); }
    int ImageWidth() const override { return mWidth; }
    int ImageHeight() const override { return mHeight; }
    Pixels& Image() { return mImage; }

private:
    int mWidth, mHeight;
    std::vector<uint8_t> mMask;
    Pixels mImage;
};

// A photo with `count` reference faces side by side: face f is the reference face
// scaled to faceWidth x (faceWidth x 1.5) pixels, moved right by f x faceWidth.
struct SyntheticPhoto {
    SyntheticPhoto(int count, int faceWidth);
    int width, height;
    CInterFacePoint dense;
    std::vector<std::vector<float>> landmarks;  // 212 floats per face
    Pixels photo;
    const FacePoint* Dense(int face) const { return dense.GetFacePoints(face); }
};

std::unique_ptr<MakeupStaticPart> StaticPart(const Keys& keys);
// A white opaque material image (written once) for the parts' "Path".
const std::string& WhiteMaterial();

bool InsidePolygon(const std::vector<FacePoint>& polygon, float x, float y);
float DistanceToPolygon(const std::vector<FacePoint>& polygon, float x, float y);
std::vector<FacePoint> Polygon(const FacePoint* dense, const std::vector<int>& indices);

// Fixture: a program pool, textures made with plain GL, a renderer on a photo.
class PhotoRenderGLTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;
    GLuint Texture(const Pixels& rgba, int width, int height);
    // Reads a texture back with plain GL (rows in texture order).
    static Pixels ReadTexture(GLuint texture, int width, int height);
    // Sets the renderer up on the photo (photo texture = beautified texture).
    void Start(SyntheticPhoto& photo);
    Pixels RenderOnce();
    void Put(const Keys& keys, int face, int position, int alpha = 100);

    std::unique_ptr<CGLProgramPool> mPool;
    std::vector<GLuint> mTextures;
    std::unique_ptr<MultiFaceMakeupRenderer> mRenderer;
    std::unique_ptr<FakeBeauty> mBeauty;
    SyntheticPhoto* mPhoto = nullptr;
    GLuint mPhotoTexture = 0;
    Pixels mResult;
};

}  // namespace Orvix::Test
