// The Photoshop blender's GL state, geometry and bindings: no blend state leaks out of a
// pass, the quad pass with caller coordinates and the mesh pass put the material where
// the coordinates say, lookups go to their units, failures draw nothing.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "BlendReference.h"
#include "FilterTestUtil.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "render/GLProgramPool.h"
#include "render/SVFilterBase.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kSize = 64;

struct BlendState {
    bool enabled;
    GLint sourceRgb, destinationRgb, sourceAlpha, destinationAlpha;
};

BlendState CurrentBlendState() {
    BlendState s{glIsEnabled(GL_BLEND) == GL_TRUE, 0, 0, 0, 0};
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.sourceRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.destinationRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.sourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.destinationAlpha);
    return s;
}

GLuint BoundTexture(int unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(GL_TEXTURE0);
    return static_cast<GLuint>(name);
}

Pixels Solid(int width, int height, std::array<uint8_t, 4> c) {
    Pixels p(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < p.size(); i += 4) std::copy(c.begin(), c.end(), p.begin() + i);
    return p;
}

std::array<uint8_t, 4> PixelAt(const Pixels& p, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

class BlendStateGLTest : public FilterGLTest {
protected:
    // A pass of the kind over a half-transparent material, drawn into a target that
    // holds the destination pattern.
    std::unique_ptr<SVFilterPhotoshopBlender> MakePass(int kind, GLuint* target) {
        auto pass = SVFilterPhotoshopBlender::Create(kind, false);
        pass->Initialize();
        pass->BindSource(Texture(SourcePattern(kSize, kSize), kSize, kSize), kSize, kSize, 0);
        pass->SetExtraTexture(Texture(MaterialPattern(2 * kSize, kSize), 2 * kSize, kSize), 0);
        *target = Texture(DestinationPattern(kSize, kSize), kSize, kSize);
        pass->SetTargetFrameBuffer(Framebuffer());
        pass->SetTargetTexture(*target);
        return pass;
    }
};

// The context's filtering probe draws into a target of its own: the scissor box, colour
// mask and face culling the caller draws with change neither its answer (the answer of a
// context without them) nor are they changed by it. Each case asks a fresh program pool,
// as a new context does, so that the probe runs again.
TEST_F(BlendStateGLTest, TheFilteringProbeIgnoresAndKeepsTheCallersState) {
    auto clean = SVFilterPhotoshopBlender::Create(4, false);
    ASSERT_NE(clean, nullptr);
    clean->Initialize();
    const bool expected = clean->FilteredReadsGiveWholeLevels();
    RecordProperty("whole_levels", expected ? "yes" : "no");
    struct Case {
        const char* what;
        bool scissor, maskOff, cull;
    };
    const Case cases[] = {
        {"a scissor box away from the probe", true, false, false},
        {"no colour channel written", false, true, false},
        {"both faces culled", false, false, true},
        {"all of them", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGLProgramPool pool;
        CGLProgramPool::SetProgramPool(&pool);
        auto pass = SVFilterPhotoshopBlender::Create(4, false);
        ASSERT_NE(pass, nullptr);
        pass->Initialize();
        if (c.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(40, 30, 3, 2);
        }
        if (c.maskOff) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        if (c.cull) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT_AND_BACK);
        }
        EXPECT_EQ(pass->FilteredReadsGiveWholeLevels(), expected);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, c.scissor);
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        if (c.scissor) {
            EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{40, 30, 3, 2}));
        }
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        for (GLboolean m : mask) EXPECT_EQ(m == GL_TRUE, !c.maskOff);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.cull);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        pass.reset();
        CGLProgramPool::SetProgramPool(mPool.get());
    }
}

