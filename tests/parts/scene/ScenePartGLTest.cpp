// Particle-scene part with GL: its keys, the emitters it makes (limit, order, links,
// visibility, clones), and particles drawn where a hand-worked camera projection puts
// them, for the identity and a turned device and for both camera flags.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../PartsGLTestUtil.h"
#include "../PartsTestUtil.h"
#include "ScenePlist.h"
#include "engine/GlobalStateService.h"
#include "engine/PartFactory.h"
#include "parts/scene/Makeup3DScenePart.h"
#include "render/GLUtils.h"
#include "support/LogCapture.h"
#include "support/RenderbufferStorageSpy.h"
#include "support/TestTextures.h"

namespace Orvix::Test {
namespace {

std::string WhiteSprite() {
    const std::string path = ::testing::TempDir() + "white_sprite.ppm";
    std::ofstream out(path, std::ios::binary);
    out << "P6\n8 8\n255\n" << std::string(8 * 8 * 3, '\xff');
    return path;
}

std::string EmitterBody(int id, const std::string& extra = "") {
    return Key("EmitterID", std::to_string(id)) + Key("TriggerType", "0") + Key("EmissionRate", "0") + extra;
}

std::unique_ptr<Makeup3DScenePart> ReadPart(const std::string& body) {
    ScenePlist plist(body, kTempMaterial);
    auto part = std::make_unique<Makeup3DScenePart>();
    EXPECT_TRUE(part->ReadConfig(plist.Dict()));
    return part;
}

class ScenePartGLTest : public PartsGLTest {};

TEST_F(ScenePartGLTest, ReadsSceneRangeAndEmitterRecords) {
    auto none = ReadPart(Key("Layer", "3"));
    EXPECT_EQ(none->Records().size(), 0u);
    EXPECT_EQ(none->SceneRange(), (std::array<float, 6>{{-500, 500, 500, -500, 500, -500}}));
    none->Prepare();
    EXPECT_EQ(none->EmitterCount(), 0u);
    EXPECT_TRUE(none->NeedsDeviceRotation());
    EXPECT_FALSE(none->NeedsFacePoints());
    EXPECT_EQ(none->TypeCode(), 9);

    auto part = ReadPart(Key("SceneRange", "1, 2, 3") +
                         Emitters({EmitterBody(0, Key("Position", "1, 2, 3")), EmitterBody(4)}));
    EXPECT_EQ(part->SceneRange(), (std::array<float, 6>{{1, 2, 3, -500, 500, -500}}));
    ASSERT_EQ(part->Records().size(), 2u);
    EXPECT_EQ(part->Records()[0].Position, (std::array<float, 3>{{1, 2, 3}}));
    EXPECT_EQ(part->Records()[1].EmitterID, 4);

    // The factory makes the kind from its keyword.
    auto made = CreatePart("3DScene");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeCode(), 9);
    EXPECT_NE(dynamic_cast<Makeup3DScenePart*>(made.get()), nullptr);
}

TEST_F(ScenePartGLTest, EmitterLimitOrderAndLinks) {
    LogCapture log;
    std::vector<std::string> many;
    for (int i = 0; i < 21; ++i) many.push_back(EmitterBody(i));
    auto full = ReadPart(Emitters(many));
    full->Prepare();
    EXPECT_EQ(full->EmitterCount(), 20u);
    EXPECT_EQ(log.Count(LogLevel::Error, {"ERROR : Emitter number limit 20 !"}), 1);

    auto part = ReadPart(Emitters({EmitterBody(3), EmitterBody(1), EmitterBody(2), EmitterBody(25)}));
    log.Clear();
    part->Prepare();
    ASSERT_EQ(part->EmitterCount(), 4u);
    EXPECT_EQ(part->Emitter(0)->EmitterID(), 1);
    EXPECT_EQ(part->Emitter(1)->EmitterID(), 2);
    EXPECT_EQ(part->Emitter(2)->EmitterID(), 3);
    EXPECT_EQ(part->Emitter(3)->EmitterID(), 25);
    // Each emitter reaches the others by id; the bad id is logged once per emitter.
    EXPECT_EQ(part->Emitter(0)->Link(3), part->Emitter(2));
    EXPECT_EQ(part->Emitter(2)->Link(1), part->Emitter(0));
    EXPECT_EQ(log.Count(LogLevel::Error, {"SetEmitterPointer (nId < 0 || nId >= MGL_EMITTER_LIMIT)"}), 4);

    // A second Prepare replaces the emitters instead of adding a second set.
    part->Prepare();
    EXPECT_EQ(part->EmitterCount(), 4u);

    // A clone owns its own emitters.
    auto copy = part->Clone();
    auto* clone = dynamic_cast<Makeup3DScenePart*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->EmitterCount(), 4u);
    EXPECT_NE(clone->Emitter(0), part->Emitter(0));
    EXPECT_EQ(clone->Emitter(0)->EmitterID(), 1);
}

