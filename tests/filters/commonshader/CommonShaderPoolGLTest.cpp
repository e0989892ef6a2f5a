// Filters built from filter-pool files, checked against CPU references: a shader filter
// with parameter groups, and reference operators chaining filters through temporary
// textures in an order that matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "../FilterTestUtil.h"
#include "CommonShaderTestUtil.h"
#include "filters/SVFilterCommonShader.h"
#include "filters/SVFilterCommonShaderRefOperator.h"
#include "render/GLProgram.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 16;
constexpr int kH = 12;

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Applies f to the colour channels of every pixel (alpha kept), as 8-bit textures hold it.
Pixels Map(const Pixels& in, const std::function<double(double)>& f) {
    Pixels out(in);
    for (size_t i = 0; i < in.size(); ++i)
        if (i % 4 != 3) out[i] = ToByte(f(in[i] / 255.0));
    return out;
}

class CommonShaderPoolGLTest : public FilterGLTest {
protected:
    void SetUp() override {
        FilterGLTest::SetUp();
        mSource = SourcePattern(kW, kH);
        mSourceTexture = Texture(mSource, kW, kH);
    }
    void TearDown() override {
        mPool.clear();
        FilterGLTest::TearDown();
    }
    SVFilterCommonShaderInterface& Filter(const std::string& name) { return *mPool.at(name); }
    Pixels Run(SVFilterCommonShaderInterface& filter) {
        filter.BindSource(mSourceTexture, kW, kH, 0);
        const GLuint out = filter.FilterToFBO();
        EXPECT_NE(out, 0u);
        return ReadTexture(out, kW, kH);
    }

    CommonFilterPool mPool;
    Pixels mSource;
    GLuint mSourceTexture = 0;
};

