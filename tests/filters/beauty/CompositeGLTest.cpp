// The three real-time beautify composites on a frame with a synthetic face: against the
// CPU composition of their stages, and the properties of the road (skin smoothed, edges
// kept, degree 0 draws nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "BeautyGLTestUtil.h"
#include "filters/CRealTimeMeiYanRender.h"
#include "filters/CRealTimeMeiYanRender2.h"
#include "filters/CSolvaneMeiyan.h"
#include "render/GLProgram.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Runs each of three composites (FBType 0, 1 and 2) over a synthetic face and compares the pixels
// with a CPU composition, or checks what happens when stages are skipped or fail. Make hides the
// kinds behind one struct, so the shared tests loop over the type. The order is then the same:
// initialize, set the degree, bind a source, run FilterToFBO and read the texture it returns. That
// texture is the final stage's own, or the caller's target once one is set. Tests of a single kind
// use its class directly to reach the stages and their counters.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// One composite of each kind behind one face, with the degree set the way the owner does.
struct AnyComposite {
    // Sole owner of the composite. The two functions below hold a raw pointer to the same heap
    // object, so they stay valid when the struct is moved but must not be called once this pointer
    // is reset.
    std::unique_ptr<SVFilterBase> filter;
    std::function<void(float)> setDegree;
    std::function<GLuint()> finalOutput;
};

// Any type other than 0 and 1 gives the third kind, whose degree goes in through SetDegree instead
// of SetDegreeWithCurves. The concrete pointer is captured before it is hidden behind
// SVFilterBase, because FinalStage is reached through the concrete class.
AnyComposite Make(int fbType) {
    AnyComposite any;
    if (fbType == 0) {
        auto* c = new CRealTimeMeiYanRender();
        any.filter.reset(c);
        any.setDegree = [c](float d) { c->SetDegreeWithCurves(d); };
        any.finalOutput = [c] { return c->FinalStage().OutputTexture(); };
    } else if (fbType == 1) {
        auto* c = new CSolvaneMeiyan();
        any.filter.reset(c);
        any.setDegree = [c](float d) { c->SetDegreeWithCurves(d); };
        any.finalOutput = [c] { return c->FinalStage().OutputTexture(); };
    } else {
        auto* c = new CRealTimeMeiYanRender2();
        any.filter.reset(c);
        any.setDegree = [c](float d) { c->SetDegree(d); };
        any.finalOutput = [c] { return c->FinalStage().OutputTexture(); };
    }
    any.filter->Initialize();
    return any;
}

// Tests the pixel's centre, hence the 0.5, against an ellipse scaled with the image. At 160 x 120
// the ellipse is centred on (64, 48) with half axes of 4 and 2.4 pixels.
bool IsEyeCentre(int x, int y, int width, int height) {
    const float dx = (x + 0.5f - 0.4f * width) / (0.025f * width), dy = (y + 0.5f - 0.4f * height) / (0.02f * height);
    return dx * dx + dy * dy <= 1.0f;
}

// Averages channel 0 over the pixels the predicate accepts. A predicate that accepts none gives
// 0.0 instead of a division by zero.
double MeanRed(const Image& image, bool (*pick)(int, int, int, int)) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (pick(x, y, image.width, image.height)) {
                sum += image.At(x, y)[0];
                ++count;
            }
    return count ? sum / count : 0.0;
}

TEST(SkinTable, RowsRiseAndBrightColumnsFallByHalfLevels) {
    const std::vector<uint8_t>& table = COVFilterGaussian2Mask::SkinTable();
    ASSERT_EQ(table.size(), 256u * 256u);
    auto at = [&](int row, int column) { return int(table[static_cast<size_t>(row * 256 + column)]); };
    // A step of 17 lands on both row 0 and row 255. The plateau saturates from row 127 on, where 2
    // * 127 + 2 = 256 is cut to 255.
    for (int row = 0; row < 256; row += 17) {
        const int top = std::min(255, 2 * row + 2);
        for (int column = 0; column <= 140; column += 20) EXPECT_EQ(at(row, column), top);
        // Half a level lower per column from 141 on, rounded half up.
        for (int column = 141; column < 256; ++column)
            EXPECT_EQ(at(row, column), std::max(0, top - (column - 140) / 2)) << row << "," << column;
    }
    // 255 - (255 - 140) / 2 = 255 - 57 = 198.
    EXPECT_EQ(at(255, 255), 198);
    EXPECT_EQ(at(0, 0), 2);
}

using CompositeGLTest = BeautyGLTest;