TEST_F(ScenePartGLTest, SelfStartingEmittersAndTriggeredOnes) {
    const std::string sprite = WhiteSprite();
    auto part = ReadPart(Emitters({
        EmitterBody(0, Key("Path", sprite) + Key("InitialType", "1") + Key("InitialNumber", "50") +
                           Key("DeathEmitterID", "1") + Key("EnergyRange", "100, 100")),
        Key("EmitterID", "1") + Key("TriggerType", "3") + Key("SubordinationType", "3") + Key("Path", sprite) +
            Key("EmissionRate", "0"),
    }));
    part->Prepare();
    ASSERT_EQ(part->EmitterCount(), 2u);
    MGLParticleEmitter* first = part->Emitter(0);
    MGLParticleEmitter* second = part->Emitter(1);
    part->Update(0.0f);
    EXPECT_TRUE(first->Emitting());
    EXPECT_FALSE(second->Emitting());
    EXPECT_EQ(first->LiveCount(), 50u);
    EXPECT_EQ(second->LiveCount(), 0u);
    // After 100 ms the first emitter's particles die and each spawns one in the second.
    part->Update(100.0f);
    EXPECT_EQ(first->LiveCount(), 0u);
    EXPECT_EQ(second->LiveCount(), 50u);
    EXPECT_FALSE(second->Emitting());

    part->SetEmitterEnabled(1, false);
    EXPECT_FALSE(second->Visible());
    part->Update(40.0f);
    EXPECT_EQ(second->LiveCount(), 50u);  // hidden, still simulated
    part->SetEmitterEnabled(1, true);
    EXPECT_TRUE(second->Visible());
    part->SetEmitterEnabled(7, false);  // no such emitter: nothing happens
}

