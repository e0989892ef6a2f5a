// The 3D part in a suit: the model follows a synthetic head pose (landmarks projected
// from the reference head model, solved by the face record), the animation clock rules of
// the seven modes on the skinned test model, the flat-colour test materials (the hat; the
// badge of the 3D chain parts) and the sample hat's lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <sys/stat.h>
#include <fstream>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "../PartsTestUtil.h"
#include "config/OVPathHelper.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/GlobalStateService.h"
#include "engine/MakeupSuit.h"
#include "engine/MaterialConfig.h"
#include "platform/GLContext.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLTest.h"
#include "face/Face.h"
#include "face/FaceModel3D.h"
#include "parts/PartKinds.h"
#include "parts/scene3d/Scene3DPartKinds.h"
#include "parts/scene3d/Makeup3DAChainPart.h"
#include "parts/scene3d/Makeup3DAPart.h"
#include "parts/scene3d/Makeup3DPart.h"
#include "parts/scene3d/MakeupRtMtlPart.h"
#include "scene3d/Scene3DTestUtil.h"
#include "../PartsGLTestUtil.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 320;
constexpr int kH = 240;




class Makeup3DPartGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        CGLProgramPool::SetProgramPool(&mPool);
        RegisterScene3DPartKinds();
        GlobalStateService::getInstance()->Reset();
    }
    void TearDown() override {
        CGLProgramPool::SetProgramPool(nullptr);
        GlobalStateService::getInstance()->Reset();
        mPool.Clear();
        GLTest::TearDown();
    }
    CGLProgramPool mPool;
};

glm::vec3 ToCamera(const glm::vec3& rv, const glm::vec3& t, const glm::vec3& p) {
    const float angle = glm::length(rv);
    glm::mat4 R(1.0f);
    if (angle > 0.0f) R = glm::rotate(glm::mat4(1.0f), angle, rv / angle);
    return glm::vec3(R * glm::vec4(p, 1.0f)) + t;
}

glm::vec2 Pinhole(const glm::vec3& c) {
    const float f = float(std::max(kW, kH));
    return {kW / 2.0f + f * c.x / c.z, kH / 2.0f + f * c.y / c.z};
}

// A face record whose landmarks are the reference head model seen in the given pose.
struct PosedFace {
    Face face;
    FaceRecordAdapter adapter{&face};
    PosedFace(const glm::vec3& rv, const glm::vec3& t) {
        std::vector<float> lm(154, 0.0f);
        for (int k : PoseLandmarks19) {
            const glm::vec2 p = Pinhole(ToCamera(rv, t, {FaceModel3D[k][0], FaceModel3D[k][1], FaceModel3D[k][2]}));
            lm[size_t(2 * k)] = p.x;
            lm[size_t(2 * k + 1)] = p.y;
        }
        face.SetIndex(0);
        face.SetImageSize(kW, kH);
        face.AdvanceLandmarks(lm.data(), nuvik::OvRectF(100, 60, 120, 120));
        face.EstimatePose();
    }
};

