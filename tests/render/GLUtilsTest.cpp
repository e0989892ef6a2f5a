// GL-free parts of the GL utilities: version text, define lines, source assembly,
// scrambled sources, file reading, program keys.
#include <gtest/gtest.h>

#include <cstring>

#include "RenderTestUtil.h"
#include "config/FileReader.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

TEST(GLUtilsTest, ParsesVersionTexts) {
    struct Case {
        const char* text;
        int version;
    } cases[] = {
        {"4.5.0 NVIDIA 390.1", 45},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 45},
        {"OpenGL ES 3.0 Mesa 22", 30},
        {"2", 20},
        {"no digits here", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseGLVersion(c.text), c.version) << (c.text ? c.text : "(null)");
    }
}

TEST(GLUtilsTest, BuildsDefineLines) {
    std::string text = "stale";
    BuildDefineText("A;B 1", &text);
    EXPECT_EQ(text, "#define A\n#define B 1\n");
    BuildDefineText("", &text);
    EXPECT_EQ(text, "");
    BuildDefineText(nullptr, &text);
    EXPECT_EQ(text, "");
}

TEST(GLUtilsTest, PlacesDefinesAfterTheVersionLine) {
    struct Case {
        const char* source;
        const char* defines;
        const char* expected;
    } cases[] = {
        // no #version: define lines and a newline in front
        {"void main(){}", "A;B 1", "#define A\n#define B 1\n\nvoid main(){}"},
        {"void main(){}", nullptr, "\nvoid main(){}"},
        // #version (after a comment) stays first
        {"// c\n#version 120\nvoid main(){}", "A", "// c\n#version 120\n#define A\nvoid main(){}"},
        {"#version 120", "A", "#version 120\n#define A\n"},
        // ES-style source without #version compiles as ES 1.00, in full precision
        {"precision mediump float;\nvoid main(){}", "A",
         "#version 100\n#define lowp highp\n#define mediump highp\n#define A\n\nprecision mediump float;\nvoid main(){}"},
        // so does a source with its own ES version line
        {"#version 100\nvoid main(){}", "A", "#version 100\n#define lowp highp\n#define mediump highp\n#define A\nvoid main(){}"},
        {"#version 300 es\nvoid main(){}", nullptr, "#version 300 es\n#define lowp highp\n#define mediump highp\nvoid main(){}"},
        {"#version 130\nvoid main(){}", nullptr, "#version 130\nvoid main(){}"},
        {"#version 1000\nvoid main(){}", nullptr, "#version 1000\nvoid main(){}"},
        // the word inside an identifier is no precision statement
        {"float myprecision = 1.0;", nullptr, "\nfloat myprecision = 1.0;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssembleShaderSource(c.source, c.defines), c.expected) << c.source;
    }
    EXPECT_TRUE(IsEsStyleSource("precision highp float;"));
    EXPECT_FALSE(IsEsStyleSource("#version 100\nprecision highp float;"));
    EXPECT_EQ(AssembleShaderSource("void main(){}", nullptr, true),
              "#version 100\n#define lowp highp\n#define mediump highp\n\nvoid main(){}");
}

TEST(GLUtilsTest, PreparesPlainAndScrambledSources) {
    const std::string plain = "// a\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    std::string scrambled = plain;
    ASSERT_TRUE(ScrambleBuffer(scrambled.data(), scrambled.size()));
    const std::string tabs = "a\tb\tc\td\tef";  // exactly 10 printable bytes and tabs
    const std::string bom = "\xEF\xBB\xBF#version 120\nvoid main(){}";
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {plain, plain},  // a short first line is no sign of scrambling
        {scrambled, plain},
        {tabs, tabs},
        {bom, bom},
    };
    for (const auto& c : cases) {
        auto out = PrepareShaderSource(c.input.data(), c.input.size());
        ASSERT_TRUE(out);
        EXPECT_EQ(std::string(out.get()), c.expected);
        EXPECT_EQ(out[c.input.size()], '\0');
    }
}

TEST(GLUtilsTest, RefusesShortAndNullSources) {
    OvTest::LogCapture log;
    EXPECT_FALSE(PrepareShaderSource("123456789", 9));
    EXPECT_TRUE(log.HasError({"string too short! at least 10 bytes"}));
    EXPECT_FALSE(PrepareShaderSource(nullptr, 20));
    EXPECT_TRUE(log.HasError({"Null string!"}));
}

