// Export of the editor's scene as a material configuration and its import through the
// engine's reader, in a scratch folder: the file's texts, the copied textures, and a
// round trip that gives back equal emitters and sky box.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "editor/SceneConfigFile.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, because an ofstream does not create them. An existing file is
// overwritten, and the temporary stream closes at the end of its statement, so the text is
// complete on disk when this returns.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string rather than an error, so a missing file and
// an empty one look alike here. Comparisons with a non-empty text still fail for both.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SceneConfigFileTest : public ::testing::Test {
protected:
    // The folder carries the running test's name, so tests of this fixture do not share files. It
    // is removed before it is made, since a run that was cut short never reaches TearDown and
    // would leave old exports behind.
    void SetUp() override {
        mDir = fs::path(::testing::TempDir()) /
               ("editor_scene_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    // Six small files stand for the faces, each holding its own name without the extension
    // ("right" in sky/right.jpg). The contents tell which source a copy in res/ was made from;
    // they are not real images.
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
    // Builds an emitter and writes its texture, whose content is its own file name. Two calls with
    // the same texture name give the same path and rewrite the same file, which the test of equal
    // names relies on.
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
        // The order in memory differs from the order in the file: 4,2,2,1 here is expected as
        // "2,2,4,1;" in the exported text.
        e.info.SpriteFrameInfo = {{4, 2, 2, 1}};
        e.info.SpriteAnimated = true;
        // These fractions and those of Velocity are exact in binary (0.25, 3.125), so going
        // through decimal text with enough digits gives back the identical float and the round
        // trip can compare with plain equality.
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
    // Only the folder of the file itself is made here; res/ beside it is left to the export, and
    // the checks below read from it.
    fs::create_directories(out.parent_path());
    std::string message;
    ASSERT_TRUE(ExportSceneConfig(out.string(), sky, emitters, &message)) << message;

    // The textures sit beside the file under their own names.
    for (const char* name : {"right.jpg", "left.jpg", "top.jpg", "bottom.jpg", "front.jpg", "back.jpg"})
        EXPECT_EQ(ReadFile(out.parent_path() / "res" / name), std::string(name).substr(0, std::string(name).size() - 4));
    EXPECT_EQ(ReadFile(out.parent_path() / "res" / "snow.png"), "snow.png");

    // The text is checked as well as the import, because a writer and a reader that shared the
    // same mistake would still agree with each other in the round trip.
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("\t\t\t\t<string>75.0</string>\n"), std::string::npos);
    // The emitters blend with 770 and 1, so this pair can only come from the sky box, whose blend
    // factors Sky() leaves at their defaults.
    EXPECT_NE(text.find("<string>770,771;</string>"), std::string::npos);
    EXPECT_NE(text.find("<string>right.jpg</string>"), std::string::npos);
    // Pins the layout too: key and value on neighbouring lines at the same depth of tabs, and the
    // 0.5 written as a real with six decimals.
    EXPECT_NE(text.find("\t\t\t\t\t\t<key>SubTriPro</key>\n\t\t\t\t\t\t<real>0.500000</real>\n"), std::string::npos);
    EXPECT_NE(text.find("<string>2,2,4,1;</string>"), std::string::npos);  // rows, columns, frames, random
    // No scene range was passed to the export, so this is the default box. The second pair runs
    // from high to low, so the numbers must not be sorted.
    EXPECT_NE(text.find("<string>-1000.0,1000.0,1000.0,-1000.0,1000.0,-1000.0;</string>"), std::string::npos);

    ImportedScene scene;
    ASSERT_TRUE(ImportSceneConfig(out.string(), &scene));
    ASSERT_TRUE(scene.hasSkyBox);
    ASSERT_TRUE(scene.hasScene);
    // The imported scene differs from the exported one in its paths alone: ".../sky/right.jpg"
    // must come back as ".../export/res/right.jpg". The expectation is therefore the original with
    // its paths rewritten.
    SkyBoxSettings expectedSky = sky;
    const std::string res = (out.parent_path() / "res").string() + "/";
    for (auto& face : expectedSky.facePaths) face = res + ExportedFileName(face);
    EXPECT_EQ(scene.skyBox, expectedSky);
    ASSERT_EQ(scene.emitters.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The whole struct is compared, so fields that Emitter() leaves at their defaults have to
        // survive the trip as well.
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
    // The same scene object is used again while it still holds two emitters and hasScene from the
    // first import. The import has to reset them, not just add what the file contains.
    ASSERT_TRUE(ImportSceneConfig(out.string(), &scene));
    EXPECT_TRUE(scene.hasSkyBox);
    EXPECT_FALSE(scene.hasScene);
    EXPECT_TRUE(scene.emitters.empty());
}

// What Python's plistlib reads from a file: one line a value, "<emitter> <key> <kind> <text>"
// for the emitters' single values, "scene SceneRange <kind> <text>" for the box. Empty when
// plistlib refuses the file (its message goes to standard error).
std::string ReadWithPlistlib(const fs::path& file, const fs::path& out) {
    // The script keeps only numbers, so strings and arrays in an emitter are skipped. Python's
    // bool is a kind of int and passes the filter too, but its type name would print as "bool" and
    // so differ from the expected "int". Values come out in the order of the file's keys.
    const std::string script =
        "import plistlib, sys\n"
        "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "lines = []\n"
        "for part in root[0]['FacePart']:\n"
        "    if part.get('Type') != '3DScene': continue\n"
        "    lines.append('scene SceneRange %s %s' % (type(part['SceneRange']).__name__, part['SceneRange']))\n"
        "    for i, e in enumerate(part['ParticleEmitterInfo']):\n"
        "        for k, v in e.items():\n"
        "            if isinstance(v, (int, float)):\n"
        "                lines.append('%d %s %s %s' % (i, k, type(v).__name__, repr(v)))\n"
        "open(sys.argv[2], 'w').write('\\n'.join(lines) + '\\n')\n";
    const fs::path scriptFile = out.parent_path() / "read_plist.py";
    WriteFile(scriptFile, script);
    const std::string command = "python3 '" + scriptFile.string() + "' '" + file.string() + "' '" + out.string() + "'";
    // An uncaught Python exception, or a python3 that cannot be started, gives a non-zero status.
    // A successful run writes at least one line break, so an empty result always means failure to
    // the caller.
    if (std::system(command.c_str()) != 0) return std::string();
    return ReadFile(out);
}

// The editor's export of the particles sample reads back through our reader and through
// Python's plistlib as what was exported: integers as integers, the probability as a real,
// the sample's own scene box.
TEST_F(SceneConfigFileTest, ExportOfTheSampleReadsBackInOurReaderAndInPlistlib) {
    Orvix::Test::LogCapture log;
    const std::string sample = std::string(OV_SOURCE_ROOT) + "/samples/materials/particles/material.plist";
    ImportedScene source;
    ASSERT_TRUE(ImportSceneConfig(sample, &source)) << log.Dump();
    ASSERT_EQ(source.emitters.size(), 2u);
    // This box differs from the default one in every number, so an export that ignored the range
    // passed to it would be noticed. Its last pair goes from -600 down to -1400 and must keep that
    // order.
    const std::array<float, 6> sampleRange{{-450.0f, 450.0f, -400.0f, 400.0f, -600.0f, -1400.0f}};
    ASSERT_EQ(source.sceneRange, sampleRange);
    std::vector<EmitterEntry> emitters;
    // The name "e" is a filler: the imported emitters are compared by their info, which carries no
    // trace of it.
    for (const ParticleEmitterInfo& info : source.emitters) emitters.push_back({"e", info});
    emitters[1].info.SubTriPro = 0.35f;  // a fraction, and an integer-valued one in emitter 0
    // A whole number is the telling case for the kind of element: written as an integer, it would
    // read as "int 1" in plistlib instead of "float 1.0".
    emitters[0].info.SubTriPro = 1.0f;

    const fs::path out = mDir / "export" / "snow.plist";
    fs::create_directories(out.parent_path());
    std::string message;
    ASSERT_TRUE(ExportSceneConfig(out.string(), SkyBoxSettings{}, emitters, &message, source.sceneRange)) << message;

    // Our reader.
    ImportedScene back;
    ASSERT_TRUE(ImportSceneConfig(out.string(), &back)) << log.Dump();
    EXPECT_EQ(back.sceneRange, sampleRange);
    ASSERT_EQ(back.emitters.size(), emitters.size());
    const std::string res = (out.parent_path() / "res").string() + "/";
    for (size_t i = 0; i < emitters.size(); ++i) {
        ParticleEmitterInfo expected = emitters[i].info;
        expected.Path = res + ExportedFileName(expected.Path);
        EXPECT_EQ(back.emitters[i], expected) << i;
    }

    // Python's plistlib: every integer element holds an integer, the probability is a real.
    const std::string read = ReadWithPlistlib(out, mDir / "plistlib.txt");
    ASSERT_FALSE(read.empty()) << "plistlib refused " << out.string();
    // The box is a string element, hence "str", and its text is kept as written, with one decimal
    // and the closing semicolon.
    std::string expected = "scene SceneRange str -450.0,450.0,-400.0,400.0,-600.0,-1400.0;\n";
    for (size_t i = 0; i < emitters.size(); ++i) {
        const ParticleEmitterInfo& e = emitters[i].info;
        // The integers are split into two lists because the lines must follow the order of keys in
        // the file, where SubTriPro stands between SubIsProTri and RefreshType. Flags are expected
        // as the integers 1 and 0.
        const std::vector<std::pair<const char*, int>> integers = {
            {"EmitterID", e.EmitterID}, {"TriggerType", e.TriggerType}, {"InitialType", e.InitialType},
            {"InitialNumber", e.InitialNumber}, {"SubordinationType", e.SubordinationType},
            {"SubordinationNumber", e.SubordinationNumber}, {"SubIsProTri", e.SubIsProTri ? 1 : 0}};
        const std::vector<std::pair<const char*, int>> more = {
            {"RefreshType", e.RefreshType}, {"GenerationEmitterID", e.GenerationEmitterID},
            {"RefreshEmitterID", e.RefreshEmitterID}, {"DeathEmitterID", e.DeathEmitterID},
            {"FollowGyroscope", e.FollowGyroscope ? 1 : 0}, {"SpriteAnimated", e.SpriteAnimated ? 1 : 0},
            {"SpriteLooped", e.SpriteLooped ? 1 : 0}, {"SpriteFrameDuration", e.SpriteFrameDuration},
            {"ParticleCountMAX", e.ParticleCountMAX}, {"EmissionRate", e.EmissionRate},
            {"PositionIsRandomRotate", e.PositionIsRandomRotate ? 1 : 0}};
        const std::string n = std::to_string(i) + " ";
        for (const auto& [key, value] : integers) expected += n + key + " int " + std::to_string(value) + "\n";
        // These are Python's own spellings of the parsed numbers: trailing zeros in the file
        // vanish, so 0.350000 reads as 0.35, while a whole real keeps its ".0".
        expected += n + "SubTriPro float " + (i == 0 ? "1.0" : "0.35") + "\n";
        for (const auto& [key, value] : more) expected += n + key + " int " + std::to_string(value) + "\n";
    }
    // Comparing the full text also catches a numeric key that is added, lost or moved. A new
    // number in the emitter's export needs a line in the lists above, at its place in the file.
    EXPECT_EQ(read, expected);
}

// Two sky boxes whose faces have the same file names in different folders (the background
// and an own sky box, as the editor exports both), and two emitters of one sprite name:
// each keeps its own picture in res/, the second under a name of its own; a picture used
// twice is copied once.
TEST_F(SceneConfigFileTest, PicturesOfOneNameFromTwoFoldersKeepTheirOwnCopies) {
    const SkyBoxSettings first = Sky();
    SkyBoxSettings second = first;
    const char* const names[6] = {"right", "left", "top", "bottom", "front", "back"};
    for (size_t i = 0; i < 6; ++i) {
        second.facePaths[i] = (mDir / "own" / (std::string(names[i]) + ".jpg")).string();
        // The prefix makes the two sets distinguishable: right.jpg holds "right" in one folder and
        // "own right" in the other.
        WriteFile(second.facePaths[i], std::string("own ") + names[i]);
    }
    EmitterEntry a = Emitter(0, "dot.png");
    EmitterEntry b = Emitter(1, "dot.png");
    // Emitter() gave b the very path of a, so b is pointed to a file in another folder with
    // different content. Without this step there would be no clash of names to resolve.
    b.info.Path = (mDir / "other" / "dot.png").string();
    WriteFile(b.info.Path, "other dot");
    EmitterEntry c = Emitter(2, "dot.png");  // the same picture as a
    const fs::path out = mDir / "export" / "scene.plist";
    fs::create_directories(out.parent_path());
    SceneExportReport report;
    // This overload takes several sky boxes, the emitters and the range in one object. Names in
    // res/ are shared by both sky boxes and the emitters of one export.
    ASSERT_TRUE(ExportSceneConfig(out.string(), SceneExport{{first, second}, {a, b, c}, kNewSceneRange}, &report))
        << report.error;
    EXPECT_TRUE(report.missingTextures.empty());
    const fs::path res = out.parent_path() / "res";
    EXPECT_EQ(ReadFile(res / "right.jpg"), "right");
    // The first source keeps the plain name and the next one gets a number before the extension,
    // so right.jpg is followed by right_2.jpg.
    EXPECT_EQ(ReadFile(res / "right_2.jpg"), "own right");
    EXPECT_EQ(ReadFile(res / "back_2.jpg"), "own back");
    EXPECT_EQ(ReadFile(res / "dot.png"), "dot.png");
    EXPECT_EQ(ReadFile(res / "dot_2.png"), "other dot");
    EXPECT_FALSE(fs::exists(res / "dot_3.png")) << "a picture used twice is copied once";
    const std::string text = ReadFile(out);
    // Copying is not enough: the configuration must name the renamed copies, or the second sky box
    // and emitter b would show the pictures of the first.
    EXPECT_NE(text.find("<string>right_2.jpg</string>"), std::string::npos);
    EXPECT_NE(text.find("<string>dot_2.png</string>"), std::string::npos);
    EXPECT_EQ(text.find("dot_3"), std::string::npos);
}

// Both separators count on every platform, and the name is what follows the last of either:
// "a\b/c.png" gives "c.png". A file system path on Linux would treat the backslash as part of the
// name.
TEST_F(SceneConfigFileTest, FileNamesAreEscapedAndNamedByEitherSeparator) {
    EXPECT_EQ(ExportedFileName("BGSkyBox\\Default\\right.jpg"), "right.jpg");
    EXPECT_EQ(ExportedFileName("C:/tex/a.png"), "a.png");
    EXPECT_EQ(ExportedFileName("a\\b/c.png"), "c.png");
    EXPECT_EQ(ExportedFileName("plain.png"), "plain.png");
    SkyBoxSettings sky;
    sky.facePaths[0] = "x/R&D<1>.png";
    // Builds the text alone, so the picture need not exist. The check for a bare "R&D" cannot hit
    // the escaped form, where the ampersand is followed by "amp;".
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
    // One file that is not well-formed, one that is but holds no known part, and one that does not
    // exist. The messages are compared as beginnings only, since the syntax error goes on with the
    // position.
    const std::pair<fs::path, std::string> cases[] = {
        {broken, "XML 语法错误，位于第 1 行第 "},
        {other, "文件中没有天空盒（3DSkyBox）或粒子场景（3DScene）部件。"},
        {mDir / "missing.plist", "文件不存在"},
    };
    for (const auto& [file, why] : cases) {
        SCOPED_TRACE(file.string());
        Orvix::Test::LogCapture log;
        ImportedScene scene;
        // Three emitters are put in beforehand, so that a failed import which clears or partly
        // fills the caller's scene is noticed.
        scene.emitters.resize(3);
        std::string told;
        EXPECT_FALSE(ImportSceneConfig(file.string(), &scene, &told));
        EXPECT_TRUE(log.HasError({file.string()}));
        EXPECT_EQ(scene.emitters.size(), 3u);  // untouched
        EXPECT_EQ(told.compare(0, why.size(), why), 0) << told;
    }
}

TEST_F(SceneConfigFileTest, ExportFailsWhenTheFolderCannotBeMade) {
    const fs::path blocker = mDir / "blocked";
    // A regular file named res takes the place of the texture folder, so creating that folder
    // fails whatever rights the user has.
    WriteFile(blocker / "res", "a file where the folder should be");
    std::string message;
    Orvix::Test::LogCapture log;
    EXPECT_FALSE(ExportSceneConfig((blocker / "emitter.plist").string(), SkyBoxSettings{}, {}, &message));
    EXPECT_EQ(message, "无法生成目录：" + (blocker / "res").string());
    // The failure must come before the configuration is written, so that no file is left behind
    // naming textures that were never copied.
    EXPECT_FALSE(fs::exists(blocker / "emitter.plist"));
}

}  // namespace
}  // namespace Orvix