Rgba At(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* q = &px[(size_t(y) * kW + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

TEST_F(Makeup3DPartGLTest, ModelFollowsTheHeadPose) {
    const std::string model = Orvix::Test::WriteTexturedCube("head_cube.obj", "head_skin.ppm", 10, 200, 30, 40.0f);
    struct Case {
        glm::vec3 rotation, translation;
    };
    const Case cases[] = {{{0.05f, 0.2f, 0.0f}, {10, -15, 600}}, {{-0.15f, -0.35f, 0.1f}, {-40, 20, 800}}};
    for (const Case& c : cases) {
        PosedFace posed(c.rotation, c.translation);
        float t[3], r[3];
        posed.face.GetPose(t, r, 0);
        // The solver recovers the synthetic pose.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r[i], c.rotation[i], 0.02f);
            EXPECT_NEAR(t[i], c.translation[i], 0.02f * c.translation.z);
        }
        PartDict dict({{"Path", model}});
        Makeup3DPart part;
        ASSERT_TRUE(part.ReadConfig(dict.Dict()));
        LogCapture log;
        part.Prepare();
        ASSERT_TRUE(part.Renderer() && part.Renderer()->Loaded()) << log.Dump();
        SuitScene scene(kW, kH);
        scene.Suit().SetParts({&part}, SuitFlags{});
        const Pixels out = scene.Render({&posed.adapter}, 40.0f);
        // (The suit's program preload may report shader files of other passes.)
        EXPECT_EQ(log.Count(LogLevel::Error, {"uniform"}), 0) << log.Dump();
        EXPECT_FALSE(log.HasError({"MeshRender"})) << log.Dump();
        // CPU: the cube's corners in the solved pose through the pinhole camera.
        const glm::vec3 rs(r[0], r[1], r[2]), ts(t[0], t[1], t[2]);
        const glm::vec2 centre = Pinhole(ToCamera(rs, ts, {0, 0, 0}));
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int i = 0; i < 8; ++i) {
            const glm::vec2 p = Pinhole(ToCamera(rs, ts, {(i & 1) ? 40.f : -40.f, (i & 2) ? 40.f : -40.f, (i & 4) ? 40.f : -40.f}));
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        const Rgba skin{10, 200, 30, 255};
        EXPECT_EQ(At(out, int(centre.x), int(centre.y)), skin);
        // The covered pixels' bounding box is the projected one.
        int bx0 = kW, bx1 = -1, by0 = kH, by1 = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (At(out, x, y) == skin) bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y), by1 = std::max(by1, y);
        EXPECT_NEAR(bx0, minX, 1.5f);
        EXPECT_NEAR(bx1 + 1, maxX, 1.5f);
        EXPECT_NEAR(by0, minY, 1.5f);
        EXPECT_NEAR(by1 + 1, maxY, 1.5f);
        // Away from the model the frame is untouched.
        EXPECT_EQ(At(out, 2, 2), At(scene.Frame(), 2, 2));
        EXPECT_EQ(At(out, kW - 3, kH - 3), At(scene.Frame(), kW - 3, kH - 3));
        scene.Suit().Clear();
    }
}

// Clocks and the time handed to the renderer, per mode, on the skinned test model.
class ModeScript {
public:
    ModeScript(int mode, const PartKeys& extra) {
        PartKeys keys = {{"Path", AssimpModel("X/BCN_Epileptic.X")},
                         {"MeshTriggerAni", std::to_string(mode)},
                         {"Trigger", std::to_string((26u << 16) | 2u)},
                         {"AfterTrigger", std::to_string((27u << 16) | 2u)}};
        keys.insert(keys.end(), extra.begin(), extra.end());
        PartDict dict(keys);
        part.ReadConfig(dict.Dict());
        part.Prepare();
        D = part.Renderer()->GetAnimationDuration();
    }
    void Trigger() {
        part.SetEventArrived(1);
        part.OnEvent(part.Trigger());
    }
    void After() { part.OnEvent(part.AfterTrigger()); }
    float Step(float dt) {
        part.Update(dt);
        return part.LastGivenTimeMs();
    }
    Makeup3DPart part;
    float D = 0.0f;
};

TEST_F(Makeup3DPartGLTest, AnimationModesGiveTheirTimes) {
    {
        ModeScript s(0, {});
        ASSERT_GT(s.D, 100.0f);
        EXPECT_FLOAT_EQ(s.Step(s.D + 30.0f), std::fmod(s.D + 30.0f, s.D));
    }
    {
        ModeScript s(1, {});
        EXPECT_FLOAT_EQ(s.Step(40.0f), 40.0f);
        s.Trigger();
        EXPECT_FALSE(s.part.Renderer()->Animate());
        EXPECT_EQ(s.Step(40.0f), 0.0f);
    }
    {
        ModeScript s(2, {});
        EXPECT_FALSE(s.part.Renderer()->Animate());
        EXPECT_EQ(s.Step(40.0f), 0.0f);
        s.Trigger();
        EXPECT_TRUE(s.part.IsTriggered());
        EXPECT_TRUE(s.part.Renderer()->Animate());
        EXPECT_EQ(s.Step(50.0f), 50.0f);
        s.Trigger();  // during the run: nothing changes
        EXPECT_EQ(s.Step(10.0f), 60.0f);
        s.Step(s.D);  // beyond the end
        s.Trigger();  // restarts the run
        EXPECT_EQ(s.Step(5.0f), 5.0f);
    }
    {
        ModeScript s(3, {});
        s.Trigger();
        EXPECT_FLOAT_EQ(s.Step(s.D + 20.0f), 20.0f);
    }
    {
        ModeScript s(4, {{"OnceDuration", "100"}, {"CircleDuration", "200"}});
        EXPECT_EQ(s.Step(50.0f), 50.0f);    // intro
        EXPECT_EQ(s.Step(200.0f), 250.0f);  // T 250: (150 mod 200) + 100
        EXPECT_EQ(s.Step(100.0f), 150.0f);  // T 350: (250 mod 200) + 100
        s.Trigger();
        EXPECT_EQ(s.Step(30.0f), 180.0f);   // plays on from 150
        EXPECT_LT(s.Step(s.D), 0.0f);       // past the end: the run ends, no time
        EXPECT_FALSE(s.part.IsTriggered());
        EXPECT_EQ(s.part.IdleClockMs(), 0.0f);
        EXPECT_EQ(s.Step(20.0f), 20.0f);    // the intro again
    }
    {
        ModeScript s(5, {{"OnceDuration", "100"}, {"CircleDuration", "200"}});
        s.Step(120.0f);
        s.Trigger();
        s.Step(s.D);
        EXPECT_FALSE(s.part.IntroPending());
        EXPECT_EQ(s.Step(10.0f), 110.0f);   // idle loop starts at O
    }
    {
        ModeScript s(4, {{"OnceDuration", "100"}});  // no circle duration: hold its start
        EXPECT_EQ(s.Step(300.0f), 100.0f);
    }
    {
        ModeScript s(6, {{"MultiTriggerCircleTime", "100,300"}});
        EXPECT_EQ(s.Step(500.0f), 0.0f);
        s.Trigger();
        EXPECT_EQ(s.Step(60.0f), 60.0f);
        EXPECT_EQ(s.Step(290.0f), 150.0f);  // G 350: (250 mod 200) + 100
        s.After();
        EXPECT_TRUE(s.part.InAfterPhase());
        EXPECT_EQ(s.Step(40.0f), 190.0f);   // L + A
        EXPECT_EQ(s.Step(s.D), 0.0f);       // past the end: back to waiting
        EXPECT_FALSE(s.part.IsTriggered());
    }
    {
        ModeScript s(6, {{"MultiTriggerCircleTime", "1000"}});  // window 1000, 0: no loop, hold its start
        s.Trigger();
        EXPECT_EQ(s.Step(400.0f), 400.0f);
        EXPECT_EQ(s.Step(900.0f), 1000.0f);
    }
}

TEST_F(Makeup3DPartGLTest, HiddenPartGivesNoTimeAndResetRestartsClocks) {
    ModeScript s(0, {{"Trigger", std::to_string((26u << 16) | 0u)}, {"TriggerInfo", "1,0,0,1"}});
    // Trigger mode 0 with an initial count at the target: shown by ResetTrigger.
    EXPECT_TRUE(s.part.IsVisible());
    s.part.SetVisible(false);
    EXPECT_LT(s.Step(40.0f), 0.0f);
    EXPECT_EQ(s.part.IdleClockMs(), 40.0f);  // clocks advance while hidden
    s.part.ResetTrigger();
    EXPECT_EQ(s.part.IdleClockMs(), 0.0f);
}

TEST_F(Makeup3DPartGLTest, SampleMaterialDrawsItsModelOnTheHead) {
    SuitFlags flags;
    LogCapture log;
    PartList parts = ReadSuitConfig(OVPathHelper(FlatMaterial("model3d")), &flags);
    for (auto& p : parts) p->Prepare();
    ASSERT_EQ(parts.size(), 1u);
    auto* part = dynamic_cast<Makeup3DPart*>(parts[0].get());
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->Renderer()->Loaded()) << log.Dump();
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    PosedFace posed({0.1f, -0.2f, 0.05f}, {0, -10, 700});
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({parts[0].get()}, flags);
    const Pixels out = scene.Render({&posed.adapter}, 40.0f);
    float t[3], r[3];
    posed.face.GetPose(t, r, 0);
    // The hat's crown, 110 units above the head's origin, in the solved pose.
    const glm::vec2 crown = Pinhole(ToCamera({r[0], r[1], r[2]}, {t[0], t[1], t[2]}, {0, -110, 0}));
    const Rgba hat{220, 40, 140, 255};
    EXPECT_EQ(At(out, int(crown.x), int(crown.y)), hat);
    EXPECT_EQ(At(out, 2, kH - 3), At(scene.Frame(), 2, kH - 3));
    scene.Suit().Clear();
}