TEST_F(CompositeGLTest, EachKindMatchesTheCpuCompositionOfItsStages) {
    const Image frame = FacePicture(kWidth, kHeight);
    const GLuint frameTexture = Upload(frame);
    for (int fbType = 0; fbType < 3; ++fbType) {
        for (float degree : {0.4f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "FBType " << fbType << " degree " << degree);
            // A new composite for each degree keeps stage textures and curves of the previous run
            // out of the comparison.
            AnyComposite composite = Make(fbType);
            composite.setDegree(degree);
            composite.filter->BindSource(frameTexture, kWidth, kHeight, 0);
            const GLuint out = composite.filter->FilterToFBO();
            ASSERT_NE(out, 0u);
            // Without a target the composite hands out the final stage's own texture.
            EXPECT_EQ(out, composite.finalOutput());
            const Image actual = Read(out, kWidth, kHeight);
            const Image expected = ExpectedComposite(fbType, frame, degree);
            EXPECT_LE(MaxDiff(actual, expected), 3);
            // The two bounds work together: no channel may be off by more than 3, and differences
            // above 1 must stay under one percent.
            EXPECT_LT(ShareAbove(actual, expected, 1), 0.01);

            // Skin is smoothed (strongly at full strength), the eye's edge stays.
            const double limit = degree == 1.0f ? 0.6 : 0.9;
            EXPECT_LT(Roughness(actual, IsPlainSkin), limit * Roughness(frame, IsPlainSkin));
            const double contrastBefore = MeanRed(frame, IsPlainSkin) - MeanRed(frame, IsEyeCentre);
            const double contrastAfter = MeanRed(actual, IsPlainSkin) - MeanRed(actual, IsEyeCentre);
            // Contrast is the mean red of plain skin minus that of the eye centre. Smoothing that
            // bled skin into the eye would shrink it, so at least three quarters must remain.
            EXPECT_GT(contrastAfter, 0.75 * contrastBefore);
        }
    }
}

TEST_F(CompositeGLTest, DegreeZeroDrawsNothingAndReturnsTheTarget) {
    const Image frame = FacePicture(32, 24);
    // The value 77 marks pixels nobody has written. The later comparison is exact, since even a
    // faithful copy of the frame would count as drawing here.
    const Pixels targetPixels(32 * 24 * 4, 77);
    for (int fbType = 0; fbType < 3; ++fbType) {
        SCOPED_TRACE(testing::Message() << "FBType " << fbType);
        AnyComposite composite = Make(fbType);
        composite.setDegree(0.0f);
        composite.filter->BindSource(Upload(frame), 32, 24, 0);
        // This run has to come before the target is set, because with a target the same skipped
        // draw returns the target instead of 0.
        EXPECT_EQ(composite.filter->FilterToFBO(), 0u);  // no target set
        const GLuint target = Texture(targetPixels, 32, 24);
        composite.filter->SetTargetFrameBuffer(Framebuffer());
        composite.filter->SetTargetTexture(target);
        EXPECT_EQ(composite.filter->FilterToFBO(), target);
        EXPECT_EQ(ReadTexture(target, 32, 24), targetPixels);
        EXPECT_EQ(composite.finalOutput(), 0u);  // no stage ran
    }
}

TEST_F(CompositeGLTest, TargetReceivesTheResult) {
    const Image frame = FacePicture(kWidth, kHeight);
    const GLuint frameTexture = Upload(frame);
    for (int fbType = 0; fbType < 3; ++fbType) {
        SCOPED_TRACE(testing::Message() << "FBType " << fbType);
        AnyComposite composite = Make(fbType);
        composite.setDegree(0.7f);
        // The target starts as all zeros, so a match with the expected picture can only come from
        // this run's drawing.
        const GLuint target = Texture(Pixels(kWidth * kHeight * 4, 0), kWidth, kHeight);
        composite.filter->SetTargetFrameBuffer(Framebuffer());
        composite.filter->SetTargetTexture(target);
        composite.filter->BindSource(frameTexture, kWidth, kHeight, 0);
        ASSERT_EQ(composite.filter->FilterToFBO(), target);
        EXPECT_LE(MaxDiff(Read(target, kWidth, kHeight), ExpectedComposite(fbType, frame, 0.7f)), 3);
    }
}

