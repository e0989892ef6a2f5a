// GL-free parts of the GL utilities: version text, define lines, source assembly,
// scrambled sources, file reading, program keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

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
        // no #version: define lines in front, then the source's own line numbers (GLSL 1.10:
        // "#line n" numbers the next line n + 1); nothing inserted, nothing changed
        {"void main(){}", "A;B 1", "#define A\n#define B 1\n#line 0\nvoid main(){}"},
        {"void main(){}", nullptr, "void main(){}"},
        // #version (after a comment) stays first
        {"// c\n#version 120\nvoid main(){}", "A", "// c\n#version 120\n#define A\n#line 2\nvoid main(){}"},
        {"#version 120", "A", "#version 120\n#define A\n#line 1\n"},
        {"#version 330\nvoid main(){}", "A", "#version 330\n#define A\n#line 2\nvoid main(){}"},
        // ES-style source without #version compiles as ES 1.00, in full precision
        {"precision mediump float;\nvoid main(){}", "A",
         "#version 100\n#define lowp highp\n#define mediump highp\n#define A\n#line 1\nprecision mediump float;\nvoid main(){}"},
        // so does a source with its own ES version line
        {"#version 100\nvoid main(){}", "A", "#version 100\n#define lowp highp\n#define mediump highp\n#define A\n#line 2\nvoid main(){}"},
        {"#version 300 es\nvoid main(){}", nullptr, "#version 300 es\n#define lowp highp\n#define mediump highp\n#line 2\nvoid main(){}"},
        {"#version 130\nvoid main(){}", nullptr, "#version 130\nvoid main(){}"},
        {"#version 1000\nvoid main(){}", nullptr, "#version 1000\nvoid main(){}"},
        // a '#' in the version line's comment hides nothing
        {"#version 100 // ES #2\nvoid main(){}", nullptr,
         "#version 100 // ES #2\n#define lowp highp\n#define mediump highp\n#line 2\nvoid main(){}"},
        // a name the source defines itself is not defined again
        {"precision lowp float;\n#define lowp\nvoid main(){}", nullptr,
         "#version 100\n#define mediump highp\n#line 1\nprecision lowp float;\n#define lowp\nvoid main(){}"},
        // the word inside an identifier or a comment is no precision statement
        {"float myprecision = 1.0;", nullptr, "float myprecision = 1.0;"},
        {"// full precision always\n/* precision highp */ void main(){}", nullptr,
         "// full precision always\n/* precision highp */ void main(){}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssembleShaderSource(c.source, c.defines), c.expected) << c.source;
    }
    EXPECT_TRUE(IsEsStyleSource("precision highp float;"));
    EXPECT_FALSE(IsEsStyleSource("#version 100\nprecision highp float;"));
    EXPECT_EQ(AssembleShaderSource("void main(){}", nullptr, "#version 100"),
              "#version 100\n#define lowp highp\n#define mediump highp\n#line 1\nvoid main(){}");
    // A program's stages without #version take its ES version.
    EXPECT_EQ(ProgramVersionLine("void main(){}", "#version 300 es // ES #3\nvoid main(){}"), "#version 300 es");
    EXPECT_EQ(ProgramVersionLine("void main(){}", "precision highp float;"), "#version 100");
    EXPECT_EQ(ProgramVersionLine("void main(){}", "#version 120\nvoid main(){}"), "");
}