// The sample hat rests on the head, above the eyes, and is shaded by its lights: the key
// light from the upper left brightens the crown's left side more than the fill light
// brightens its right side.
TEST_F(Makeup3DPartGLTest, SampleHatIsLitAndRestsAboveTheEyes) {
    SuitFlags flags;
    LogCapture log;
    PartList parts = LoadMaterial(SampleMaterial("model3d"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    auto* part = dynamic_cast<Makeup3DPart*>(parts[0].get());
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->Renderer()->Loaded()) << log.Dump();
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    EXPECT_TRUE(part->Lighting());
    EXPECT_EQ(part->Lights().size(), 2u);
    PosedFace posed({0.0f, 0.0f, 0.0f}, {0, -10, 700});
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({parts[0].get()}, flags);
    const Pixels out = scene.Render({&posed.adapter}, 40.0f);
    float t[3], r[3];
    posed.face.GetPose(t, r, 0);
    const auto pixel = [&](const Pixels& image, const glm::vec3& model) {
        const glm::vec2 p = Pinhole(ToCamera({r[0], r[1], r[2]}, {t[0], t[1], t[2]}, model));
        return At(image, int(p.x), int(p.y));
    };
    // The crown's felt 80 above the brim, on its front at 45 degrees left and right of the
    // middle (the crown's axis is 60 behind the origin, its radius there about 62).
    const Rgba left = pixel(out, {-43.5f, -182.0f, 15.5f}), right = pixel(out, {43.5f, -182.0f, 15.5f});
    for (const Rgba& felt : {left, right}) {
        EXPECT_GT(felt[2], felt[0]) << "blue-grey felt";
        EXPECT_LT(felt[2], 160);
    }
    EXPECT_GT(int(left[2]), int(right[2]) + 15) << "the key light comes from the upper left";
    // The eyes (landmark 4) and the chin keep the frame.
    for (int k : {4, 13, 29}) {
        const glm::vec3 point{FaceModel3D[k][0], FaceModel3D[k][1], FaceModel3D[k][2]};
        EXPECT_EQ(pixel(out, point), pixel(scene.Frame(), point)) << "landmark " << k;
    }
    scene.Suit().Clear();
}

// The chain sample: a skinned badge above the head, drawn by two "3DAChain" parts. Group 1
// pulses teal (2 frames at 8 a second) until the mouth opens; then group 2 shows its
// orange burst (4 frames at 10 a second) for its clock of 10 frames; then group 1 again,
// restarted from its first frame. The colour in the badge's region follows that order
// frame by frame. In the frame where the burst's clock runs out no badge is drawn: group 1
// is restarted by the burst, after its own turn in that frame.
TEST_F(Makeup3DPartGLTest, ChainSampleDrawsItsModelInChainOrder) {
    ASSERT_TRUE(RegisterAllPartKinds());  // the program's one list of kinds
    SuitFlags flags;
    LogCapture log;
    PartList parts = LoadMaterial(FlatMaterial("model3d_chain"), &flags);
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& p : parts) {
        auto* chain = dynamic_cast<Makeup3DAChainPart*>(p.get());
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->TypeCode(), kPartType3DAChain);
        ASSERT_TRUE(chain->Renderer() && chain->Renderer()->Loaded()) << log.Dump();
        EXPECT_EQ(chain->Renderer()->Model().BoneCount(), 2u);
    }
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();

    // Colours of the sample's frames (scripts/gen_samples_3d.py).
    const Rgba idle[2] = {{0, 160, 160, 255}, {0, 110, 130, 255}};
    const Rgba burst[4] = {{255, 120, 0, 255}, {255, 150, 0, 255}, {255, 180, 0, 255}, {255, 210, 0, 255}};
    auto idleAt = [](float ms) { return "idle" + std::to_string(int(std::floor(ms / 125.0f)) % 2); };
    auto burstAt = [](float ms) { return "burst" + std::to_string(int(std::floor(ms / 100.0f)) % 4); };

    // The expected order, 40 ms a frame: 7 frames of group 1, the mouth opens, 25 frames of
    // group 2 (its clock ends at 1000 ms: 10 frames of 100 ms), 6 frames of group 1.
    constexpr float kDt = 40.0f;
    constexpr int kBefore = 7, kBurst = 25, kAfter = 6;
    std::vector<std::string> expected;
    for (int k = 1; k <= kBefore; ++k) expected.push_back(idleAt(k * kDt));
    for (int j = 1; j <= kBurst; ++j) expected.push_back(j * kDt < 1000.0f ? burstAt(j * kDt) : "none");
    for (int k = 1; k <= kAfter; ++k) expected.push_back(idleAt(k * kDt));

    PosedFace posed({0.1f, -0.2f, 0.05f}, {0, 20, 700});
    for (const auto& p : parts) p->RegisterTriggers(&posed.adapter);
    SuitScene scene(kW, kH);
    scene.Suit().SetParts(Pointers(parts), flags);
    float t[3], r[3];
    posed.face.GetPose(t, r, 0);
    auto pixel = [&](float x, float y) {
        const glm::vec2 p = Pinhole(ToCamera({r[0], r[1], r[2]}, {t[0], t[1], t[2]}, {x, y, 0.0f}));
        return glm::ivec2(int(p.x), int(p.y));
    };
    // Inside the badge whatever its stretch (x -50..50, y -180..-80 at rest), and beside it.
    const glm::ivec2 inside[] = {pixel(0, -130), pixel(-30, -130), pixel(30, -130), pixel(0, -165), pixel(0, -95)};
    const glm::ivec2 beside[] = {pixel(0, -40), pixel(80, -130), pixel(-80, -130)};
    auto label = [&](const Rgba& c) -> std::string {
        for (int i = 0; i < 2; ++i)
            if (c == idle[i]) return "idle" + std::to_string(i);
        for (int i = 0; i < 4; ++i)
            if (c == burst[i]) return "burst" + std::to_string(i);
        return c == At(scene.Frame(), inside[0].x, inside[0].y) ? "none" : "other";
    };

    std::vector<std::string> seen;
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        if (frame == kBefore) {
            int fired = 0;  // the face condition "mouth open" fires the bindings of its word
            for (const TriggerBinding& b : std::vector<TriggerBinding>(posed.face.Bindings())) {
                if (b.triggerWord != 655360u) continue;
                b.part->SetEventArrived(1);
                b.part->OnEvent(b.triggerWord);
                ++fired;
            }
            EXPECT_GE(fired, 1);
        }
        const Pixels out = scene.Render({&posed.adapter}, kDt);
        const Rgba centre = At(out, inside[0].x, inside[0].y);
        seen.push_back(label(centre));
        // The whole region in one colour (or all of it the frame's), the frame beside it.
        const bool drawn = seen.back() != "none";
        for (const glm::ivec2& q : inside)
            EXPECT_EQ(At(out, q.x, q.y), drawn ? centre : At(scene.Frame(), q.x, q.y)) << "frame " << frame;
        for (const glm::ivec2& q : beside) EXPECT_EQ(At(out, q.x, q.y), At(scene.Frame(), q.x, q.y)) << "frame " << frame;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    scene.Suit().Clear();
    for (const auto& p : parts) p->UnregisterTriggers(&posed.adapter);

    // A clone of the burst prepares its own model and joins group 2, hidden at first.
    std::unique_ptr<MakeupPart> copy = parts[1]->Clone();
    auto* clone = dynamic_cast<Makeup3DAChainPart*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->Renderer() && clone->Renderer()->Loaded());
    EXPECT_NE(clone->Renderer(), dynamic_cast<Makeup3DAChainPart*>(parts[1].get())->Renderer());
    EXPECT_EQ(clone->Clock(), 10);
    EXPECT_FALSE(clone->IsVisible());
    dynamic_cast<Makeup3DAChainPart*>(parts[1].get())->ApplyChainState(16);  // show group 2
    EXPECT_TRUE(clone->IsVisible());
    EXPECT_EQ(MakeupChainPart::Groups()[2].size(), 2u);
    copy.reset();
    EXPECT_EQ(MakeupChainPart::Groups()[2].size(), 1u) << "a deleted part leaves its group";
}