// The device rotation the live view and the particle editor publish at rest: their
// simulated device sits at the origin looking along +Y with -Z up, a matrix worked out by
// hand with rows (-1, 0, 0), (0, 0, -1), (0, -1, 0).
nuvik::Matrix4 HostRestRotation() {
    const float rows[16] = {-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    return nuvik::Matrix4(rows);
}

// Publishes a device rotation as the hosts do (GL column order).
void PublishRotation(const nuvik::Matrix4& rotation) {
    GlobalStateService::getInstance()->SetRotationMatrix(rotation.getTranspose());
}

// How the scene camera sees a point (X, Y, Z), worked out by hand:
// - identity device rotation: the camera looks along -Y with -Z up, the point sits at
//   camera (X, -Z, Y); a device turn about the camera's z axis by a degrees turns that
//   by -a;
// - the hosts' rest rotation: the camera looks along -Z with -Y up and -X to the right,
//   the point sits at camera (-X, -Y, Z).
enum class Device { Identity, Turned, HostRest };
std::array<double, 3> CameraPoint(Device device, double turnDegrees, double X, double Y, double Z) {
    if (device == Device::HostRest) return {-X, -Y, Z};
    const double a = device == Device::Turned ? turnDegrees * 3.14159265358979 / 180.0 : 0.0;
    const double cx = X, cy = -Z, cz = Y;
    return {cx * std::cos(a) + cy * std::sin(a), -cx * std::sin(a) + cy * std::cos(a), cz};
}

// Pixel (column, row) of a camera point for a W x H target; the projection has focal
// scales 2m/W and 2m/H. Row 0 is the first row of the frame (the top of the picture).
std::array<double, 2> ExpectedPixel(const std::array<double, 3>& c, int W, int H) {
    const double m = std::max(W, H);
    const double ndcX = (2.0 * m / W) * c[0] / -c[2], ndcY = (2.0 * m / H) * c[1] / -c[2];
    return {(ndcX + 1.0) * 0.5 * W, (ndcY + 1.0) * 0.5 * H};
}

TEST_F(ScenePartGLTest, ParticleIsDrawnWhereTheDeviceTurnedCameraSeesIt) {
    constexpr int W = 256, H = 128;
    struct Case {
        const char* name;
        Device device;
        double turn;         // degrees about the camera's z axis
        uint8_t cameraFlag;  // 1: centre x mirrored
        std::array<double, 3> at;
    };
    const Case cases[] = {
        {"identity, mirrored", Device::Identity, 0, 1, {100, -1000, -20}},
        {"identity, back camera", Device::Identity, 0, 0, {100, -1000, -20}},
        {"turned 90, mirrored", Device::Turned, 90, 1, {100, -1000, -20}},
        // At rest in the live view a point above the middle of the scene in front of the
        // camera is drawn in the upper part of the picture.
        {"hosts at rest, mirrored", Device::HostRest, 0, 1, {100, 100, -1000}},
        {"hosts at rest, back camera", Device::HostRest, 0, 0, {-150, -100, -800}},
    };
    const std::string sprite = WhiteSprite();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuitScene scene(W, H);
        auto state = GlobalStateService::getInstance();
        if (c.device == Device::Turned) {
            state->attitude = Quaternion{0.1f, 0.1f, 0.1f, 0.9f};
            nuvik::Matrix4 r;
            r.rotate(static_cast<float>(c.turn), 0, 0, 1);
            PublishRotation(r);
        } else if (c.device == Device::HostRest) {
            PublishRotation(HostRestRotation());
        }
        Makeup3DScenePart::SetCameraFlag(c.cameraFlag);
        const std::string position =
            std::to_string(c.at[0]) + ", " + std::to_string(c.at[1]) + ", " + std::to_string(c.at[2]);
        auto part = ReadPart(Emitters({EmitterBody(
            0, Key("Path", sprite) + Key("InitialType", "2") + Key("InitialNumber", "1") +
                   Key("Position", position) + Key("DefaultSize", "60, 60") + Key("ColorStart", "1, 0, 0, 1") +
                   Key("ColorEnd", "1, 0, 0, 1"))}));
        part->Prepare();
        scene.Suit().SetParts({part.get()}, SuitFlags{});
        const Pixels out = scene.Render({}, 0.0f);
        const double X = c.cameraFlag ? -c.at[0] : c.at[0];
        const auto at = ExpectedPixel(CameraPoint(c.device, c.turn, X, c.at[1], c.at[2]), W, H);
        const int px = static_cast<int>(at[0]), py = static_cast<int>(at[1]);
        ASSERT_TRUE(px >= 15 && px < W - 15 && py >= 15 && py < H - 15) << px << ", " << py;
        const Rgba centre = PixelAt(out, W, px, py);
        EXPECT_EQ(centre[0], 255) << "at " << px << ", " << py;
        EXPECT_EQ(centre[1], 0);
        EXPECT_EQ(centre[2], 0);
        // 15 pixels away the frame is untouched (the sprite is at most 15 pixels across).
        EXPECT_EQ(PixelAt(out, W, px + 15, py), PixelAt(scene.Frame(), W, px + 15, py));
        EXPECT_EQ(PixelAt(out, W, px, py - 15), PixelAt(scene.Frame(), W, px, py - 15));
        EXPECT_EQ(PixelAt(out, W, px, py + 15), PixelAt(scene.Frame(), W, px, py + 15));
        scene.Suit().Clear();
        Makeup3DScenePart::SetCameraFlag(1);
        state->Reset();
    }
}

