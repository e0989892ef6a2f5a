// The layered stroke pass: colour, material and person-mask behaviour against a CPU
// reference, the program cache by layer count, and the cap on layers by texture units.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SegmaskTestUtil.h"
#include "filters/SVFilterFabbyStroke2.h"
#include "render/GLProgram.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// The sides differ, so swapping width and height would change the picture.
constexpr int kW = 48, kH = 40;

// One layer as the reference sees it. swell is its coverage, 0..255 per pixel. A non-empty
// material replaces color entirely, alpha included, and must be kW x kH because it is indexed by
// the same pixel number as the frame.
struct LayerData {
    Plane swell;
    Rgba material;  // empty: colour layer
    float color[4];
};

// Layers laid from the last to the first by their swollen masks, then the person on top.
Rgba StrokeReference(const Rgba& frame, const Plane& person, const std::vector<LayerData>& layers) {
    // A swell of 255 gives coverage 1, so the layer's weight is then just its fill's alpha; 51
    // gives 0.2, or a weight of 0.1 at alpha 0.5.
    return LayeredOutlines(frame, person, layers, [&](size_t n, size_t p) { return layers[n].swell.v[p] / 255.0; });
}

class StrokeGLTest : public SegmaskGLTest {
protected:
    void SetUp() override {
        SegmaskGLTest::SetUp();
        mFrame = PatternRgba(kW, kH, 4);
        // Opaque up to 5.5 pixels from the centre and gone from 8.5 on. Disc returns whole values,
        // so the uploaded bytes and the reference's plane agree exactly.
        mPerson = Disc(kW, kH, 24, 20, 7, 3);
        mFrameTexture = Texture(mFrame, kW, kH);
        mPersonTexture = Texture(GreyRgba(mPerson), kW, kH);
    }
    // Draws the layers and compares with the reference of the first `drawn` layers.
    void DrawAndCheck(SVFilterFabbyStroke2& pass, std::vector<LayerData>& data, size_t drawn) {
        // Sized up front because pointers to its elements are collected below; growing it in the
        // loop could move them.
        std::vector<StrokeLayer> layers(data.size());
        std::vector<const StrokeLayer*> pointers;
        for (size_t i = 0; i < data.size(); ++i) {
            layers[i].swellTexture = Texture(GreyRgba(data[i].swell), kW, kH);
            // Texture 0 marks a colour layer.
            layers[i].materialTexture = data[i].material.empty() ? 0 : Texture(data[i].material, kW, kH);
            for (int k = 0; k < 4; ++k) layers[i].color[k] = data[i].color[k];
            pointers.push_back(&layers[i]);
        }
        pass.BindSource(mFrameTexture, kW, kH, 0);
        pass.BindSource(mPersonTexture, kW, kH, 1);
        // All layers are handed over, even when fewer are expected to be drawn; cutting the list
        // is left to the pass.
        const GLuint out = pass.DrawStroke(pointers.data(), static_cast<int>(pointers.size()));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(out, 0u);
        // Every layer binds its swollen mask to its odd unit, colour layers included.
        for (size_t i = 0; i < drawn; ++i)
            EXPECT_EQ(BoundTexture(static_cast<int>(3 + 2 * i)), layers[i].swellTexture) << "layer " << i;
        EXPECT_EQ(BoundTexture(1), mPersonTexture);
        // Layers past `drawn` are left out of the reference, so one that was drawn after all shows
        // up as a difference.
        const std::vector<LayerData> used(data.begin(), data.begin() + static_cast<long>(drawn));
        EXPECT_LE(MaxRgbaDifference(ReadTexture(out, kW, kH), StrokeReference(mFrame, mPerson, used)), 2);
    }
    Rgba mFrame;
    Plane mPerson;
    GLuint mFrameTexture = 0, mPersonTexture = 0;
};