// A one-row sheet of `frames` 2 x 2 tiles, tile k coloured TileColour(base, k); written as
// <dir>/<stem>0.ppm so the sequence path is <dir>/<stem>.ppm.
Rgba TileColour(int base, int k) { return {uint8_t(base + 10 * k), 100, 200, 255}; }

std::string WriteSheet(const std::string& stem, int frames, int base) {
    const std::string dir = Orvix::Test::ScratchDir();
    std::ofstream f(dir + "/" + stem + "0.ppm", std::ios::binary);
    f << "P6\n" << 2 * frames << " 2\n255\n";
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < frames; ++k)
            for (int c = 0; c < 2; ++c) {
                const Rgba t = TileColour(base, k);
                f << char(t[0]) << char(t[1]) << char(t[2]);
            }
    return dir + "/" + stem + ".ppm";
}

Rgba TexturePixel(GLuint texture, int x, int y) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    Rgba px{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &fbo);
    return px;
}

class ShapePart {
public:
    explicit ShapePart(const std::string& shapes, const std::string& extra = std::string()) {
        const float cubes[2][4] = {{0, 0, 0, 10}, {30, 0, 0, 10}};
        const std::string model = Orvix::Test::WriteCubes("shapes.obj", cubes, 2);
        const std::string text = "<plist><array><dict><key>Path</key><string>" + model +
                                 "</string><key>VideoType</key><string>2</string>"
                                 "<key>Trigger</key><string>" + std::to_string((26u << 16) | 2u) + "</string>" + extra +
                                 "<key>ShapeConfigure</key><array>" + shapes + "</array></dict></array></plist>";
        EXPECT_TRUE(plist.LoadString(text.c_str()));
        part.ReadConfig(*plist.GetRoot()->At(0));
        part.Prepare();
    }
    Rgba Shown(int mesh) {
        const MGLTexture* t = part.Renderer()->MeshTexture(mesh);
        return t ? TexturePixel(t->Texture(), 0, 0) : Rgba{};
    }
    void Trigger() {
        part.SetEventArrived(1);
        part.OnEvent(part.Trigger());
    }
    OVPugiPlist plist;
    Makeup3DAPart part;
};