TEST_F(CompositeGLTest, SkinMaskOpacityIsTheDegreeOfTheRun) {
    const Image frame = FacePicture(32, 24);
    CRealTimeMeiYanRender2 composite;
    composite.Initialize();
    EXPECT_FLOAT_EQ(composite.FinalStage().FilterOpacity(), 0.8f);
    composite.SetDegree(0.4f);
    composite.BindSource(Upload(frame), 32, 24, 0);
    ASSERT_NE(composite.FilterToFBO(), 0u);
    // The stage starts at 0.8 after Initialize, so 0.4 here shows that the composite's degree
    // replaced the stage's own default.
    EXPECT_FLOAT_EQ(composite.FinalStage().FilterOpacity(), 0.4f);
    CGLProgram* program = composite.FinalStage().Program();
    ASSERT_NE(program, nullptr);
    // Starts at 0, so a query that GL refuses, for instance for an unknown location, fails the
    // comparison below instead of passing by chance.
    GLfloat sent = 0;
    glGetUniformfv(program->Program(), program->UniformLocation("filterOpacity"), &sent);
    EXPECT_FLOAT_EQ(sent, 0.4f);
}

TEST_F(CompositeGLTest, CurvesAreRebuiltOnlyWhenTheDegreeChanges) {
    CRealTimeMeiYanRender meiyan;
    meiyan.Initialize();
    // Counted relative to the state after Initialize: 0.5 twice adds one build, and the change to
    // 0.6 adds the second.
    const int built = meiyan.FinalStage().CurveBuildCount();
    meiyan.SetDegreeWithCurves(0.5f);
    meiyan.SetDegreeWithCurves(0.5f);
    EXPECT_EQ(meiyan.FinalStage().CurveBuildCount(), built + 1);
    EXPECT_FLOAT_EQ(meiyan.FinalStage().Degree(), 0.5f);
    meiyan.SetDegreeWithCurves(0.6f);
    EXPECT_EQ(meiyan.FinalStage().CurveBuildCount(), built + 2);
    CSolvaneMeiyan solvane;
    solvane.Initialize();
    solvane.SetDegreeWithCurves(0.65f);  // the stage's own value: nothing to rebuild
    EXPECT_EQ(solvane.FinalStage().CurveBuildCount(), 1);
}

TEST_F(CompositeGLTest, MissingSourceIsReported) {
    LogCapture capture;
    CSolvaneMeiyan composite;
    composite.Initialize();
    // The degree must not be 0 here, since degree 0 without a target also returns 0 and would hide
    // the missing source.
    composite.SetDegree(0.5f);
    EXPECT_EQ(composite.FilterToFBO(), 0u);
    EXPECT_TRUE(capture.HasError({"unbind source texture"})) << capture.Dump();
}

TEST_F(CompositeGLTest, FailedBlurStageStopsTheFirstFrame) {
    // Only the final stage is ready: the blur fails, its 0 is refused as the final
    // stage's source 2, and the final stage, which has no blurred frame yet, stops.
    CSolvaneMeiyan composite;
    composite.FinalStage().Initialize();
    composite.SetDegree(0.5f);
    composite.BindSource(Upload(FacePicture(16, 12)), 16, 12, 0);
    // Capturing starts after the setup, so the three messages below come from FilterToFBO itself.
    LogCapture capture;
    EXPECT_EQ(composite.FilterToFBO(), 0u);
    EXPECT_TRUE(capture.HasError({"Not initialized!"})) << capture.Dump();
    EXPECT_TRUE(capture.HasError({"error parameters.(id:0,slot:2)"})) << capture.Dump();
    EXPECT_TRUE(capture.HasError({"invalid source texture or material texture!"})) << capture.Dump();
}

TEST_F(CompositeGLTest, NewFrameSizeReachesTheStages) {
    CRealTimeMeiYanRender composite;
    composite.Initialize();
    composite.SetDegreeWithCurves(0.6f);
    const Image small = FacePicture(40, 30), large = FacePicture(64, 48);
    composite.BindSource(Upload(small), 40, 30, 0);
    ASSERT_NE(composite.FilterToFBO(), 0u);
    // The same composite runs again without a new Initialize. The blur's temporary texture must
    // therefore grow from 40 x 30 to 64 x 48, or the second result would be made at the old size.
    composite.BindSource(Upload(large), 64, 48, 0);
    const GLuint out = composite.FilterToFBO();
    ASSERT_NE(out, 0u);
    int w = 0, h = 0;
    TextureSizeOf(composite.BlurStage().TemporaryTexture(), &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_LE(MaxDiff(Read(out, 64, 48), ExpectedComposite(0, large, 0.6f)), 3);
}

}  // namespace
}  // namespace Orvix::Test