TEST_F(ScenePartGLTest, ProjectionFocalScales) {
    const nuvik::Matrix4 wide = Makeup3DScenePart::BuildProjection(1280, 720);
    EXPECT_FLOAT_EQ(wide[0], 2.0f);
    EXPECT_NEAR(wide[5], 3.5556f, 1e-4);
    const nuvik::Matrix4 tall = Makeup3DScenePart::BuildProjection(720, 1280);
    EXPECT_NEAR(tall[0], 3.5556f, 1e-4);
    EXPECT_FLOAT_EQ(tall[5], 2.0f);
    // Near plane 100 maps to depth -1, far plane 3000 to +1.
    for (const auto& [z, depth] : {std::pair<float, float>{-100.0f, -1.0f}, {-3000.0f, 1.0f}}) {
        const float clipZ = wide[10] * z + wide[11], clipW = wide[14] * z;
        EXPECT_NEAR(clipZ / clipW, depth, 1e-5);
    }
}

TEST_F(ScenePartGLTest, HiddenPartDrawsNothing) {
    constexpr int W = 64, H = 64;
    SuitScene scene(W, H);
    auto part = ReadPart(Emitters({EmitterBody(
        0, Key("Path", WhiteSprite()) + Key("InitialType", "2") + Key("InitialNumber", "1") +
               Key("Position", "0, -1000, 0") + Key("DefaultSize", "400, 400"))}));
    part->Prepare();
    part->SetVisible(false);
    BasicSuitFace face;
    face.frameWidth = W;
    face.frameHeight = H;
    part->UpdateFace(&face);
    EXPECT_EQ(part->Quad().indexCount, 0);
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    const Pixels out = scene.Render({}, 40.0f);
    EXPECT_EQ(out, scene.Frame());
    scene.Suit().Clear();
}

// A white sprite 400 units across in front of the camera at rest: it covers the middle of
// a small target.
std::unique_ptr<Makeup3DScenePart> CentredSpritePart() {
    auto part = ReadPart(Emitters({EmitterBody(
        0, Key("Path", WhiteSprite()) + Key("InitialType", "2") + Key("InitialNumber", "1") +
               Key("Position", "0, -1000, 0") + Key("DefaultSize", "400, 400"))}));
    part->Prepare();
    return part;
}

// The depth buffer keeps its name and its storage from frame to frame; the storage is
// made again only for a target of another size. Every frame still shows the sprite.
TEST_F(ScenePartGLTest, DepthStorageIsMadeOncePerTargetSize) {
    auto part = CentredSpritePart();
    RenderbufferStorageSpy spy;
    struct Case {
        int width, height, frames, storageCalls;
    } cases[] = {{64, 64, 4, 1}, {96, 48, 3, 2}, {96, 48, 2, 2}};
    GLuint name = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        SuitScene scene(c.width, c.height);
        scene.Suit().SetParts({part.get()}, SuitFlags{});
        for (int f = 0; f < c.frames; ++f) {
            const Pixels out = scene.Render({}, 40.0f);
            EXPECT_NE(PixelAt(out, c.width, c.width / 2, c.height / 2),
                      PixelAt(scene.Frame(), c.width, c.width / 2, c.height / 2))
                << "frame " << f;
            if (name == 0) name = part->DepthBuffer();
            EXPECT_EQ(part->DepthBuffer(), name) << "frame " << f;
        }
        EXPECT_EQ(spy.Plain(), c.storageCalls);
        GLint w = 0, h = 0;
        RenderbufferSize(part->DepthBuffer(), &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        scene.Suit().Clear();
    }
    EXPECT_NE(name, 0u);
}