TEST_F(Makeup3DPartGLTest, ShapesPlayTheirSequencesBeforeAndAfterTheTrigger) {
    const std::string once = WriteSheet("once", 10, 0);
    const std::string circle = WriteSheet("circle", 5, 150);
    const std::string after = WriteSheet("after", 3, 60);
    ShapePart s("<dict><key>ShapeIndex</key><string>1</string>"
                "<key>BeforeOnce</key><string>" + once + "</string><key>BeforeOnceInfo</key><string>1,10,1,10</string>"
                "<key>BeforeCircle</key><string>" + circle + "</string><key>BeforeCircleInfo</key><string>1,5,1,5</string>"
                "<key>AfterOnce</key><string>" + after + "</string><key>AfterOnceInfo</key><string>1,3,1,3</string>"
                "</dict>");
    const float period = s.part.FramePeriodMs();
    struct Step {
        float idleFrames;  // idle clock in frame periods after the step
        Rgba shown;
    };
    float t = 0.0f;
    const Step steps[] = {{0.5f, TileColour(0, 0)}, {3.5f, TileColour(0, 3)}, {9.5f, TileColour(0, 9)},
                          {12.5f, TileColour(150, 2)}, {16.5f, TileColour(150, 1)}};
    for (const Step& st : steps) {
        s.part.Update(st.idleFrames * period - t);
        t = st.idleFrames * period;
        EXPECT_EQ(s.Shown(1), st.shown) << st.idleFrames;
        EXPECT_EQ(s.part.LastShownFrame(1), int(st.idleFrames));
    }
    // After the trigger: the after-once frames, then no frame left: back to waiting.
    s.Trigger();
    ASSERT_TRUE(s.part.IsTriggered());
    s.part.Update(1.5f * period);
    EXPECT_EQ(s.Shown(1), TileColour(60, 1));
    s.part.Update(2.0f * period);  // trigger clock 3.5 periods: frame 3 of 3 is past the end
    EXPECT_FALSE(s.part.IsTriggered());
    EXPECT_EQ(s.Shown(1), TileColour(0, 0));  // the before phase again from frame 0
}