// Kinds 0 and 23 blend while they draw; afterwards the blend enable and all four blend
// factors are those from before the pass, whatever they were.
TEST_F(BlendStateGLTest, BlendingKindsPutTheBlendStateBack) {
    struct Before {
        bool enabled;
        GLenum source, destination;
    };
    const Before befores[] = {{false, GL_ONE, GL_ZERO}, {true, GL_DST_COLOR, GL_ZERO}};
    for (const Before& before : befores) {
        for (int kind : {0, 23, 3, -1}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (before.enabled ? ", blending on" : ""));
            if (before.enabled) glEnable(GL_BLEND); else glDisable(GL_BLEND);
            glBlendFunc(before.source, before.destination);
            GLuint target = 0;
            auto pass = MakePass(kind, &target);
            ASSERT_NE(pass->FilterToFBO(), 0u);
            const BlendState after = CurrentBlendState();
            EXPECT_EQ(after.enabled, before.enabled);
            EXPECT_EQ(after.sourceRgb, GLint(before.source));
            EXPECT_EQ(after.destinationRgb, GLint(before.destination));
            EXPECT_EQ(after.sourceAlpha, GLint(before.source));
            EXPECT_EQ(after.destinationAlpha, GLint(before.destination));
        }
    }
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
}

// After a blending pass, a plain copy pass writes its source unchanged, transparent
// pixels included (nothing blends it with what the target held).
TEST_F(BlendStateGLTest, PlainPassAfterBlendingPassDrawsUnblended) {
    glDisable(GL_BLEND);
    for (int kind : {0, 23}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        GLuint blendTarget = 0;
        auto blender = MakePass(kind, &blendTarget);
        ASSERT_NE(blender->FilterToFBO(), 0u);

        Pixels source = MaterialPattern(kSize, kSize);  // alpha 0 at (0, 0), rising
        SVFilterBase copy;
        copy.Initialize();
        copy.BindSource(Texture(source, kSize, kSize), kSize, kSize, 0);
        const GLuint target = Texture(Solid(kSize, kSize, {255, 255, 255, 255}), kSize, kSize);
        copy.SetTargetFrameBuffer(Framebuffer());
        copy.SetTargetTexture(target);
        ASSERT_EQ(copy.FilterToFBO(), target);
        EXPECT_EQ(MaxDifference(ReadTexture(target, kSize, kSize), source), 0);
    }
}