// A render target whose back texture has no storage, so the part's frame buffer cannot be
// completed; it counts the back textures the suit lays onto the front.
class NoBackTarget : public SuitRenderTarget {
public:
    NoBackTarget(GLuint front, int width, int height) : mFront(front), mWidth(width), mHeight(height) {
        glGenTextures(1, &mBack);
        glBindTexture(GL_TEXTURE_2D, mBack);  // a texture object, no image
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~NoBackTarget() override { glDeleteTextures(1, &mBack); }
    void InitFromSource(uint32_t, uint32_t, int32_t, int32_t, bool) override {}
    void DrawElements(const float*, const float*, int32_t, const uint16_t*) override { ++laid; }
    void DrawArrays() override { ++laid; }
    uint32_t FrontTexture() const override { return mFront; }
    uint32_t BackTexture() const override { return mBack; }
    uint32_t FrameBuffer() const override { return 0; }
    int32_t Width() const override { return mWidth; }
    int32_t Height() const override { return mHeight; }
    int laid = 0;

private:
    GLuint mFront, mBack = 0;
    int mWidth, mHeight;
};

// After a failed bind of its frame buffer the part draws nothing (no GL call into the
// incomplete frame buffer, so no GL error) and the suit lays nothing onto the picture: the
// target keeps its pixels. The same part draws again into a sound target.
TEST_F(ScenePartGLTest, FailedBindDrawsNothingAndLeavesTheTarget) {
    constexpr int W = 64, H = 64;
    auto part = CentredSpritePart();
    const Pixels frame = StillFrame(W, H);
    const GLuint front = CreateTextureEx(frame.data(), W, H, GL_RGBA, false, false);
    {
        ResetGlobalState(W, H);
        MakeupSuit suit;
        auto owned = std::make_unique<NoBackTarget>(front, W, H);
        NoBackTarget* target = owned.get();
        suit.SetRenderTarget(std::move(owned));
        suit.SetInputTexture(front);
        suit.SetSize(W, H);
        suit.SetParts({part.get()}, SuitFlags{});
        while (glGetError() != GL_NO_ERROR) {
        }
        LogCapture log;
        for (int f = 0; f < 2; ++f) {
            suit.Render(0, nullptr, 1.0f, 40.0f);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << f;
        }
        EXPECT_EQ(log.Count(LogLevel::Error, {"Create FrameBuffer error"}), 2) << log.Dump();
        EXPECT_EQ(target->laid, 0);
        EXPECT_EQ(part->Quad().indexCount, 0);
        EXPECT_EQ(ReadTexture(front, W, H), frame);
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), GLPlatform::ViewFramebuffer());
        suit.Clear();
    }
    SuitScene scene(W, H);
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    const Pixels out = scene.Render({}, 40.0f);
    EXPECT_NE(PixelAt(out, W, W / 2, H / 2), PixelAt(scene.Frame(), W, W / 2, H / 2));
    scene.Suit().Clear();
    glDeleteTextures(1, &front);
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

TEST_F(ScenePartGLTest, SampleMaterialSnowfallIsSeenByTheHostsAtRest) {
    SuitFlags flags;
    PartList parts = LoadMaterial(SampleMaterial("particles"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    auto* scene = dynamic_cast<Makeup3DScenePart*>(parts[0].get());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->EmitterCount(), 2u);
    EXPECT_TRUE(scene->Emitter(0)->CanDraw());
    EXPECT_EQ(scene->Emitter(0)->FrameRects().size(), 4u);
    constexpr int W = 160, H = 120;
    SuitScene suit(W, H);
    // The camera the live view and the editor have before the user turns it.
    PublishRotation(HostRestRotation());
    suit.Suit().SetParts(Pointers(parts), flags);
    const Pixels first = suit.Render({}, 40.0f);
    EXPECT_EQ(scene->Emitter(0)->LiveCount(), 60u);
    // Flakes are drawn over the frame all over the picture: each quarter has changed
    // pixels, and most of the picture is still the frame.
    int changed[2][2] = {{0, 0}, {0, 0}};
    int total = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (PixelAt(first, W, x, y) == PixelAt(suit.Frame(), W, x, y)) continue;
            ++changed[y * 2 / H][x * 2 / W];
            ++total;
        }
    }
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) EXPECT_GT(changed[qy][qx], 10) << "quarter " << qx << ", " << qy;
    EXPECT_LT(total, W * H / 2);
    for (int i = 0; i < 5; ++i) suit.Render({}, 40.0f);
    EXPECT_GT(scene->Emitter(0)->LiveCount(), 60u);  // 20 a second join
    suit.Suit().Clear();
    GlobalStateService::getInstance()->Reset();
}

}  // namespace
}  // namespace Orvix::Test