TEST_F(Makeup3DPartGLTest, ShapeWithoutAfterSequencesReturnsToWaitingAndCuesFollowTheFrames) {
    const std::string once = WriteSheet("cue_once", 10, 0);
    const std::string circle = WriteSheet("cue_circle", 5, 150);
    ShapePart s("<dict><key>ShapeIndex</key><string>0</string>"
                "<key>BeforeOnce</key><string>" + once + "</string><key>BeforeOnceInfo</key><string>1,10,1,10</string>"
                "<key>BeforeCircle</key><string>" + circle + "</string><key>BeforeCircleInfo</key><string>1,5,1,5</string>"
                "</dict>",
                "<key>SoundFollowMesh</key><string>0</string><key>SoundFollowType</key><string>4</string>");
    const float period = s.part.FramePeriodMs();
    // Sound-follow type 4 (start of the before-circle): idle frames 10, 25, 40.
    std::vector<int> cues;
    for (int f = 0; f <= 45; ++f)
        if (s.part.IsSoundCue(Makeup3DAPart::kBefore, (f + 0.5f) * period)) cues.push_back(f);
    EXPECT_EQ(cues, (std::vector<int>{10, 25, 40}));

    s.part.Update(2.5f * period);
    s.Trigger();
    s.part.Update(1.5f * period);  // no after sequence: transparent, then waiting again
    EXPECT_FALSE(s.part.IsTriggered());
    EXPECT_EQ(s.part.IdleClockMs(), 0.0f);
    EXPECT_EQ(s.Shown(0), TileColour(0, 0));
}