// A source with linear filtering, as the live view's frame has it: the quad pass reads it
// texel for texel (a colour of no coverage gives the source back exactly, stripes one
// texel wide included), and a later pass that magnifies the same texture on the same
// unit still gets it filtered.
TEST_F(BlendStateGLTest, AFilteredSourceIsReadTexelForTexelAndStaysFilteredAfterward) {
    Pixels stripes(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint8_t v = x % 2 == 0 ? 40 : 200;
            uint8_t* p = &stripes[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = v;
            p[1] = static_cast<uint8_t>(255 - v);
            p[2] = static_cast<uint8_t>(y * 4);
            p[3] = 255;
        }
    const GLuint source = Texture(stripes, kSize, kSize, true);
    std::unique_ptr<SVFilterPhotoshopBlender> kept;  // alive on: its sampler must not stay bound
    for (int kind : {1, 50}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        GLuint target = 0;
        auto pass = MakePass(kind, &target);
        pass->BindSource(source, kSize, kSize, 0);
        pass->SetExtraTexture(Texture(TestLookupMap(), 64, 64, true), 1);
        pass->SetColor(1.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(pass->FilterToFBO(), target);
        EXPECT_EQ(MaxDifference(ReadTexture(target, kSize, kSize), stripes), 0);
        kept = std::move(pass);
    }

    // Two texels across the whole output: the pixels halfway between their centres mix them.
    SVFilterBase magnify;
    magnify.Initialize();
    magnify.BindSource(source, kSize, kSize, 0);
    const GLuint target = Texture(Solid(kSize, kSize, {0, 0, 0, 255}), kSize, kSize);
    magnify.SetTargetFrameBuffer(Framebuffer());
    magnify.SetTargetTexture(target);
    const float w = kSize, t = 2.0f / kSize;
    const float positions[8] = {0, w, w, w, 0, 0, w, 0};
    const float texcoords[8] = {0, t, t, t, 0, 0, t, 0};
    ASSERT_EQ(magnify.FilterToFBOWithTexCoords(positions, texcoords), target);
    const Pixels out = ReadTexture(target, kSize, kSize);
    for (int x : {31, 32}) {
        const auto p = PixelAt(out, kSize, x, 10);
        EXPECT_GT(p[0], 90) << "x " << x;
        EXPECT_LT(p[0], 150) << "x " << x;
    }
    // Left of the first centre the edge is clamped; near the second centre it is nearly its own.
    EXPECT_EQ(PixelAt(out, kSize, 0, 10)[0], 40);
    EXPECT_NEAR(PixelAt(out, kSize, 47, 10)[0], 198, 3);

    // A mesh whose source coordinates are its positions gives the source back too; one
    // that reads the source half a texel to the side (as a reshaping mesh may) mixes the
    // stripes' neighbours.
    const float quad[8] = {0, 0, w, 0, 0, w, w, w};
    const GLushort indices[6] = {0, 1, 2, 1, 3, 2};
    for (float shift : {0.0f, 0.5f}) {
        SCOPED_TRACE("source shifted by " + std::to_string(shift) + " texel");
        float coords[8];
        for (int i = 0; i < 8; ++i) coords[i] = (quad[i] + (i % 2 == 0 ? shift : 0.0f)) / w;
        GLuint meshTarget = 0;
        auto pass = MakePass(1, &meshTarget);
        pass->BindSource(source, kSize, kSize, 0);
        pass->SetColor(1.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(pass->FilterToFBOMesh(quad, coords, coords, coords, 6, indices), meshTarget);
        const Pixels drawn = ReadTexture(meshTarget, kSize, kSize);
        if (shift == 0.0f) {
            EXPECT_EQ(MaxDifference(drawn, stripes), 0);
        } else {
            for (int x : {10, 11}) EXPECT_NEAR(PixelAt(drawn, kSize, x, 10)[0], 120, 3) << "x " << x;
        }
    }
}

// Kind -1 copies the material, so the output shows exactly where each material texel went.
// The material has 3 x 3 texels; the quad spans x 8..44, y 16..52 (12 pixels a texel).
TEST_F(BlendStateGLTest, QuadPassPlacesMaterialByCallerCoordinates) {
    Pixels material(9 * 4);
    for (int i = 0; i < 9; ++i) {
        material[i * 4] = static_cast<uint8_t>(20 + 25 * i);
        material[i * 4 + 1] = static_cast<uint8_t>(200 - 20 * i);
        material[i * 4 + 2] = static_cast<uint8_t>(i * 7);
        material[i * 4 + 3] = 255;
    }
    auto texel = [&](int tx, int ty) { return PixelAt(material, 3, tx, ty); };
    const float positions[8] = {8, 16, 44, 16, 8, 52, 44, 52};
    const float mirrored[8] = {1, 0, 0, 0, 1, 1, 0, 1};
    struct Case {
        const char* name;
        const float* coords;
        bool mirror;
    };
    for (const Case& c : {Case{"default coordinates", nullptr, false}, Case{"mirrored", mirrored, true}}) {
        SCOPED_TRACE(c.name);
        GLuint target = 0;
        auto pass = MakePass(-1, &target);
        pass->SetExtraTexture(Texture(material, 3, 3), 0);
        ASSERT_EQ(pass->FilterToFBOWithTexCoords(positions, c.coords), target);
        const Pixels out = ReadTexture(target, kSize, kSize);
        auto tx = [&](int x) { return c.mirror ? 2 - x : x; };
        EXPECT_EQ(PixelAt(out, kSize, 9, 17), texel(tx(0), 0));
        EXPECT_EQ(PixelAt(out, kSize, 42, 17), texel(tx(2), 0));
        EXPECT_EQ(PixelAt(out, kSize, 9, 50), texel(tx(0), 2));
        EXPECT_EQ(PixelAt(out, kSize, 42, 50), texel(tx(2), 2));
        EXPECT_EQ(PixelAt(out, kSize, 26, 34), texel(1, 1));
        // Outside the quad the target keeps what it held.
        const Pixels destination = DestinationPattern(kSize, kSize);
        for (auto [x, y] : {std::pair{7, 16}, {44, 30}, {20, 15}, {20, 52}, {0, 0}, {63, 63}})
            EXPECT_EQ(PixelAt(out, kSize, x, y), PixelAt(destination, kSize, x, y)) << x << "," << y;
    }
}

// A 2 x 2 grid mesh (9 vertices, 8 triangles) over x 20..60, y 4..36 with the material
// coordinates of the whole material: corners and centre land where the mesh says.
TEST_F(BlendStateGLTest, MeshPassPlacesMaterialByMesh) {
    Pixels material(4 * 4);
    const std::array<uint8_t, 4> colours[4] = {
        {250, 10, 10, 255}, {10, 250, 10, 255}, {10, 10, 250, 255}, {250, 250, 10, 255}};
    for (int i = 0; i < 4; ++i) std::copy(colours[i].begin(), colours[i].end(), material.begin() + i * 4);
    GLuint target = 0;
    auto pass = MakePass(-1, &target);
    pass->SetExtraTexture(Texture(material, 2, 2), 0);
    float positions[18], coords[18];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            positions[(j * 3 + i) * 2] = 20.0f + 20.0f * i;
            positions[(j * 3 + i) * 2 + 1] = 4.0f + 16.0f * j;
            coords[(j * 3 + i) * 2] = 0.5f * i;
            coords[(j * 3 + i) * 2 + 1] = 0.5f * j;
        }
    }
    std::vector<GLushort> indices;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const GLushort a = GLushort(j * 3 + i), b = GLushort(a + 1), c = GLushort(a + 3), d = GLushort(a + 4);
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    }
    float sourceCoords[18];
    for (int i = 0; i < 18; ++i) sourceCoords[i] = positions[i] / kSize;
    ASSERT_EQ(pass->FilterToFBOMesh(positions, sourceCoords, coords, coords, int(indices.size()),
                                    indices.data()),
              target);
    const Pixels out = ReadTexture(target, kSize, kSize);
    EXPECT_EQ(PixelAt(out, kSize, 21, 5), colours[0]);
    EXPECT_EQ(PixelAt(out, kSize, 58, 5), colours[1]);
    EXPECT_EQ(PixelAt(out, kSize, 21, 34), colours[2]);
    EXPECT_EQ(PixelAt(out, kSize, 58, 34), colours[3]);
    EXPECT_EQ(PixelAt(out, kSize, 39, 19), colours[0]);  // just below and left of the centre
    EXPECT_EQ(PixelAt(out, kSize, 40, 20), colours[3]);  // just above and right of it
    const Pixels destination = DestinationPattern(kSize, kSize);
    for (auto [x, y] : {std::pair{19, 20}, {60, 20}, {40, 3}, {40, 36}})
        EXPECT_EQ(PixelAt(out, kSize, x, y), PixelAt(destination, kSize, x, y)) << x << "," << y;
}