// Which of the full-precision define lines an ES source gets: a name the source defines in
// lines the preprocessor reads (GL_ES defined, __VERSION__ 100) keeps the source's meaning.
TEST(GLUtilsTest, FullPrecisionDefinesCountOnlyTheLinesThePreprocessorReads) {
    struct Case {
        const char* what;
        const char* source;  // after "#version 100\n"
        const char* defines;
        bool lowp, mediump;  // whether "#define <name> highp" is inserted
    } cases[] = {
        {"desktop defines in the #else of #ifdef GL_ES",
         "#ifdef GL_ES\nprecision mediump float;\n#else\n#define lowp\n#define mediump\n#define highp\n#endif\n", nullptr,
         true, true},
        {"#ifndef GL_ES", "#ifndef GL_ES\n#define lowp\n#define mediump\n#endif\n", nullptr, true, true},
        {"#if !defined GL_ES", "#if !defined GL_ES\n#define lowp\n#else\nprecision lowp float;\n#endif\n", nullptr, true,
         true},
        {"#if defined(GL_ES) ... #else", "# if defined(GL_ES) && __VERSION__ == 100\n#else\n  #  define mediump\n#endif\n",
         nullptr, true, true},
        {"defined for ES", "#ifdef GL_ES\n#define mediump\n#endif\n", nullptr, true, false},
        {"defined outside any block", "#define lowp\n", nullptr, false, true},
        {"#elif after a false #if", "#if __VERSION__ >= 300\n#define lowp\n#elif 2 * 3 > 5\n#define mediump\n#endif\n",
         nullptr, true, false},
        {"#elif after a true #if", "#if 1\n#elif 1\n#define lowp\n#else\n#define mediump\n#endif\n", nullptr, true, true},
        {"nested in a dead block",
         "#if 0\n#if 1\n#define lowp\n#endif\n#else\n#ifdef GL_ES\n#define mediump\n#endif\n#endif\n", nullptr, true, false},
        {"a macro of the source", "#define USE_DESKTOP 0\n#if USE_DESKTOP\n#define lowp\n#else\n#define mediump\n#endif\n",
         nullptr, true, false},
        {"a macro of the define string", "#ifdef DESKTOP\n#define lowp\n#endif\n#ifndef DESKTOP\n#define mediump\n#endif\n",
         "DESKTOP", false, true},
        {"an extension the compiler may define counts as read",
         "#ifdef GL_OES_standard_derivatives\n#define mediump\n#endif\n", nullptr, true, false},
        {"a condition not worked out here counts as read", "#define LEVEL (1)\n#if LEVEL\n#define lowp\n#endif\n",
         nullptr, false, true},
        {"defined only where not defined yet", "#ifndef mediump\n#define mediump\n#endif\n", nullptr, true, true},
        {"defined again after #undef", "#undef lowp\n#define lowp\n", nullptr, true, true},
        {"continued directive line", "#if 0 || \\\n    0\n#define lowp\n#endif\n", nullptr, true, true},
        {"a directive in a comment", "/*\n#define lowp\n*/ // #define mediump\n", nullptr, true, true},
        // Line splices are joined before comments are read, as in C.
        {"a spliced line comment goes on in the next line", "// desktop: \\\n#define lowp\n", nullptr, true, true},
        {"a block comment opened in a spliced line comment is none", "// note \\\n/*\n#define mediump\n// */\n",
         nullptr, true, false},
        {"a directive spliced over two lines", "#def\\\nine lowp\n", nullptr, false, true},
        // A comment is one blank: a block comment over two lines joins them.
        {"a block comment inside a directive over two lines",
         "#if /* desktop\n   only */ !defined(GL_ES)\n#define mediump\n#endif\n", nullptr, true, true},
        // Conditions inside a skipped group are never evaluated.
        {"an #elif of a skipped group", "#if 0\n#if 1\n#elif 1\n#define lowp\n#endif\n#endif\n", nullptr, true, true},
    };
    for (const auto& c : cases) {
        const std::string source = std::string("#version 100\n") + c.source + "void main(){}\n";
        const std::string text = AssembleShaderSource(source.c_str(), c.defines);
        EXPECT_EQ(text.find("\n#define lowp highp\n") != std::string::npos, c.lowp) << c.what << "\n" << text;
        EXPECT_EQ(text.find("\n#define mediump highp\n") != std::string::npos, c.mediump) << c.what << "\n" << text;
    }
    // A condition nested deeper than any real one is not worked out: its branch counts as read.
    const std::string deep = "#version 100\n#if " + std::string(100000, '(') + "0" + std::string(100000, ')') +
                             "\n#define lowp\n#endif\nvoid main(){}\n";
    const std::string text = AssembleShaderSource(deep.c_str(), nullptr);
    EXPECT_EQ(text.find("#define lowp highp"), std::string::npos);
    EXPECT_NE(text.find("#define mediump highp"), std::string::npos);
}

