// The outline pass driven by a distance texture: colour, picture and half-transparent
// layers against a CPU reference on both roads (coverages packed at the mask's size, or
// the mask and the distance read by the frame pass), whatever the blend state before it
// (left as found), and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SegmaskTestUtil.h"
#include "filters/SVFilterStrokeField.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 48, kH = 40;
constexpr float kEdge = 0.04f;

struct LayerData {
    float range;
    Rgba material;  // empty: colour layer
    float color[4];
};

double Smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Layer i covers 1 - smoothstep(r - e, r + e, d); layers laid from the last to the first,
// then the person on top.
Rgba Reference(const Rgba& frame, const Plane& person, const std::vector<float>& field,
               const std::vector<LayerData>& layers) {
    return LayeredOutlines(frame, person, layers, [&](size_t n, size_t p) {
        return 1.0 - Smoothstep(layers[n].range - kEdge, layers[n].range + kEdge, field[p]);
    });
}

class StrokeFieldGLTest : public SegmaskGLTest {
protected:
    void SetUp() override {
        SegmaskGLTest::SetUp();
        mFrame = PatternRgba(kW, kH, 7);
        mPerson = Disc(kW, kH, 20, 18, 8, 4);
        mFrameTexture = Texture(mFrame, kW, kH);
        mPersonTexture = Texture(GreyRgba(mPerson), kW, kH);
        // Distance from the disc's edge in units of the shorter side (any values serve).
        mField.resize(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                mField[static_cast<size_t>(y) * kW + x] =
                    static_cast<float>((std::hypot(x + 0.5 - 20.5, y + 0.5 - 18.5) - 8.0) / kH);
        glGenTextures(1, &mFieldTexture);
        glBindTexture(GL_TEXTURE_2D, mFieldTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, kW, kH, 0, GL_RED, GL_FLOAT, mField.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        mTextures.push_back(mFieldTexture);
    }
    // Draws the layers through a pass limited to `packedLimit` packed layers.
    Rgba Draw(const std::vector<LayerData>& data, int packedLimit, SVFilterStrokeField* reuse = nullptr) {
        std::vector<StrokeLayer> layers(data.size());
        std::vector<const StrokeLayer*> pointers;
        std::vector<float> ranges;
        for (size_t i = 0; i < data.size(); ++i) {
            layers[i].materialTexture = data[i].material.empty() ? 0 : Texture(data[i].material, kW, kH);
            for (int k = 0; k < 4; ++k) layers[i].color[k] = data[i].color[k];
            pointers.push_back(&layers[i]);
            ranges.push_back(data[i].range);
        }
        SVFilterStrokeField own;
        SVFilterStrokeField& pass = reuse ? *reuse : own;
        pass.SetPackedLimit(packedLimit);
        pass.SetMaskSize(kW, kH);
        pass.SetField(mFieldTexture, kEdge);
        pass.BindSource(mFrameTexture, kW, kH, 0);
        pass.BindSource(mPersonTexture, kW, kH, 1);
        const GLuint out = pass.DrawStroke(pointers.data(), ranges.data(), static_cast<int>(pointers.size()));
        EXPECT_NE(out, 0u);
        return out ? ReadTexture(out, kW, kH) : Rgba();
    }
    Rgba mFrame;
    Plane mPerson;
    std::vector<float> mField;
    GLuint mFrameTexture = 0, mPersonTexture = 0, mFieldTexture = 0;
};

TEST_F(StrokeFieldGLTest, LayersLieWhereTheDistanceIsBelowTheirWidthOnBothRoads) {
    const Rgba picture = PatternRgba(kW, kH, 3);
    struct Case {
        const char* name;
        std::vector<LayerData> layers;
    };
    const Case cases[] = {
        {"one colour layer", {{0.1f, {}, {1.0f, 1.0f, 1.0f, 1.0f}}}},
        {"three layers, the middle half transparent",
         {{0.05f, {}, {1.0f, 0.0f, 0.0f, 1.0f}},
          {0.12f, {}, {0.0f, 1.0f, 0.0f, 0.5f}},
          {0.2f, {}, {0.0f, 0.0f, 1.0f, 1.0f}}}},
        {"a picture and a colour", {{0.08f, picture, {0, 0, 0, 0}}, {0.16f, {}, {0.2f, 0.4f, 0.9f, 1.0f}}}},
        {"five layers",
         {{0.03f, {}, {1.0f, 1.0f, 0.0f, 1.0f}},
          {0.06f, {}, {1.0f, 0.0f, 0.0f, 1.0f}},
          {0.1f, picture, {0, 0, 0, 0}},
          {0.15f, {}, {0.0f, 0.0f, 1.0f, 0.7f}},
          {0.3f, {}, {0.5f, 0.5f, 0.5f, 1.0f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgba want = Reference(mFrame, mPerson, mField, c.layers);
        // Packed coverages are stored in 8 bits: two levels; the direct road: one.
        EXPECT_LE(MaxRgbaDifference(Draw(c.layers, SVFilterStrokeField::kPackedLayers), want), 2) << "packed";
        EXPECT_LE(MaxRgbaDifference(Draw(c.layers, 0), want), 1) << "direct";
    }
}

TEST_F(StrokeFieldGLTest, ProgramFollowsTheRoadTheCountAndThePictures) {
    SVFilterStrokeField pass;
    const std::vector<LayerData> two = {{0.05f, {}, {1, 0, 0, 1}}, {0.1f, {}, {0, 0, 1, 1}}};
    Draw(two, 3, &pass);
    EXPECT_EQ(pass.LayerCount(), 2);
    EXPECT_FALSE(pass.WithMaterial());
    EXPECT_NE(pass.CoverageTexture(), 0u) << "two layers go the packed road";
    std::vector<LayerData> withPicture = two;
    withPicture[1].material = PatternRgba(kW, kH, 5);
    Draw(withPicture, 3, &pass);
    EXPECT_TRUE(pass.WithMaterial());
}

// The pass lays its layers on the frame's copy with a blend of its own: whatever blend
// is set before it, the picture is the reference's, and the blend state is as it was.
TEST_F(StrokeFieldGLTest, BlendStateBeforeDoesNotMatterAndIsLeftAsFound) {
    const std::vector<LayerData> layers = {{0.05f, {}, {1.0f, 0.0f, 0.0f, 1.0f}}, {0.12f, {}, {0.0f, 1.0f, 0.0f, 0.5f}}};
    const Rgba want = Reference(mFrame, mPerson, mField, layers);
    struct Case {
        bool enabled;
        GLenum src, dst, equation;
    };
    for (const Case& c : {Case{false, GL_ONE, GL_ZERO, GL_FUNC_ADD},
                          Case{true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
                          Case{true, GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT}}) {
        SCOPED_TRACE(c.enabled ? "blend on" : "blend off");
        if (c.enabled) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        glBlendFunc(c.src, c.dst);
        glBlendEquation(c.equation);
        for (int packed : {0, SVFilterStrokeField::kPackedLayers}) {
            const Rgba got = Draw(layers, packed);
            EXPECT_LE(MaxRgbaDifference(got, want), packed ? 2 : 1) << "packed limit " << packed;
            EXPECT_EQ(glIsEnabled(GL_BLEND), c.enabled ? GL_TRUE : GL_FALSE);
            GLint value = 0;
            glGetIntegerv(GL_BLEND_SRC_RGB, &value);
            EXPECT_EQ(value, static_cast<GLint>(c.src));
            glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
            EXPECT_EQ(value, static_cast<GLint>(c.dst));
            glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
            EXPECT_EQ(value, static_cast<GLint>(c.equation));
        }
    }
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
}

TEST_F(StrokeFieldGLTest, RefusalsDrawNothing) {
    SVFilterStrokeField pass;
    StrokeLayer layer;
    const StrokeLayer* pointers[] = {&layer};
    const float ranges[] = {0.1f};
    LogCapture log;
    EXPECT_EQ(pass.DrawStroke(pointers, ranges, 1), 0u) << "no frame";
    EXPECT_TRUE(log.HasError({"No texture"}));
    pass.BindSource(mFrameTexture, kW, kH, 0);
    pass.BindSource(mPersonTexture, kW, kH, 1);
    EXPECT_EQ(pass.DrawStroke(pointers, ranges, 0), 0u) << "no layers";
    EXPECT_EQ(pass.DrawStroke(pointers, nullptr, 1), 0u) << "no widths";
    EXPECT_EQ(pass.DrawStroke(pointers, ranges, 1), 0u) << "no distance";
    EXPECT_TRUE(log.HasError({"SVFilterStrokeField::DrawStroke(): no distance texture"}));
    pass.SetField(mFieldTexture, kEdge);
    EXPECT_NE(pass.DrawStroke(pointers, ranges, 1), 0u);
}

}  // namespace
}  // namespace Orvix::Test
