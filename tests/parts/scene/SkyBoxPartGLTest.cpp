// Sky-box part with GL: its keys and defaults, the not-ready cases (a missing face key or
// image, or pictures of different sizes or not square, leave the frame as it was, logged
// once, naming the picture), and the sky drawn through the suit
// with the face the device-turned view looks at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "../PartsGLTestUtil.h"
#include "ScenePlist.h"
#include "engine/GlobalStateService.h"
#include "engine/PartFactory.h"
#include "parts/scene/Makeup3DSkyBoxPart.h"
#include "particles/MGLSkyBox.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Face colours +X, -X, +Y, -Y, +Z, -Z.
const uint8_t kFaces[6][3] = {{255, 0, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255}, {0, 0, 255}, {255, 255, 0}};
// Index i means the same cube face here and in kFaces, so the two tables must stay in step; the
// drawing test picks its expected colour by that index.
const char* const kFaceKeys[6] = {"RightPath", "LeftPath", "TopPath", "BottomPath", "FrontPath", "BackPath"};

// Writes count picture files, each in one solid colour, and returns the plist keys that name them.
// A count of 5 leaves out BackPath, the last key. missingFace takes the place of the path of face
// 0 (RightPath) only; the picture for that face is still written, but no key points to it.
std::string FaceKeys(int count, const std::string& missingFace = "") {
    std::string body;
    for (int i = 0; i < count; ++i) {
        const std::string path = ::testing::TempDir() + "skypart_" + std::to_string(i) + ".ppm";
        std::ofstream out(path, std::ios::binary);
        // A binary PPM: the header gives width, height and the highest channel value, then come
        // three bytes per pixel, here 16 pixels or 48 bytes. The stream is opened in binary mode
        // so that no byte is translated.
        out << "P6\n4 4\n255\n";
        for (int p = 0; p < 16; ++p) out.write(reinterpret_cast<const char*>(kFaces[i]), 3);
        body += Key(kFaceKeys[i], (i == 0 && !missingFace.empty()) ? missingFace : path);
    }
    return body;
}

// The plist dies when this returns, so the part can use later only what ReadConfig took from it.
// ReadConfig must succeed even with a face key missing; the fault shows up in Prepare, which each
// test calls itself.
std::unique_ptr<Makeup3DSkyBoxPart> ReadPart(const std::string& body) {
    ScenePlist plist(body, kTempMaterial);
    auto part = std::make_unique<Makeup3DSkyBoxPart>();
    EXPECT_TRUE(part->ReadConfig(plist.Dict()));
    return part;
}

class SkyBoxPartGLTest : public PartsGLTest {};

TEST_F(SkyBoxPartGLTest, KeysAndDefaults) {
    struct Case {
        std::string body;
        std::array<int32_t, 4> blend;
        float fovUsed;
    };
    // A BlendFunc with fewer than four numbers is filled up with zeros, not with the default
    // factors: "1;771" gives 1, 771, 0, 0. Rows that set only FovY keep 770, 771, 1, 771. The
    // angles 0 and 200 are refused and 90 is used, while 60 is taken as given.
    const Case cases[] = {
        {"", {{770, 771, 1, 771}}, 90.0f},
        {Key("BlendFunc", "0, 0"), {{0, 0, 0, 0}}, 90.0f},
        {Key("BlendFunc", "1;771") + Key("FovY", "60"), {{1, 771, 0, 0}}, 60.0f},
        {Key("FovY", "0"), {{770, 771, 1, 771}}, 90.0f},
        {Key("FovY", "200"), {{770, 771, 1, 771}}, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto part = ReadPart(c.body + FaceKeys(6));
        EXPECT_EQ(part->BlendFunc(), c.blend);
        ASSERT_EQ(part->FacePaths().size(), 6u);
        // The sky box exists only after Prepare, so the angle and the factors it was handed are
        // read from it below this call.
        part->Prepare();
        ASSERT_NE(part->SkyBox(), nullptr);
        EXPECT_TRUE(part->Ready());
        EXPECT_FLOAT_EQ(part->SkyBox()->FovY(), c.fovUsed);
        EXPECT_EQ(part->SkyBox()->Blend(), c.blend);
    }
    auto made = CreatePart("3DSkyBox");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeCode(), 10);
    EXPECT_TRUE(made->NeedsDeviceRotation());
}

TEST_F(SkyBoxPartGLTest, NotReadyLeavesTheFrameAndLogsOnce) {
    // The first body has no BackPath; the second has all six keys, but RightPath names a file that
    // does not exist.
    const std::string bodies[] = {FaceKeys(5), FaceKeys(6, ::testing::TempDir() + "no_such_face.png")};
    for (const std::string& body : bodies) {
        // A new capture for each body starts the count of errors at zero.
        LogCapture log;
        SuitScene scene(32, 32);
        auto part = ReadPart(body);
        part->Prepare();
        EXPECT_FALSE(part->Ready());
        EXPECT_TRUE(log.HasError({"SkyBox is not Ready!"}));
        scene.Suit().SetParts({part.get()}, SuitFlags{});
        EXPECT_EQ(scene.Render({}, 40.0f), scene.Frame());
        EXPECT_EQ(scene.Render({}, 40.0f), scene.Frame());
        // This text has a space before the exclamation mark, unlike the one expected after
        // Prepare, so the two messages are told apart. Two frames were rendered, yet it may appear
        // only once.
        EXPECT_EQ(log.Count(LogLevel::Error, {"SkyBox is not ready !"}), 1);
        // The suit was given a raw pointer, and part is destroyed before scene because it is
        // declared later, so the suit is emptied while the part still exists.
        scene.Suit().Clear();
    }
}