TEST_F(Makeup3DPartGLTest, PartWithoutShapesReturnsToWaitingInTheSameUpdate) {
    ShapePart s("");
    s.Trigger();
    ASSERT_TRUE(s.part.IsTriggered());
    s.part.Update(10.0f);
    EXPECT_FALSE(s.part.IsTriggered());
}

TEST_F(Makeup3DPartGLTest, RealTimeMaterialCopiesTheFaceRegionIntoItsMesh) {
    const float cube[1][4] = {{0, 0, 0, 10}};
    const std::string model = Orvix::Test::WriteCubes("rtmtl.obj", cube, 1);
    PartDict dict({{"Path", model}, {"RefPoints", "-1,0,1,0"}, {"RefRatio", "0.75"}, {"TargetMeshIndex", "0"}});
    LogCapture log;
    MakeupRtMtlPart part;
    ASSERT_TRUE(part.ReadConfig(dict.Dict()));
    part.Prepare();
    ASSERT_NE(part.FirstProgram(), nullptr);
    EXPECT_NE(part.FirstProgram()->Program(), 0u);
    EXPECT_NE(part.SecondProgram()->Program(), 0u);
    EXPECT_EQ(part.MaterialWidth(), 360);
    const MGLTexture* material = part.Renderer()->MeshTexture(0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->Width(), 360);
    EXPECT_EQ(material->Height(), 480);
    EXPECT_FLOAT_EQ(part.MaterialQuad()[0].y, 1.3333334f);
    EXPECT_FLOAT_EQ(part.MaterialQuad()[1].y, -1.3333334f);

    SyntheticFace face(0.25f, 40.0f, -20.0f, kW, kH);
    const Pixels frame = StillFrame(kW, kH);
    GLuint input = CreateTextureEx(frame.data(), kW, kH, GL_RGBA, false, false);
    {
        DoubleBufferTarget target;
        target.InitFromSource(input, 0, kW, kH, false);
        part.SetVisible(false);  // the material passes run for a hidden part too
        part.Render(&target, face.Get());
    }
    glDeleteTextures(1, &input);
    EXPECT_EQ(log.Count(LogLevel::Error, {"uniform"}), 0) << log.Dump();
    EXPECT_FALSE(log.HasError({"bind fbo fail"})) << log.Dump();
    // The material's centre is the frame between dense points 0 and 5.
    const FacePoint* dense = face.Record().DenseFace()->GetFacePoints(0);
    ASSERT_NE(dense, nullptr);
    const float mx = (dense[0].x + dense[5].x) / 2.0f, my = (dense[0].y + dense[5].y) / 2.0f;
    const Rgba centre = TexturePixel(material->Texture(), 180, 240);
    EXPECT_NEAR(centre[0], mx * 255.0f / (kW - 1), 3.0f);
    EXPECT_NEAR(centre[1], my * 255.0f / (kH - 1), 3.0f);
    EXPECT_NEAR(centre[2], 96, 1);
    EXPECT_NEAR(part.MappedPoints()[0].x * kW, dense[0].x, 0.5f * std::fabs(dense[5].x - dense[0].x) + 1.0f);
}