#include "parts/scene/Makeup3DSkyBoxPart.h"
#include "particles/ParticleSceneConfig.h"

namespace Orvix::Test {
namespace {

TEST_F(ScenePartGLTest, EditorExportsReadBackThroughTheParts) {
    ParticleSceneConfig scene;
    scene.sceneRange = {{-100.5f, 100.25f, -200.0f, -1200.0f, 0.1f, 300.0f}};
    ParticleEmitterInfo a;
    a.EmitterID = 2;
    a.Path = ::testing::TempDir() + "material/res/a.png";  // inside the material's library
    a.Velocity = {{0.0f, -12.345678f, 1e-8f}};
    a.SpriteFrameInfo = {{3, 2, 2, 1}};
    ParticleEmitterInfo b;
    b.EmitterID = 0;
    b.BlendMode = {{1, 1, 0, 0}};
    scene.emitters = {a, b};
    LogCapture log;
    auto part = ReadPart(ParticleSceneToPlist(scene));
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    EXPECT_EQ(part->SceneRange(), scene.sceneRange);
    ASSERT_EQ(part->Records().size(), 2u);
    EXPECT_EQ(part->Records()[0], a);
    EXPECT_EQ(part->Records()[1], b);

    SkyBoxConfig sky;
    sky.blendFunc = {{0, 0, 0, 0}};
    sky.fovY = 72.5f;
    // Inside the library of the default material /materials/m.
    sky.facePaths = {"/materials/s/px.png", "/materials/s/nx.png", "/materials/s/py.png",
                     "/materials/s/ny.png", "/materials/s/pz.png", "/materials/s/nz.png"};
    ScenePlist plist(SkyBoxToPlist(sky));
    Makeup3DSkyBoxPart skyPart;
    ASSERT_TRUE(skyPart.ReadConfig(plist.Dict()));
    EXPECT_EQ(skyPart.BlendFunc(), sky.blendFunc);
    EXPECT_FLOAT_EQ(skyPart.FovY(), 72.5f);
    EXPECT_EQ(skyPart.FacePaths(), sky.facePaths);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

TEST_F(ScenePartGLTest, EmitterWithoutSpriteStaysInertAndTheFrameStays) {
    LogCapture log;
    SuitScene scene(64, 48);
    auto part = ReadPart(Emitters({EmitterBody(
        0, Key("Path", "missing_flake.png") + Key("InitialType", "2") + Key("InitialNumber", "5") +
               Key("Position", "0, -1000, 0") + Key("DefaultSize", "400, 400"))}));
    part->Prepare();
    ASSERT_EQ(part->EmitterCount(), 1u);
    EXPECT_TRUE(part->Emitter(0)->Inert());
    EXPECT_EQ(log.Count(LogLevel::Error, {"missing_flake.png", "stays inert"}), 1) << log.Dump();
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    EXPECT_EQ(scene.Render({}, 40.0f), scene.Frame());
    EXPECT_EQ(scene.Render({}, 40.0f), scene.Frame());
    EXPECT_EQ(part->Emitter(0)->LiveCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error, {"stays inert"}), 1);
    scene.Suit().Clear();
}

TEST_F(ScenePartGLTest, EmitterListThatIsNoArrayIsReported) {
    LogCapture log;
    auto part = ReadPart(Key("ParticleEmitterInfo", "0"));
    EXPECT_TRUE(part->Records().empty());
    EXPECT_TRUE(log.HasError({"\"ParticleEmitterInfo\" is not an array"})) << log.Dump();
}

}  // namespace
}  // namespace Orvix::Test