TEST_F(StrokeGLTest, ColourMaterialAndMixedLayers) {
    Rgba material = PatternRgba(kW, kH, 11);  // alpha varies over the picture
    struct Case {
        const char* name;
        std::vector<LayerData> layers;
    };
    // The discs share the person's centre and grow with the index, so each outer layer shows as a
    // ring around the ones before it. In the last case, a pixel 12 from the centre is outside
    // layer 0 (ends at 11) and fully inside layers 1 and 2, so the material is mixed over the
    // half-transparent green.
    std::vector<Case> cases = {
        {"one colour layer", {{Disc(kW, kH, 24, 20, 12, 2), {}, {1.0f, 0.2f, 0.0f, 1.0f}}}},
        {"one material layer", {{Disc(kW, kH, 24, 20, 13, 4), material, {0, 0, 0, 0}}}},
        {"three layers, inner on top",
         {{Disc(kW, kH, 24, 20, 10, 2), {}, {0.0f, 0.0f, 1.0f, 1.0f}},
          {Disc(kW, kH, 24, 20, 14, 2), material, {0, 0, 0, 0}},
          {Disc(kW, kH, 24, 20, 19, 2), {}, {0.1f, 0.9f, 0.3f, 0.5f}}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pass per case, so no layer count or program carries over from the case before.
        SVFilterFabbyStroke2 pass;
        pass.Initialize();
        DrawAndCheck(pass, c.layers, c.layers.size());
        EXPECT_EQ(pass.LayerCount(), static_cast<int>(c.layers.size()));
    }
}

TEST_F(StrokeGLTest, ProgramIsBuiltOncePerLayerCount) {
    SVFilterFabbyStroke2 pass;
    pass.Initialize();
    // An empty draw is refused even with no sources bound, and must not leave a program behind.
    EXPECT_EQ(pass.DrawStroke(nullptr, 0), 0u);
    EXPECT_EQ(pass.OwnProgram(), nullptr) << "count 0 builds nothing";
    std::vector<LayerData> two = {{Disc(kW, kH, 24, 20, 11, 2), {}, {1, 0, 0, 1}},
                                  {Disc(kW, kH, 24, 20, 16, 2), {}, {0, 1, 0, 1}}};
    DrawAndCheck(pass, two, 2);
    const CGLProgram* first = pass.OwnProgram();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Type(), SVFilterFabbyStroke2::kProgramType);
    EXPECT_EQ(first->Defines(), "LAYER_NUM 2");
    // Same count but newly made textures: the program must be the very same object, since only the
    // count may cause a rebuild.
    DrawAndCheck(pass, two, 2);
    EXPECT_EQ(pass.OwnProgram(), first);
    // Going down to one layer must switch to a program built for one, not reuse the two-layer one.
    std::vector<LayerData> one(two.begin(), two.begin() + 1);
    DrawAndCheck(pass, one, 1);
    EXPECT_EQ(pass.OwnProgram()->Defines(), "LAYER_NUM 1");
    EXPECT_EQ(pass.LayerCount(), 1);
}

TEST_F(StrokeGLTest, LayersBeyondTheTextureUnitsAreDroppedWithOneLogLine) {
    // The cap depends on the driver's texture units, so the test asks for it instead of fixing a
    // number.
    const int maxLayers = SVFilterFabbyStroke2::MaxLayers();
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    ASSERT_GE(maxLayers, 1);
    // Two units go to the frame and the person, two more to each layer: 16 units leave room for at
    // most 7 layers.
    EXPECT_LE(2 + 2 * maxLayers, units);
    std::vector<LayerData> layers;
    for (int i = 0; i < maxLayers; ++i) {
        const float t = float(i) / float(maxLayers);
        // Alpha 0.6 lets lower layers show through upper ones, and the colour shifts with i, so a
        // missing or misplaced layer alters the result.
        layers.push_back({Disc(kW, kH, 24, 20, 8.0 + i, 1), {}, {t, 1.0f - t, 0.5f, 0.6f}});
    }
    // Two more that would cover everything in white if they were drawn.
    for (int i = 0; i < 2; ++i) layers.push_back({Plane(kW, kH, 255.0), {}, {1, 1, 1, 1}});
    LogCapture log;
    SVFilterFabbyStroke2 pass;
    pass.Initialize();
    DrawAndCheck(pass, layers, static_cast<size_t>(maxLayers));
    // The second draw exceeds the cap again, yet the count below still expects a single warning:
    // it is given once for the pass, not per draw.
    DrawAndCheck(pass, layers, static_cast<size_t>(maxLayers));
    EXPECT_EQ(pass.LayerCount(), maxLayers);
    EXPECT_EQ(log.Count(LogLevel::Warning, {"SVFilterFabbyStroke2::DrawStroke", "not drawn"}), 1) << log.Dump();
}

TEST_F(StrokeGLTest, NullLayerIsTransparentAndMissingFrameFails) {
    std::vector<LayerData> data = {{Disc(kW, kH, 24, 20, 15, 2), {}, {1, 0, 1, 1}}};
    StrokeLayer layer;
    layer.swellTexture = Texture(GreyRgba(data[0].swell), kW, kH);
    for (int k = 0; k < 4; ++k) layer.color[k] = data[0].color[k];
    // The null entry comes first, which is the topmost place, so anything it painted would lie
    // over the real layer.
    const StrokeLayer* pointers[2] = {nullptr, &layer};
    SVFilterFabbyStroke2 pass;
    pass.Initialize();
    LogCapture log;
    EXPECT_EQ(pass.DrawStroke(pointers, 2), 0u);
    EXPECT_TRUE(log.HasError({"No texture"}));
    // The same pass is used again after the refusal: binding the sources is enough to make it
    // draw.
    pass.BindSource(mFrameTexture, kW, kH, 0);
    pass.BindSource(mPersonTexture, kW, kH, 1);
    const GLuint out = pass.DrawStroke(pointers, 2);
    ASSERT_NE(out, 0u);
    // Zero coverage and zero alpha stand for the null entry: its weight is 0, so the colour
    // beneath stays as it is.
    const std::vector<LayerData> want = {{Plane(kW, kH, 0.0), {}, {0, 0, 0, 0}}, data[0]};
    EXPECT_LE(MaxRgbaDifference(ReadTexture(out, kW, kH), StrokeReference(mFrame, mPerson, want)), 2);
}

}  // namespace
}  // namespace Orvix::Test
