/*
 * Builds the GL scene the freeze tests run in, together with a CPU copy of the person mask to
 * compare against. SetUp draws a disc, passes it through SegmentationState, installs that state
 * and reads the processed mask back, so expectations follow the processing instead of the ideal
 * disc. A test then writes image sequences to a scratch folder and loads a part, which Adopt
 * configures, prepares and hands to the suit. TearDown releases the parts, scene, mask and folder
 * before the base fixture's own TearDown runs.
 */
#include "FreezeGLTestUtil.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "../stroke/PlistText.h"
#include "platform/GLContext.h"
#include "render/GLUtils.h"

namespace Orvix::Test {

namespace {
constexpr int kMaskSize = 480;
}

// Coordinates outside 0..1 take the edge texel: u = 1.0 gives 480, clamped to 479. Swollen needs
// this, as its taps can leave the mask.
float FreezeMask::At(double u, double vv) const {
    int x = static_cast<int>(std::floor(u * kMaskSize));
    int y = static_cast<int>(std::floor(vv * kMaskSize));
    x = std::min(std::max(x, 0), kMaskSize - 1);
    y = std::min(std::max(y, 0), kMaskSize - 1);
    return v[static_cast<size_t>(y) * kMaskSize + x];
}

// Texel centres lie at half steps, hence the 0.5: u = 0.5 gives 239.5, the mean of texels 239 and
// 240. At u = 0 both taps are clamped to texel 0.
float FreezeMask::Linear(double u, double vv) const {
    const double fx = u * kMaskSize - 0.5, fy = vv * kMaskSize - 0.5;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double ax = fx - x0, ay = fy - y0;
    double sum = 0.0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int x = std::min(std::max(x0 + i, 0), kMaskSize - 1);
            const int y = std::min(std::max(y0 + j, 0), kMaskSize - 1);
            sum += (i ? ax : 1 - ax) * (j ? ay : 1 - ay) * v[static_cast<size_t>(y) * kMaskSize + x];
        }
    return static_cast<float>(sum);
}

// Taps are a quarter of su and sv apart, so the outermost lie exactly su and sv away and the
// window is a rectangle, not a circle.
bool FreezeMask::Swollen(double u, double vv, double su, double sv, float threshold) const {
    for (int j = -4; j <= 4; ++j)
        for (int k = -4; k <= 4; ++k)
            if (At(u + k * su * 0.25, vv + j * sv * 0.25) > threshold) return true;
    return false;
}

void FreezeGLTest::SetUp() {
    PartsGLTest::SetUp();
    mScene = std::make_unique<SuitScene>(kFreezeW, kFreezeH);
    mFace.frameWidth = kFreezeW;
    mFace.frameHeight = kFreezeH;
    // The id 5 and the landmark value 1.5 are looked up again in the part's captured face.
    mFace.trackerId = 5;
    mFace.rect = RectF{10, 10, 20, 20};
    mFace.landmarks.assign(2 * kFaceLandmarkCount, 1.5f);
    std::vector<uint8_t> rgba(static_cast<size_t>(kMaskSize) * kMaskSize * 4);
    for (int y = 0; y < kMaskSize; ++y)
        for (int x = 0; x < kMaskSize; ++x) {
            // Measured from the texel centre. A radius of 0.25 covers x 16..48 and y 12..36 on the
            // 64 x 48 frame, so pixel (1, 1) is background and (32, 24) person.
            const double dx = (x + 0.5) / kMaskSize - 0.5, dy = (y + 0.5) / kMaskSize - 0.5;
            const uint8_t m = (dx * dx + dy * dy < 0.25 * 0.25) ? 255 : 0;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kMaskSize + x) * 4];
            p[0] = p[1] = p[2] = m;
            p[3] = 255;
        }
    mNetworkMask = CreateTextureEx(rgba.data(), kMaskSize, kMaskSize, GL_RGBA, false, false);
    mState.needsMask = true;
    mSegmentation = std::make_unique<SegmentationState>();
    mSegmentation->UpdateSegmentation(mState, mNetworkMask, kMaskSize, kMaskSize);
    // Install gets a raw pointer and the fixture stays the owner, so TearDown installs null before
    // it destroys the state.
    SegmentationState::Install(mSegmentation.get());
    ASSERT_TRUE(mSegmentation->IsUsable());
    const Pixels back = ReadBack(mSegmentation->UsableMask(), kMaskSize, kMaskSize);
    mMask.v.resize(static_cast<size_t>(kMaskSize) * kMaskSize);
    for (size_t i = 0; i < mMask.v.size(); ++i) mMask.v[i] = back[i * 4] / 255.0f;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id keep tests that run at the same time out of each other's folders.
    mFolder = (std::filesystem::temp_directory_path() /
               (std::string("ov_freeze_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(::getpid())))
                  .string();
    std::filesystem::create_directories(mFolder + "/res");
}

void FreezeGLTest::TearDown() {
    mParts.clear();
    mScene.reset();
    SegmentationState::Install(nullptr);
    mSegmentation.reset();
    if (mNetworkMask) glDeleteTextures(1, &mNetworkMask);
    // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
    PartsGLTest::TearDown();
}

std::string FreezeGLTest::SolidSequence(const std::string& name, std::array<uint8_t, 4> rgba, int w, int h) {
    cv::Mat image(h, w, CV_8UC4, cv::Scalar(rgba[2], rgba[1], rgba[0], rgba[3]));  // BGRA
    cv::imwrite(mFolder + "/res/" + name + "0.png", image);
    return name + ".png";
}

std::string FreezeGLTest::ColourSequence(const std::string& name, const std::vector<std::array<uint8_t, 4>>& colours) {
    for (size_t i = 0; i < colours.size(); ++i) {
        const auto& c = colours[i];
        cv::Mat image(4, 4, CV_8UC4, cv::Scalar(c[2], c[1], c[0], c[3]));
        cv::imwrite(mFolder + "/res/" + name + std::to_string(i) + ".png", image);
    }
    return name + ".png";
}

// The part goes into mParts, which owns it, and the suit gets a list of just this raw pointer.
// Parts loaded earlier stay alive but are no longer drawn.
MakeupPart* FreezeGLTest::Adopt(std::unique_ptr<MakeupPart> part, const std::string& body) {
    PlistText text(body, mFolder + "/config.plist");
    // EXPECT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(text.Loaded());
    part->ReadConfig(text.Dict());
    part->Prepare();
    mParts.push_back(std::move(part));
    mScene->Suit().SetParts({mParts.back().get()}, SuitFlags{});
    mParts.back()->RegisterTriggers(&mFace);
    return mParts.back().get();
}

// Leaves the view framebuffer bound, whatever was bound before.
Pixels FreezeGLTest::ReadBack(GLuint texture, int w, int h) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    Pixels out(static_cast<size_t>(w * h * 4));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &fbo);
    return out;
}

}  // namespace Orvix::Test
