// Export of the editor's scene as a material configuration and its import through the
// engine's reader, in a scratch folder: the file's texts, the copied textures, and a
// round trip that gives back equal emitters and sky box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/SceneConfigFile.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SceneConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = fs::path(::testing::TempDir()) /
               ("editor_scene_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    SkyBoxSettings Sky() {
        SkyBoxSettings s;
        const char* const names[6] = {"right", "left", "top", "bottom", "front", "back"};
        for (size_t i = 0; i < 6; ++i) {
            s.facePaths[i] = (mDir / "sky" / (std::string(names[i]) + ".jpg")).string();
            WriteFile(s.facePaths[i], names[i]);
        }
        s.fovY = 75.0f;
        return s;
    }
    EmitterEntry Emitter(int id, const std::string& texture) {
        EmitterEntry e;
        e.name = "e" + std::to_string(id);
        e.info.EmitterID = id;
        e.info.TriggerType = 0;
        e.info.InitialType = 1;
        e.info.InitialNumber = 30;
        e.info.SubTriPro = 0.5f;
        e.info.DeathEmitterID = 1;
        e.info.BlendMode = {{770, 1, 0, 0}};
        e.info.SpriteFrameInfo = {{4, 2, 2, 1}};
        e.info.SpriteAnimated = true;
        e.info.ColorStart = {{0.5f, 0.25f, 1.0f, 0.75f}};
        e.info.Velocity = {{1.5f, -20.0f, 3.125f}};
        e.info.EnergyRange = {{1200, 1800}};
        e.info.Path = (mDir / "tex" / texture).string();
        WriteFile(e.info.Path, texture);
        return e;
    }

    fs::path mDir;
};

TEST_F(SceneConfigFileTest, RoundTripThroughTheEnginesReader) {
    const SkyBoxSettings sky = Sky();
    const std::vector<EmitterEntry> emitters = {Emitter(0, "snow.png"), Emitter(1, "flake.png")};
    const fs::path out = mDir / "export" / "emitter.plist";
    fs::create_directories(out.parent_path());
    std::string message;
    ASSERT_TRUE(ExportSceneConfig(out.string(), sky, emitters, &message)) << message;

    // The textures sit beside the file under their own names.
    for (const char* name : {"right.jpg", "left.jpg", "top.jpg", "bottom.jpg", "front.jpg", "back.jpg"})
        EXPECT_EQ(ReadFile(out.parent_path() / "res" / name), std::string(name).substr(0, std::string(name).size() - 4));
    EXPECT_EQ(ReadFile(out.parent_path() / "res" / "snow.png"), "snow.png");

    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("\t\t\t\t<string>75.0</string>\n"), std::string::npos);
    EXPECT_NE(text.find("<string>770,771;</string>"), std::string::npos);
    EXPECT_NE(text.find("<string>right.jpg</string>"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t\t\t<key>SubTriPro</key>\n\t\t\t\t\t\t<integer>0.500000</integer>\n"), std::string::npos);
    EXPECT_NE(text.find("<string>2,2,4,1;</string>"), std::string::npos);  // rows, columns, frames, random
    EXPECT_NE(text.find("<string>-1000.0,1000.0,1000.0,-1000.0,1000.0,-1000.0;</string>"), std::string::npos);

    ImportedScene scene;
    ASSERT_TRUE(ImportSceneConfig(out.string(), &scene));
    ASSERT_TRUE(scene.hasSkyBox);
    ASSERT_TRUE(scene.hasScene);
    SkyBoxSettings expectedSky = sky;
    const std::string res = (out.parent_path() / "res").string() + "/";
    for (auto& face : expectedSky.facePaths) face = res + ExportedFileName(face);
    EXPECT_EQ(scene.skyBox, expectedSky);
    ASSERT_EQ(scene.emitters.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ParticleEmitterInfo expected = emitters[i].info;
        expected.Path = res + ExportedFileName(expected.Path);
        EXPECT_EQ(scene.emitters[i], expected) << i;
    }

    // Exporting again to the same place overwrites without asking.
    ASSERT_TRUE(ExportSceneConfig(out.string(), sky, {}, &message));
    const std::string skyOnly = ReadFile(out);
    EXPECT_EQ(skyOnly.find("3DScene\""), std::string::npos);
    EXPECT_EQ(skyOnly.find("ParticleEmitterInfo"), std::string::npos);
    EXPECT_NE(skyOnly.find("3DSkyBox"), std::string::npos);
    ASSERT_TRUE(ImportSceneConfig(out.string(), &scene));
    EXPECT_TRUE(scene.hasSkyBox);
    EXPECT_FALSE(scene.hasScene);
    EXPECT_TRUE(scene.emitters.empty());
}

TEST_F(SceneConfigFileTest, FileNamesAreEscapedAndNamedByEitherSeparator) {
    EXPECT_EQ(ExportedFileName("BGSkyBox\\Default\\right.jpg"), "right.jpg");
    EXPECT_EQ(ExportedFileName("C:/tex/a.png"), "a.png");
    EXPECT_EQ(ExportedFileName("a\\b/c.png"), "c.png");
    EXPECT_EQ(ExportedFileName("plain.png"), "plain.png");
    SkyBoxSettings sky;
    sky.facePaths[0] = "x/R&D<1>.png";
    const std::string text = SceneConfigText(sky, {});
    EXPECT_NE(text.find("<string>R&amp;D&lt;1&gt;.png</string>"), std::string::npos);
    EXPECT_EQ(text.find("R&D"), std::string::npos);
}

TEST_F(SceneConfigFileTest, BadFilesAreRefusedNamingTheFile) {
    const fs::path broken = mDir / "broken.plist";
    WriteFile(broken, "<plist><array><dict><key>FacePart");
    const fs::path other = mDir / "other.plist";
    WriteFile(other,
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>FacePart</key><array>"
              "<dict><key>Type</key><string>None</string></dict></array></dict></array></plist>");
    for (const fs::path& file : {broken, other, mDir / "missing.plist"}) {
        SCOPED_TRACE(file.string());
        Orvix::Test::LogCapture log;
        ImportedScene scene;
        scene.emitters.resize(3);
        EXPECT_FALSE(ImportSceneConfig(file.string(), &scene));
        EXPECT_TRUE(log.HasError({file.string()}));
        EXPECT_EQ(scene.emitters.size(), 3u);  // untouched
    }
}

TEST_F(SceneConfigFileTest, ExportFailsWhenTheFolderCannotBeMade) {
    const fs::path blocker = mDir / "blocked";
    WriteFile(blocker / "res", "a file where the folder should be");
    std::string message;
    Orvix::Test::LogCapture log;
    EXPECT_FALSE(ExportSceneConfig((blocker / "emitter.plist").string(), SkyBoxSettings{}, {}, &message));
    EXPECT_EQ(message, "无法生成目录：" + (blocker / "res").string());
    EXPECT_FALSE(fs::exists(blocker / "emitter.plist"));
}

}  // namespace
}  // namespace Orvix