// A condition's arithmetic as a C preprocessor does it: a skipped group is never evaluated,
// and a division by zero or an overflow in a condition that may be evaluated is an error on
// its line, never a fault of this process or of the GL compiler's (whose preprocessor stops
// the process on the smallest value divided by -1, works out both sides of && and ||, and
// expands macros the reader here does not work out).
TEST(GLUtilsTest, HostileConditionsAreCheckedNeverComputed) {
    const char* kMin = "(-9223372036854775807 - 1)";
    const std::string kFaults[] = {
        std::string(kMin) + " / -1",
        std::string(kMin) + " % -1 == 0",
        std::string(kMin) + " % -1 - 1 + (1 / 0)",
        "1 % 0",
        "9223372036854775807 + 1",
        "-9223372036854775807 - 2",
        "3037000500 * 3037000500",
        std::string("-") + kMin,
        "1 / (2 - 2)",
        std::string("0 && (") + kMin + " / -1)",
        "1 || 1 % 0",
        "GL_OES_standard_derivatives / 0",
        // operands not worked out here
        "GL_OES_standard_derivatives / -1",
        std::string(kMin) + " / GL_OES_standard_derivatives",
        "MIN DIV",           // #define MIN (...); #define DIV / -1
        "NEG(MIN)",          // #define NEG(x) x / -1
        "PASTE(MI, N) / -1", // #define PASTE(a, b) a##b
        std::string(kMin) + " / -1 )",  // worked out before the text stops making sense
    };
    const std::string kMacros = std::string("#define MIN ") + kMin +
                                "\n#define DIV / -1\n#define NEG(x) x / -1\n#define PASTE(a, b) a##b\n";
    for (const std::string& condition : kFaults) {
        SCOPED_TRACE(condition);
        for (const char* version : {"#version 100\n", "#version 120\n", ""}) {
            std::string fault = "left over";
            // in a skipped group, and as the #elif of a taken branch
            const std::string skipped = std::string(version) + kMacros + "#if 0\n#if " + condition + "\n#elif " +
                                        condition + "\n#endif\n#endif\n#if 1\n#elif " + condition +
                                        "\n#endif\nvoid main(){}\n";
            const std::string text = AssembleShaderSource(skipped.c_str(), "A", nullptr, &fault);
            EXPECT_EQ(fault, "") << version;
            EXPECT_NE(text.find("void main(){}"), std::string::npos);
            // evaluated, or maybe evaluated: an error naming the line
            for (const char* around : {"", "#ifdef GL_OES_standard_derivatives\n"}) {
                const std::string live = std::string(version) + kMacros + around + "\n#if " + condition + "\n#endif\n" +
                                         (*around ? "#endif\n" : "") + "void main(){}\n";
                AssembleShaderSource(live.c_str(), nullptr, nullptr, &fault);
                const int line = (*version ? 1 : 0) + 4 + (*around ? 1 : 0) + 2;
                EXPECT_EQ(fault.rfind("0:" + std::to_string(line) + "(1): preprocessor error: ", 0), 0u)
                    << version << around << fault;
            }
        }
    }
    // Nothing to refuse where every division is worked out here or cannot stop a process.
    for (const char* condition : {"(1 << 63) < 0", "1 << 64", "-1 << 3", "(-9223372036854775807 - 1) >> 70",
                                  "GL_OES_standard_derivatives / 2", "-9223372036854775807 / GL_FOO",
                                  "defined(GL_ES) && __VERSION__ >= 100", "SCALE_IS_KNOWN / 2"}) {
        std::string fault = "left over";
        const std::string live = std::string("#define SCALE 1.0 / 255.0\n#if ") + condition + "\n#endif\nvoid main(){}\n";
        AssembleShaderSource(live.c_str(), nullptr, nullptr, &fault);
        EXPECT_EQ(fault, "") << condition;
    }
}