TEST(GLUtilsTest, ReadsWholeFilesAndNamesMissingOnes) {
    OvTest::TempDir dir;
    const std::string path = dir.File("shader.fs");
    OvTest::WriteTextFile(path, "hello shader");
    size_t length = 0;
    auto bytes = ReadFileBytes(path, &length);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(length, 12u);
    EXPECT_STREQ(bytes.get(), "hello shader");

    OvTest::LogCapture log;
    length = 99;
    EXPECT_FALSE(ReadFileBytes(dir.File("missing.fs"), &length));
    EXPECT_EQ(length, 99u);
    EXPECT_TRUE(log.HasError({"missing.fs"}));
    EXPECT_FALSE(ReadFileBytes(dir.Path(), &length));  // a folder is no file
}

TEST(GLUtilsTest, ReportErrorCutsLongMessages) {
    OvTest::LogCapture log;
    ReportError(-7, "%s", std::string(5000, 'x').c_str());
    ASSERT_EQ(log.ErrorCount(), 1);
    const std::string message = log.Records()[0].message;
    EXPECT_EQ(message.rfind("Error ret = -7 info:", 0), 0u);
    EXPECT_LT(message.size(), 1100u);
}

TEST(ProgramKeyTest, OrdersByTypeThenBytes) {
    EXPECT_TRUE((ProgramKey{1, "B"} < ProgramKey{2, "A"}));
    EXPECT_TRUE((ProgramKey{2, "A"} < ProgramKey{2, "AB"}));
    EXPECT_FALSE((ProgramKey{2, "AB"} < ProgramKey{2, "A"}));
    EXPECT_TRUE((ProgramKey{2, "Z"} < ProgramKey{2, "\xC3"}));  // bytes compare unsigned
    EXPECT_FALSE((ProgramKey{2, "A"} < ProgramKey{2, "A"}));
}

TEST(ProgramPoolTest, PresetTableAndShaderPaths) {
    struct Case {
        int type;
        const char* vs;
        const char* fs;
    } cases[] = {
        {0, "OVFilter_Base.vs", "OVFilter_Base.fs"},
        {22, "OVFilter_Base3D.vs", "OVFilter_Base3DNormal.fs"},
        {52, "OVFilterBlackEye.vs", "OVFilterBlackEye.fs"},
        {54, "OVFilter_BlackSpot.vs", "OVFilter_BlackSpot.vs_1.fs"},
        {58, "OVFilter_BlackSpot.vs", "OVFilter_BlackSpot.vs_5.fs"},
        {69, "OVFilter_Warp3.vs", "OVFilter_Warp3.fs"},
        {94, "OVFilter_Warp3.vs", "OVFilter_Warp3.fs"},
        {123, "OVFilter_Base.vs", "OVFilter_BaseAlpha.fs"},
    };
    for (const auto& c : cases) {
        std::string vs, fs;
        bool caller = true;
        ASSERT_TRUE(CGLProgramPool::PresetFiles(c.type, &vs, &fs, &caller)) << c.type;
        EXPECT_EQ(vs, c.vs);
        EXPECT_EQ(fs, c.fs);
        EXPECT_FALSE(caller);
    }
    bool caller = false;
    EXPECT_TRUE(CGLProgramPool::PresetFiles(47, nullptr, nullptr, &caller));
    EXPECT_TRUE(caller);
    for (int type : {-1, 3, 19, 24, 64, 111, 121, 124}) {
        EXPECT_FALSE(CGLProgramPool::PresetFiles(type, nullptr, nullptr, nullptr)) << type;
    }

    const std::string saved = CGLProgramPool::ShaderRoot();
    CGLProgramPool::SetShaderRoot("/data/shaders");
    EXPECT_EQ(CGLProgramPool::ResolveShaderPath("Shaders/OVFilter_Base.vs"), "/data/shaders/OVFilter_Base.vs");
    EXPECT_EQ(CGLProgramPool::ResolveShaderPath("Shaders\\OVFilter_Base.vs"), "/data/shaders/OVFilter_Base.vs");
    EXPECT_EQ(CGLProgramPool::ResolveShaderPath("OVFilter_Base.fs"), "/data/shaders/OVFilter_Base.fs");
    EXPECT_EQ(CGLProgramPool::ResolveShaderPath("/abs/x.fs"), "/abs/x.fs");
    CGLProgramPool::SetShaderRoot(saved);
}

}  // namespace
}  // namespace Orvix