// Units of the lookups and the mask, as the record says.
TEST_F(BlendStateGLTest, LookupsAndMaskGoToTheirUnits) {
    struct Case {
        int kind;
        bool needMask;
        bool maskBound;
        int lookups;  // material textures bound on units 2, 5, 6, ...
    };
    const Case cases[] = {{3, false, false, 1}, {3, true, true, 1}, {24, false, true, 0},
                          {23, true, false, 0}, {30, false, false, 3}, {53, false, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.needMask ? " with mask" : ""));
        for (int unit = 0; unit < 8; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        auto pass = SVFilterPhotoshopBlender::Create(c.kind, c.needMask);
        pass->Initialize();
        const GLuint mask = Texture(MaskPattern(kSize, kSize), kSize, kSize);
        pass->BindSource(Texture(SourcePattern(kSize, kSize), kSize, kSize), kSize, kSize, 0);
        pass->SetExtraTexture(Texture(MaterialPattern(kSize, kSize), kSize, kSize), 0);
        pass->SetExtraTexture(Texture(TestLookupMap(), 64, 64, true), 1);
        pass->SetMaskTexture(mask);
        ASSERT_NE(pass->FilterToFBO(), 0u);
        EXPECT_EQ(BoundTexture(SVFilterPhotoshopBlender::kMaskUnit), c.maskBound ? mask : 0u);
        if (c.lookups > 0) {
            EXPECT_NE(pass->Material(0), 0u);
            EXPECT_EQ(BoundTexture(SVFilterPhotoshopBlender::kLookupUnit), pass->Material(0));
        }
        for (int i = 1; i < c.lookups; ++i) {
            EXPECT_NE(pass->Material(i), 0u);
            EXPECT_EQ(BoundTexture(SVFilterPhotoshopBlender::kFirstExtraLookupUnit + i - 1),
                      pass->Material(i));
        }
    }
}