TEST_F(CommonShaderPoolGLTest, PoolEntryBuildsAWorkingPassAndGroupsSwitch) {
    ASSERT_TRUE(LoadPool(CommonShaderData("pool_basic.plist"), &mPool));
    auto& gain = dynamic_cast<SVFilterCommonShader&>(Filter("gain"));
    ASSERT_TRUE(gain.IsInitialized());
    ASSERT_EQ(gain.GroupCount(), 3);

    struct Case {
        int group;
        double gainValue, red, green;
    };
    for (const Case& c : {Case{0, 0.5, 0.1, 0.0}, Case{1, 1.0, 0.1, 0.0}, Case{2, 0.5, 0.0, 0.2}, Case{0, 0.5, 0.1, 0.0}}) {
        SCOPED_TRACE("group " + std::to_string(c.group));
        gain.UseParams(c.group);
        const Pixels got = Run(gain);
        Pixels expected(mSource);
        for (size_t i = 0; i < expected.size(); i += 4) {
            expected[i] = ToByte(mSource[i] / 255.0 * c.gainValue + c.red);
            expected[i + 1] = ToByte(mSource[i + 1] / 255.0 * c.gainValue + c.green);
            expected[i + 2] = ToByte(mSource[i + 2] / 255.0 * c.gainValue);
        }
        EXPECT_LE(MaxDifference(got, expected), 1);
    }

    // The mesh pass the parts use gives the same picture into a borrowed target.
    gain.UseParams(0);
    const GLuint target = Texture(Pixels(kW * kH * 4, 0), kW, kH);
    const GLuint framebuffer = Framebuffer();
    gain.BindSource(mSourceTexture, kW, kH, 0);
    gain.SetTargetFrameBuffer(framebuffer);
    gain.SetTargetTexture(target);
    const float positions[8] = {0, 0, kW, 0, 0, kH, kW, kH};
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const GLushort indices[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(gain.FilterToFBOMesh(positions, nullptr, texcoords, nullptr, 6, indices), target);
    const Pixels meshed = ReadTexture(target, kW, kH);
    gain.SetTargetFrameBuffer(0);
    gain.SetTargetTexture(0);
    EXPECT_LE(MaxDifference(meshed, Run(gain)), 0);
}

TEST_F(CommonShaderPoolGLTest, OperatorRunsReferencedFiltersInOrderThroughTemporaryTextures) {
    LogCapture log;
    ASSERT_TRUE(LoadPool(CommonShaderData("pool_ref.plist"), &mPool));
    // The name that is not in the pool is reported once, at Initialize.
    EXPECT_EQ(log.Count(LogLevel::Error, {"SVFilterCommonShaderRefOperator::Initialize() ghost is invalid"}), 1);

    const auto half = [](double x) { return x * 0.5; };
    const auto invert = [](double x) { return 1.0 - x; };
    const Pixels halved = Map(mSource, half);
    const Pixels inverted = Map(mSource, invert);
    // The temporary texture holds 8-bit values between the passes, as the CPU does here.
    EXPECT_LE(MaxDifference(Run(Filter("halfThenInvert")), Map(halved, invert)), 1);
    EXPECT_LE(MaxDifference(Run(Filter("invertThenHalf")), Map(inverted, half)), 1);
    // The two orders differ everywhere: the order of the references is kept.
    EXPECT_GT(MaxDifference(Map(halved, invert), Map(inverted, half)), 100);

    // An extra texture reaches the sampler it names: (source + source / 2) / 2.
    Pixels averaged(mSource);
    for (size_t i = 0; i < averaged.size(); ++i)
        if (i % 4 != 3) averaged[i] = ToByte((mSource[i] / 255.0 + halved[i] / 255.0) * 0.5);
    auto& withExtra = dynamic_cast<SVFilterCommonShaderRefOperator&>(Filter("withExtra"));
    EXPECT_LE(MaxDifference(Run(withExtra), averaged), 1);
    // The temporary texture lived for the run only; the fixed names are not deleted.
    const GLuint temporary = withExtra.LastRunTextures().at("halved");
    EXPECT_NE(temporary, 0u);
    EXPECT_FALSE(glIsTexture(temporary));
    EXPECT_TRUE(glIsTexture(withExtra.LastRunTextures().at("SrcTexture")));
    // The referenced filter keeps its own (empty) target and its temporary parameter is gone.
    EXPECT_EQ(Filter("average").TargetFrameBuffer(), 0u);
    EXPECT_EQ(Filter("average").TargetTexture(), 0u);
    auto& average = dynamic_cast<SVFilterCommonShader&>(Filter("average"));
    EXPECT_EQ(average.ActiveParams().count("uOther"), 0u);
    // During the run the extra texture sat on the first parameter unit.
    GLint unit = -1;
    const GLuint program = average.Program()->Program();
    glUseProgram(program);
    glGetUniformiv(program, glGetUniformLocation(program, "uOther"), &unit);
    glUseProgram(0);
    EXPECT_EQ(unit, 5);
}

TEST_F(CommonShaderPoolGLTest, OperatorDrawsIntoABorrowedTargetAndSkipsUnusableReferences) {
    LogCapture quiet;
    ASSERT_TRUE(LoadPool(CommonShaderData("pool_ref.plist"), &mPool));
    auto& loose = Filter("loose");
    const GLuint target = Texture(Pixels(kW * kH * 4, 0), kW, kH);
    const GLuint framebuffer = Framebuffer();
    loose.BindSource(mSourceTexture, kW, kH, 0);
    loose.SetTargetFrameBuffer(framebuffer);
    loose.SetTargetTexture(target);
    LogCapture log;
    // "ghost" is not in the pool and "loose" refers to itself: only "invert" runs.
    EXPECT_EQ(loose.FilterToFBO(), target);
    EXPECT_LE(MaxDifference(ReadTexture(target, kW, kH), Map(mSource, [](double x) { return 1.0 - x; })), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, {"ghost"}), 0);
}

}  // namespace
}  // namespace Orvix::Test