// A source without #version is ES only where a desktop compile reads its precision statement:
// the usual guard keeps it desktop GLSL, which may use what ES 1.00 lacks.
TEST(GLUtilsTest, APrecisionStatementOnlyTheEsBranchHoldsLeavesTheSourceDesktop) {
    struct Case {
        const char* source;
        bool es;
    } cases[] = {
        {"#ifdef GL_ES\nprecision mediump float;\n#endif\nvoid main(){}", false},
        {"#if defined(GL_ES)\nprecision highp float;\n#else\n#define highp\n#endif\n", false},
        {"#ifndef GL_ES\n#define lowp\n#else\n  precision lowp float;\n#endif\n", false},
        {"#if __VERSION__ >= 130\nprecision highp float;\n#endif\n", false},
        {"#ifdef GL_ES\n#else\nprecision mediump float;\n#endif\n", true},
        {"#if 1\nprecision mediump float;\n#endif\n", true},
        {"precision mediump float;\n", true},
        // a condition not worked out here may hold on the desktop
        {"#ifdef GL_OES_standard_derivatives\nprecision mediump float;\n#endif\n", true},
        // a spliced precision statement is one
        {"precision \\\n  mediump float;\n", true},
        // a precision statement in a spliced line comment is none
        {"// \\\nprecision mediump float;\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsEsStyleSource(c.source), c.es) << c.source;
        EXPECT_EQ(AssembleShaderSource(c.source, nullptr).rfind("#version 100\n", 0) == 0, c.es) << c.source;
        EXPECT_EQ(ProgramVersionLine("void main(){}", c.source), c.es ? "#version 100" : "") << c.source;
    }
    // the define string counts
    EXPECT_TRUE(IsEsStyleSource("#ifdef WITH_PRECISION\nprecision mediump float;\n#endif\n", "WITH_PRECISION"));
    EXPECT_FALSE(IsEsStyleSource("#ifdef WITH_PRECISION\nprecision mediump float;\n#endif\n"));
}

// Old Mac ("\r"), Windows ("\r\n") and Unix line ends are one line end each; a block comment
// opened on the #version line is no place for the inserted lines.
TEST(GLUtilsTest, FindsTheVersionLineWhateverTheLineEndsAndComments) {
    const char* kFull = "#define lowp highp\n#define mediump highp\n";
    struct Case {
        const char* what;
        const char* source;
        std::string expected;
    } cases[] = {
        {"old Mac line ends", "#version 100\rprecision mediump float;\rvoid main(){}\r",
         std::string("#version 100\n") + kFull + "#line 2\nprecision mediump float;\nvoid main(){}\n"},
        {"Windows line ends", "#version 100\r\nprecision mediump float;\r\nvoid main(){}\r\n",
         std::string("#version 100\n") + kFull + "#line 2\nprecision mediump float;\nvoid main(){}\n"},
        {"old Mac line ends, a line comment first", "// tint\r#version 100\rvoid main(){}",
         std::string("// tint\n#version 100\n") + kFull + "#line 3\nvoid main(){}"},
        {"old Mac line ends, no #version", "precision mediump float;\r\rvoid main(){}",
         std::string("#version 100\n") + kFull + "#line 1\nprecision mediump float;\n\nvoid main(){}"},
        {"blank lines of every kind", "#version 120\r\n\r\n\n\rvoid main(){}", "#version 120\n\n\n\nvoid main(){}"},
        {"block comment over lines", "#version 100 /* note\n   on two lines */\nvoid main(){}",
         std::string("#version 100 /* note\n   on two lines */\n") + kFull + "#line 3\nvoid main(){}"},
        {"block comment closed before code", "#version 100 /* a\nb */ precision mediump float;\nvoid main(){}",
         std::string("#version 100 /* a\nb */\n") + kFull + "#line 2\n precision mediump float;\nvoid main(){}"},
        {"two block comments, old Mac line ends", "#version 100 /* a\r*/ /* b\r*/ // c\rvoid main(){}",
         std::string("#version 100 /* a\n*/ /* b\n*/ // c\n") + kFull + "#line 4\nvoid main(){}"},
        {"block comment within the line", "#version 100 /* a */\nvoid main(){}",
         std::string("#version 100 /* a */\n") + kFull + "#line 2\nvoid main(){}"},
        {"desktop block comment", "#version 120 /* a\nb */\nvoid main(){}",
         "#version 120 /* a\nb */\n#define A\n#line 2\nvoid main(){}"},
    };
    for (const auto& c : cases) {
        const bool desktop = std::strstr(c.source, "#version 120") != nullptr;
        EXPECT_EQ(AssembleShaderSource(c.source, desktop && std::strstr(c.source, "/*") ? "A" : nullptr), c.expected)
            << c.what;
    }
    EXPECT_EQ(ProgramVersionLine("void main(){}", "#version 100\rprecision mediump float;\rvoid main(){}\r"),
              "#version 100");
    EXPECT_EQ(ProgramVersionLine("void main(){}", "#version 300 es /* a\r\nb */\r\nvoid main(){}"), "#version 300 es");
    EXPECT_TRUE(IsEsStyleSource("// ES\rprecision mediump float;\r"));
    EXPECT_FALSE(IsEsStyleSource("// ES\r#version 120\rprecision mediump float;\r"));

    std::string mixed = "a\rb\r\nc\n\r\n\r";
    mixed.resize(NormalizeLineEnds(mixed.data(), mixed.size()));
    EXPECT_EQ(mixed, "a\nb\nc\n\n\n");
}

TEST(GLUtilsTest, PreparesPlainAndScrambledSources) {
    const auto scramble = [](std::string text) {
        EXPECT_TRUE(ScrambleBuffer(text.data(), text.size()));
        return text;
    };
    const std::string plain = "// a\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    const std::string tabs = "a\tb\tc\td\tef";  // exactly 10 printable bytes and tabs
    const std::string bom = "\xEF\xBB\xBF#version 120\nvoid main(){}";
    const std::string chinese = "// 美颜滤镜\nvoid main(){}";
    const std::string gbk = "// \xd6\xd0\xce\xc4\xd7\xa2\xca\xcd\nvoid main(){}";  // "// 中文注释", GBK
    const std::string latin1 = "// caf\xe9\nvoid main(){}";
    const std::string mac = "// mac\r#version 100\rvoid main(){}\r";
    const std::string unixEnds = "// mac\n#version 100\nvoid main(){}\n";
    struct Case {
        std::string input;
        std::string expected;
        bool scrambled;
    } cases[] = {
        {plain, plain, false},  // a short first line is no sign of scrambling
        {scramble(plain), plain, true},
        {tabs, tabs, false},
        {bom, bom.substr(3), false},  // the byte-order mark is left out
        {scramble(bom), bom.substr(3), true},
        {chinese, chinese, false},
        {scramble(chinese), chinese, true},
        {gbk, gbk, false},  // comments in a Windows code page are no scrambling
        {scramble(gbk), gbk, true},
        {latin1, latin1, false},
        {scramble(latin1), latin1, true},
        {mac, unixEnds, false},  // one line end each
        {"// dos\r\nvoid main(){}\r\n", "// dos\nvoid main(){}\n", false},
        {scramble("\xEF\xBB\xBF" + mac), unixEnds, true},
    };
    for (const auto& c : cases) {
        OvTest::LogCapture log;
        auto out = PrepareShaderSource(c.input.data(), c.input.size(), "dir/tint.fs");
        ASSERT_TRUE(out);
        EXPECT_EQ(std::string(out.get()), c.expected);
        for (size_t i = c.expected.size(); i <= c.input.size(); ++i) EXPECT_EQ(out[i], '\0');
        // Unscrambling is logged with the file's name.
        EXPECT_EQ(log.Count(LogLevel::Notice, {"dir/tint.fs", "taken for a scrambled shader"}), c.scrambled ? 1 : 0)
            << c.expected;
    }
}

// Every shipped shader is plain text, and its scrambled form is recognised and gives it back.
TEST(GLUtilsTest, ShippedShadersAndTheirScrambledForms) {
    const std::filesystem::path folder = std::filesystem::path(OV_SOURCE_ROOT) / "shaders";
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        size_t length = 0;
        auto bytes = ReadFileBytes(entry.path().string(), &length);
        ASSERT_TRUE(bytes) << entry.path();
        const std::string plain(bytes.get(), length);
        std::string scrambled = plain;
        ScrambleBuffer(scrambled.data(), scrambled.size());
        EXPECT_FALSE(LooksScrambled(plain.data(), plain.size())) << entry.path();
        EXPECT_TRUE(LooksScrambled(scrambled.data(), scrambled.size())) << entry.path();
        auto prepared = PrepareShaderSource(scrambled.data(), scrambled.size());
        ASSERT_TRUE(prepared) << entry.path();
        EXPECT_EQ(std::string(prepared.get()), plain) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 100);
}

TEST(GLUtilsTest, RefusesShortAndNullSources) {
    OvTest::LogCapture log;
    EXPECT_FALSE(PrepareShaderSource("123456789", 9));
    EXPECT_TRUE(log.HasError({"string too short! at least 10 bytes"}));
    EXPECT_FALSE(PrepareShaderSource(nullptr, 20));
    EXPECT_TRUE(log.HasError({"Null string!"}));
    // UTF-16 text, with and without a byte-order mark, is told for what it is.
    const std::string le("\xff\xfe#\0v\0e\0r\0s\0i\0o\0n\0 \0001\0", 22);
    const std::string be("\0#\0v\0e\0r\0s\0i\0o\0n\0 \0001", 20);
    for (const std::string& text : {le, be}) {
        log.Clear();
        EXPECT_FALSE(PrepareShaderSource(text.data(), text.size(), "tint.fs"));
        EXPECT_TRUE(log.HasError({"tint.fs: the shader is UTF-16 text"})) << log.Dump();
    }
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
