/*
 * Builds the inputs and the GL fixture that the renderer tests share. A synthetic photo scales the
 * reference landmarks into pixel space over a colour gradient, and Start hands its face data, a
 * FakeBeauty and the result buffer to a new renderer. Tests then add parts with Put and call
 * RenderOnce, which returns a copy of the result for comparison with the photo. The polygon
 * helpers work on the face points alone, so expected regions do not depend on the renderer's
 * masks.
 */
#include "PhotoRenderTestUtil.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "config/OVPugiPlist.h"
#include "face/FaceReferenceData.h"

namespace Orvix::Test {

// Both sides must be at least 2, since the ramps divide by width - 1 and height - 1. With width
// 320, x = 160 gives 160 * 255 / 319 = 127 and x = 319 gives 255.
Pixels GradientPhoto(int width, int height) {
    Pixels p(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * width + x) * 4];
            q[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            q[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            q[2] = 96;
            q[3] = 255;
        }
    return p;
}

std::array<uint8_t, 4> At(const Pixels& image, int width, int x, int y) {
    const uint8_t* q = &image[(static_cast<size_t>(y) * width + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

// The image is a fresh gradient, so pixels a test edits in its own photo do not appear here.
FakeBeauty::FakeBeauty(int width, int height)
    : mWidth(width), mHeight(height), mMask(static_cast<size_t>(width) * height, 255),
      mImage(GradientPhoto(width, height)) {}

SyntheticPhoto::SyntheticPhoto(int count, int faceWidth)
    : width(count * faceWidth), height(faceWidth * 3 / 2) {
    const float sx = static_cast<float>(faceWidth), sy = faceWidth * 1.5f;
    for (int f = 0; f < count; ++f) {
        std::vector<float> lm(kLandmarkCount106 * 2);
        for (int i = 0; i < kLandmarkCount106; ++i) {
            lm[2 * i] = RefLandmarks106[i][0] * sx + f * sx;
            lm[2 * i + 1] = RefLandmarks106[i][1] * sy;
        }
        dense.UpdateFace(lm.data(), f, width, height, kModel106, f * sx, 0.0f, sx, sy);
        // The eye material test repeats the 0.03 factor to work out how far the material reaches,
        // so change both together.
        dense.SetPupilRadii(f, faceWidth * 0.03f, faceWidth * 0.03f);
        landmarks.push_back(lm);
    }
    dense.SetFaceCount(count);
    dense.SetCurrentFace(0);
    photo = GradientPhoto(width, height);
}

// Keys and values enter the XML unescaped, so they must not contain markup characters such as & or
// <.
std::unique_ptr<MakeupStaticPart> StaticPart(const Keys& keys) {
    std::string xml = "<plist><array><dict>";
    for (const auto& [k, v] : keys) xml += "<key>" + k + "</key><string>" + v + "</string>";
    xml += "</dict></array></plist>";
    OVPugiPlist plist;
    plist.LoadString(xml.c_str());
    auto part = std::make_unique<MakeupStaticPart>();
    part->ReadConfig(*plist.GetRoot()->At(0));
    return part;
}

const std::string& WhiteMaterial() {
    // The static initialiser runs once per process, so later calls return the same path without
    // writing again. The hair dye test counts on a size other than 200 x 200, because it expects a
    // resampling warning.
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "ov_photo_render_white.png").string();
        cv::imwrite(p, cv::Mat(16, 16, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
        return p;
    }();
    return path;
}

// Even-odd rule: each edge crossed to the right of the point flips the result. An empty polygon
// gives false.
bool InsidePolygon(const std::vector<FacePoint>& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const FacePoint &a = poly[i], &b = poly[j];
        // Comparing both ends with the same strict test counts a shared vertex once and skips
        // horizontal edges, so b.y - a.y is never zero in the division.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The distance is unsigned, so callers pair it with InsidePolygon to tell the sides apart. An
// empty polygon gives 1e30.
float DistanceToPolygon(const std::vector<FacePoint>& poly, float x, float y) {
    float best = 1e30f;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const FacePoint &a = poly[j], &b = poly[i];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0f;
        // Clamping keeps the nearest point on the edge: from (0,0) to (10,0), the point (13,4) has
        // t = 1.3, clamped to 1, and distance 5.
        t = std::min(1.0f, std::max(0.0f, t));
        const float ex = a.x + t * dx - x, ey = a.y + t * dy - y;
        best = std::min(best, std::sqrt(ex * ex + ey * ey));
    }
    return best;
}

// The index order is the outline order; the last point joins the first, so the start need not be
// repeated.
std::vector<FacePoint> Polygon(const FacePoint* dense, const std::vector<int>& indices) {
    std::vector<FacePoint> out;
    for (int i : indices) out.push_back(dense[i]);
    return out;
}

void PhotoRenderGLTest::SetUp() {
    GLTest::SetUp();
    mPool = std::make_unique<CGLProgramPool>();
    CGLProgramPool::SetProgramPool(mPool.get());
}

// The renderer goes first, while the pool still exists, and the global pool pointer is cleared
// before the pool is freed so that it never dangles.
void PhotoRenderGLTest::TearDown() {
    mRenderer.reset();
    if (!mTextures.empty()) glDeleteTextures(static_cast<GLsizei>(mTextures.size()), mTextures.data());
    mTextures.clear();
    CGLProgramPool::SetProgramPool(nullptr);
    mPool.reset();
    GLTest::TearDown();
}

GLuint PhotoRenderGLTest::Texture(const Pixels& rgba, int width, int height) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Only level 0 is uploaded, and the default minifying filter needs mipmaps, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    mTextures.push_back(t);
    return t;
}

Pixels PhotoRenderGLTest::ReadTexture(GLuint texture, int width, int height) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    Pixels out(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // Binds framebuffer 0, not whichever one was bound before the call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return out;
}

// Uploads the photo's pixels, so edits to them must come before this call. The photo must outlive
// the use of mPhoto, which only points to it.
void PhotoRenderGLTest::Start(SyntheticPhoto& photo) {
    mPhoto = &photo;
    mRenderer = std::make_unique<MultiFaceMakeupRenderer>();
    mBeauty = std::make_unique<FakeBeauty>(photo.width, photo.height);
    mPhotoTexture = Texture(photo.photo, photo.width, photo.height);
    ASSERT_TRUE(mRenderer->SetInput(&photo.dense, mBeauty.get(), photo.width, photo.height));
    mRenderer->SetTeethWhitening(false);  // the tests of other regions keep the mouth as it is
    // Sized before its pointer is handed over; resizing it later could move the buffer away from
    // the renderer.
    mResult.assign(static_cast<size_t>(photo.width) * photo.height * 4, 0);
    ASSERT_TRUE(mRenderer->SetResultStorage(mResult.data(), photo.width, photo.height));
}

Pixels PhotoRenderGLTest::RenderOnce() {
    mRenderer->Render(mPhotoTexture, mPhotoTexture);
    return mResult;
}

// Needs Start first, because mRenderer is null until then.
void PhotoRenderGLTest::Put(const Keys& keys, int face, int position, int alpha) {
    MakeupPositionRecord record;
    record.defaultAlpha = alpha;
    record.parts.push_back(StaticPart(keys));
    mRenderer->SetMakingUpPart(record, face, position);
}

}  // namespace Orvix::Test