TEST_F(SkyBoxPartGLTest, PicturesOfDifferentSizesOrNotSquareLeaveTheFrameAndAreNamed) {
    // Six 4 x 4 pictures with one of another size, or six of one size that is not square:
    // GL would make an incomplete cube of them, drawn as opaque black over the frame.
    const auto write = [](const std::string& name, int w, int h) {
        // This is the folder of kTempMaterial, the config path ReadPart uses. The stream does not
        // create folders, so the directory has to be made before the first call.
        const std::string path = ::testing::TempDir() + "material/" + name;
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        for (int p = 0; p < w * h; ++p) out.write(reinterpret_cast<const char*>(kFaces[2]), 3);
        return path;
    };
    std::filesystem::create_directories(::testing::TempDir() + "material");
    struct Case {
        const char* name;
        std::array<std::string, 6> faces;
        std::vector<std::string> named;  // the picture, its size, the rule
    };
    std::array<std::string, 6> square, bigTop, flat;
    for (size_t i = 0; i < 6; ++i) {
        square[i] = write("sky_square_" + std::to_string(i) + ".ppm", 4, 4);
        flat[i] = write("sky_flat_" + std::to_string(i) + ".ppm", 4, 2);
    }
    bigTop = square;
    // Index 2 is TopPath. The message counts pictures from 1, hence "picture 3 (top)" in the case
    // below.
    bigTop[2] = write("sky_big_top.ppm", 8, 8);
    // In the first case the message must name both the odd picture and the first one it is
    // compared with. In the second all six sizes agree at 4x2, so only the shape can be at fault
    // and the first picture is named.
    const Case cases[] = {
        {"top larger", bigTop, {"picture 3 (top)", bigTop[2], "is 8x8", square[0], "4x4", "square pictures of one size"}},
        {"not square", flat, {flat[0], "4x2", "not square", "square pictures of one size"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        for (size_t i = 0; i < 6; ++i) body += Key(kFaceKeys[i], c.faces[i]);
        LogCapture log;
        SuitScene scene(32, 32);
        auto part = ReadPart(body);
        part->Prepare();
        EXPECT_FALSE(part->Ready());
        std::vector<std::string> named = c.named;
        // The error must also name the material's config file.
        named.push_back(kTempMaterial);
        EXPECT_EQ(log.Count(LogLevel::Error, named), 1) << log.Dump();
        // Looked at once after Prepare and again after two frames, since a GL error could come
        // from either the upload or the drawing.
        EXPECT_EQ(log.Count(LogLevel::Error, {"glerror"}), 0) << log.Dump();
        scene.Suit().SetParts({part.get()}, SuitFlags{});
        for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(scene.Render({}, 40.0f), scene.Frame()) << frame;
        EXPECT_EQ(log.Count(LogLevel::Error, {"glerror"}), 0) << log.Dump();
        scene.Suit().Clear();
    }
}

TEST_F(SkyBoxPartGLTest, DrawsTheFaceTheDeviceTurnsTo) {
    constexpr int W = 48, H = 32;
    struct Case {
        const char* name;
        float degrees, x, y, z;
        // Index into kFaces: 3 is -Y, 0 is +X and 4 is +Z.
        int face;
    };
    // Hand-worked as in the pass test: the identity looks at -Y, a turn of 90 degrees
    // about y at +X, 90 about x at +Z.
    const Case cases[] = {{"identity", 0, 0, 1, 0, 3}, {"+X", 90, 0, 1, 0, 0}, {"+Z", 90, 1, 0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuitScene scene(W, H);
        auto state = GlobalStateService::getInstance();
        // The same attitude goes in for each case, so the difference between the expected faces
        // comes from the matrix set below.
        state->attitude = Quaternion{0.1f, 0.1f, 0.1f, 0.9f};
        nuvik::Matrix4 r;
        r.rotate(c.degrees, c.x, c.y, c.z);
        // The transpose of a pure rotation is its inverse, so the state receives the opposite turn
        // to r.
        state->SetRotationMatrix(r.getTranspose());
        // With the factors 0, 0 the centre must show the exact face colour, with nothing of the
        // frame mixed in.
        auto part = ReadPart(Key("BlendFunc", "0, 0") + FaceKeys(6));
        part->Prepare();
        scene.Suit().SetParts({part.get()}, SuitFlags{});
        const Pixels out = scene.Render({}, 40.0f);
        const Rgba centre = PixelAt(out, W, W / 2, H / 2);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(centre[k], kFaces[c.face][k]);
        scene.Suit().Clear();
        // The state comes from getInstance and outlives the scene, so it is reset to keep this
        // attitude and matrix out of later cases.
        state->Reset();
    }
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

// The clone is never prepared here, yet it must be ready, with its own sky box and its own cube
// texture, and carry over the angle and the face paths.
TEST_F(SkyBoxPartGLTest, CloneOwnsItsOwnSkyBox) {
    auto part = ReadPart(Key("FovY", "45") + Key("BlendFunc", "0, 0") + FaceKeys(6));
    part->Prepare();
    auto copy = part->Clone();
    auto* clone = dynamic_cast<Makeup3DSkyBoxPart*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->SkyBox(), nullptr);
    EXPECT_NE(clone->SkyBox(), part->SkyBox());
    EXPECT_NE(clone->SkyBox()->CubeTexture(), part->SkyBox()->CubeTexture());
    EXPECT_TRUE(clone->Ready());
    EXPECT_FLOAT_EQ(clone->SkyBox()->FovY(), 45.0f);
    EXPECT_EQ(clone->FacePaths(), part->FacePaths());
    // A second Prepare replaces the sky box.
    part->Prepare();
    EXPECT_TRUE(part->Ready());
}

}  // namespace
}  // namespace Orvix::Test
