// Particle-scene part with GL: its keys, the emitters it makes (limit, order, links,
// visibility, clones), and particles drawn where a hand-worked camera projection puts
// them, for the identity and a turned device and for both camera flags.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../PartsGLTestUtil.h"
#include "ScenePlist.h"
#include "engine/GlobalStateService.h"
#include "engine/PartFactory.h"
#include "parts/scene/Makeup3DScenePart.h"
#include "support/LogCapture.h"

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

// Pixel (column, row) of a scene point for a W x H target, worked out by hand: with
// the identity device rotation the camera looks along -Y with -Z up, so a point
// (X, Y, Z) sits at camera (X, -Z, Y); a device turn R about the camera's z axis by a
// degrees turns that by -a; the projection has focal scales 2m/W and 2m/H.
std::array<double, 2> ExpectedPixel(double X, double Y, double Z, double turnDegrees, int W, int H) {
    const double a = turnDegrees * 3.14159265358979 / 180.0;
    const double cx = X, cy = -Z, cz = Y;
    const double rx = cx * std::cos(a) + cy * std::sin(a);
    const double ry = -cx * std::sin(a) + cy * std::cos(a);
    const double m = std::max(W, H);
    const double ndcX = (2.0 * m / W) * rx / -cz, ndcY = (2.0 * m / H) * ry / -cz;
    return {(ndcX + 1.0) * 0.5 * W, (ndcY + 1.0) * 0.5 * H};
}

TEST_F(ScenePartGLTest, ParticleIsDrawnWhereTheDeviceTurnedCameraSeesIt) {
    constexpr int W = 256, H = 128;
    struct Case {
        const char* name;
        double turn;        // degrees about the camera's z axis
        uint8_t cameraFlag;  // 1: centre x mirrored
    };
    const Case cases[] = {{"identity, mirrored", 0, 1}, {"identity, back camera", 0, 0}, {"turned 90, mirrored", 90, 1}};
    const std::string sprite = WhiteSprite();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuitScene scene(W, H);
        auto state = GlobalStateService::getInstance();
        if (c.turn != 0) {
            state->attitude = Quaternion{0.1f, 0.1f, 0.1f, 0.9f};
            nuvik::Matrix4 r;
            r.rotate(static_cast<float>(c.turn), 0, 0, 1);
            state->SetRotationMatrix(r.getTranspose());
        }
        Makeup3DScenePart::SetCameraFlag(c.cameraFlag);
        auto part = ReadPart(Emitters({EmitterBody(
            0, Key("Path", sprite) + Key("InitialType", "2") + Key("InitialNumber", "1") +
                   Key("Position", "100, -1000, -20") + Key("DefaultSize", "60, 60") +
                   Key("ColorStart", "1, 0, 0, 1") + Key("ColorEnd", "1, 0, 0, 1"))}));
        part->Prepare();
        scene.Suit().SetParts({part.get()}, SuitFlags{});
        const Pixels out = scene.Render({}, 0.0f);
        const double X = c.cameraFlag ? -100.0 : 100.0;
        const auto at = ExpectedPixel(X, -1000, -20, c.turn, W, H);
        const int px = static_cast<int>(at[0]), py = static_cast<int>(at[1]);
        const Rgba centre = PixelAt(out, W, px, py);
        EXPECT_EQ(centre[0], 255) << "at " << px << ", " << py;
        EXPECT_EQ(centre[1], 0);
        EXPECT_EQ(centre[2], 0);
        // 15 pixels away the frame is untouched (the sprite is about 15 pixels across).
        EXPECT_EQ(PixelAt(out, W, px + 15, py), PixelAt(scene.Frame(), W, px + 15, py));
        EXPECT_EQ(PixelAt(out, W, px, py - 15), PixelAt(scene.Frame(), W, px, py - 15));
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

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

TEST_F(ScenePartGLTest, SampleMaterialSnowfall) {
    SuitFlags flags;
    PartList parts = LoadMaterial(SampleMaterial("particles"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    auto* scene = dynamic_cast<Makeup3DScenePart*>(parts[0].get());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->EmitterCount(), 2u);
    EXPECT_TRUE(scene->Emitter(0)->CanDraw());
    EXPECT_EQ(scene->Emitter(0)->FrameRects().size(), 4u);
    SuitScene suit(160, 120);
    suit.Suit().SetParts(Pointers(parts), flags);
    const Pixels first = suit.Render({}, 40.0f);
    EXPECT_EQ(scene->Emitter(0)->LiveCount(), 60u);
    int changed = 0;
    for (size_t i = 0; i < first.size(); i += 4)
        if (first[i] != suit.Frame()[i] || first[i + 1] != suit.Frame()[i + 1]) ++changed;
    EXPECT_GT(changed, 50);  // flakes are drawn over the frame
    for (int i = 0; i < 5; ++i) suit.Render({}, 40.0f);
    EXPECT_GT(scene->Emitter(0)->LiveCount(), 60u);  // 20 a second join
    suit.Suit().Clear();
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