// The whole-frame pass and the quad pass of a masked kind read the mask with the
// material coordinates (the quad pass has no mask coordinates of its own).
TEST_F(BlendStateGLTest, QuadPassesOfMaskedKindsReadTheMask) {
    for (bool wholeFrame : {true, false}) {
        SCOPED_TRACE(wholeFrame ? "FilterToFBO" : "FilterToFBOWithTexCoords");
        const Pixels source = SourcePattern(kSize, kSize);
        const Pixels material = MaterialPattern(kSize, kSize);
        const Pixels mask = MaskPattern(kSize, kSize);
        auto pass = SVFilterPhotoshopBlender::Create(1, true);
        pass->Initialize();
        pass->BindSource(Texture(source, kSize, kSize), kSize, kSize, 0);
        pass->SetExtraTexture(Texture(material, kSize, kSize), 0);
        pass->SetMaskTexture(Texture(mask, kSize, kSize));
        pass->SetColor(0.2f, 0.4f, 0.8f, 1.0f);
        const float positions[8] = {0, 0, kSize, 0, 0, kSize, kSize, kSize};
        const GLuint out = wholeFrame ? pass->FilterToFBO() : pass->FilterToFBOWithTexCoords(positions, nullptr);
        ASSERT_NE(out, 0u);
        Pixels expected(source.size());
        for (size_t i = 0; i < expected.size(); i += 4) {
            BlendInputs in;
            for (int ch = 0; ch < 4; ++ch) {
                in.source[ch] = source[i + ch] / 255.0;
                in.material[ch] = material[i + ch] / 255.0;
            }
            in.mask = mask[i] / 255.0;
            in.color = {0.2, 0.4, 0.8, 1.0};
            const Rgba value = ExpectedBlend(1, true, in);
            for (int ch = 0; ch < 4; ++ch) expected[i + ch] = ToByte(value[ch]);
        }
        EXPECT_LE(MaxDifference(ReadTexture(out, kSize, kSize), expected), 2);
    }
}

TEST_F(BlendStateGLTest, UnknownKindsGiveNoPass) {
    for (int kind : {-2, 32, 103, 150, 201}) {
        LogCapture log;
        EXPECT_EQ(SVFilterPhotoshopBlender::Create(kind, false), nullptr);
        EXPECT_TRUE(log.HasError({"unknown blend kind " + std::to_string(kind)})) << log.Dump();
    }
}

// Failures draw nothing and return 0 with their message.
TEST_F(BlendStateGLTest, FailuresReturnZero) {
    GLuint target = 0;
    auto pass = MakePass(2, &target);
    const float positions[8] = {0, 0, kSize, 0, 0, kSize, kSize, kSize};
    {
        LogCapture log;
        EXPECT_EQ(pass->FilterToFBOMesh(positions, positions, nullptr, nullptr, 6, nullptr), 0u);
        EXPECT_TRUE(log.HasError({"missing vertices"})) << log.Dump();
    }
    auto fresh = SVFilterPhotoshopBlender::Create(2, false);
    fresh->Initialize();
    {
        LogCapture log;
        EXPECT_EQ(fresh->FilterToFBOWithTexCoords(positions, nullptr), 0u);
        EXPECT_TRUE(log.HasError({"No texture"})) << log.Dump();
    }
    SVFilterPhotoshopBlender uninitialised(pass->Info());
    uninitialised.BindSource(Texture(SourcePattern(kSize, kSize), kSize, kSize), kSize, kSize, 0);
    {
        LogCapture log;
        EXPECT_EQ(uninitialised.FilterToFBO(), 0u);
        EXPECT_TRUE(log.HasError({"Not initialized!"})) << log.Dump();
    }
    EXPECT_EQ(MaxDifference(ReadTexture(target, kSize, kSize), DestinationPattern(kSize, kSize)), 0);
}

}  // namespace
}  // namespace Orvix::Test