TEST_F(Makeup3DPartGLTest, CloneCarriesTheSettingsAndPreparesItsOwnRenderer) {
    const std::string once = WriteSheet("clone_once", 4, 0);
    ShapePart s("<dict><key>ShapeIndex</key><string>1</string><key>BeforeOnce</key><string>" + once +
                "</string><key>BeforeOnceInfo</key><string>1,4,1,4</string></dict>",
                "<key>MeshTriggerAni</key><string>0</string><key>BlendFunc</key><string>770,771</string>");
    std::unique_ptr<MakeupPart> copy = s.part.Clone();
    auto* c = dynamic_cast<Makeup3DAPart*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Renderer(), nullptr);
    EXPECT_NE(c->Renderer(), s.part.Renderer());
    EXPECT_TRUE(c->Renderer()->Loaded());
    EXPECT_EQ(c->MeshAnimationMode(), 0);
    EXPECT_EQ(c->BlendFactors(), (std::array<int, 4>{770, 771, 0, 0}));
    ASSERT_EQ(c->Shapes().size(), 1u);
    // Each part has its own decoder for the shape and shows its own frames.
    EXPECT_NE(c->Shapes().at(1).sequences[0].decoder, nullptr);
    EXPECT_NE(c->Shapes().at(1).sequences[0].decoder, s.part.Shapes().at(1).sequences[0].decoder);
    c->Update(2.5f * c->FramePeriodMs());
    const MGLTexture* t = c->Renderer()->MeshTexture(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TexturePixel(t->Texture(), 0, 0), TileColour(0, 2));
    EXPECT_EQ(s.part.Renderer()->MeshTexture(1), nullptr);  // the original has not stepped
}


TEST_F(Makeup3DPartGLTest, ReflectionLoadsTheEnvironmentCubeOnlyWhenOn) {
    // Six face images (the loader reads the content, whatever the extension says).
    const std::string sky = Orvix::Test::ScratchDir() + "/sky";
    ::mkdir(sky.c_str(), 0755);
    for (const char* face : {"right", "left", "top", "bottom", "front", "back"}) {
        std::ofstream f(sky + "/" + face + ".jpg", std::ios::binary);
        f << "P6\n2 2\n255\n";
        for (int i = 0; i < 4; ++i) f << char(30) << char(60) << char(90);
    }
    const std::string model = Orvix::Test::WriteTexturedCube("shiny.obj", "shiny.ppm", 200, 200, 200, 40.0f);
    for (const char* on : {"0", "1"}) {
        PartDict dict({{"Path", model}, {"EnableReflection", on}, {"EMTextures", sky}, {"ReflectionConfigure", "0,0.5"}});
        LogCapture log;
        Makeup3DPart part;
        part.ReadConfig(dict.Dict());
        part.Prepare();
        ASSERT_TRUE(part.Renderer()->Loaded());
        EXPECT_EQ(part.Renderer()->EnvironmentCubeMap() != 0, std::string(on) == "1") << on;
        PosedFace posed({0.0f, 0.3f, 0.0f}, {0, 0, 600});
        SuitScene scene(kW, kH);
        scene.Suit().SetParts({&part}, SuitFlags{});
        const Pixels out = scene.Render({&posed.adapter}, 40.0f);
        EXPECT_EQ(log.Count(LogLevel::Error, {"uniform"}), 0) << log.Dump();
        // The cube's centre shows the model: plain, or mixed half with the environment.
        float t[3], r[3];
        posed.face.GetPose(t, r, 0);
        const glm::vec2 c = Pinhole(ToCamera({r[0], r[1], r[2]}, {t[0], t[1], t[2]}, {0, 0, 0}));
        const Rgba expected = std::string(on) == "1" ? Rgba{115, 130, 145, 255} : Rgba{200, 200, 200, 255};
        const Rgba got = At(out, int(c.x), int(c.y));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[size_t(k)], expected[size_t(k)], 2) << on;
        scene.Suit().Clear();
    }
}

}  // namespace
}  // namespace Orvix::Test
